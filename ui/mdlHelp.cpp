/*
 * Builds the help file's path from the program's folder, swaps in a translated file when one lies
 * beside it, and keeps a single help window that is made on the first contents request and torn
 * down on quit or when this object is destroyed. SetHelpFile has to run before ShowHelpContents;
 * otherwise the viewer gets an empty path and a null owner.
 */
#include "ui/mdlHelp.h"

#include "ui/HelpViewer.h"
#include "ui/Translations.h"

#include "runtime/VbConvert.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

mdlHelp::mdlHelp() = default;

mdlHelp::~mdlHelp()
{
    closeViewer();
}

void mdlHelp::closeViewer()
{
    // m_viewer is a QPointer, so a viewer already destroyed elsewhere reads as null here and is
    // skipped.
    if (m_viewer) {
        m_viewer->close();
        // deleteLater rather than delete, so a viewer still inside one of its own events is not
        // destroyed under it.
        m_viewer->deleteLater();
    }
    m_viewer = nullptr;
}

QString mdlHelp::HelpFilePath(const QString& appPath)
{
    // The trimmed text only decides whether a separator is needed.
    if (Trim(appPath).endsWith(QLatin1Char('/')))
        return appPath + HelpFileName;
    return appPath + QLatin1Char('/') + HelpFileName;
}

QString mdlHelp::LocalizedHelpFile(const QString& helpFile, const QString& language)
{
    const QFileInfo english(helpFile);
    for (const QString& variant : Translations::NameVariants(language)) {
        // For "/opt/zvk/ZVKDb.hlp" and variant "de" this looks for "/opt/zvk/ZVKDb_de.hlp"; the
        // first variant that exists wins.
        const QFileInfo localized(english.dir(), english.completeBaseName() + QLatin1Char('_') +
                                                     variant + QLatin1Char('.') + english.suffix());
        if (localized.isFile())
            return helpFile.left(helpFile.size() - english.fileName().size()) +
                   localized.fileName();
    }
    return helpFile;
}

void mdlHelp::SetHelpFile(QWidget* mainWindow)
{
    SetHelpFile(mainWindow, QCoreApplication::applicationDirPath());
}

void mdlHelp::SetHelpFile(QWidget* mainWindow, const QString& appPath)
{
    m_mainWindow = mainWindow;
    m_helpFile = LocalizedHelpFile(HelpFilePath(appPath), Translations::Language());
}

QString mdlHelp::HelpFile() const
{
    return m_helpFile;
}

void mdlHelp::ShowHelpContents()
{
    // Counted before the viewer is touched, so every request shows in ContentsRequests, even the
    // first one that creates the window.
    ++m_contentsRequests;
    if (!m_viewer)
        m_viewer = new HelpViewer(m_mainWindow);
    m_viewer->ShowContents(m_helpFile);
}

void mdlHelp::QuitHelp()
{
    ++m_quitRequests;
    closeViewer();
}

HelpViewer* mdlHelp::Viewer() const
{
    return m_viewer;
}

QWidget* mdlHelp::Owner() const
{
    return m_mainWindow;
}

int mdlHelp::ContentsRequests() const
{
    return m_contentsRequests;
}

int mdlHelp::QuitRequests() const
{
    return m_quitRequests;
}
