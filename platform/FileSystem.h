#pragma once

#include <QString>
#include <cstdint>

// File operations with the run-time library's error numbers (AppError):
// 52 "Bad file name or number", 53 "File not found", 58 "File already exists",
// 61 "Disk full", 68 "Device unavailable", 70 "Permission denied",
// 71 "Disk not ready", 75 "Path/File access error", 76 "Path not found".
//
// Paths are this platform's paths ("/srv/site/temp"). A path that begins with
// a drive letter, a colon and a backslash ("A:\December052026a.mdb") is a
// drive path: see Drives below.
namespace FileSystem {

inline constexpr int vbNormal = 0;
inline constexpr int vbDirectory = 16;

// The name part of path when a file exists there (attributes 0), or a file or
// directory (attributes 16); the empty text otherwise. Never raises for a
// missing path.
QString Dir(const QString& path, int attributes = vbNormal);

// Makes one directory; fails (76) when its parent is missing, (75) when it exists.
void MkDir(const QString& path);

// Copies a closed file, replacing a file of the same name at the destination.
void FileCopy(const QString& source, const QString& destination);

// Copies a closed file to a destination that must not exist yet (58 "File
// already exists" when it does), created readable and writable by the owner
// only; the copy is on disk when it returns. A failed copy leaves no file.
void FileCopyNew(const QString& source, const QString& destination);

// Deletes a file (53 when absent).
void Kill(const QString& path);

// Length of a file in bytes (53 when absent).
std::int64_t FileLen(const QString& path);

} // namespace FileSystem
