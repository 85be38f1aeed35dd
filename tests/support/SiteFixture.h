#pragma once

// A site on disk for one test: the data directory made by the site maker and
// the setting that points the wizard at it.

#include "sitemaker/SiteMaker.h"

#include <QString>
#include <QVariant>

class TestEnv;

class SiteFixture
{
public:
    // Makes the site under env's root and stores "localdb path" for it.
    SiteFixture(const TestEnv& env, const SiteMaker::Options& options);
    explicit SiteFixture(const TestEnv& env);

    static SiteMaker::Options smallSite(int candidates = 3, int tests = 2, int qtmTests = 1);

    QString dir() const { return m_dir; } // the data directory, no trailing slash
    QString localDb() const { return m_dir + QStringLiteral("/dbLocal.mdb"); }
    QString templateDb() const { return m_dir + QStringLiteral("/package/dbDistribute.mdb"); }
    QString repository() const { return m_dir + QStringLiteral("/Repository"); }

    // Takes "localdb path" away and names the site in the database system's
    // uninstall entry instead, as an installation without the setting has it.
    void FindThroughInstallation(const TestEnv& env) const;

    // Makes the prepared template exactly size bytes: a filler table that
    // compresses well (zeros) up to one page short of the size, then bytes
    // past its last page, which the database leaves alone. The package, a
    // copy of it with one new row in a page that is already there, has the
    // same size.
    void growTemplate(qint64 size) const;

private:
    QString m_dir;
};

// Points the wizard at a data directory ("localdb path" in zvk_qtm.ini).
void SetDataDirectory(const QString& directory);
