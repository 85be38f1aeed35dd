/*
 * Turns engine failures into AppError exceptions with fixed numbers and descriptions; every
 * function here throws. fromSqlite maps an SQLite result code and message to the closest engine
 * error. A moved read-only file becomes fileReplaced, busy or locked becomes the lock error, and
 * not-a-database becomes notADatabase. For a generic error it parses SQLite's English message for
 * a missing table or column. Anything else becomes DbSqliteBase plus the extended code.
 */
#include "engine/DaoErrors.h"

#include "runtime/AppError.h"

#include <algorithm>
#include <sqlite3.h>

void DaoErrors::fileNotFound(const QString& path)
{
    throw AppError(ErrNo::DbCannotOpen, QStringLiteral("Could not find file '%1'.").arg(path));
}

void DaoErrors::notADatabase(const QString& path)
{
    throw AppError(ErrNo::DbNotADatabase,
                   QStringLiteral("Unrecognized database format '%1'.").arg(path));
}

void DaoErrors::itemNotFound(const QString& name)
{
    throw AppError(ErrNo::DbItemNotFound,
                   QStringLiteral("Item '%1' not found in this collection.").arg(name));
}

void DaoErrors::objectClosed()
{
    throw AppError(ErrNo::DbObjectClosed, QStringLiteral("Object invalid or no longer set."));
}

void DaoErrors::updateWithoutAddNew()
{
    throw AppError(ErrNo::DbUpdateWithoutAddNew,
                   QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
}

void DaoErrors::noTransaction()
{
    throw AppError(ErrNo::DbNoTransaction,
                   QStringLiteral("You tried to commit or rollback a transaction without "
                                  "first beginning a transaction."));
}

void DaoErrors::alreadyExists(const QString& path)
{
    throw AppError(ErrNo::DbAlreadyExists,
                   QStringLiteral("Database already exists: '%1'.").arg(path));
}

// 3251 is a local constant here rather than a member of ErrNo.
void DaoErrors::notSupported()
{
    // A transaction begun inside another, or a write begun inside one.
    constexpr int DbNotSupported = 3251;
    throw AppError(DbNotSupported,
                   QStringLiteral("Operation is not supported for this type of object."));
}

void DaoErrors::fileReplaced(const QString& path)
{
    throw AppError(ErrNo::DbFileReplaced,
                   QStringLiteral("The database '%1' was replaced by another file while it was "
                                  "open; nothing was written to it. Start the program again.")
                       .arg(path));
}

namespace {

[[noreturn]] void locked(const QString& path)
{
    throw AppError(ErrNo::DbLocked,
                   QStringLiteral("Couldn't use '%1'; the database is currently locked by "
                                  "another program.")
                       .arg(path));
}

[[noreturn]] void noSuchTable(const QString& name)
{
    throw AppError(ErrNo::DbNoSuchTable,
                   QStringLiteral("The database engine cannot find the input table or query "
                                  "'%1'. Make sure it exists and that its name is spelled "
                                  "correctly.")
                       .arg(name));
}

// A name SQLite's message qualifies with a word and a dot ("s.score"), without
// them.
QString unqualified(const QString& name)
{
    // A name with no dot, or one starting with a dot, comes back whole.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        return name;
    // The prefix may hold only letters, digits and underscores: "s.score" gives "score", "a-b.c"
    // stays as it is, and "x.y.z" gives "y.z".
    for (qsizetype i = 0; i < dot; ++i) {
        if (!name[i].isLetterOrNumber() && name[i] != QLatin1Char('_'))
            return name;
    }
    return name.mid(dot + 1);
}

// The table of "no such table: [main.|qtm_srcN.]name"; empty for any other
// message.
QString missingTable(const QString& message)
{
    const QLatin1String prefix("no such table: ");
    if (!message.startsWith(prefix))
        return {};
    // "qtm_src" is seven characters, so mid(7) is the number after it. "no such table:
    // qtm_src3.Scores" gives "Scores", whereas "qtm_src" with no number or "other.T" is returned
    // with its prefix.
    const QString name = message.mid(prefix.size());
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QStringView schema = QStringView(name).left(dot);
    const QStringView number = schema.mid(7);
    const bool ours =
        schema == QLatin1String("main") ||
        (schema.startsWith(QLatin1String("qtm_src")) && !number.isEmpty() &&
         std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit(); }));
    return dot > 0 && ours ? name.mid(dot + 1) : name;
}

// The column of "no such column: [alias.]name" or "table T has no column
// named name"; empty for any other message.
QString missingColumn(const QString& message)
{
    const QLatin1String noSuch("no such column: ");
    if (message.startsWith(noSuch))
        return unqualified(message.mid(noSuch.size()));
    const QLatin1String named(" has no column named ");
    // at > 6 demands at least one character of table name after "table ". lastIndexOf takes the
    // last occurrence, so a table name that itself contains the phrase still yields the right
    // column.
    const qsizetype at = message.lastIndexOf(named);
    if (message.startsWith(QLatin1String("table ")) && at > 6)
        return message.mid(at + named.size());
    return {};
}

} // namespace

void DaoErrors::fromSqlite(int rc, const QString& message, const QString& path)
{
    // Compared as the full extended code before masking, since its primary code is the generic
    // read-only one.
    if (rc == SQLITE_READONLY_DBMOVED)
        fileReplaced(path);
    // The low byte is the primary code, so extended busy codes such as SQLITE_BUSY_SNAPSHOT (517)
    // land on SQLITE_BUSY (5).
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        // No break is needed; each helper called in these cases throws.
        locked(path);
    case SQLITE_NOTADB:
        notADatabase(path);
    case SQLITE_ERROR: {
        const QString table = missingTable(message);
        if (!table.isEmpty())
            noSuchTable(table);
        const QString column = missingColumn(message);
        if (!column.isEmpty())
            itemNotFound(column);
        // A generic error whose message names no table or column falls through to the numbered
        // error below.
        break;
    }
    default:
        break;
    }
    // The number uses the full extended code, and the description reads "message ('path')".
    throw AppError(ErrNo::DbSqliteBase + rc, QStringLiteral("%1 ('%2')").arg(message, path));
}
