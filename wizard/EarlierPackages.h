#pragma once

// The packages kept in the archive directory, for copying one of them again.

#include "engine/ReadOnlyCount.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <atomic>
#include <optional>

class mdlGlobal;

namespace mdlDatabase {

// The largest package the floppy takes, in bytes.
inline constexpr qint64 kFloppyCapacity = 1400000;

// What a package's name says: the day it was made and its letter. The month
// is written in the language of the system that made it; it is known when
// that language's name of a month is recognised.
struct PackageName
{
    int year = 0;
    int month = 0; // 1 to 12; 0 when the month's name is not recognised
    int day = 0;
    QChar letter;
    QDate date() const { return month ? QDate(year, month, day) : QDate(); }
};

// Reads a name the archive gives its packages: the month's name in any
// language, then the fixed tail of two digits of day, four of year, a
// lower-case letter and ".mdb". Empty for any other name.
std::optional<PackageName> ParsePackageFileName(const QString& name);
bool IsPackageFileName(const QString& name);

struct EarlierPackage
{
    QString name;         // the file name, "December052026a.mdb"
    QString path;         // the full path in the archive
    PackageName named;    // what its name says
    QDateTime made;       // when it was made: its name's day, with the time of day when known
    bool madeTime = true; // made carries the time of day (the file was written that day)
    QDateTime written;    // the file's modification time
    qint64 size = 0;      // bytes
    // Rows in tblCandidate and tblTest; empty until counted, and when the
    // file cannot be read.
    std::optional<qint64> candidates;
    std::optional<qint64> tests;
    bool counted = false; // the file has been read (or found unreadable)
    QString problem;      // why it cannot be read, in words for the log; empty when it can
    Dao::ReadProblem problemKind = Dao::ReadProblem::None;
    QString missingTable; // with NoTable
    // A complete package whose log row was never written: its rows were
    // packaged again, or will be.
    bool notLogged = false;
    bool judged = false; // whether it is logged has been found out

    bool readable() const { return counted && problem.isEmpty(); }
    bool tooLarge() const { return size > kFloppyCapacity; }
};

// The archive directory of the data directory found at start-up (with a
// trailing separator); empty when none was found.
QString RepositoryDirectory(const mdlGlobal& state);

// The packages in directory, newest first by their names (the day, then the
// letter; the modification time only between equal days and letters), not
// yet read. Other files, hidden work files, links and directories are left
// out. Cheap: the directory is only listed.
QList<EarlierPackage> ListPackageNames(const QString& directory);

// Reads the package's counts, without changing anything in the archive. One
// that cannot be read gets its problem. cancel ends the reading early.
void CountPackage(EarlierPackage& package, const std::atomic<bool>* cancel = nullptr);

// Finds the complete packages whose log row in the local database was never
// written: their rows are above the log's newest marks, or another package's
// log row is the one that records them. Only the days with more packages than
// log rows (and the day after each, for a run that went on past midnight) are
// looked at.
class LogCheck
{
public:
    // Reads the log of the local database at localPath; packages are every
    // package of the archive (their names are enough).
    LogCheck(const QList<EarlierPackage>& packages, const QString& localPath);
    // True for a package whose log row was never written. Packages are asked
    // about newest first, each once, after they have been counted. Always
    // false when the log cannot be read.
    bool NotLogged(const EarlierPackage& package, const std::atomic<bool>* cancel = nullptr);

private:
    bool m_readable = false;
    QString m_localPath;
    QList<Dao::LogMarks> m_log;
    QSet<QDate> m_looked; // days whose packages are looked at
    QSet<int> m_claimed;  // log rows found to record a newer package
};

// The local database of the site whose archive is directory.
QString LocalDatabaseOf(const QString& repository);

// The packages in directory, newest first, each read for its counts.
QList<EarlierPackage> ListEarlierPackages(const QString& directory);

} // namespace mdlDatabase
