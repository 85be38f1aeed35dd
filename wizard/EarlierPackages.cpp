#include "wizard/EarlierPackages.h"

#include "engine/ReadOnlyCount.h"
#include "runtime/AppError.h"
#include "wizard/WizardLog.h"
#include "wizard/mdlGlobal.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>

namespace mdlDatabase {

namespace {

QHash<QString, int> monthsOf(const QList<QLocale>& locales)
{
    QHash<QString, int> months;
    for (const QLocale& locale : locales) {
        for (int month = 1; month <= 12; ++month) {
            months.insert(locale.standaloneMonthName(month, QLocale::LongFormat).toCaseFolded(),
                          month);
            months.insert(locale.monthName(month, QLocale::LongFormat).toCaseFolded(), month);
        }
    }
    return months;
}

// The month a name begins with: the system's language first, then English,
// then any language Qt knows.
int MonthOf(const QString& text)
{
    const QString key = text.toCaseFolded();
    static const QHash<QString, int> system =
        monthsOf({QLocale::system(), QLocale(QLocale::English)});
    if (const auto it = system.constFind(key); it != system.constEnd())
        return it.value();
    static const QHash<QString, int> every = monthsOf(
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory));
    return every.value(key, 0);
}

} // namespace

std::optional<PackageName> ParsePackageFileName(const QString& name)
{
    // Whatever a language writes for the month (letters, digits, blanks),
    // the day, the year, the letter and the extension close every name.
    static const QRegularExpression pattern(
        QStringLiteral("^([^./\\\\][^/\\\\]*?)([0-9]{2})([0-9]{4})([a-z])\\.mdb$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    const QString month = match.captured(1);
    for (const QChar c : month)
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
    PackageName named;
    named.day = match.captured(2).toInt();
    named.year = match.captured(3).toInt();
    named.letter = match.captured(4).at(0);
    if (named.day < 1 || named.day > 31 || named.year < 1)
        return std::nullopt;
    named.month = MonthOf(month);
    if (named.month && !named.date().isValid())
        named.month = 0;
    return named;
}

bool IsPackageFileName(const QString& name)
{
    return ParsePackageFileName(name).has_value();
}

QString RepositoryDirectory(const mdlGlobal& state)
{
    const QString local = state.strLocalPath;
    if (local.isEmpty())
        return {};
    return QFileInfo(local).path() + QStringLiteral("/Repository/");
}

QString LocalDatabaseOf(const QString& repository)
{
    QString directory = repository;
    while (directory.endsWith(QLatin1Char('/')))
        directory.chop(1);
    return QFileInfo(directory).path() + QStringLiteral("/dbLocal.mdb");
}

QList<EarlierPackage> ListPackageNames(const QString& directory)
{
    QList<EarlierPackage> packages;
    QDirIterator entries(directory, QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        const QString name = entries.fileName();
        const std::optional<PackageName> named = ParsePackageFileName(name);
        if (!named)
            continue;
        const QFileInfo entry = entries.fileInfo();
        EarlierPackage package;
        package.name = name;
        package.path = entry.absoluteFilePath();
        package.named = *named;
        package.written = entry.lastModified();
        package.size = entry.size();
        // The day comes from the name; the time of day from the file only
        // when it was written that day (an archive copied without its times
        // keeps the days).
        const QDate day = named->date();
        if (!day.isValid()) {
            package.made = package.written;
        } else if (package.written.date() == day) {
            package.made = package.written;
        } else {
            package.made = QDateTime(day, QTime(0, 0));
            package.madeTime = false;
        }
        packages << package;
    }
    // Newest first: the day and the letter of the name, the later letter
    // being the later package of the day.
    std::sort(packages.begin(), packages.end(),
              [](const EarlierPackage& a, const EarlierPackage& b) {
                  const auto key = [](const EarlierPackage& p) {
                      return std::tuple(p.named.year, p.named.month, p.named.day,
                                        p.named.letter.unicode());
                  };
                  if (key(a) != key(b))
                      return key(a) > key(b);
                  if (a.written != b.written)
                      return a.written > b.written;
                  return a.name > b.name;
              });
    return packages;
}

void CountPackage(EarlierPackage& package, const std::atomic<bool>* cancel)
{
    const Dao::TableCounts counts = Dao::CountRowsReadOnly(
        package.path, {QStringLiteral("tblCandidate"), QStringLiteral("tblTest")},
        Dao::kReadingWorkBound, cancel);
    package.counted = true;
    if (counts.readable()) {
        package.candidates = counts.counts.at(0);
        package.tests = counts.counts.at(1);
        package.problem.clear();
        package.problemKind = Dao::ReadProblem::None;
    } else {
        package.candidates.reset();
        package.tests.reset();
        package.problem = counts.problem;
        package.problemKind = counts.kind;
        package.missingTable = counts.table;
        qCDebug(lcWizard, "reading %s: %s", qPrintable(package.path), qPrintable(counts.problem));
    }
}

LogCheck::LogCheck(const QList<EarlierPackage>& packages, const QString& localPath)
    : m_localPath(localPath)
{
    try {
        m_log = Dao::ReadTransactionLog(localPath);
        m_readable = true;
    } catch (const AppError& failure) {
        qCWarning(lcWizard, "reading the transaction log of %s: %d %s", qPrintable(localPath),
                  failure.Number(), qPrintable(failure.Description()));
        return;
    }

    // Every package of a day has its log row of that day, unless a run was
    // ended between the two: only days with more packages than rows can
    // hold one without. A run that went on past midnight logs its package on
    // the next day: the packages of the day after such a day are looked at
    // as well, and a package's row is one of its own day or the next.
    QHash<QDate, int> packagesOfDay, rowsOfDay;
    for (const EarlierPackage& package : packages)
        if (package.named.date().isValid())
            ++packagesOfDay[package.named.date()];
    for (const Dao::LogMarks& row : m_log)
        ++rowsOfDay[QDate::fromString(row.day, Qt::ISODate)];
    for (auto it = packagesOfDay.cbegin(); it != packagesOfDay.cend(); ++it) {
        if (it.value() > rowsOfDay.value(it.key())) {
            m_looked.insert(it.key());
            m_looked.insert(it.key().addDays(1));
        }
    }
}

bool LogCheck::NotLogged(const EarlierPackage& package, const std::atomic<bool>* cancel)
{
    const QDate day = package.named.date();
    if (!m_readable || !package.readable() || !m_looked.contains(day))
        return false;
    Dao::GreatestIds ids;
    try {
        ids = Dao::GreatestLocalIds(m_localPath, package.path, Dao::kReadingWorkBound, cancel);
    } catch (const AppError& failure) {
        qCDebug(lcWizard, "finding the rows of %s: %d %s", qPrintable(package.path),
                failure.Number(), qPrintable(failure.Description()));
        return false;
    }
    if (!ids.candidate && !ids.test && !ids.qtm)
        return false; // none of its rows is at the site any more: nothing to tell

    // Rows above the log's newest marks go into the next package again.
    const Dao::LogMarks newest = m_log.isEmpty() ? Dao::LogMarks{{}, -1, -1, -1} : m_log.last();
    const auto above = [](const std::optional<qint64>& id, qint64 mark) {
        return id && *id > mark;
    };
    if (above(ids.candidate, newest.candidate) || above(ids.test, newest.test) ||
        above(ids.qtm, newest.qtm))
        return true;

    // The log row that records it holds its greatest ids as its marks; a
    // row that records a newer package with the same rows is not its own.
    const auto same = [](const std::optional<qint64>& id, qint64 mark) {
        return !id || *id == mark;
    };
    for (int i = int(m_log.size()) - 1; i >= 0; --i) {
        const QDate logged = QDate::fromString(m_log[i].day, Qt::ISODate);
        if ((logged == day || logged == day.addDays(1)) && !m_claimed.contains(i) &&
            same(ids.candidate, m_log[i].candidate) && same(ids.test, m_log[i].test) &&
            same(ids.qtm, m_log[i].qtm)) {
            m_claimed.insert(i);
            return false;
        }
    }
    return true;
}

QList<EarlierPackage> ListEarlierPackages(const QString& directory)
{
    QList<EarlierPackage> packages = ListPackageNames(directory);
    for (EarlierPackage& package : packages)
        CountPackage(package);
    return packages;
}

} // namespace mdlDatabase
