#pragma once

#include <QString>

// Puts replacement in the place of target in one step: at every instant the
// target path holds either the old file or the new one. The replacement
// takes the old file's permission bits. Raises AppError (run-time file error
// numbers) on failure, leaving the target as it was.
void ReplaceFile(const QString& replacement, const QString& target);
