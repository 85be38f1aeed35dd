#include "engine/MemberInsert.h"

#include "platform/FileSystem.h"

#include "engine/SqliteConnection.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <algorithm>
#include <optional>
#include <sqlite3.h>

namespace {

// Distinct keys per statement when the key column is indexed.
constexpr size_t kChunk = 16384;
// The progress is told at most this often (milliseconds), and at the end.
constexpr qint64 kProgressEveryMs = 40;

// The key column is the table's whole primary key (the rowid of most
// tables): its keys are unique and found through the key's own index. Asked
// of SQLite's column metadata, without a query.
bool KeyIsPrimaryKey(const Connection& connection, const QString& schema,
                     const MemberSource& source)
{
    const QByteArray database = schema.toUtf8();
    const QByteArray table = source.table.toUtf8();
    int keyColumns = 0;
    bool keyIsOne = false;
    for (const QString& column : source.columns) {
        int primaryKey = 0;
        if (sqlite3_table_column_metadata(connection.db, database.constData(), table.constData(),
                                          column.toUtf8().constData(), nullptr, nullptr, nullptr,
                                          &primaryKey, nullptr) != SQLITE_OK)
            return false; // a view
        if (primaryKey) {
            ++keyColumns;
            keyIsOne = keyIsOne || column.compare(source.keyColumn, Qt::CaseInsensitive) == 0;
        }
    }
    return keyColumns == 1 && keyIsOne;
}

// The key column can be searched through an index: the first column of the
// primary key or of another index.
bool KeyIndexed(const std::shared_ptr<Connection>& connection, const QString& schema,
                const MemberSource& source)
{
    Statement query(connection,
                    QStringLiteral("SELECT 1 FROM pragma_table_info(?1, ?2) WHERE pk = 1 AND "
                                   "name = ?3 COLLATE NOCASE UNION ALL "
                                   "SELECT 1 FROM pragma_index_list(?1, ?2) AS il, "
                                   "pragma_index_info(il.name, ?2) AS ii WHERE ii.seqno = 0 "
                                   "AND ii.name = ?3 COLLATE NOCASE"));
    // The texts outlive the statement's run.
    query.bind(1, source.table);
    query.bind(2, schema);
    query.bind(3, source.keyColumn);
    const bool found = query.step();
    query.reset();
    return found;
}

// qtm_members(first, stop): the members at positions first .. stop - 1 as
// (pos, id) rows in the set's order, each key once.
struct KeysTable
{
    sqlite3_vtab base;
    const Connection* connection;
};

struct KeysCursor
{
    sqlite3_vtab_cursor base;
    const MemberKeys* members = nullptr;
    size_t pos = 0;
    size_t end = 0;
};

void SkipRepeats(KeysCursor& cursor, size_t first)
{
    while (cursor.pos < cursor.end && cursor.pos > first &&
           cursor.members->occurrence(cursor.pos) > 0)
        ++cursor.pos;
}

int KeysConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**)
{
    const int rc = sqlite3_declare_vtab(db, "CREATE TABLE x(pos, id, first HIDDEN, stop HIDDEN)");
    if (rc != SQLITE_OK)
        return rc;
    auto* table = new KeysTable{};
    table->connection = static_cast<const Connection*>(aux);
    *out = &table->base;
    return SQLITE_OK;
}

int KeysDisconnect(sqlite3_vtab* table)
{
    delete reinterpret_cast<KeysTable*>(table);
    return SQLITE_OK;
}

