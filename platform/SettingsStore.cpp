#include "platform/SettingsStore.h"

#include "app/AppError.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace SettingsStore {

namespace {
QString configHome()
{
    const QByteArray env = qgetenv("XDG_CONFIG_HOME");
    if (!env.isEmpty() && QDir::isAbsolutePath(QString::fromLocal8Bit(env)))
        return QString::fromLocal8Bit(env);
    return QDir::homePath() + QStringLiteral("/.config");
}

QString keyPath(const QString& section, const QString& key)
{
    return section + QLatin1Char('/') + key;
}
} // namespace

QString SettingsFilePath(const QString& application)
{
    return configHome() + QLatin1Char('/') + application + QStringLiteral(".ini");
}

QString GetSetting(const QString& application, const QString& section, const QString& key,
                   const QString& defaultValue)
{
    const QString file = SettingsFilePath(application);
    if (!QFileInfo::exists(file))
        return defaultValue;
    QSettings settings(file, QSettings::IniFormat);
    if (settings.status() == QSettings::AccessError)
        throw AppError(ErrNo::PermissionDenied,
                       QStringLiteral("Permission denied: cannot read %1").arg(file));
    const QVariant value = settings.value(keyPath(section, key));
    if (!value.isValid())
        return defaultValue;
    // An unquoted value with commas comes back as a list; it was one text.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

void SaveSetting(const QString& application, const QString& section, const QString& key,
                 const QString& value)
{
    const QString file = SettingsFilePath(application);
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        throw AppError(ErrNo::PathFileAccessError,
                       QStringLiteral("Path/File access error: cannot create %1")
                           .arg(QFileInfo(file).absolutePath()));
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(keyPath(section, key), value);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw AppError(ErrNo::PermissionDenied,
                       QStringLiteral("Permission denied: cannot write %1").arg(file));
}

} // namespace SettingsStore
