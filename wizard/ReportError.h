#pragma once

#include "runtime/AppError.h"

#include <QString>

// The single fatal-error reporter: shows one message box chosen from the
// error number and the tag, then ends the process at once. Never returns.
// Tags: "PInvalid", "DInvalid", "DBInvalid", "Trans"; an empty tag is no tag.
[[noreturn]] void ReportError(const AppError& error, const QString& tag = QString());

// The message ReportError shows for that error and tag.
QString ReportErrorMessage(int number, const QString& description, const QString& tag);
