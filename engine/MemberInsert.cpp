#include "engine/MemberInsert.h"

#include "runtime/AppError.h"

#include "engine/MemberKeys.h"
#include "engine/SqlValue.h"
#include "engine/SqliteConnection.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <sqlite3.h>

namespace {

const char* const kMemberFunction = "qtm_member";

QVariant StoredValue(sqlite3_value* value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_FLOAT:
        return sqlite3_value_double(value);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                                 sqlite3_value_bytes(value));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_value_blob(value)),
                          sqlite3_value_bytes(value));
    default:
        return {};
    }
}

void Member(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto* function = static_cast<MemberFunction*>(sqlite3_user_data(context));
    MemberFunction::Run* run = function->run;
    if (!run || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const qint64 position = sqlite3_value_type(argv[0]) == SQLITE_INTEGER
                                ? run->members.positionOf(qint64(sqlite3_value_int64(argv[0])))
                                : run->members.positionOf(StoredValue(argv[0]));
    if (position < 0) {
        sqlite3_result_null(context);
        return;
    }
    if (sqlite3_value_int(argv[1]) != 0) {
        // The rows before this one have been appended.
        if (run->met > 0 && run->onRow) {
            try {
                run->onRow(run->met);
            } catch (...) {
                run->error = std::current_exception();
                sqlite3_result_error(context, "append interrupted", -1);
                return;
            }
        }
        ++run->met;
    }
    sqlite3_result_int64(context, position);
}

bool SameFile(const Connection& a, const Connection& b)
{
    if (&a == &b)
        return true;
    const QString first = QFileInfo(a.path).canonicalFilePath();
    return !first.isEmpty() && first == QFileInfo(b.path).canonicalFilePath();
}

// Prepares sql with double-quoted texts taken for identifiers only, so that a
// missing column is reported instead of being read as a text.
std::unique_ptr<Statement> PrepareStrict(const std::shared_ptr<Connection>& connection,
                                         const QString& sql)
{
    int previous = 1;
    sqlite3_db_config(connection->db, SQLITE_DBCONFIG_DQS_DML, -1, &previous);
    sqlite3_db_config(connection->db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    const auto restore = qScopeGuard(
        [&] { sqlite3_db_config(connection->db, SQLITE_DBCONFIG_DQS_DML, previous, nullptr); });
    return std::make_unique<Statement>(connection, sql);
}

} // namespace

MemberFunction& MemberFunction::of(Connection& connection)
{
    if (!connection.memberFunction) {
        auto function = std::make_unique<MemberFunction>();
        const int rc =
            sqlite3_create_function_v2(connection.db, kMemberFunction, 2, SQLITE_UTF8,
                                       function.get(), Member, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            connection.raise(rc);
        connection.memberFunction = std::move(function);
    }
    return *connection.memberFunction;
}

qint64 InsertMembers(const std::shared_ptr<Connection>& targetConnection,
                     const QString& targetTable, const MemberSource& source,
                     const QList<ColumnCopy>& columns, const std::function<void(qint64)>& onRow)
{
    Connection& target = *targetConnection;
    target.ensureOpen();
    source.connection->ensureOpen();
    const MemberKeys& members = source.members;
    if (members.empty())
        return 0;

    qint64 appended = 0;
    {
        MemberFunction& function = MemberFunction::of(target);
        MemberFunction::Run run{members, onRow, 0, {}};
        std::unique_ptr<Statement> insert;
        // Ends the append's use of the connection: the run, the statement, and the
        // attachment when no transaction keeps it.
        auto cleanup = qScopeGuard([&] {
            function.run = nullptr;
            insert.reset();
            target.detachOutsideTransaction();
        });
        const QString schema = SameFile(target, *source.connection)
                                   ? QStringLiteral("main")
                                   : target.attachReadOnly(source.connection->path);

        QStringList targets, values;
        int parameter = 0;
        for (const ColumnCopy& column : columns) {
            targets << quoted(column.target);
            switch (column.kind) {
            case ColumnCopy::AsRead:
                values << quoted(column.source);
                break;
            case ColumnCopy::NullAsEmpty:
                values << QStringLiteral("coalesce(%1, '')").arg(quoted(column.source));
                break;
            case ColumnCopy::Constant:
                values << QStringLiteral("?%1").arg(++parameter);
                break;
            }
        }
        if (columns.isEmpty()) { // every column takes its default
            targets << QStringLiteral("_rowid_");
            values << QStringLiteral("NULL");
        }
        // Integer keys in ascending order on a column that keeps numbers as
        // numbers: the range of keys narrows the search (an index or the rowid
        // serves it) and the key itself gives the order.
        const bool range = source.numericKey && members.ascendingIntegers();
        QString sql = QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM %4.%5 WHERE ")
                          .arg(quoted(targetTable), targets.join(u','), values.join(u','), schema,
                               source.relation);
        if (range)
            sql += QStringLiteral("%1 BETWEEN ?%2 AND ?%3 AND ")
                       .arg(source.key)
                       .arg(parameter + 1)
                       .arg(parameter + 2);
        sql += QStringLiteral("%1(%2, 1) IS NOT NULL ORDER BY ")
                   .arg(QLatin1String(kMemberFunction), source.key);
        sql += range ? source.key
                     : QStringLiteral("%1(%2, 0)").arg(QLatin1String(kMemberFunction), source.key);
        insert = PrepareStrict(targetConnection, sql);

        sqlite3_stmt* stmt = insert->handle();
        parameter = 0;
        for (const ColumnCopy& column : columns) {
            if (column.kind != ColumnCopy::Constant)
                continue;
            const int rc = SqlValue::bind(stmt, ++parameter, column.constant);
            if (rc != SQLITE_OK)
                target.raise(rc);
        }
        if (range) {
            sqlite3_bind_int64(stmt, parameter + 1, members.front());
            sqlite3_bind_int64(stmt, parameter + 2, members.back());
        }

        function.run = &run;
        try {
            insert->step();
        } catch (const AppError&) {
            // A failure of onRow comes out as it was raised.
            if (run.error)
                std::rethrow_exception(run.error);
            throw;
        }
        appended = sqlite3_changes64(target.db);
    }
    if (appended > 0 && onRow)
        onRow(appended);
    return appended;
}
