#include "engine/DaoEngine.h"

#include "runtime/AppError.h"

#include "engine/DaoErrors.h"
#include "engine/MemberInsert.h"
#include "engine/MemberKeys.h"
#include "engine/SqlValue.h"
#include "engine/SqliteConnection.h"

#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <vector>

// A dynaset. Its membership is fixed when it is opened: one pass collects the
// keys of its rows and ends at once, so that no statement stays active
// between calls. A row is read by its key when it is asked for.
//
// A set ordered by one column ("... ORDER BY CD.candidate_id") is keyed by
// that column, its id: the members are the rows whose id met the condition
// when the set was opened, in ascending (or descending) order of the ids
// compared as numbers, and a row is found again by its id, whatever SQLite
// does to its rowids meanwhile (a VACUUM renumbers them in a table without an
// INTEGER PRIMARY KEY). A condition "id > n" is decided on the ids as
// numbers, whatever the column's type. Any other set is keyed by the rowid;
// on a view or a WITHOUT ROWID table such a set can be appended to but not
// walked.
//
// A row appended with AddNew/Update does not join the membership, as it would
// not in a set opened before it was added.

namespace {

const QString kIdentifier = QStringLiteral("(?:\\w+|\"[^\"]+\"|\\[[^\\]]+\\]|`[^`]+`)");

struct ParsedSelect
{
    QString list;  // the select list, "*" usually
    QString from;  // the table as written
    QString alias; // empty when none
    QString rest;  // everything after the table: alias, WHERE, ORDER BY, ';'
    QString where; // the condition, when the rest could be read
    QString key;   // the one ORDER BY column, as written ("CD.candidate_id")
    bool descending = false;
};

QString Unquoted(const QString& identifier)
{
    if (identifier.size() >= 2 &&
        (identifier.front() == u'"' || identifier.front() == u'[' || identifier.front() == u'`'))
        return identifier.mid(1, identifier.size() - 2);
    return identifier;
}

// The column of a reference "alias.column" or "column", unquoted.
QString ColumnOf(const QString& reference)
{
    static const QRegularExpression last(QStringLiteral("(%1)$").arg(kIdentifier));
    return Unquoted(last.match(reference).captured(1));
}

bool ParseSelect(const QString& sql, ParsedSelect& out)
{
    static const QRegularExpression select(
        QStringLiteral("^\\s*SELECT\\s+(.+?)\\s+FROM\\s+(%1(?:\\.%1)?)(.*)$").arg(kIdentifier),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression rest(
        QStringLiteral("^(?:\\s+(?:AS\\s+)?(?!(?:WHERE|ORDER|GROUP|HAVING|LIMIT)\\b)(%1))?"
                       "(?:\\s+WHERE\\s+(.+?))?"
                       "(?:\\s+ORDER\\s+BY\\s+(%1(?:\\.%1)?)(?:\\s+(ASC|DESC))?)?\\s*;?\\s*$")
            .arg(kIdentifier),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression alias(
        QStringLiteral("^\\s+(?:AS\\s+)?(?!(?:WHERE|ORDER|GROUP|HAVING|LIMIT)\\b)(%1)")
            .arg(kIdentifier),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = select.match(sql);
    if (!m.hasMatch())
        return false;
    out.list = m.captured(1);
    out.from = m.captured(2);
    out.rest = m.captured(3);
    const QRegularExpressionMatch r = rest.match(out.rest);
    if (r.hasMatch()) {
        out.alias = r.captured(1);
        out.where = r.captured(2);
        out.key = r.captured(3);
        out.descending = r.captured(4).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
    } else {
        out.alias = alias.match(out.rest).captured(1);
    }
    return true;
}

// The mark of a condition "key > n" on the set's key; nothing for any other.
std::optional<qint64> MarkOf(const ParsedSelect& p)
{
    static const QRegularExpression greater(
        QStringLiteral("^\\s*(%1(?:\\.%1)?)\\s*>\\s*(-?\\d+)\\s*$").arg(kIdentifier));
    const QRegularExpressionMatch m = greater.match(p.where);
    if (!m.hasMatch() || ColumnOf(m.captured(1)).compare(ColumnOf(p.key), Qt::CaseInsensitive))
        return std::nullopt;
    bool ok = false;
    const qint64 mark = m.captured(2).toLongLong(&ok);
    return ok ? std::optional<qint64>(mark) : std::nullopt;
}

// SQLite keeps numbers as numbers in a column of INTEGER, REAL or NUMERIC
// affinity; a TEXT column turns them into texts, an untyped one keeps what it
// is given.
bool NumericAffinity(const char* declaredType)
{
    const QString type = QString::fromUtf8(declaredType ? declaredType : "").toUpper();
    if (type.contains(QLatin1String("INT")))
        return true;
    if (type.isEmpty() || type.contains(QLatin1String("CHAR")) ||
        type.contains(QLatin1String("CLOB")) || type.contains(QLatin1String("TEXT")) ||
        type.contains(QLatin1String("BLOB")))
        return false;
    return true;
}

// A key as stored, for a key that is not an integer.
QVariant StoredKey(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, column);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                                 sqlite3_column_bytes(stmt, column));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                          sqlite3_column_bytes(stmt, column));
    default:
        return {};
    }
}

} // namespace

