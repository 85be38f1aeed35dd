#include "engine/DaoErrors.h"

#include "runtime/AppError.h"

#include <QRegularExpression>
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

void DaoErrors::locked(const QString& path)
{
    throw AppError(ErrNo::DbLocked,
                   QStringLiteral("Couldn't use '%1'; the database is currently locked by "
                                  "another program.")
                       .arg(path));
}

void DaoErrors::noSuchTable(const QString& name)
{
    throw AppError(ErrNo::DbNoSuchTable,
                   QStringLiteral("The database engine cannot find the input table or query "
                                  "'%1'. Make sure it exists and that its name is spelled "
                                  "correctly.")
                       .arg(name));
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

void DaoErrors::fromSqlite(int rc, const QString& message, const QString& path)
{
    if (rc == SQLITE_READONLY_DBMOVED)
        fileReplaced(path);
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        locked(path);
    case SQLITE_NOTADB:
        notADatabase(path);
    case SQLITE_ERROR: {
        static const QRegularExpression table(
            QStringLiteral("^no such table: (?:main\\.|qtm_src\\d+\\.)?(.+)$"));
        static const QRegularExpression column(QStringLiteral(
            "^(?:no such column: (?:\\w+\\.)?(.+)|table .+ has no column named (.+))$"));
        QRegularExpressionMatch m = table.match(message);
        if (m.hasMatch())
            noSuchTable(m.captured(1));
        m = column.match(message);
        if (m.hasMatch())
            itemNotFound(m.captured(1).isEmpty() ? m.captured(2) : m.captured(1));
        break;
    }
    default:
        break;
    }
    throw AppError(ErrNo::DbSqliteBase + rc, QStringLiteral("%1 ('%2')").arg(message, path));
}
