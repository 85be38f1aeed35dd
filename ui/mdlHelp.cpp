#include "ui/mdlHelp.h"

#include "ui/HelpViewer.h"
#include "ui/Translations.h"

#include "runtime/VbConvert.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace mdlHelp {

namespace {
QPointer<QWidget> mainWindowHandle;
QPointer<HelpViewer> viewer;
QString helpFileSetting; // the application's help file
int contentsRequests = 0;
int quitRequests = 0;

void CloseViewer()
{
    if (viewer) {
        viewer->close();
        viewer->deleteLater();
    }
    viewer = nullptr;
}
} // namespace

QString HelpFilePath(const QString& appPath)
{
    // The trimmed text only decides whether a separator is needed.
    if (Trim(appPath).endsWith(QLatin1Char('/')))
        return appPath + HelpFileName;
    return appPath + QLatin1Char('/') + HelpFileName;
}

QString LocalizedHelpFile(const QString& helpFile, const QString& language)
{
    const QFileInfo english(helpFile);
    for (const QString& variant : Translations::NameVariants(language)) {
        const QFileInfo localized(english.dir(), english.completeBaseName() + QLatin1Char('_') +
                                                     variant + QLatin1Char('.') + english.suffix());
        if (localized.isFile())
            return helpFile.left(helpFile.size() - english.fileName().size()) +
                   localized.fileName();
    }
    return helpFile;
}

void SetHelpFile(QWidget* mainWindow)
{
    SetHelpFile(mainWindow, QCoreApplication::applicationDirPath());
}

void SetHelpFile(QWidget* mainWindow, const QString& appPath)
{
    mainWindowHandle = mainWindow;
    helpFileSetting = LocalizedHelpFile(HelpFilePath(appPath), Translations::Language());
}

QString HelpFile()
{
    return helpFileSetting;
}

void ShowHelpContents()
{
    ++contentsRequests;
    if (!viewer)
        viewer = new HelpViewer(mainWindowHandle);
    viewer->ShowContents(helpFileSetting);
}

void QuitHelp()
{
    ++quitRequests;
    CloseViewer();
}

HelpViewer* Viewer()
{
    return viewer;
}

QWidget* Owner()
{
    return mainWindowHandle;
}

int ContentsRequests()
{
    return contentsRequests;
}

int QuitRequests()
{
    return quitRequests;
}

void Reset()
{
    CloseViewer();
    mainWindowHandle = nullptr;
    helpFileSetting.clear();
    contentsRequests = 0;
    quitRequests = 0;
}

} // namespace mdlHelp