int KeysBestIndex(sqlite3_vtab*, sqlite3_index_info* info)
{
    int first = -1, stop = -1;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (c.op != SQLITE_INDEX_CONSTRAINT_EQ || (c.iColumn != 2 && c.iColumn != 3))
            continue;
        if (!c.usable)
            return SQLITE_CONSTRAINT;
        (c.iColumn == 2 ? first : stop) = i;
    }
    if (first < 0 || stop < 0)
        return SQLITE_CONSTRAINT;
    info->aConstraintUsage[first].argvIndex = 1;
    info->aConstraintUsage[first].omit = 1;
    info->aConstraintUsage[stop].argvIndex = 2;
    info->aConstraintUsage[stop].omit = 1;
    if (info->nOrderBy == 1 && info->aOrderBy[0].iColumn == 0 && !info->aOrderBy[0].desc)
        info->orderByConsumed = 1;
    info->estimatedCost = 1000;
    info->estimatedRows = 1000;
    return SQLITE_OK;
}

int KeysOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    *out = &(new KeysCursor{})->base;
    return SQLITE_OK;
}

int KeysClose(sqlite3_vtab_cursor* cursor)
{
    delete reinterpret_cast<KeysCursor*>(cursor);
    return SQLITE_OK;
}

int KeysFilter(sqlite3_vtab_cursor* base, int, const char*, int, sqlite3_value** argv)
{
    auto* cursor = reinterpret_cast<KeysCursor*>(base);
    cursor->members = reinterpret_cast<KeysTable*>(base->pVtab)->connection->members;
    if (!cursor->members) {
        cursor->pos = cursor->end = 0;
        return SQLITE_OK;
    }
    const size_t size = cursor->members->size();
    const auto clamp = [size](sqlite3_int64 v) {
        return size_t(std::clamp<sqlite3_int64>(v, 0, sqlite3_int64(size)));
    };
    cursor->pos = clamp(sqlite3_value_int64(argv[0]));
    cursor->end = clamp(sqlite3_value_int64(argv[1]));
    SkipRepeats(*cursor, cursor->pos);
    return SQLITE_OK;
}

int KeysNext(sqlite3_vtab_cursor* base)
{
    auto* cursor = reinterpret_cast<KeysCursor*>(base);
    const size_t current = cursor->pos++;
    SkipRepeats(*cursor, current);
    return SQLITE_OK;
}

int KeysEof(sqlite3_vtab_cursor* base)
{
    const auto* cursor = reinterpret_cast<KeysCursor*>(base);
    return cursor->pos >= cursor->end;
}

