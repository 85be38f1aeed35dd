#include "runtime/AppError.h"

namespace {

struct NumberedText
{
    int number;
    const char* text;
};

// Every run-time number the program raises, with its description.
constexpr NumberedText Texts[] = {
    {ErrNo::InvalidProcedureCall, "Invalid procedure call or argument"},
    {ErrNo::Overflow, "Overflow"},
    {ErrNo::TypeMismatch, "Type mismatch"},
    {ErrNo::BadFileName, "Bad file name or number"},
    {ErrNo::FileNotFound, "File not found"},
    {ErrNo::FileAlreadyOpen, "File already open"},
    {ErrNo::DeviceIOError, "Device I/O error"},
    {ErrNo::FileAlreadyExists, "File already exists"},
    {ErrNo::DiskFull, "Disk full"},
    {ErrNo::DeviceUnavailable, "Device unavailable"},
    {ErrNo::PermissionDenied, "Permission denied"},
    {ErrNo::DiskNotReady, "Disk not ready"},
    {ErrNo::PathFileAccessError, "Path/File access error"},
    {ErrNo::PathNotFound, "Path not found"},
    {ErrNo::ObjectNotSet, "Object variable or With block variable not set"},
    {ErrNo::InvalidUseOfNull, "Invalid use of Null"},
};

} // namespace

QString ErrorText(int number)
{
    for (const NumberedText& entry : Texts) {
        if (entry.number == number)
            return QString::fromLatin1(entry.text);
    }
    return QStringLiteral("Application-defined or object-defined error");
}

AppError AppError::FromNumber(int number)
{
    return AppError(number, ErrorText(number));
}