struct Recordset::Impl
{
    std::shared_ptr<Connection> connection;
    ParsedSelect parsed;
    QString table;    // the base table rows are appended to
    QString relation; // the table or view read, as it can be named in SQL
    QString key;      // the key in SQL: the id column, or a rowid alias
    QString keyColumn;
    bool keyed = false;     // by an id column; otherwise by rowid
    bool numericKey = true; // the key column keeps numbers as numbers
    bool walkable = true;   // false for a rowid set on a relation without rowids

    QStringList names;
    QHash<QString, int> index;
    std::vector<char> dateColumn;

    MemberKeys members;
    size_t pos = 0; // current member; members.size() at EOF

    std::unique_ptr<Statement> byInteger; // one row by an integer key
    std::unique_ptr<Statement> byStored;  // one row by a key stored otherwise
    QVariant boundKey;                    // bound to byStored while it runs
    std::vector<QVariant> row;            // the row read by its key
    size_t rowPos = SIZE_MAX;

    bool appended = false; // AppendFrom has put the members into a table
    QVariant lastCopied;   // the key of the last one that went in

    bool adding = false;
    std::vector<QVariant> pending;
    std::vector<char> assigned;

    QString fromClause() const
    {
        QString sql = QStringLiteral(" FROM ") + parsed.from;
        if (!parsed.alias.isEmpty())
            sql += QStringLiteral(" AS ") + parsed.alias;
        return sql;
    }

    std::unique_ptr<Statement> rowStatement(const QString& comparison) const
    {
        return std::make_unique<Statement>(
            connection, QStringLiteral("SELECT %1%2 WHERE %3 %4 ?1 LIMIT 1 OFFSET ?2")
                            .arg(parsed.list, fromClause(), key, comparison));
    }

    void collectKeyed()
    {
        const std::optional<qint64> mark = MarkOf(parsed);
        // The column's affinity decides whether SQLite's own comparison with
        // the mark can narrow the search: it compares numbers as numbers only
        // in a column that keeps them as numbers.
        {
            Statement probe(connection, QStringLiteral("SELECT %1%2").arg(key, fromClause()));
            numericKey = NumericAffinity(sqlite3_column_decltype(probe.handle(), 0));
        }
        QString sql = QStringLiteral("SELECT %1%2").arg(key, fromClause());
        if (mark && numericKey)
            sql += QStringLiteral(" WHERE %1 > ?1").arg(key);
        else if (!mark && !parsed.where.isEmpty())
            sql += QStringLiteral(" WHERE ") + parsed.where;
        Statement keys(connection, sql);
        if (mark && numericKey)
            sqlite3_bind_int64(keys.handle(), 1, *mark);
        while (keys.step()) {
            sqlite3_stmt* stmt = keys.handle();
            const int type = sqlite3_column_type(stmt, 0);
            if (type == SQLITE_INTEGER) {
                const qint64 id = sqlite3_column_int64(stmt, 0);
                if (!mark || id > *mark)
                    members.addInteger(id);
                continue;
            }
            if (mark && type == SQLITE_NULL)
                continue; // Null is not greater than the mark
            const QVariant id = StoredKey(stmt, 0);
            // A number compares with the mark; anything else is kept, to be
            // refused by whoever needs it as a number.
            const std::optional<double> number = NumericValue(id);
            if (mark && number && *number <= double(*mark))
                continue;
            members.addStored(id);
        }
        keys.reset();
        members.finish(parsed.descending, false);
    }

