#pragma once

// The packaging procedures: finding the data files, preparing the package
// template, selecting the new rows, naming and filling the package, and the
// transaction log. They work on the module state of mdlGlobal. Each one has
// its own error path: an unplanned error ends the program through
// ReportError.

#include "engine/DaoEngine.h"
#include "wizard/ViewInterfaces.h"

#include <QString>
#include <cstdint>

namespace mdlDatabase {

// Finds the data directory, makes temp and Repository, checks the package
// directory and both database files, and sets strLocalPath, strPackagePath
// and strTempPath. False when a problem has been put on the window.
bool LocateDataFiles(IStartupView& view);

// Takes the site for this wizard until the program ends: one wizard per data
// directory. Another wizard holding it is told with a message, and the
// program ends. Then removes the unfinished package files of killed runs.
bool HoldSite();

// Empties and compacts the template, then opens the local database.
bool PrepareDatabases();
bool ClearPackageTables();
bool CompactPackageTemplate();

// Reads the high-water marks and opens the three sets of new rows. True when
// at least one set has a row.
bool SelectNewRecords();

// Makes the day's next package file in the archive from the template at
// path, and turns path into the package's path.
bool ArchivePackage(QString& path);

// Names and opens the package with its two tables.
void OpenPackage();

// Fills the package with every new row; returns the number of rows.
std::int32_t CopyNewRecords(IProgressView& progress);

// The copy of a column whose Null is stored as a zero-length text (any other
// value as it is).
ColumnCopy CopyFieldNullAsEmpty(const QString& column);

// Appends the log row with the date and the new high-water marks.
bool WriteTransactionLog();

// The data directory normalised: a separator is appended unless the text
// already ends in a slash, a blank or a backslash (an empty text stays empty).
QString NormaliseDirectory(const QString& directory);

// The package file name for a day and a letter: "December052026a.mdb".
QString PackageFileName(const QDate& date, QChar letter);

} // namespace mdlDatabase
