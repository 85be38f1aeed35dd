#pragma once

// Appends the members of a set to a table with INSERT ... SELECT run on
// the target's connection; the source file is attached read-only to it unless
// both are the same file.
//
// The members are the kept keys, in the set's order. Integer keys in
// ascending order are walked in chunks: a chunk whose keys have no gaps is
// selected by its range of keys alone, any other by joining its keys, which
// the table-valued function qtm_members(first, stop) gives as (pos, id) rows
// straight from memory. Other keys (texts, reals) go in one statement over
// all the keys. All of it is one change, read from one snapshot of the
// source.

#include "engine/DaoEngine.h"
#include "engine/MemberKeys.h"

#include <QList>
#include <functional>
#include <memory>

struct Connection;

// A set as it is kept.
struct MemberSource
{
    std::shared_ptr<Connection> connection;
    QString table;          // the table or view, unquoted
    QString keyColumn;      // the id column, unquoted; empty for a set only appended to
    bool numericKey = true; // the key column keeps numbers as numbers (numeric affinity)
    QStringList columns;    // the table's columns
    MemberKeys members;
};

struct InsertedMembers
{
    qint64 appended = 0;
    // The key of the last member (in the set's order) whose row went in, as
    // kept; invalid when none did.
    QVariant lastKey;
};

// Appends one row to targetTable for every member of source whose row is
// there, in the set's order. onRow(n) is called between chunks, at most a few
// dozen times a second, and once at the end (n = rows appended so far).
InsertedMembers InsertMembers(const std::shared_ptr<Connection>& target, const QString& targetTable,
                              const MemberSource& source, const QList<ColumnCopy>& columns,
                              const std::function<void(qint64)>& onRow);
