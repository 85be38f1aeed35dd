#include "SiteFixture.h"

#include "TestSupport.h"
#include "platform/SettingsStore.h"

#include <QFile>
#include <QStringList>
#include <sqlite3.h>
#include <stdexcept>

SiteFixture::SiteFixture(const TestEnv& env, const SiteMaker::Options& options)
{
    SiteMaker::Options made = options;
    m_dir = env.path(QStringLiteral("site"));
    made.directory = m_dir;
    SiteMaker::MakeSite(made);
    SetDataDirectory(m_dir);
}

SiteFixture::SiteFixture(const TestEnv& env) : SiteFixture(env, smallSite()) {}

void SiteFixture::FindThroughInstallation(const TestEnv& env) const
{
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

namespace Sql {

namespace {
struct Handle
{
    sqlite3* db = nullptr;
    explicit Handle(const QString& path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error("cannot open " + path.toStdString());
        sqlite3_busy_timeout(db, 5000);
    }
    ~Handle() { sqlite3_close(db); }
};

QVariant column(sqlite3_stmt* stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    default:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                              sqlite3_column_bytes(stmt, i)));
    }
}
} // namespace

void Exec(const QString& path, const QString& sql)
{
    Handle h(path);
    char* error = nullptr;
    if (sqlite3_exec(h.db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "error";
        sqlite3_free(error);
        throw std::runtime_error(text + " in " + sql.toStdString());
    }
}

QStringList Rows(const QString& path, const QString& sql)
{
    Handle h(path);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(h.db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sqlite3_errmsg(h.db)) + " in " + sql.toStdString());
    QStringList rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList fields;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const QVariant v = column(stmt, i);
            fields << (v.isValid() ? v.toString() : QStringLiteral("<null>"));
        }
        rows << fields.join(QLatin1Char('|'));
    }
    sqlite3_finalize(stmt);
    return rows;
}

QVariant Scalar(const QString& path, const QString& sql)
{
    Handle h(path);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(h.db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sqlite3_errmsg(h.db)) + " in " + sql.toStdString());
    QVariant result;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        result = column(stmt, 0);
    sqlite3_finalize(stmt);
    return result;
}

qint64 Count(const QString& path, const QString& table)
{
    return Scalar(path, QStringLiteral("SELECT count(*) FROM ") + table).toLongLong();
}

} // namespace Sql
