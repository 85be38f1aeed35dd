/*
 * Provides GetSetting and SaveSetting on one INI file per application. Both read the file through
 * readLines, which accepts only a regular file of at most one megabyte and returns its lines
 * without line endings. parseSection and parseEntry recognise headers and key=value lines.
 * GetSetting returns the first matching key inside a matching section. SaveSetting checks the
 * names, edits the line list in place and writes the whole list back through QSaveFile. Failures
 * raise AppError with the number's description followed by what failed.
 */
#include "platform/SettingsStore.h"

#include "runtime/AppError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QUrl>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SettingsStore {

namespace {

QString configHome()
{
    const QByteArray env = qgetenv("XDG_CONFIG_HOME");
    // An empty or relative XDG_CONFIG_HOME is ignored in favour of ~/.config.
    if (!env.isEmpty() && QDir::isAbsolutePath(QString::fromLocal8Bit(env)))
        return QString::fromLocal8Bit(env);
    return QDir::homePath() + QStringLiteral("/.config");
}

// The run-time error of that number, its description followed by what failed.
AppError failure(int number, const QString& detail)
{
    return AppError(number, ErrorText(number) + QStringLiteral(": ") + detail);
}

[[noreturn]] void raiseFileError(const QFileDevice& file, const QString& doing, const QString& path)
{
    // A permission failure gets its own error number; any other failure carries Qt's error text in
    // parentheses.
    if (file.error() == QFileDevice::PermissionsError)
        throw failure(ErrNo::PermissionDenied, QStringLiteral("cannot %1 %2").arg(doing, path));
    throw failure(ErrNo::PathFileAccessError,
                  QStringLiteral("cannot %1 %2 (%3)").arg(doing, path, file.errorString()));
}

// The lines of the file; none when it does not exist.
QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    // Only a regular file of a settings file's size is read: a FIFO would
    // block, a device or a huge file would eat the memory. Opened without
    // waiting, so that a FIFO put in its place meanwhile cannot block either.
    constexpr qint64 kMaxBytes = 1024 * 1024;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st
    {
    };
    if (fd < 0) {
        // When the descriptor cannot be had, QFile's own open is tried so that its error tells
        // why.
        if (!file.open(QIODevice::ReadOnly)) // reports why, as for any file
            raiseFileError(file, QStringLiteral("read"), path);
    } else if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxBytes) {
        ::close(fd);
        throw failure(ErrNo::PathFileAccessError,
                      QStringLiteral("cannot read %1 (not a settings file)").arg(path));
    } else if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        raiseFileError(file, QStringLiteral("read"), path);
    }
    // The read is capped at the same limit as the size check, in case the file grew in between.
    QStringList lines = QString::fromUtf8(file.read(kMaxBytes)).split(QLatin1Char('\n'));
    // Without this, the line break that join adds on each save would add one more blank line every
    // time.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the file's last line break
    for (QString& line : lines) {
        // Lines ending in CR LF read the same as lines ending in LF.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

bool parseSection(const QString& line, QString* name)
{
    const QString text = line.trimmed();
    if (!text.startsWith(QLatin1Char('[')))
        return false;
    // Text after the last ']' is ignored: "[ database ] ; note" gives "database".
    const qsizetype close = text.lastIndexOf(QLatin1Char(']'));
    if (close < 1)
        return false;
    *name = text.mid(1, close - 1).trimmed();
    return true;
}

bool parseEntry(const QString& line, QString* key, QString* value)
{
    const QString text = line.trimmed();
    if (text.isEmpty() || text.startsWith(QLatin1Char(';')) || text.startsWith(QLatin1Char('#')) ||
        text.startsWith(QLatin1Char('[')))
        return false;
    // The key ends at the first '=', so a value may contain '=': "a=b=c" gives key "a", value
    // "b=c".
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return false;
    *key = line.left(equals).trimmed();
    // Programs that write their settings with QSettings escape a blank in a
    // key as %20 ("localdb%20path"): such a key is the same key.
    if (key->contains(QLatin1Char('%')))
        *key = QUrl::fromPercentEncoding(key->toUtf8());
    QString rest = line.mid(equals + 1);
    qsizetype start = 0;
    // Only blanks and tabs after the '=' are dropped; trailing blanks stay part of the value.
    while (start < rest.size() &&
           (rest[start] == QLatin1Char(' ') || rest[start] == QLatin1Char('\t')))
        ++start;
    rest = rest.mid(start);
    // Quotes are stripped only when they open and close the value, and nothing inside them is
    // unescaped.
    if (rest.size() >= 2 && rest.startsWith(QLatin1Char('"')) && rest.endsWith(QLatin1Char('"')))
        rest = rest.mid(1, rest.size() - 2);
    *value = rest;
    // A line such as "=x" has an empty key and is not an entry.
    return !key->isEmpty();
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString entryLine(const QString& key, const QString& value)
{
    // Quoting makes parseEntry return exactly this value. " x" is written as " x" in quotes, and
    // "a" in quotes is written with a second pair of quotes, which stripping brings back to "a" in
    // quotes.
    const bool quote = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace() ||
                                            value.startsWith(QLatin1Char('"')));
    return key + QLatin1Char('=') + (quote ? QLatin1Char('"') + value + QLatin1Char('"') : value);
}

bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

void checkNames(const QString& section, const QString& key, const QString& value)
{
    const QString trimmedKey = key.trimmed();
    // Each rejected key would read back differently: surrounding blanks are trimmed, '=' splits
    // early, '[' reads as a section, and ';' or '#' read as a comment.
    const bool badKey = trimmedKey.isEmpty() || trimmedKey != key ||
                        key.contains(QLatin1Char('=')) || key.startsWith(QLatin1Char('[')) ||
                        key.startsWith(QLatin1Char(';')) || key.startsWith(QLatin1Char('#'));
    const bool badSection = section.trimmed().isEmpty() || section.trimmed() != section ||
                            section.contains(QLatin1Char(']'));
    // A line break would split the entry, so it is refused as well.
    if (badKey || badSection || hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value))
        throw failure(ErrNo::InvalidProcedureCall, QStringLiteral("[%1] %2").arg(section, key));
}

} // namespace

