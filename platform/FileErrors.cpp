/*
 * Turns the errno value of a failed system call into the run-time library's error number and
 * throws it as an AppError; the destination forms treat a missing name as a missing directory.
 */
#include "platform/FileErrors.h"

#include "runtime/AppError.h"

#include <cerrno>

namespace FileErrors {

int NumberOf(int err)
{
    switch (err) {
    case ENOENT:
        return ErrNo::FileNotFound;
    case ENOTDIR:
        return ErrNo::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return ErrNo::PermissionDenied;
    case ENOSPC:
    case EDQUOT:
        return ErrNo::DiskFull;
    case EEXIST:
        return ErrNo::FileAlreadyExists;
    case ENXIO:
    case ENODEV:
        return ErrNo::DeviceUnavailable;
    case EIO:
        return ErrNo::DeviceIOError;
    case ENAMETOOLONG:
        return ErrNo::BadFileName;
    default:
        return ErrNo::PathFileAccessError;
    }
}

int DestinationNumberOf(int err)
{
    // Creating a file under an absent directory fails with ENOENT, which is reported here as 76
    // rather than 53.
    return err == ENOENT ? ErrNo::PathNotFound : NumberOf(err);
}

void Raise(int err)
{
    throw AppError::FromNumber(NumberOf(err));
}

void RaiseDestination(int err)
{
    throw AppError::FromNumber(DestinationNumberOf(err));
}

} // namespace FileErrors
