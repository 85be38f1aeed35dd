#pragma once

// Appends the members of a dynaset to a table with one INSERT ... SELECT run
// on the target's connection; the source file is attached read-only to it
// unless both are the same file.
//
// The statement reads the source relation whole and keeps a row when the SQL
// function qtm_member(key, counting) knows its key: the function answers the
// row's position in the set, or Null for a row that is not a member (added
// since the set was opened). With counting set it also counts the members met,
// for the progress. The function is defined once per connection and serves
// the append that is running, through the connection's MemberFunction; it is
// never redefined while another statement of the connection is active
// (SQLite refuses that).

#include "engine/DaoEngine.h"

#include <QList>
#include <exception>
#include <functional>
#include <memory>

struct Connection;
class MemberKeys;

class MemberFunction
{
public:
    // The append being run.
    struct Run
    {
        const MemberKeys& members;
        const std::function<void(qint64)>& onRow;
        qint64 met = 0;
        std::exception_ptr error; // raised by onRow, to be raised again by the append
    };

    // The connection's function, defined on first use.
    static MemberFunction& of(Connection& connection);

    Run* run = nullptr;
};

struct MemberSource
{
    std::shared_ptr<Connection> connection;
    QString relation; // the table or view, as it can be named in SQL
    QString key;      // the key column in SQL (an id column, or a rowid alias)
    bool numericKey;  // the key column keeps numbers as numbers (numeric affinity)
    const MemberKeys& members;
};

// Appends one row to targetTable for every member of source, in the set's
// order; returns the number of rows appended. onRow(n) is called as rows go
// and once at the end.
qint64 InsertMembers(const std::shared_ptr<Connection>& target, const QString& targetTable,
                     const MemberSource& source, const QList<ColumnCopy>& columns,
                     const std::function<void(qint64)>& onRow);
