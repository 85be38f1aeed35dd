#include "engine/DaoEngine.h"

#include "engine/DaoErrors.h"
#include "engine/RowBinder.h"
#include "engine/SetAppend.h"
#include "engine/SqlValue.h"
#include "engine/SqliteConnection.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <sqlite3.h>
#include <vector>

// A dynaset. Its membership is fixed when it is opened: one pass over the
// query collects the rowids of its rows, in the query's order, and ends at
// once. Afterwards:
// * a walk (MoveFirst, MoveNext ... EOF) streams through one cursor over the
//   same query, skipping rows that are not members (added since), and the
//   cursor is reset when the walk reaches EOF;
// * other positions (the first row before any MoveNext, MoveLast) are read by
//   rowid and copied, so that no statement stays active between calls;
// * a row appended with AddNew/Update does not join the membership, as it
//   would not in a set opened before it was added.
// Values of the row being added are kept until Update, which runs a cached
// INSERT of exactly the assigned columns.

namespace {

struct ParsedSelect
{
    QString list;  // the select list, "*" usually
    QString from;  // the table as written
    QString alias; // empty when none
    QString rest;  // everything after the table: alias, WHERE, ORDER BY, ';'
};

bool parseSelect(const QString& sql, ParsedSelect& out)
{
    static const QRegularExpression select(
        QStringLiteral(
            "^\\s*SELECT\\s+(.+?)\\s+FROM\\s+(\"[^\"]+\"|\\[[^\\]]+\\]|`[^`]+`|[\\w.]+)(.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression alias(
        QStringLiteral("^\\s+(?:AS\\s+)?(?!(?:WHERE|ORDER|GROUP|HAVING|LIMIT)\\b)(\\w+|\"[^\"]+\"|"
                       "\\[[^\\]]+\\])"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = select.match(sql);
    if (!m.hasMatch())
        return false;
    out.list = m.captured(1);
    out.from = m.captured(2);
    out.rest = m.captured(3);
    const QRegularExpressionMatch a = alias.match(out.rest);
    if (a.hasMatch())
        out.alias = a.captured(1);
    return true;
}

QString quoted(const QString& identifier)
{
    QString text = identifier;
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

struct Recordset::Impl
{
    std::shared_ptr<Connection> connection;
    ParsedSelect parsed;
    QString table; // the base table rows are appended to

    QStringList names;
    QHash<QString, int> index;
    // Recently looked-up names by the address of their characters: callers
    // name columns with the same strings row after row. A slot holds a copy
    // of the name it was filled from, so that its characters stay alive (and
    // unchanged: a QString is copied on write) while the slot refers to them.
    struct NameSlot
    {
        QString name;
        int column = -1;
    };
    NameSlot nameCache[128]; // two candidate slots per address
    std::vector<char> dateColumn;

    std::vector<qint64> keys;       // membership, in set order
    std::vector<qint64> sortedKeys; // built when the first non-member row shows up
    size_t pos = 0;                 // current member; keys.size() at EOF

    std::unique_ptr<Statement> cursor; // the query, stepped by a walk
    bool cursorActive = false;
    size_t cursorPos = 0;   // member the active cursor stands on
    bool streamable = true; // false once the query's order no longer matches the members

    std::unique_ptr<Statement> lookup; // one row by rowid
    std::vector<QVariant> row;         // copy of the row read by rowid
    size_t rowPos = SIZE_MAX;

    bool adding = false;
    std::vector<QVariant> pending;
    std::vector<char> assigned;
    std::map<std::vector<int>, std::unique_ptr<Statement>> inserts;
    std::vector<int> columns; // the assigned columns of the row being added
    std::vector<int> lastColumns;
    Statement* lastInsert = nullptr;
    RowBinder binder;

    void stopCursor()
    {
        if (cursorActive)
            cursor->reset();
        cursorActive = false;
    }

    bool isMember(qint64 rowid)
    {
        if (sortedKeys.size() != keys.size()) {
            sortedKeys = keys;
            std::sort(sortedKeys.begin(), sortedKeys.end());
        }
        return std::binary_search(sortedKeys.begin(), sortedKeys.end(), rowid);
    }

    // Steps the active cursor to member target; gives up streaming (and resets
    // the cursor) when the query's rows no longer come in the members' order.
    bool stepTo(size_t target)
    {
        try {
            return stepToMember(target);
        } catch (...) {
            cursorActive = false; // the failed step has reset the statement
            throw;
        }
    }

    bool stepToMember(size_t target)
    {
        while (cursor->step()) {
            const qint64 rowid = sqlite3_column_int64(cursor->handle(), 0);
            if (rowid == keys[target]) {
                cursorPos = target;
                return true;
            }
            if (isMember(rowid))
                break;
        }
        stopCursor();
        streamable = false;
        return false;
    }

    // Puts the cursor on member pos when a walk can stream to it.
    void advanceCursor()
    {
        if (!streamable)
            return;
        if (cursorActive && cursorPos + 1 == pos) {
            stepTo(pos);
            return;
        }
        stopCursor();
        cursorActive = true;
        for (size_t i = 0; i <= pos; ++i) {
            if (!stepTo(i))
                return;
        }
    }

    // Reads member pos by its rowid into row.
    void loadRow()
    {
        if (rowPos == pos)
            return;
        if (!lookup) {
            QString sql =
                QStringLiteral("SELECT _rowid_, %1 FROM %2").arg(parsed.list, parsed.from);
            if (!parsed.alias.isEmpty())
                sql += QStringLiteral(" AS ") + parsed.alias;
            lookup =
                std::make_unique<Statement>(connection, sql + QStringLiteral(" WHERE _rowid_ = ?"));
        }
        sqlite3_stmt* stmt = lookup->handle();
        sqlite3_bind_int64(stmt, 1, keys[pos]);
        if (!lookup->step()) {
            lookup->reset();
            DaoErrors::recordDeleted();
        }
        row.resize(names.size());
        for (int c = 0; c < names.size(); ++c)
            row[c] = SqlValue::read(stmt, c + 1, dateColumn[c]);
        lookup->reset();
        rowPos = pos;
    }

    Statement& insertFor(const std::vector<int>& columns)
    {
        if (lastInsert && columns == lastColumns)
            return *lastInsert;
        auto& slot = inserts[columns];
        if (!slot) {
            QString sql = QStringLiteral("INSERT INTO ") + quoted(table);
            if (columns.empty()) {
                sql += QStringLiteral(" DEFAULT VALUES");
            } else {
                QStringList cols, marks;
                for (int c : columns) {
                    cols << quoted(names[c]);
                    marks << QStringLiteral("?");
                }
                sql += QStringLiteral(" (%1) VALUES (%2)").arg(cols.join(u','), marks.join(u','));
            }
            slot = std::make_unique<Statement>(connection, sql);
        }
        lastColumns = columns;
        lastInsert = slot.get();
        return *slot;
    }
};

Recordset::Recordset(std::shared_ptr<Connection> connection, const QString& sql)
    : d(std::make_unique<Impl>())
{
    d->connection = std::move(connection);
    d->connection->ensureOpen();
    if (!parseSelect(sql, d->parsed))
        DaoErrors::invalidSql();
    const ParsedSelect& p = d->parsed;

    // Membership: the rowids in the query's order, in one pass finished at once.
    {
        Statement keys(d->connection,
                       QStringLiteral("SELECT _rowid_ FROM %1%2").arg(p.from, p.rest));
        while (keys.step())
            d->keys.push_back(sqlite3_column_int64(keys.handle(), 0));
        keys.reset();
    }

    d->cursor = std::make_unique<Statement>(
        d->connection, QStringLiteral("SELECT _rowid_, %1 FROM %2%3").arg(p.list, p.from, p.rest));
    sqlite3_stmt* stmt = d->cursor->handle();
    const int count = sqlite3_column_count(stmt) - 1;
    d->dateColumn.resize(count);
    for (int c = 0; c < count; ++c) {
        const QString name = QString::fromUtf8(sqlite3_column_name(stmt, c + 1));
        d->names << name;
        if (!d->index.contains(name))
            d->index.insert(name, c);
        d->dateColumn[c] = SqlValue::isDateType(sqlite3_column_decltype(stmt, c + 1));
    }
    const char* table = count > 0 ? sqlite3_column_table_name(stmt, 1) : nullptr;
    d->table = table ? QString::fromUtf8(table) : p.from;
}

Recordset::~Recordset() = default;

bool Recordset::Eof() const
{
    d->connection->ensureOpen();
    return d->pos >= d->keys.size();
}

bool Recordset::Bof() const
{
    d->connection->ensureOpen();
    return d->keys.empty();
}

void Recordset::MoveFirst()
{
    d->connection->ensureOpen();
    if (d->keys.empty())
        DaoErrors::noCurrentRecord();
    d->stopCursor();
    d->streamable = true;
    d->adding = false;
    d->pos = 0;
    d->rowPos = SIZE_MAX;
}

void Recordset::MoveLast()
{
    d->connection->ensureOpen();
    if (d->keys.empty())
        DaoErrors::noCurrentRecord();
    d->stopCursor();
    d->adding = false;
    d->pos = d->keys.size() - 1;
    d->rowPos = SIZE_MAX;
}

void Recordset::MoveNext()
{
    d->connection->ensureOpen();
    if (d->pos >= d->keys.size())
        DaoErrors::noCurrentRecord();
    d->adding = false;
    ++d->pos;
    d->rowPos = SIZE_MAX;
    if (d->pos == d->keys.size())
        d->stopCursor();
    else
        d->advanceCursor();
}

int Recordset::RecordCount() const
{
    d->connection->ensureOpen();
    return int(std::min<size_t>(d->keys.size(), size_t(std::numeric_limits<int>::max())));
}

Field Recordset::Fields(const QString& name)
{
    return Field(this, columnIndex(name));
}

QVariant Recordset::Value(const QString& name)
{
    return columnValue(columnIndex(name));
}

void Recordset::AddNew()
{
    d->connection->ensureOpen();
    d->adding = true;
    d->pending.assign(d->names.size(), QVariant());
    d->assigned.assign(d->names.size(), 0);
}

void Recordset::Collect(const QString& name, const QVariant& value)
{
    setColumnValue(columnIndex(name), value);
}

void Recordset::Update(int, bool)
{
    d->connection->ensureOpen();
    if (!d->adding)
        DaoErrors::updateWithoutAddNew();
    std::vector<int>& columns = d->columns;
    columns.clear();
    for (int c = 0; c < int(d->assigned.size()); ++c) {
        if (d->assigned[c])
            columns.push_back(c);
    }
    Statement& insert = d->insertFor(columns);
    const int rc = d->binder.bind(insert.handle(), d->pending, columns);
    if (rc != SQLITE_OK)
        d->connection->raise(rc);
    insert.step();
    insert.reset();
    d->adding = false;
    d->pending.clear();
}

qint64 Recordset::AppendFrom(Recordset& source, const QList<ColumnCopy>& columns,
                             const std::function<void(qint64)>& onRow)
{
    d->connection->ensureOpen();
    source.d->connection->ensureOpen();
    // Left as after a walk, with no statement active on the source.
    Impl& from = *source.d;
    from.stopCursor();
    from.adding = false;
    from.pos = from.keys.size();
    from.rowPos = SIZE_MAX;
    SetAppend append(d->connection, d->table);
    return append.run({from.connection, from.table, from.keys}, columns, onRow);
}

QString Recordset::TableName() const
{
    return d->table;
}

int Recordset::ColumnCount() const
{
    return int(d->names.size());
}

QString Recordset::ColumnName(int column) const
{
    if (column < 0 || column >= d->names.size())
        DaoErrors::itemNotFound(QString::number(column));
    return d->names[column];
}

int Recordset::columnIndex(const QString& name) const
{
    d->connection->ensureOpen();
    const QChar* chars = name.constData();
    quint64 h = quint64(quintptr(chars));
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    Impl::NameSlot& first = d->nameCache[h & 127];
    Impl::NameSlot& second = d->nameCache[(h >> 7) & 127];
    if (!name.isEmpty()) {
        if (first.name.constData() == chars && first.name.size() == name.size())
            return first.column;
        if (second.name.constData() == chars && second.name.size() == name.size())
            return second.column;
    }
    const auto it = d->index.constFind(name);
    if (it != d->index.constEnd()) {
        Impl::NameSlot& slot = first.column < 0 || second.column >= 0 ? first : second;
        slot = {name, it.value()};
        return it.value();
    }
    // Column names are not case sensitive.
    for (int c = 0; c < d->names.size(); ++c) {
        if (d->names[c].compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    DaoErrors::itemNotFound(name);
}

QVariant Recordset::columnValue(int column)
{
    d->connection->ensureOpen();
    if (d->adding)
        return d->pending[column];
    if (d->pos >= d->keys.size())
        DaoErrors::noCurrentRecord();
    if (d->cursorActive && d->cursorPos == d->pos)
        return SqlValue::read(d->cursor->handle(), column + 1, d->dateColumn[column]);
    d->loadRow();
    return d->row[column];
}

void Recordset::setColumnValue(int column, const QVariant& value)
{
    d->connection->ensureOpen();
    if (!d->adding)
        DaoErrors::updateWithoutAddNew();
    d->pending[column] = value;
    d->assigned[column] = 1;
}

QString Field::Name() const
{
    return m_owner->ColumnName(m_column);
}

QVariant Field::Value() const
{
    return m_owner->columnValue(m_column);
}

void Field::SetValue(const QVariant& value)
{
    m_owner->setColumnValue(m_column, value);
}
