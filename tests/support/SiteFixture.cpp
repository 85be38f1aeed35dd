/*
 * Builds a site directory through SiteMaker under the test environment's root and stores its path
 * as the data directory setting. It can also resize the site's template database, or switch the
 * site to being found through an uninstall entry instead of the setting.
 */
#include "SiteFixture.h"

#include "Sql.h"
#include "TestSupport.h"
#include "platform/SettingsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

SiteFixture::SiteFixture(const TestEnv& env, const SiteMaker::Options& options)
{
    // The caller's directory is overridden: every site lives at the environment's "site" path.
    SiteMaker::Options made = options;
    m_dir = env.path(QStringLiteral("site"));
    made.directory = m_dir;
    SiteMaker::MakeSite(made);
    SetDataDirectory(m_dir);
}

SiteFixture::SiteFixture(const TestEnv& env) : SiteFixture(env, smallSite()) {}

void SiteFixture::FindThroughInstallation(const TestEnv& env) const
{
    // Removing the user settings file drops the data directory setting, which leaves the uninstall
    // entry as the only way to find the site.
    QFile::remove(env.configHome() + QStringLiteral("/zvk_qtm.ini"));
    WriteTestFile(env.systemConfig() + QStringLiteral("/HKEY_LOCAL_MACHINE.ini"),
                  "[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZVK QTM Database "
                  "System]\nUninstallString=/usr/bin/zvk-uninstall " +
                      m_dir.toUtf8() + "/INSTALL.LOG\n");
}

SiteMaker::Options SiteFixture::smallSite(int candidates, int tests, int qtmTests)
{
    SiteMaker::Options options;
    options.candidates = candidates;
    options.tests = tests;
    options.qtmTests = qtmTests;
    return options;
}

void SetDataDirectory(const QString& directory)
{
    SettingsStore::SaveSetting(QStringLiteral("zvk_qtm"), QStringLiteral("database"),
                               QStringLiteral("localdb path"), directory);
}

void SiteFixture::growTemplate(qint64 size) const
{
    Sql::Exec(templateDb(), "CREATE TABLE filler (b BLOB)");
    const qint64 page = Sql::Scalar(templateDb(), "PRAGMA page_size").toLongLong();
    for (;;) {
        const qint64 now = QFileInfo(templateDb()).size();
        // The loop stops once the file is within two pages of size. Each insert adds a blob of at
        // most 200000 bytes: with a page of 4096 and a 20000-byte file aiming at 1000000, the
        // first blob is min(1000000 - 20000 - 8192, 200000) = 200000 bytes.
        if (now + 2 * page > size)
            break;
        Sql::Exec(templateDb(), QString("INSERT INTO filler VALUES (zeroblob(%1))")
                                    .arg(qMin<qint64>(size - now - 2 * page, 200000)));
    }
    QFile file(templateDb());
    QVERIFY(file.open(QIODevice::Append));
    // The remaining gap is filled with zero bytes after the last page, which brings the file to
    // exactly size bytes.
    file.write(QByteArray(size - file.size(), '\0'));
    file.close();
    QCOMPARE(QFileInfo(templateDb()).size(), size);
}