    void collectRowids()
    {
        // A rowid alias that no column of the relation shadows.
        QStringList columns;
        {
            Statement all(connection, QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(parsed.from));
            for (int c = 0; c < sqlite3_column_count(all.handle()); ++c)
                columns << QString::fromUtf8(sqlite3_column_name(all.handle(), c)).toLower();
        }
        key.clear();
        for (const QString& alias :
             {QStringLiteral("rowid"), QStringLiteral("_rowid_"), QStringLiteral("oid")}) {
            if (!columns.contains(alias)) {
                key = alias;
                break;
            }
        }
        try {
            if (key.isEmpty())
                DaoErrors::itemNotFound(QStringLiteral("rowid"));
            Statement probe(connection,
                            QStringLiteral("SELECT %1 FROM %2 LIMIT 0").arg(key, parsed.from));
        } catch (const AppError& error) {
            if (error.Number() != ErrNo::DbItemNotFound)
                throw;
            walkable = false; // a view or a WITHOUT ROWID table
            return;
        }
        auto keys = std::make_unique<Statement>(
            connection, QStringLiteral("SELECT %1 FROM %2%3").arg(key, parsed.from, parsed.rest));
        while (keys->step())
            members.addInteger(sqlite3_column_int64(keys->handle(), 0));
        keys->reset();
        members.finish(false, true);
    }

    void ensureWalkable() const
    {
        connection->ensureOpen();
        if (!walkable)
            DaoErrors::notSupported();
    }

    // Reads member pos by its key into row.
    void loadRow()
    {
        if (rowPos == pos)
            return;
        Statement* lookup = nullptr;
        if (members.isStored(pos)) {
            if (!byStored)
                byStored = rowStatement(QStringLiteral("IS"));
            lookup = byStored.get();
            boundKey = members.key(pos);
            const int rc = SqlValue::bind(lookup->handle(), 1, boundKey);
            if (rc != SQLITE_OK)
                connection->raise(rc);
        } else {
            lookup = byInteger.get();
            sqlite3_bind_int64(lookup->handle(), 1, members.integer(pos));
        }
        sqlite3_bind_int64(lookup->handle(), 2, members.occurrence(pos));
        const auto reset = qScopeGuard([lookup] { lookup->reset(); });
        if (!lookup->step())
            DaoErrors::recordDeleted();
        row.resize(names.size());
        for (int c = 0; c < names.size(); ++c)
            row[c] = SqlValue::read(lookup->handle(), c, dateColumn[c]);
        rowPos = pos;
    }
};

Recordset::Recordset(std::shared_ptr<Connection> connection, const QString& sql)
    : d(std::make_unique<Impl>())
{
    d->connection = std::move(connection);
    d->connection->ensureOpen();
    if (!ParseSelect(sql, d->parsed))
        DaoErrors::invalidSql();
    const ParsedSelect& p = d->parsed;
    d->keyed = !p.key.isEmpty();

    if (d->keyed) {
        d->key = p.key;
        d->keyColumn = ColumnOf(p.key);
        d->collectKeyed();
    } else {
        d->collectRowids();
    }
    // The statement that reads a row by an integer key also names the columns.
    std::unique_ptr<Statement> columns;
    if (d->walkable)
        d->byInteger = d->rowStatement(QStringLiteral("="));
    else
        columns = std::make_unique<Statement>(
            d->connection, QStringLiteral("SELECT %1%2 LIMIT 0").arg(p.list, d->fromClause()));
    sqlite3_stmt* stmt = d->walkable ? d->byInteger->handle() : columns->handle();
    const int count = sqlite3_column_count(stmt);
    d->dateColumn.resize(count);
    for (int c = 0; c < count; ++c) {
        const QString name = QString::fromUtf8(sqlite3_column_name(stmt, c));
        d->names << name;
        if (!d->index.contains(name))
            d->index.insert(name, c);
        d->dateColumn[c] = SqlValue::isDateType(sqlite3_column_decltype(stmt, c));
    }
    const char* table = count > 0 ? sqlite3_column_table_name(stmt, 0) : nullptr;
    d->table = table ? QString::fromUtf8(table) : Unquoted(p.from);
    // A name with a schema in front is named by its table in another schema.
    const bool plainName = !p.from.contains(u'.') || p.from.front() == u'"' ||
                           p.from.front() == u'[' || p.from.front() == u'`';
    d->relation = plainName ? p.from : quoted(d->table);
}

