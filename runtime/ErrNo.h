#pragma once

// Error numbers of the run-time library and the database engine that the
// program raises or tells apart. ErrorText (AppError.h) gives the run-time
// library's description of each run-time number.
namespace ErrNo {
inline constexpr int InvalidProcedureCall = 5; // "Invalid procedure call or argument"
inline constexpr int Overflow = 6;
inline constexpr int TypeMismatch = 13;
inline constexpr int BadFileName = 52; // "Bad file name or number"
inline constexpr int FileNotFound = 53;
inline constexpr int FileAlreadyOpen = 55;
inline constexpr int DeviceIOError = 57;
inline constexpr int FileAlreadyExists = 58;
inline constexpr int DiskFull = 61;
inline constexpr int DeviceUnavailable = 68;
inline constexpr int PermissionDenied = 70;
inline constexpr int DiskNotReady = 71;
inline constexpr int PathFileAccessError = 75;
inline constexpr int PathNotFound = 76;
inline constexpr int ObjectNotSet = 91; // "Object variable or With block variable not set"
inline constexpr int InvalidUseOfNull = 94;

// Database engine errors.
inline constexpr int DbCannotOpen = 3024;          // file not found
inline constexpr int DbNoSuchTable = 3078;         // no input table or query of that name
inline constexpr int DbLocked = 3260;              // locked by another program
inline constexpr int DbItemNotFound = 3265;        // no column / item of that name
inline constexpr int DbNotADatabase = 3343;        // unrecognised database format
inline constexpr int DbObjectClosed = 3420;        // object invalid or no longer set
inline constexpr int DbUpdateWithoutAddNew = 3020; // Update or assignment outside AddNew
inline constexpr int DbNoTransaction = 3034;       // commit or rollback without BeginTrans
inline constexpr int DbAlreadyExists = 3204;       // compaction destination exists
inline constexpr int DbSqliteBase = 30000; // other SQLite failures: base + extended result code
// The database file was replaced by another one under its name while it was
// open (SQLite's own "moved" code, 1032, above the base).
inline constexpr int DbFileReplaced = DbSqliteBase + 1032;
} // namespace ErrNo
