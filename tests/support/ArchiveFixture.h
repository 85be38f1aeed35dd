#pragma once

// Packages in a site's archive, made for a test without a packaging run.

#include <QDateTime>
#include <QMap>
#include <QString>

class SiteFixture;

// Puts a package named name into the site's Repository (made if missing): a
// copy of the template with candidates rows in tblCandidate and tests rows in
// tblTest, written at made.
void MakeArchivedPackage(const SiteFixture& site, const QString& name, int candidates, int tests,
                         const QDateTime& made);

// Sets when the file at path was last written.
void SetFileWritten(const QString& path, const QDateTime& made);

// Every entry of a directory (hidden ones included) with its bytes' hash, to
// show that nothing in it was changed, added or removed.
QMap<QString, QByteArray> DirectorySnapshot(const QString& dir);
