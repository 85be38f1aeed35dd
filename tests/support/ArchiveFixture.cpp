/*
 * Builds archive state for tests without a packaging run: copies of the site's template database
 * filled with numbered rows and back-dated, and a snapshot of a directory's names and content
 * hashes for before-and-after comparison. MakeArchivedPackage calls SetFileWritten last, after
 * every insert, because each insert rewrites the file and would move its modification time.
 */
#include "ArchiveFixture.h"

#include "SiteFixture.h"
#include "Sql.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void SetFileWritten(const QString& path, const QDateTime& made)
{
    QFile file(path);
    // Failing to open the file or to set its time ends the whole test program through qFatal, not
    // only the current test.
    if (!file.open(QIODevice::ReadWrite) ||
        !file.setFileTime(made, QFileDevice::FileModificationTime))
        qFatal("cannot set the time of %s", qPrintable(path));
}

void MakeArchivedPackage(const SiteFixture& site, const QString& name, int candidates, int tests,
                         const QDateTime& made)
{
    const QString path = site.repository() + QStringLiteral("/") + name;
    // QFile::copy does not overwrite, so a package of the same name already in the Repository
    // makes this fail and ends the program.
    if (!QDir().mkpath(site.repository()) || !QFile::copy(site.templateDb(), path))
        qFatal("cannot make %s", qPrintable(path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    for (int i = 0; i < candidates; ++i)
        Sql::Exec(path, QStringLiteral("INSERT INTO tblCandidate (ss_no) VALUES ('%1')").arg(i));
    for (int i = 0; i < tests; ++i)
        Sql::Exec(
            path,
            QStringLiteral("INSERT INTO tblTest (ss_no, Type) VALUES ('%1', '04050')").arg(i));
    SetFileWritten(path, made);
}

QMap<QString, QByteArray> DirectorySnapshot(const QString& dir)
{
    QMap<QString, QByteArray> files;
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                          QDir::System | QDir::NoDotAndDotDot);
    // An entry that is not a regular file, such as a subdirectory, gets a fixed marker instead of
    // a hash, so only its name and presence are compared.
    for (const QFileInfo& entry : entries)
        files.insert(entry.fileName(),
                     entry.isFile() ? FileHash(entry.filePath()) : QByteArray("not a file"));
    return files;
}