QString SettingsFilePath(const QString& application)
{
    return configHome() + QLatin1Char('/') + application + QStringLiteral(".ini");
}

QString GetSetting(const QString& application, const QString& section, const QString& key,
                   const QString& defaultValue)
{
    QString current;
    bool inSection = false;
    // Every header resets inSection, so a section that appears twice is searched in both places,
    // and the first match in file order wins.
    for (const QString& line : readLines(SettingsFilePath(application))) {
        QString name;
        QString value;
        if (parseSection(line, &name))
            inSection = sameName(name, section);
        else if (inSection && parseEntry(line, &name, &value) && sameName(name, key))
            return value;
    }
    return defaultValue;
}

void SaveSetting(const QString& application, const QString& section, const QString& key,
                 const QString& value)
{
    checkNames(section, key, value);
    const QString path = SettingsFilePath(application);
    const QString directory = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(directory))
        throw failure(ErrNo::PathFileAccessError,
                      QStringLiteral("cannot create %1").arg(directory));

    QStringList lines = readLines(path);
    qsizetype sectionAt = -1;
    qsizetype insertAt = -1; // after the section's last non-blank line
    bool replaced = false;
    // Only the first section with a matching name is edited: the loop stops at the next header
    // after it, or right after a replacement.
    for (qsizetype i = 0; i < lines.size() && !replaced; ++i) {
        QString name;
        QString old;
        if (parseSection(lines[i], &name)) {
            if (sectionAt >= 0)
                break; // the next section: the key is not there
            if (sameName(name, section))
                sectionAt = insertAt = i;
        } else if (sectionAt >= 0) {
            if (parseEntry(lines[i], &name, &old) && sameName(name, key)) {
                lines[i] = entryLine(name, value);
                replaced = true;
            } else if (!lines[i].trimmed().isEmpty()) {
                // Comments count as non-blank lines. For "[Options]", "a=1", "", "[Drives]" the
                // new entry goes after "a=1", and the blank line stays before "[Drives]".
                insertAt = i;
            }
        }
    }
    if (!replaced) {
        if (sectionAt >= 0) {
            lines.insert(insertAt + 1, entryLine(key, value));
        } else {
            // A blank line separates the new section from earlier text, unless the file is empty
            // or already ends with a blank line.
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines.append(QString());
            lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
            lines.append(entryLine(key, value));
        }
    }

    // Written in full beside the old file and put in its place in one step, so
    // that a failure leaves the old settings as they were.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        raiseFileError(file, QStringLiteral("write"), path);
    // Every line ends in LF, CR LF files included, and the whole file is written as UTF-8.
    file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (!file.commit())
        raiseFileError(file, QStringLiteral("write"), path);
}

} // namespace SettingsStore