int KeysColumn(sqlite3_vtab_cursor* base, sqlite3_context* context, int column)
{
    const auto* cursor = reinterpret_cast<KeysCursor*>(base);
    const MemberKeys& members = *cursor->members;
    if (column == 0 || (column == 1 && !members.isStored(cursor->pos))) {
        sqlite3_result_int64(context, column == 0 ? sqlite3_int64(cursor->pos)
                                                  : members.integer(cursor->pos));
        return SQLITE_OK;
    }
    // The other keys are texts, reals and blobs; the hidden columns are
    // never read.
    const QVariant key = column == 1 ? members.key(cursor->pos) : QVariant();
    switch (key.typeId()) {
    case QMetaType::Double:
        sqlite3_result_double(context, key.toDouble());
        break;
    case QMetaType::QString: {
        const QByteArray text = key.toString().toUtf8();
        sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QByteArray: {
        const QByteArray blob = key.toByteArray();
        sqlite3_result_blob(context, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        sqlite3_result_null(context);
    }
    return SQLITE_OK;
}

int KeysRowid(sqlite3_vtab_cursor* base, sqlite3_int64* rowid)
{
    *rowid = sqlite3_int64(reinterpret_cast<KeysCursor*>(base)->pos);
    return SQLITE_OK;
}

const sqlite3_module kKeysModule = {
    0,       // iVersion
    nullptr, // xCreate: eponymous only
    KeysConnect, KeysBestIndex, KeysDisconnect, nullptr, KeysOpen, KeysClose, KeysFilter, KeysNext,
    KeysEof,     KeysColumn,    KeysRowid,      nullptr, nullptr,  nullptr,   nullptr,    nullptr,
    nullptr,     nullptr,       nullptr,        nullptr, nullptr,  nullptr};

} // namespace

InsertedMembers InsertMembers(const std::shared_ptr<Connection>& targetConnection,
                              const QString& targetTable, const MemberSource& source,
                              const QList<ColumnCopy>& columns,
                              const std::function<void(qint64)>& onRow)
{
    Connection& target = *targetConnection;
    target.ensureOpen();
    source.connection->ensureOpen();
    const MemberKeys& members = source.members;
    InsertedMembers result;
    if (members.empty())
        return result;

    // Ends the append's use of the connection: the attachment when no
    // transaction keeps it.
    const auto detach = qScopeGuard([&] { target.detachOutsideTransaction(); });
    const QString schema = (&target == source.connection.get() ||
                            FileSystem::SameFile(target.path, source.connection->path))
                               ? QStringLiteral("main")
                               : target.attachReadOnly(source.connection->path);

    // The chunks make one change, read from one snapshot of the source.
    target.exec(QStringLiteral("SAVEPOINT qtm_append"));
    auto undo = qScopeGuard([&] {
        if (target.db)
            sqlite3_exec(target.db, "ROLLBACK TO qtm_append; RELEASE qtm_append", nullptr, nullptr,
                         nullptr);
    });

    QStringList targets, values;
    int constants = 0;
    for (const ColumnCopy& column : columns) {
        targets << quoted(column.target);
        switch (column.kind) {
        case ColumnCopy::AsRead:
            values << QStringLiteral("s.") + quoted(column.source);
            break;
        case ColumnCopy::NullAsEmpty:
            values << QStringLiteral("coalesce(s.%1, '')").arg(quoted(column.source));
            break;
        case ColumnCopy::Constant:
            values << QStringLiteral("?%1").arg(++constants);
            break;
        }
    }
    if (columns.isEmpty()) { // every column takes its default
        targets << QStringLiteral("_rowid_");
        values << QStringLiteral("NULL");
    }
    const QString key = QStringLiteral("s.") + quoted(source.keyColumn);
    const QString from = QStringLiteral("%1.%2 AS s").arg(schema, quoted(source.table));
    const QString insert = QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM ")
                               .arg(quoted(targetTable), targets.join(u','), values.join(u','));
    const auto prepare = [&](const QString& sql) {
        // Double-quoted texts are taken for identifiers only, so that a
        // missing column is reported instead of being read as a text.
        int previous = 1;
        sqlite3_db_config(target.db, SQLITE_DBCONFIG_DQS_DML, -1, &previous);
        sqlite3_db_config(target.db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        const auto restore = qScopeGuard(
            [&] { sqlite3_db_config(target.db, SQLITE_DBCONFIG_DQS_DML, previous, nullptr); });
        auto statement = std::make_unique<Statement>(targetConnection, sql);
        int parameter = 0;
        for (const ColumnCopy& column : columns) {
            if (column.kind == ColumnCopy::Constant)
                statement->bind(++parameter, column.constant);
        }
        return statement;
    };

    // Integer keys in ascending order on a column that keeps numbers as
    // numbers: a range of keys selects them and the key itself gives the order.
    const bool integers = source.numericKey && members.ascendingIntegers();
    const bool uniqueKeys = KeyIsPrimaryKey(target, schema, source);
    const bool chunked = integers && (uniqueKeys || KeyIndexed(targetConnection, schema, source));
    std::unique_ptr<Statement> byRange, byKeys;
    if (!target.membersDefined) {
        const int rc =
            sqlite3_create_module_v2(target.db, "qtm_members", &kKeysModule, &target, nullptr);
        if (rc != SQLITE_OK)
            target.raise(rc);
        target.membersDefined = true;
    }
    target.members = &members;
    const auto forget = qScopeGuard([&target] { target.members = nullptr; });
    // The keys of a chunk, in the set's order; the rows are looked up by them.
    const QString joinKeys =
        QStringLiteral("qtm_members(?%1, ?%2) AS k CROSS JOIN %3 ON %4 = k.id");
    const QString byRangeSql = from + QStringLiteral(" WHERE %1 BETWEEN ?%2 AND ?%3 ORDER BY %1")
                                          .arg(key)
                                          .arg(constants + 1)
                                          .arg(constants + 2);
    const QString byKeysSql = joinKeys.arg(constants + 1).arg(constants + 2).arg(from, key) +
                              QStringLiteral(" ORDER BY k.pos");

    // A chunk is selected by its range of keys [low, high], or by its
    // members at positions [low, high).
    struct Chunk
    {
        size_t first = 0, end = 0;
        bool range = false;
        qint64 low = 0, high = 0;
    };
    std::optional<Chunk> lastWithRows;
    // Unique keys and as many rows as members: the chunk's last member went
    // in, and no query has to find it.
    bool lastChunkWhole = false;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    const size_t n = members.size();
    for (size_t first = 0; first < n;) {
        Chunk chunk{first, chunked ? std::min(n, first + kChunk) : n};
        if (integers) {
            // Rows sharing a key stay in one chunk.
            while (chunk.end < n && members.integer(chunk.end) == members.integer(chunk.end - 1))
                ++chunk.end;
            quint64 distinct = 0;
            for (size_t pos = first; pos < chunk.end; ++pos)
                distinct += pos == first || members.integer(pos) != members.integer(pos - 1);
            chunk.range =
                quint64(members.integer(chunk.end - 1)) - quint64(members.integer(first)) ==
                distinct - 1;
        }
        chunk.low = chunk.range ? members.integer(first) : qint64(first);
        chunk.high = chunk.range ? members.integer(chunk.end - 1) : qint64(chunk.end);
        std::unique_ptr<Statement>& statement = chunk.range ? byRange : byKeys;
        if (!statement)
            statement = prepare(insert + (chunk.range ? byRangeSql : byKeysSql));
        sqlite3_bind_int64(statement->handle(), constants + 1, chunk.low);
        sqlite3_bind_int64(statement->handle(), constants + 2, chunk.high);
        statement->step();
        statement->reset();
        const qint64 changes = sqlite3_changes64(target.db);
        if (changes > 0) {
            lastWithRows = chunk;
            lastChunkWhole = uniqueKeys && changes == qint64(chunk.end - chunk.first);
        }
        result.appended += changes;
        first = chunk.end;
        if (onRow && first < n && sinceProgress.elapsed() >= kProgressEveryMs) {
            onRow(result.appended);
            sinceProgress.restart();
        }
    }

    // The last member that went in: in the last chunk that gave rows, read
    // from the same snapshot as the rows themselves.
    if (lastWithRows && lastChunkWhole) {
        result.lastKey = members.key(lastWithRows->end - 1);
    } else if (lastWithRows) {
        const Chunk& chunk = *lastWithRows;
        Statement greatest(
            targetConnection,
            chunk.range
                ? QStringLiteral("SELECT max(%1) FROM %2 WHERE %1 BETWEEN ?1 AND ?2").arg(key, from)
                : QStringLiteral("SELECT max(k.pos) FROM ") +
                      joinKeys.arg(1).arg(2).arg(from, key));
        sqlite3_stmt* stmt = greatest.handle();
        sqlite3_bind_int64(stmt, 1, chunk.low);
        sqlite3_bind_int64(stmt, 2, chunk.high);
        if (greatest.step() && sqlite3_column_type(stmt, 0) != SQLITE_NULL) {
            const qint64 found = sqlite3_column_int64(stmt, 0);
            result.lastKey = chunk.range ? QVariant(found) : members.key(size_t(found));
        }
        greatest.reset();
    }
    byRange.reset();
    byKeys.reset();
    // A failure of onRow takes back what was appended.
    if (result.appended > 0 && onRow)
        onRow(result.appended);
    target.exec(QStringLiteral("RELEASE qtm_append"));
    undo.dismiss();
    return result;
}
