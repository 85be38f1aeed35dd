#pragma once

// The program's help: the help file ZVKDb.hlp beside the program, shown in a
// help window that belongs to the main window.
//
// The main window owns one for the program's life. Its load event calls
// SetHelpFile(this) last of all, also when start-up found a problem; "Help
// Contents..." calls ShowHelpContents(); the close guard calls QuitHelp()
// once the window is really closing.

#include <QPointer>
#include <QString>

class QWidget;
class HelpViewer;

class mdlHelp
{
public:
    mdlHelp();
    // Closes the help window when one is open.
    ~mdlHelp();
    mdlHelp(const mdlHelp&) = delete;
    mdlHelp& operator=(const mdlHelp&) = delete;

    static inline const QString HelpFileName = QStringLiteral("ZVKDb.hlp");

    // The help file's path for a program folder: the folder followed by the
    // file name, with a separator between them unless the folder (blanks
    // trimmed) already ends in one.
    static QString HelpFilePath(const QString& appPath);

    // The help file in the operator's language when one lies beside it: for
    // "de-DE", ZVKDb_de_DE.hlp, then ZVKDb_de.hlp; otherwise helpFile itself.
    static QString LocalizedHelpFile(const QString& helpFile, const QString& language);

    // Remembers the window that owns the help window and sets the
    // application's help file from the program's folder
    // (QCoreApplication::applicationDirPath), in the language of the
    // program's translation where there is one.
    void SetHelpFile(QWidget* mainWindow);
    // The same with the program's folder given.
    void SetHelpFile(QWidget* mainWindow, const QString& appPath);

    // The application's help-file setting (empty until SetHelpFile ran).
    QString HelpFile() const;

    // Opens the help window on the file's contents page, or shows it again on
    // that page when it is already open. There is never more than one.
    void ShowHelpContents();

    // Tells the help window that the owner no longer needs it: it closes.
    // Does nothing visible when help was never opened.
    void QuitHelp();

    // The help window now open (nullptr when none), the owner, and how many
    // contents and quit requests were made.
    HelpViewer* Viewer() const;
    QWidget* Owner() const;
    int ContentsRequests() const;
    int QuitRequests() const;

private:
    void closeViewer();

    QPointer<QWidget> m_mainWindow;
    QPointer<HelpViewer> m_viewer;
    QString m_helpFile; // the application's help file
    int m_contentsRequests = 0;
    int m_quitRequests = 0;
};
