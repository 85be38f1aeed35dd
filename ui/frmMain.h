#pragma once

#include "ui/mdlHelp.h"
#include "wizard/ViewInterfaces.h"
#include "wizard/mdlGlobal.h"

#include <QElapsedTimer>
#include <QMainWindow>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;
class WallpaperBackdrop;
class InputDropper;

// The wizard's one window. It keeps the wizard's state in its controls
// (captions, visibility, colours); CurrentStep() reads it back, in one place.
// It owns the state of the run (the databases, the marks, the paths, the
// site's lock) and the program's help for as long as the program runs.
class frmMain : public QMainWindow, public IStartupView, public IProgressView
{
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Where the wizard stands, as its controls show it.
    enum class Step
    {
        StartupProblem,   // a start-up problem is shown; Exit closes
        NothingToPackage, // no new rows; Exit closes
        Ready,            // Begin is on show: before a run, during one, or after one
                          // that packaged nothing; Exit asks
        PackageCreated,   // the package fits on a floppy; only OK goes on
        TooLarge,         // the package is too large for a floppy; Exit closes
        CopyPanel,        // the floppy panel, before a copy or after a drive error; Quit asks
        CopyFailed,       // a copy raised no error but left no file; Quit closes
        Copied,           // the copy is on the floppy; Exit closes
    };
    Step CurrentStep() const;

    // Everything that happens before the window is first drawn.
    void Form_Load();

    // Window states.
    void ShowReady();
    void ShowNothingToPackage();

    // Event handlers.
    void cmdBegin_Click();
    void cmdCancelOK_Click();
    void mnu_exit_Click();
    void Form_Unload(bool& cancel);
    void mnu_about_Click();
    void mnu_copy_earlier_Click();
    void mnu_drives_Click();
    void mnu_help_contents_Click();
    void mnu_showpaper_Click();
    void cmdCopy_Click();
    void cmdQuit_Click();
    void txtDriveLetter_GotFocus();
    // Returns the character to let through; 0 discards the key.
    int txtDriveLetter_KeyPress(int keyAscii);
    void txtDriveLetter_KeyUp();

    // The button that Esc presses (none in the package-created state).
    QPushButton* CancelButton() const { return m_cancelButton; }

    // The state of this run of the wizard, and the program's help.
    const mdlGlobal& state() const { return m_state; }
    const mdlHelp& help() const { return m_help; }

    // IStartupView
    void SetErrMsgCaption(const QString& text) override;
    void ShowErrMsg() override;
    void SetPathNameCaption(const QString& text) override;
    void ShowPathName() override;

    // IProgressView
    void SetProgressVisible(bool visible) override;
    void SetProgressMax(int value) override;
    void SetProgressMin(int value) override;
    void SetProgressValue(int value) override;
    void ShowWaitingForSite(bool waiting) override;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildMenus();
    void buildMainPanel();
    void buildCopyPanel();
    void pressCancelButton();
    void closeWindow();
    // Earlier packages can be copied once a data directory was found, while
    // neither a packaging run nor a floppy copy is under way.
    void updateCopyEarlierItem();
    // Says under the instruction for whom the copy is encrypted, or what
    // keeps it from being encrypted, and offers Copy only when it can be
    // made; with tell, a key file that cannot be used gets a message box.
    void showEncryption(bool tell);
    // The line under the drive-letter box: what the typed letter stands for.
    void updateDriveLine();
    // Sizes lblPathName to show its whole text on the panel.
    void fitPathName();

    WallpaperBackdrop* pctWallPaper = nullptr;
    QLabel* lblZVK = nullptr;
    QFrame* ssBackPanel = nullptr;

    QWidget* pctMain = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblMsg = nullptr;
    QLabel* lblErrMsg = nullptr;
    QLabel* lblPathName = nullptr;
    QLabel* lblPackageCreated = nullptr;
    QProgressBar* prgProgress = nullptr;
    QLabel* lblWorking = nullptr;
    QPushButton* cmdBegin = nullptr;
    QPushButton* cmdCancelOK = nullptr;

    QWidget* pctCopy = nullptr;
    QLabel* lblRec = nullptr;
    QLabel* lblLetterPrompt = nullptr;
    QLineEdit* txtDriveLetter = nullptr;
    QLabel* lblDriveLine = nullptr;
    QLabel* lblFloppyErase = nullptr;
    QLabel* lblCopyMsg = nullptr;
    QLabel* lblEncryption = nullptr;
    QLabel* lblSendOption = nullptr;
    QPushButton* cmdCopy = nullptr;
    QPushButton* cmdQuit = nullptr;

    QAction* mnu_copy_earlier = nullptr;
    QAction* mnu_exit = nullptr;
    QAction* mnu_showpaper = nullptr;
    QAction* mnu_drives = nullptr;
    QAction* mnu_help_contents = nullptr;
    QAction* mnu_about = nullptr;

    mdlGlobal m_state;
    mdlHelp m_help;

    QPushButton* m_cancelButton = nullptr;
    InputDropper* m_inputDropper = nullptr;
    bool m_running = false;        // a packaging run or a floppy copy is under way
    bool m_followingMedia = false; // the drive line follows plugging
    QElapsedTimer m_sinceRepaint;
};
