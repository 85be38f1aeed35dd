#pragma once

// Appends the member rows of a dynaset to a table in one INSERT ... SELECT
// run on the target's connection; the source file is attached read-only to
// it unless both are the same file.

#include "engine/DaoEngine.h"

#include <QList>
#include <functional>
#include <memory>
#include <vector>

struct Connection;

class SetAppend
{
public:
    struct Source
    {
        std::shared_ptr<Connection> connection;
        QString table;
        const std::vector<qint64>& keys; // the members' rowids, in the set's order
    };

    SetAppend(std::shared_ptr<Connection> target, const QString& targetTable);

    // Returns the number of rows appended.
    qint64 run(const Source& source, const QList<ColumnCopy>& columns,
               const std::function<void(qint64)>& onRow);

private:
    std::shared_ptr<Connection> m_target;
    QString m_table;
};
