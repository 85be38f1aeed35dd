#include "wizard/EarlierPackages.h"

#include "engine/ReadOnlyCount.h"
#include "runtime/AppError.h"
#include "wizard/WizardLog.h"
#include "wizard/mdlGlobal.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace mdlDatabase {

bool IsPackageFileName(const QString& name)
{
    // The month is written in the system's language, so any letters count.
    static const QRegularExpression pattern(QStringLiteral("^[\\p{L}\\p{M}]+[0-9]{6}[a-z]\\.mdb$"));
    return pattern.match(name).hasMatch();
}

QString RepositoryDirectory()
{
    const QString local = mdlGlobal::strLocalPath;
    if (local.isEmpty())
        return {};
    return QFileInfo(local).path() + QStringLiteral("/Repository/");
}

QList<EarlierPackage> ListEarlierPackages(const QString& directory)
{
    QList<EarlierPackage> packages;
    const QFileInfoList entries =
        QDir(directory).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (!IsPackageFileName(entry.fileName()))
            continue;
        EarlierPackage package;
        package.name = entry.fileName();
        package.path = entry.absoluteFilePath();
        package.made = entry.lastModified();
        package.size = entry.size();
        try {
            const QList<qint64> counts = Dao::CountRowsReadOnly(
                package.path, {QStringLiteral("tblCandidate"), QStringLiteral("tblTest")});
            package.candidates = counts.at(0);
            package.tests = counts.at(1);
        } catch (const AppError& failure) {
            // Listed without its counts: the window says it cannot be read.
            qCDebug(lcWizard, "counting the rows of %s: %d %s", qPrintable(package.path),
                    failure.Number(), qPrintable(failure.Description()));
        }
        packages << package;
    }
    // Newest first; two packages written in the same second go by their
    // letter, the later letter being the later package of the day.
    std::sort(packages.begin(), packages.end(),
              [](const EarlierPackage& a, const EarlierPackage& b) {
                  if (a.made != b.made)
                      return a.made > b.made;
                  return a.name > b.name;
              });
    return packages;
}

} // namespace mdlDatabase
