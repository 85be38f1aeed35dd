#pragma once

// The packaging procedures: finding the data files, preparing the package
// template, selecting the new rows, naming and filling the package, and the
// transaction log. They work on the state of the run (mdlGlobal), which the
// caller owns and passes. Each one has its own error path: an unplanned error
// ends the program through ReportError.

#include "engine/DaoEngine.h"
#include "wizard/ViewInterfaces.h"

#include <QString>
#include <cstdint>

class mdlGlobal;

namespace mdlDatabase {

// Finds the data directory, makes temp and Repository, checks the package
// directory and both database files, and sets strLocalPath, strPackagePath
// and strTempPath. False when a problem has been put on the window.
bool LocateDataFiles(mdlGlobal& state, IStartupView& view);

// Takes the site for this wizard until the program ends: one wizard per data
// directory. Another wizard holding it is told with a message, and the
// program ends. Then removes the unfinished package files of killed runs.
bool HoldSite(mdlGlobal& state);

// Empties and compacts the template, then opens the local database.
bool PrepareDatabases(mdlGlobal& state);
bool ClearPackageTables(mdlGlobal& state);
bool CompactPackageTemplate(mdlGlobal& state);

// Reads the high-water marks and opens the three sets of new rows. True when
// at least one set has a row.
bool SelectNewRecords(mdlGlobal& state);

// The archive directory, Repository under the data directory. With every
// name of the day taken, the daily limit's message is shown and the program
// ends: nothing has been made then.
QString ArchiveWithRoomToday(const mdlGlobal& state);

// Gives the file at path the day's next free package name in the archive and
// turns path into the package's path. A complete work file of the archive
// (the package filled by CopyNewRecords) is flushed and takes the name
// itself; any other file (the template) is copied to it. A name is never
// replaced: one taken meanwhile passes to the next letter.
bool ArchivePackage(mdlGlobal& state, QString& path);

// Makes the package as a work file in the archive's work directory (a copy
// of the template under a hidden name of the program's own) and opens it as dbDistribute
// with its two tables.
void OpenPackage(mdlGlobal& state);

// Takes the site's database for writing, so that the log row can be written
// once the package exists: while another program writes it, the run waits
// (and says so on the window), up to the limit below; then it gives up with
// an error. DbFileReplaced when another file has taken dbLocal.mdb's name
// since start-up. view may be null.
void HoldLocalDatabase(mdlGlobal& state, IProgressView* view);

// How long HoldLocalDatabase (and the log row's commit) waits for the site's
// database before giving up; two minutes unless a test changes it.
void SetSiteWaitLimit(int milliseconds);
int SiteWaitLimit();

// Fills the package with every new row and gives it its dated name; returns
// the number of rows. Nothing is made when the day's names are all taken, an
// id cannot go into the log, or the site's database cannot be held.
std::int32_t CopyNewRecords(mdlGlobal& state, IProgressView& progress);

// The copy of a column whose Null is stored as a zero-length text (any other
// value as it is).
ColumnCopy CopyFieldNullAsEmpty(const QString& column);

// Appends the log row with the date and the new high-water marks: the
// greatest ids that went into the package.
bool WriteTransactionLog(mdlGlobal& state);

// The data directory normalised: a separator is appended unless the text
// already ends in a slash, a blank or a backslash (an empty text stays empty).
QString NormaliseDirectory(const QString& directory);

// The package file name for a day and a letter: "December052026a.mdb".
QString PackageFileName(const QDate& date, QChar letter);

} // namespace mdlDatabase
