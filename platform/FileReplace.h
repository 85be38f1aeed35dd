#pragma once

#include <QString>

// Puts replacement in the place of target in one step: at every instant the
// target path holds either the old file or the new one. The replacement
// takes the old file's permission bits and is flushed to the device before
// it takes the target's name; the name is flushed after. Raises AppError
// (run-time file error numbers) on failure: a failure before the rename
// leaves the target as it was; a failed flush of the name after it leaves
// the new file in place, but reports that it may not be on the device.
// A replacement that its maker has flushed already (replacementFlushed) is
// not flushed again.
void ReplaceFile(const QString& replacement, const QString& target,
                 bool replacementFlushed = false);
