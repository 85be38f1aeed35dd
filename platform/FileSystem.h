#pragma once

#include <QString>
#include <cstdint>
#include <functional>

// File operations with the run-time library's error numbers (AppError):
// 52 "Bad file name or number", 53 "File not found", 57 "Device I/O error",
// 58 "File already exists", 61 "Disk full", 68 "Device unavailable",
// 70 "Permission denied", 71 "Disk not ready", 75 "Path/File access error",
// 76 "Path not found". The description is that text alone, as the operator
// reads it after the number in a message.
//
// Paths are this platform's paths ("/srv/site/temp"). A path that begins with
// a drive letter, a colon and a backslash ("A:\December052026a.mdb") is a
// drive path: a file in the directory that stands for the drive (Drives.h).
// Every operation below takes drive paths and, except Dir, raises the drive's
// own errors for them (52 bad drive path, 68 device unavailable, 71 disk not
// ready).
namespace FileSystem {

inline constexpr int vbNormal = 0;
inline constexpr int vbDirectory = 16;

// The name part of path when a file exists there (attributes 0), or a file or
// directory (attributes 16); the empty text otherwise. Never raises: for a
// drive path the empty text also stands for a malformed drive path and for a
// drive that is unavailable or not ready.
QString Dir(const QString& path, int attributes = vbNormal);

// Makes one directory; fails (76) when its parent is missing, (75) when it exists.
void MkDir(const QString& path);
// The same, made for its owner alone (mode 0700) whatever the umask.
void MkDirOwnerOnly(const QString& path);

// Copies a closed file, replacing a file of the same name at the destination.
// A failure once the destination is opened removes what was written; a copy
// of a file onto itself raises 75 and leaves the file alone.
// To a drive path it copies as FileCopyToDrive does, without the result: a
// copy that did not read back the same has been removed, so that Dir of the
// destination afterwards finds no file.
void FileCopy(const QString& source, const QString& destination);

// Copies a closed file to a drive path ("A:\December052026a.mdb") and checks
// it there: the file and its directory are flushed to the device, then the
// file is read back and compared with the source. Whatever has the name on
// the medium (a file, a symbolic link, a pipe) is removed first and the copy
// is created as a new file, readable and writable by its owner only where the
// medium keeps permissions: a link there is never followed.
// Returns true when the copy is on the medium and reads back the same; false
// when it read back different, in which case it has been removed from the
// medium. Raises
//   52 when destination is not a well-formed drive path, 68 and 71 when the
//      drive cannot be used (Drives.h), 53 and the like for the source: then
//      nothing was written and an earlier file of the name is untouched;
//   61 when the medium is full, 70 when it is read-only or write-protected,
//      57 on a device error, 68 or 71 when the medium went away during the
//      copy: then no file of the name is left on the medium.
bool FileCopyToDrive(const QString& source, const QString& destination);

// The same copy into a drive's directory that is already resolved (Drives::
// Prepare), under fileName: the checks, the results and the errors are those
// of FileCopyToDrive, 68 and 71 standing for the directory gone or its medium
// taken out.
bool FileCopyToDirectory(const QString& source, const QString& directory, const QString& fileName);

// Copies a closed file to a destination that must not exist yet (58 "File
// already exists" when it does), created readable and writable by the owner
// only; the copy is on disk when it returns. A failed copy leaves no file.
// The copy is written as a work file beside the destination and published
// under its name (PublishWorkFile), so that the name appears with the whole
// file behind it.
void FileCopyNew(const QString& source, const QString& destination);

// The SHA-256 digest of a file's bytes (32 bytes), read from the device
// where the system allows it rather than from what it still holds in memory.
// Takes drive paths; raises as opening and reading the file does.
QByteArray FileSha256(const QString& path);

// Both paths lead to one existing file (the same device and inode, after
// links); false when either cannot be reached.
bool SameFile(const QString& first, const QString& second);

// The program's own work files: a hidden name that nothing else makes, the
// prefix followed by six letters or digits (".qtm-unfinished-Xy12Zq").
inline constexpr char WorkFilePrefix[] = ".qtm-unfinished-";
bool IsWorkFileName(const char* name);

// The directory of the work files made for files of directory: a hidden
// subdirectory of the program's own (".qtm-unfinished"), made owner-only
// when missing. Only it is read to find the work files a cut-short run left,
// however many files directory holds.
QString WorkDirectory(const QString& directory);

// Makes a new work file in directory holding the bytes of the closed file
// source, readable and writable by its owner only, and returns its path. It
// is not flushed: nobody else relies on it. A failed copy leaves no file.
QString CopyToWorkFile(const QString& source, const QString& directory);

// Gives a complete work file the name destination, never replacing a file of
// that name (58 "File already exists": the work file is left as it was). The
// file is flushed to the device first and its new name after. It is published
// by a hard link or, on a file system without hard links, by a rename that
// does not replace; where neither exists the file is written once more under
// its name (only if the name is free). Afterwards the work file's name is
// gone.
void PublishWorkFile(const QString& workFile, const QString& destination);

// Removes the work files that directory holds, left there by runs that were
// cut short; any other file is left alone. A file that cannot be removed is
// logged; a directory that does not exist holds none.
void RemoveWorkFiles(const QString& directory);

// Deletes a file (53 when absent).
void Kill(const QString& path);

// Length of a file in bytes (53 when absent).
std::int64_t FileLen(const QString& path);

// The steps by which PublishWorkFile gives the copy its name.
enum class PublishStep
{
    Link,
    Rename
};

// The flushes to the device: of a file's contents, of a directory's entries.
enum class FlushStep
{
    File,
    Directory
};

// Where a test stands in for a medium or a file system that behaves
// otherwise than the one it runs on. Only a subclass installs hooks (the
// tests' MockFileSystem); an empty function removes one.
class Hooks
{
protected:
    // Runs after a copy to a drive is written and flushed and before it is
    // read back, with the written file's full path, so that the file can be
    // changed there to stand for a medium that does not keep what was written.
    static void setReadBackHook(std::function<void(const QString& writtenFile)> hook);

    // Runs before each step of publishing a copy; a nonzero result makes the
    // step fail with that errno value without running it (EPERM for Link
    // stands for a file system without hard links).
    static void setPublishHook(std::function<int(PublishStep step)> hook);

    // Runs before each flush, here and in the engine's compaction; a nonzero
    // result makes the flush fail with that errno value without running it.
    static void setFlushHook(std::function<int(FlushStep step)> hook);
};

} // namespace FileSystem
