#include "engine/SetAppend.h"

#include "engine/SqlValue.h"
#include "engine/SqliteConnection.h"

#include <QFileInfo>
#include <algorithm>
#include <exception>
#include <sqlite3.h>

// Membership is answered by an SQL function, qtm_member(rowid, counting),
// over the set's key snapshot: the position of the row in the set, or Null
// for a row that is not a member (added since the set was opened). With
// counting set it also counts the members met and reports them. The function
// is defined once per connection and finds the append being run through the
// connection, so that it is never redefined while another statement of the
// connection is active (SQLite refuses that).

namespace {

const char* const kMemberFunction = "qtm_member";

struct AppendState
{
    const std::vector<qint64>& keys;
    bool ascending;
    std::vector<std::pair<qint64, qint64>> byRowid; // (rowid, position), unless ascending
    size_t next = 0;                                // where the next ascending key is expected
    qint64 members = 0;
    const std::function<void(qint64)>& onRow;
    std::exception_ptr error;

    // Position of rowid in the set, -1 when not a member.
    qint64 position(qint64 rowid)
    {
        if (ascending) {
            if (next < keys.size() && keys[next] == rowid)
                return qint64(next++);
            const auto it = std::lower_bound(keys.begin(), keys.end(), rowid);
            if (it == keys.end() || *it != rowid)
                return -1;
            next = size_t(it - keys.begin()) + 1;
            return qint64(next - 1);
        }
        const auto it =
            std::lower_bound(byRowid.begin(), byRowid.end(), std::pair<qint64, qint64>(rowid, 0));
        return it == byRowid.end() || it->first != rowid ? -1 : it->second;
    }
};

void memberFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto* connection = static_cast<Connection*>(sqlite3_user_data(context));
    auto* state = static_cast<AppendState*>(connection->appendState);
    if (!state || sqlite3_value_type(argv[0]) != SQLITE_INTEGER) {
        sqlite3_result_null(context);
        return;
    }
    const qint64 position = state->position(sqlite3_value_int64(argv[0]));
    if (position < 0) {
        sqlite3_result_null(context);
        return;
    }
    if (sqlite3_value_int(argv[1]) != 0) {
        // The rows before this one have been appended.
        if (state->members > 0 && state->onRow) {
            try {
                state->onRow(state->members);
            } catch (...) {
                state->error = std::current_exception();
                sqlite3_result_error(context, "append interrupted", -1);
                return;
            }
        }
        ++state->members;
    }
    sqlite3_result_int64(context, position);
}

QString quoted(const QString& identifier)
{
    QString text = identifier;
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

bool sameFile(const Connection& a, const Connection& b)
{
    if (&a == &b)
        return true;
    const QString first = QFileInfo(a.path).canonicalFilePath();
    return !first.isEmpty() && first == QFileInfo(b.path).canonicalFilePath();
}

// Ends the append's use of the connection: the state, the statement, and the
// attachment when no transaction keeps it.
struct Cleanup
{
    Connection& connection;
    std::unique_ptr<Statement>& insert;
    void operator()()
    {
        connection.appendState = nullptr;
        insert.reset();
        connection.detachOutsideTransaction();
    }
    ~Cleanup() { (*this)(); }
};

// Prepares sql with double-quoted texts taken for identifiers only, so that a
// missing column is reported instead of being read as a text.
std::unique_ptr<Statement> prepareStrict(const std::shared_ptr<Connection>& connection,
                                         const QString& sql)
{
    int previous = 1;
    sqlite3_db_config(connection->db, SQLITE_DBCONFIG_DQS_DML, -1, &previous);
    sqlite3_db_config(connection->db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    try {
        auto statement = std::make_unique<Statement>(connection, sql);
        sqlite3_db_config(connection->db, SQLITE_DBCONFIG_DQS_DML, previous, nullptr);
        return statement;
    } catch (...) {
        sqlite3_db_config(connection->db, SQLITE_DBCONFIG_DQS_DML, previous, nullptr);
        throw;
    }
}

} // namespace

SetAppend::SetAppend(std::shared_ptr<Connection> target, const QString& targetTable)
    : m_target(std::move(target)), m_table(targetTable)
{
}

qint64 SetAppend::run(const Source& source, const QList<ColumnCopy>& columns,
                      const std::function<void(qint64)>& onRow)
{
    Connection& target = *m_target;
    target.ensureOpen();
    source.connection->ensureOpen();
    if (source.keys.empty())
        return 0;

    AppendState state{
        source.keys, std::is_sorted(source.keys.begin(), source.keys.end()), {}, 0, 0, onRow, {}};
    if (!state.ascending) {
        state.byRowid.reserve(source.keys.size());
        for (size_t i = 0; i < source.keys.size(); ++i)
            state.byRowid.emplace_back(source.keys[i], qint64(i));
        std::sort(state.byRowid.begin(), state.byRowid.end());
    }
    const qint64 low = state.ascending ? source.keys.front() : state.byRowid.front().first;
    const qint64 high = state.ascending ? source.keys.back() : state.byRowid.back().first;

    if (!target.memberFunctionDefined) {
        const int rc =
            sqlite3_create_function_v2(target.db, kMemberFunction, 2, SQLITE_UTF8, &target,
                                       memberFunction, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            target.raise(rc);
        target.memberFunctionDefined = true;
    }

    std::unique_ptr<Statement> insert;
    Cleanup cleanup{target, insert};
    const QString schema = sameFile(target, *source.connection)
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
    const QString sql =
        QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM %4.%5 WHERE _rowid_ BETWEEN ?%6 "
                       "AND ?%7 AND qtm_member(_rowid_, 1) IS NOT NULL ORDER BY %8")
            .arg(quoted(m_table), targets.join(u','), values.join(u','), schema,
                 quoted(source.table), QString::number(parameter + 1),
                 QString::number(parameter + 2),
                 state.ascending ? QStringLiteral("_rowid_")
                                 : QStringLiteral("qtm_member(_rowid_, 0)"));
    insert = prepareStrict(m_target, sql);

    sqlite3_stmt* stmt = insert->handle();
    parameter = 0;
    for (const ColumnCopy& column : columns) {
        if (column.kind != ColumnCopy::Constant)
            continue;
        const int rc = SqlValue::bind(stmt, ++parameter, column.constant);
        if (rc != SQLITE_OK)
            target.raise(rc);
    }
    sqlite3_bind_int64(stmt, parameter + 1, low);
    sqlite3_bind_int64(stmt, parameter + 2, high);

    target.appendState = &state;
    try {
        insert->step();
    } catch (...) {
        if (state.error)
            std::rethrow_exception(state.error);
        throw;
    }
    const qint64 appended = sqlite3_changes64(target.db);
    cleanup();
    if (appended > 0 && onRow)
        onRow(appended);
    return appended;
}