Recordset::~Recordset() = default;

bool Recordset::Eof() const
{
    d->ensureWalkable();
    return d->pos >= d->members.size();
}

bool Recordset::Bof() const
{
    d->ensureWalkable();
    return d->members.empty();
}

void Recordset::MoveFirst()
{
    d->ensureWalkable();
    if (d->members.empty())
        DaoErrors::noCurrentRecord();
    d->adding = false;
    d->pos = 0;
}

void Recordset::MoveLast()
{
    d->ensureWalkable();
    if (d->members.empty())
        DaoErrors::noCurrentRecord();
    d->adding = false;
    d->pos = d->members.size() - 1;
}

void Recordset::MoveNext()
{
    d->ensureWalkable();
    if (d->pos >= d->members.size())
        DaoErrors::noCurrentRecord();
    d->adding = false;
    ++d->pos;
}

int Recordset::RecordCount() const
{
    d->ensureWalkable();
    return int(std::min<size_t>(d->members.size(), size_t(std::numeric_limits<int>::max())));
}

QVariant Recordset::FirstKeyOutside(qint64 low, qint64 high) const
{
    d->ensureWalkable();
    return d->keyed ? d->members.firstOutside(low, high) : QVariant();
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
    QStringList columns, marks;
    std::vector<int> assigned;
    for (int c = 0; c < int(d->assigned.size()); ++c) {
        if (d->assigned[c]) {
            assigned.push_back(c);
            columns << quoted(d->names[c]);
            marks << QStringLiteral("?");
        }
    }
    QString sql = QStringLiteral("INSERT INTO ") + quoted(d->table);
    sql += assigned.empty()
               ? QStringLiteral(" DEFAULT VALUES")
               : QStringLiteral(" (%1) VALUES (%2)").arg(columns.join(u','), marks.join(u','));
    Statement insert(d->connection, sql);
    for (size_t i = 0; i < assigned.size(); ++i) {
        const int rc = SqlValue::bind(insert.handle(), int(i) + 1, d->pending[assigned[i]]);
        if (rc != SQLITE_OK)
            d->connection->raise(rc);
    }
    insert.step();
    insert.reset();
    d->adding = false;
    d->pending.clear();
}

qint64 Recordset::AppendFrom(Recordset& source, const QList<ColumnCopy>& columns,
                             const std::function<void(qint64)>& onRow)
{
    d->connection->ensureOpen();
    Impl& from = *source.d;
    from.ensureWalkable();
    // Left as after a walk.
    from.adding = false;
    from.pos = from.members.size();
    const MemberSource members{from.connection,
                               from.relation,
                               from.table,
                               from.keyed ? quoted(from.keyColumn) : from.key,
                               from.keyed ? from.keyColumn : QString(),
                               from.numericKey,
                               from.members};
    const InsertedMembers inserted =
        InsertMembers(d->connection, d->table, members, columns, onRow);
    from.lastCopied = inserted.lastKey;
    from.appended = true;
    return inserted.appended;
}

QVariant Recordset::LastMemberKey() const
{
    d->ensureWalkable();
    if (d->appended)
        return d->lastCopied;
    return d->members.empty() ? QVariant() : d->members.key(d->members.size() - 1);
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
    const auto it = d->index.constFind(name);
    if (it != d->index.constEnd())
        return it.value();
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
    d->ensureWalkable();
    if (d->pos >= d->members.size())
        DaoErrors::noCurrentRecord();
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
