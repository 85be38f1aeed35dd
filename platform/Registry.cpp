#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QStringList>

#include <cstring>
#include <map>
#include <sys/stat.h>

namespace Registry {

namespace {

// One value as the file holds it.
struct Value
{
    std::uint32_t type = REG_SZ;
    QByteArray data; // the bytes the read hands out (a text with its terminating zero)
};

// An open key: its path below HKEY_LOCAL_MACHINE and its values, read when
// the key was opened (value names in lower case).
struct OpenKey
{
    QStringList path;
    QHash<QString, Value> values;
};

std::map<HKEY, OpenKey>& openKeys()
{
    static std::map<HKEY, OpenKey> table;
    return table;
}

HKEY nextHandle()
{
    static HKEY last = 0;
    // Handles are small numbers that never meet the predefined roots.
    do {
        last = (last % 0x7FFFFFFFu) + 1;
    } while (openKeys().count(last) != 0);
    return last;
}

bool samePath(const QStringList& stored, const QStringList& wanted, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i) {
        if (QString::compare(stored.at(i), wanted.at(i), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

// "dword:" and eight hexadecimal digits is a 32-bit number; "hex:" and bytes
// in hexadecimal, separated by commas (none at all for a value of no bytes),
// is binary data; anything else is text.
Value toValue(const QVariant& stored)
{
    QString text;
    if (stored.typeId() == QMetaType::QStringList)
        text = stored.toStringList().join(QStringLiteral(", "));
    else
        text = stored.toString();

    Value value;
    if (text.size() == 14 && text.startsWith(QStringLiteral("dword:"), Qt::CaseInsensitive)) {
        bool ok = false;
        const quint32 number = text.mid(6).toUInt(&ok, 16);
        if (ok) {
            value.type = REG_DWORD;
            value.data.resize(4);
            for (int i = 0; i < 4; ++i)
                value.data[i] = static_cast<char>((number >> (8 * i)) & 0xFF);
            return value;
        }
    }
    if (text.startsWith(QStringLiteral("hex:"), Qt::CaseInsensitive)) {
        QByteArray bytes;
        bool ok = true;
        const QString list = text.mid(4).remove(QLatin1Char(' '));
        for (const QString& part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool byteOk = false;
            const uint byte = part.toUInt(&byteOk, 16);
            ok = ok && byteOk && byte <= 0xFF;
            bytes.append(static_cast<char>(byte));
        }
        if (ok) {
            value.type = REG_BINARY;
            value.data = bytes;
            return value;
        }
    }
    value.type = REG_SZ;
    value.data = text.toLocal8Bit();
    value.data.append('\0');
    return value;
}

// Reads the key at path: ERROR_SUCCESS with its values, ERROR_FILE_NOT_FOUND
// when no such key exists, ERROR_ACCESS_DENIED when the file cannot be read.
// A key exists when it, or a key below it, holds a value.
long readKey(const QStringList& path, QHash<QString, Value>& values)
{
    values.clear();
    const QString file = MachineFilePath();
    if (!QFileInfo::exists(file))
        return path.isEmpty() ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;

    // Only a regular file of a registry file's size is read, as by the
    // settings store: anything else is a file that cannot be read.
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > 1024 * 1024)
        return ERROR_ACCESS_DENIED;
    QSettings settings(file, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return ERROR_ACCESS_DENIED;

    bool exists = path.isEmpty();
    const QStringList keys = settings.allKeys();
    for (const QString& key : keys) {
        QStringList parts = key.split(QLatin1Char('/'));
        const QString name = parts.takeLast();
        if (parts.size() < path.size() || !samePath(parts, path, path.size()))
            continue;
        exists = true;
        if (parts.size() != path.size())
            continue;
        const QVariant stored = settings.value(key);
        if (stored.isValid())
            values.insert(name.toLower(), toValue(stored));
    }
    return exists ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

} // namespace

QString MachineFilePath()
{
    const QString dirs = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_DIRS"));
    QString first = dirs.section(QLatin1Char(':'), 0, 0);
    if (first.isEmpty() || !QDir::isAbsolutePath(first))
        first = QStringLiteral("/etc/xdg");
    return first + QStringLiteral("/HKEY_LOCAL_MACHINE.ini");
}

long RegOpenKeyExA(HKEY root, const QByteArray& subKey, std::uint32_t /*options*/,
                   std::uint32_t /*samDesired*/, HKEY* result)
{
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    *result = 0;

    QStringList path;
    if (root != HKEY_LOCAL_MACHINE) {
        const auto open = openKeys().find(root);
        if (open == openKeys().end())
            return ERROR_INVALID_HANDLE;
        path = open->second.path;
    }
    path += QString::fromLocal8Bit(subKey).split(QLatin1Char('\\'), Qt::SkipEmptyParts);

    OpenKey key;
    key.path = path;
    const long status = readKey(path, key.values);
    if (status != ERROR_SUCCESS)
        return status;

    const HKEY handle = nextHandle();
    openKeys().emplace(handle, std::move(key));
    *result = handle;
    return ERROR_SUCCESS;
}

long RegQueryValueExA(HKEY key, const QByteArray& valueName, std::uint32_t /*reserved*/,
                      std::uint32_t* type, char* data, std::uint32_t* size)
{
    QHash<QString, Value> rootValues;
    const QHash<QString, Value>* values = nullptr;
    if (key == HKEY_LOCAL_MACHINE) {
        const long status = readKey(QStringList(), rootValues);
        if (status != ERROR_SUCCESS)
            return status;
        values = &rootValues;
    } else {
        const auto open = openKeys().find(key);
        if (open == openKeys().end())
            return ERROR_INVALID_HANDLE;
        values = &open->second.values;
    }
    if (data != nullptr && size == nullptr)
        return ERROR_INVALID_PARAMETER;

    const auto found = values->find(QString::fromLocal8Bit(valueName).toLower());
    if (found == values->end())
        return ERROR_FILE_NOT_FOUND;

    const Value& value = found.value();
    const auto needed = static_cast<std::uint32_t>(value.data.size());
    if (type != nullptr)
        *type = value.type;
    if (data == nullptr) {
        if (size != nullptr)
            *size = needed;
        return ERROR_SUCCESS;
    }
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, value.data.constData(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

long RegCloseKey(HKEY key)
{
    if (key == HKEY_LOCAL_MACHINE)
        return ERROR_SUCCESS;
    return openKeys().erase(key) != 0 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

} // namespace Registry
