#pragma once

// The packages kept in the archive directory, for copying one of them again.

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace mdlDatabase {

struct EarlierPackage
{
    QString name;    // the file name, "December052026a.mdb"
    QString path;    // the full path in the archive
    QDateTime made;  // when the package was written
    qint64 size = 0; // bytes
    // Rows in tblCandidate and tblTest; empty when the file cannot be read.
    std::optional<qint64> candidates;
    std::optional<qint64> tests;
};

// True for a name the archive gives its packages: a month's name, two digits
// of day, four of year, a lower-case letter and ".mdb".
bool IsPackageFileName(const QString& name);

// The archive directory of the data directory found at start-up (with a
// trailing separator); empty when none was found.
QString RepositoryDirectory();

// The packages in directory, newest first. Other files, hidden work files,
// links and directories are left out. Each package is opened read-only for
// its counts; one that cannot be read is listed without them.
QList<EarlierPackage> ListEarlierPackages(const QString& directory);

} // namespace mdlDatabase
