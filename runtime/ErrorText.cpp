/*
 * Gives the run-time error numbers the program raises their descriptions and builds AppError
 * values from them. The table holds the English texts, marked with QT_TRANSLATE_NOOP so
 * translation tools collect them under "ErrorText"; QCoreApplication::translate looks each one up
 * only when ErrorText is called, so the text follows whatever translation is installed at that
 * moment.
 */
#include "runtime/AppError.h"

#include <QCoreApplication>

namespace {

struct NumberedText
{
    int number;
    const char* text;
};

// Every run-time number the program raises, with its description.
constexpr NumberedText Texts[] = {
    {ErrNo::InvalidProcedureCall,
     QT_TRANSLATE_NOOP("ErrorText", "Invalid procedure call or argument")},
    {ErrNo::Overflow, QT_TRANSLATE_NOOP("ErrorText", "Overflow")},
    {ErrNo::TypeMismatch, QT_TRANSLATE_NOOP("ErrorText", "Type mismatch")},
    {ErrNo::BadFileName, QT_TRANSLATE_NOOP("ErrorText", "Bad file name or number")},
    {ErrNo::FileNotFound, QT_TRANSLATE_NOOP("ErrorText", "File not found")},
    {ErrNo::FileAlreadyOpen, QT_TRANSLATE_NOOP("ErrorText", "File already open")},
    {ErrNo::DeviceIOError, QT_TRANSLATE_NOOP("ErrorText", "Device I/O error")},
    {ErrNo::FileAlreadyExists, QT_TRANSLATE_NOOP("ErrorText", "File already exists")},
    {ErrNo::DiskFull, QT_TRANSLATE_NOOP("ErrorText", "Disk full")},
    {ErrNo::DeviceUnavailable, QT_TRANSLATE_NOOP("ErrorText", "Device unavailable")},
    {ErrNo::PermissionDenied, QT_TRANSLATE_NOOP("ErrorText", "Permission denied")},
    {ErrNo::DiskNotReady, QT_TRANSLATE_NOOP("ErrorText", "Disk not ready")},
    {ErrNo::PathFileAccessError, QT_TRANSLATE_NOOP("ErrorText", "Path/File access error")},
    {ErrNo::PathNotFound, QT_TRANSLATE_NOOP("ErrorText", "Path not found")},
    {ErrNo::ObjectNotSet,
     QT_TRANSLATE_NOOP("ErrorText", "Object variable or With block variable not set")},
    {ErrNo::InvalidUseOfNull, QT_TRANSLATE_NOOP("ErrorText", "Invalid use of Null")},
};

} // namespace

QString ErrorText(int number)
{
    // A plain search through the sixteen entries; if a number were listed twice, its first text
    // would win.
    for (const NumberedText& entry : Texts) {
        if (entry.number == number)
            return QCoreApplication::translate("ErrorText", entry.text);
    }
    // Database numbers such as 3024 fall through to this text too.
    return QCoreApplication::translate("ErrorText", "Application-defined or object-defined error");
}

AppError AppError::FromNumber(int number)
{
    return AppError(number, ErrorText(number));
}
