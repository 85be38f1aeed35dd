#pragma once

// The run-time library's numbers for failed system calls: the one mapping
// from errno that every file operation of the program uses.
namespace FileErrors {

// ENOENT 53, ENOTDIR 76, EACCES / EPERM / EROFS 70, ENOSPC / EDQUOT 61,
// EEXIST 58, ENXIO / ENODEV 68, EIO 57, ENAMETOOLONG 52, anything else 75.
int NumberOf(int err);

// The same for a path that is being created or written: a missing name there
// means its directory is missing (ENOENT 76).
int DestinationNumberOf(int err);

// AppError of NumberOf(err) / DestinationNumberOf(err), with the run-time
// library's description.
[[noreturn]] void Raise(int err);
[[noreturn]] void RaiseDestination(int err);

} // namespace FileErrors
