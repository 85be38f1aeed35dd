#pragma once

// The engine's errors: numbers and descriptions as the callers report them.

#include <QString>

namespace DaoErrors {
[[noreturn]] void fileNotFound(const QString& path);  // 3024
[[noreturn]] void notADatabase(const QString& path);  // 3343
[[noreturn]] void itemNotFound(const QString& name);  // 3265
[[noreturn]] void objectClosed();                     // 3420
[[noreturn]] void updateWithoutAddNew();              // 3020
[[noreturn]] void noTransaction();                    // 3034
[[noreturn]] void alreadyExists(const QString& path); // 3204
[[noreturn]] void notSupported();                     // 3251
[[noreturn]] void fileReplaced(const QString& path);  // DbFileReplaced

// A failed SQLite call: the matching engine error when there is one (missing
// table or column, locked file, not a database), otherwise
// DbSqliteBase + the extended result code with SQLite's message and the file.
[[noreturn]] void fromSqlite(int rc, const QString& message, const QString& path);
} // namespace DaoErrors
