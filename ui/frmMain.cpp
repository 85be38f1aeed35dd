/*
 * The wizard's main window, in which an operator packages new records and copies the package to a
 * floppy. The constructor builds menus and two panels stacked at the same place on one back panel:
 * the main panel for packaging and the copy panel for the floppy. No field holds the step;
 * CurrentStep reads it from which widgets show and what their captions say, and every handler
 * branches on it. Begin and Copy each set m_running and start the input dropper, and m_running
 * holds off other handlers while EventPump::DoEvents runs inside. Every way out ends in
 * closeWindow, and the close is asked about unless blnConfirmExit has been cleared.
 */
#include "ui/frmMain.h"

#include "platform/Drives.h"
#include "platform/EventPump.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/RemovableMedia.h"
#include "platform/SettingNames.h"
#include "platform/SettingsStore.h"
#include "runtime/Twips.h"
#include "runtime/VbConvert.h"
#include "ui/Caption.h"
#include "ui/DriveLetterInput.h"
#include "ui/EncryptionNotice.h"
#include "ui/FormHelpers.h"
#include "ui/InputDropper.h"
#include "ui/LayoutMainWindow.h"
#include "ui/PathLabel.h"
#include "ui/UiLog.h"
#include "ui/WallpaperBackdrop.h"
#include "ui/frmAbout.h"
#include "ui/frmDrives.h"
#include "ui/frmEarlierPackages.h"
#include "wizard/EarlierPackages.h"
#include "wizard/FloppyCopy.h"
#include "wizard/ReportError.h"
#include "wizard/mdlDatabase.h"

#include <QAction>
#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QValidator>

#include <initializer_list>

namespace {

constexpr quint32 kNavy = 0x800000;
constexpr quint32 kWhite = 0xFFFFFF;
constexpr quint32 kTeal = 0x008080;
// The size on the medium at or below which the package counts as fitting on a floppy: 1,400,000
// passes the test in cmdBegin_Click, and 1,400,001 takes the too-large branch.
constexpr qint64 kFloppyCapacity = 1400000;

// Gives the button its parent and object name only; each caller places it and connects its click.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

frmMain::frmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("QTM Database Assistant"));
    resize(Px(this, 11910), Px(this, 8010));

    // Built before the backdrop so that the menu bar's height, taken off the backdrop's height
    // below, is that of the finished bar.
    buildMenus();

    // The client area holds the backdrop, which the layout routine sizes and
    // places itself.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("frmMainClient"));
    setCentralWidget(client);
    pctWallPaper = new WallpaperBackdrop(client);
    pctWallPaper->setObjectName(QStringLiteral("pctWallPaper"));
    pctWallPaper->setGeometry(0, 0, Px(this, 11910),
                              Px(this, 8010) - menuBar()->sizeHint().height());

    lblZVK = new QLabel(QStringLiteral("ZVK QTM Simulation Series"), pctWallPaper);
    lblZVK->setObjectName(QStringLiteral("lblZVK"));
    lblZVK->setAlignment(Qt::AlignCenter);
    QFont heading = lblZVK->font();
    heading.setBold(true);
    heading.setPointSize(24);
    lblZVK->setFont(heading);

    ssBackPanel = new QFrame(pctWallPaper);
    ssBackPanel->setObjectName(QStringLiteral("ssBackPanel"));
    ssBackPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ssBackPanel->setLineWidth(2);
    ssBackPanel->setAutoFillBackground(true);
    // Both panels are placed inside this fixed area at the same spot; only one of them shows at a
    // time.
    ssBackPanel->setFixedSize(Px(this, 7335), Px(this, 3735));
    // The panel's controls were measured for an 8-point dialog font.
    QFont panelFont = ssBackPanel->font();
    panelFont.setPointSizeF(8.25);
    ssBackPanel->setFont(panelFont);

    buildMainPanel();
    buildCopyPanel();

    lblZVK->setGeometry(0, Px(this, 240), pctWallPaper->width(), Px(this, 735));

    // Esc presses this button. It is Exit at first, nothing once a package is created, and Quit on
    // the copy panel.
    m_cancelButton = cmdCancelOK;
    // Started and stopped around each packaging run and each copy.
    m_inputDropper = new InputDropper(this);
}

frmMain::~frmMain() = default;

// The copy panel is tested first because the main panel's captions keep their last state beneath
// it. For example, once a copy succeeds, cmdQuit reads "&Exit" and the step is Copied.
frmMain::Step frmMain::CurrentStep() const
{
    if (!pctCopy->isHidden()) {
        if (cmdQuit->text() == tr("&Exit"))
            return Step::Copied;
        // The only failure recognised by its status line is the NotFound outcome's line, written
        // by cmdCopy_Click; any other failed copy stays CopyPanel.
        if (lblCopyMsg->text() ==
            FloppyCopy::CopyStatus({FloppyCopy::CopyResult::NotFound, 0, QString()}))
            return Step::CopyFailed;
        return Step::CopyPanel;
    }
    if (!lblErrMsg->isHidden())
        return Step::StartupProblem;
    // cmdBegin_Click sets "O&K" only when the package fits on a floppy.
    if (cmdCancelOK->text() == tr("O&K"))
        return Step::PackageCreated;
    // A dark red message comes from ShowNothingToPackage, which hides Begin, or from the too-large
    // branch of cmdBegin_Click, which leaves Begin shown but disabled.
    if (ForeColor(lblMsg) == kDarkRed && !lblMsg->isHidden())
        return cmdBegin->isHidden() ? Step::NothingToPackage : Step::TooLarge;
    if (!cmdBegin->isHidden())
        return Step::Ready;
    // Before the load event has decided, the window stands where a start-up
    // problem leaves it: Exit closes without a question.
    return Step::StartupProblem;
}

void frmMain::buildMenus()
{
    QMenu* mnu_file = menuBar()->addMenu(tr("&File"));
    mnu_file->setObjectName(QStringLiteral("mnu_file"));
    mnu_copy_earlier = mnu_file->addAction(tr("&Copy an Earlier Package..."));
    mnu_copy_earlier->setObjectName(QStringLiteral("mnu_copy_earlier"));
    // Stays off until Form_Load calls updateCopyEarlierItem.
    mnu_copy_earlier->setEnabled(false);
    connect(mnu_copy_earlier, &QAction::triggered, this, &frmMain::mnu_copy_earlier_Click);
    QAction* mnu_file_sep = mnu_file->addSeparator();
    mnu_file_sep->setObjectName(QStringLiteral("mnu_file_sep"));
    mnu_exit = mnu_file->addAction(tr("&Exit"));
    mnu_exit->setObjectName(QStringLiteral("mnu_exit"));
    connect(mnu_exit, &QAction::triggered, this, &frmMain::mnu_exit_Click);

    QMenu* w = menuBar()->addMenu(tr("&Options"));
    w->setObjectName(QStringLiteral("w"));
    mnu_showpaper = w->addAction(tr("&Show Wallpaper"));
    mnu_showpaper->setObjectName(QStringLiteral("mnu_showpaper"));
    mnu_showpaper->setCheckable(true);
    // The handler runs when the check mark has flipped. The load event and a
    // change that cannot be stored set the mark with the signal blocked.
    connect(mnu_showpaper, &QAction::toggled, this, &frmMain::mnu_showpaper_Click);
    mnu_drives = w->addAction(tr("&Drives..."));
    mnu_drives->setObjectName(QStringLiteral("mnu_drives"));
    connect(mnu_drives, &QAction::triggered, this, &frmMain::mnu_drives_Click);

    QMenu* mnu_help = menuBar()->addMenu(tr("&Help"));
    mnu_help->setObjectName(QStringLiteral("mnu_help"));
    mnu_help_contents = mnu_help->addAction(tr("&Help Contents..."));
    mnu_help_contents->setObjectName(QStringLiteral("mnu_help_contents"));
    connect(mnu_help_contents, &QAction::triggered, this, &frmMain::mnu_help_contents_Click);
    QAction* mnu_sep = mnu_help->addSeparator();
    mnu_sep->setObjectName(QStringLiteral("mnu_sep"));
    mnu_about = mnu_help->addAction(tr("&About QTM Database Assistant Wizard..."));
    mnu_about->setObjectName(QStringLiteral("mnu_about"));
    connect(mnu_about, &QAction::triggered, this, &frmMain::mnu_about_Click);
}

void frmMain::buildMainPanel()
{
    pctMain = new QWidget(ssBackPanel);
    pctMain->setObjectName(QStringLiteral("pctMain"));
    Place(pctMain, 120, 120, 7095, 3495);

    // lblTitle, lblErrMsg and lblPackageCreated share the top of the panel. The code shows only
    // one of them at a time.
    lblTitle = MakeLabel(pctMain, "lblTitle",
                         tr("This program will package new student records and new "
                            "test scores into a database file. You can then send the "
                            "file to ZVK."));
    SetForeColor(lblTitle, kBlue);
    Place(lblTitle, 120, 120, 6855, 615);

    lblMsg = MakeLabel(pctMain, "lblMsg", tr("Ready to package new student records."));
    Place(lblMsg, 120, 960, 6750, 735);

    lblErrMsg = MakeLabel(pctMain, "lblErrMsg", tr("Error"));
    SetForeColor(lblErrMsg, kDarkRed);
    Place(lblErrMsg, 120, 120, 6615, 1500);
    lblErrMsg->hide();

    lblPathName = new PathLabel(pctMain);
    lblPathName->setObjectName(QStringLiteral("lblPathName"));
    SetForeColor(lblPathName, kNavy);
    Place(lblPathName, 120, 1680, 6615, 255);
    lblPathName->hide(); // shown with a missing file's directory

    lblPackageCreated =
        MakeLabel(pctMain, "lblPackageCreated", tr("Package created. Click 'Ok' to continue."));
    SetForeColor(lblPackageCreated, kDarkBlue);
    Place(lblPackageCreated, 120, 120, 6735, 375);
    lblPackageCreated->hide();

    prgProgress = new QProgressBar(pctMain);
    prgProgress->setObjectName(QStringLiteral("prgProgress"));
    prgProgress->setRange(0, 100);
    prgProgress->setValue(0);
    prgProgress->setTextVisible(false);
    prgProgress->setAccessibleName(tr("Packaging progress"));
    Place(prgProgress, 120, 2280, 6735, 255);
    prgProgress->hide();

    lblWorking = MakeLabel(pctMain, "lblWorking", tr("Working ..."));
    SetForeColor(lblWorking, kBlue);
    Place(lblWorking, 120, 2760, 3495, 375);
    lblWorking->hide();

    cmdBegin = MakeButton(pctMain, "cmdBegin", tr("&Begin"));
    Place(cmdBegin, 3960, 2760, 1335, 495);
    cmdBegin->hide();
    connect(cmdBegin, &QPushButton::clicked, this, &frmMain::cmdBegin_Click);

    // CurrentStep compares this caption with "O&K", so the two captions must stay distinct.
    cmdCancelOK = MakeButton(pctMain, "cmdCancelOK", tr("&Exit"));
    Place(cmdCancelOK, 5520, 2760, 1335, 495);
    connect(cmdCancelOK, &QPushButton::clicked, this, &frmMain::cmdCancelOK_Click);

    setTabOrder(cmdBegin, cmdCancelOK);
    // The filter lets Enter press a focused button.
    for (QPushButton* button : {cmdBegin, cmdCancelOK})
        button->installEventFilter(this);
}

void frmMain::buildCopyPanel()
{
    pctCopy = new QWidget(ssBackPanel);
    pctCopy->setObjectName(QStringLiteral("pctCopy"));
    Place(pctCopy, 120, 120, 7095, 3495);
    pctCopy->hide();

    lblRec = MakeLabel(pctCopy, "lblRec",
                       tr("It's highly recommended you send a copy to ZVK immediately. "
                          "To copy the package to a floppy, please enter drive letter "
                          "(A or B) of your floppy drive, and then click the 'Copy' "
                          "button."));
    SetForeColor(lblRec, 0x000080);
    Place(lblRec, 120, 120, 6855, 1095);

    // For whom the copy is encrypted, when the site has the office's key.
    lblEncryption = MakeLabel(pctCopy, "lblEncryption");
    SetForeColor(lblEncryption, kDarkBlue);
    Place(lblEncryption, 120, 840, 6855, 435);
    lblEncryption->hide();

    lblLetterPrompt = MakeLabel(pctCopy, "lblLetterPrompt", tr("Floppy &drive letter:"));
    Place(lblLetterPrompt, 120, 1320, 1695, 255);

    // The letter proposed each time the panel opens; cmdCancelOK_Click sets it again.
    txtDriveLetter = new QLineEdit(QStringLiteral("A"), pctCopy);
    txtDriveLetter->setObjectName(QStringLiteral("txtDriveLetter"));
    SetUpDriveLetterBox(txtDriveLetter);
    Place(txtDriveLetter, 1920, 1320, 975, 285);
    // The filter screens typed keys, uppercases on release and selects the letter on focus.
    txtDriveLetter->installEventFilter(this);
    lblLetterPrompt->setBuddy(txtDriveLetter);

    // What the typed letter stands for, under the box.
    lblDriveLine = MakeLabel(pctCopy, "lblDriveLine", QString(), false);
    Place(lblDriveLine, 1920, 1695, 4935, 225);
    // Until the copy panel has opened for the first time, typing does not describe the drive.
    connect(txtDriveLetter, &QLineEdit::textChanged, this, [this] {
        if (m_followingMedia)
            updateDriveLine();
    });

    lblFloppyErase = MakeLabel(pctCopy, "lblFloppyErase", tr(" * Floppy should be blank."));
    SetForeColor(lblFloppyErase, kDarkRed);
    Place(lblFloppyErase, 3000, 1320, 3495, 375);

    lblCopyMsg = MakeLabel(pctCopy, "lblCopyMsg", tr("Working ..."));
    SetForeColor(lblCopyMsg, kDarkBlue);
    Place(lblCopyMsg, 120, 1920, 3135, 375);
    lblCopyMsg->hide();

    lblSendOption = MakeLabel(pctCopy, "lblSendOption",
                              tr("Note: After you have made a floppy, you can mail the "
                                 "floppy to ZVK, or you can send the file on the floppy "
                                 "electronically."));
    Place(lblSendOption, 120, 2400, 6735, 375);

    cmdCopy = MakeButton(pctCopy, "cmdCopy", tr("&Copy"));
    QFont bold = cmdCopy->font();
    bold.setBold(true);
    cmdCopy->setFont(bold);
    Place(cmdCopy, 3960, 2760, 1335, 495);
    connect(cmdCopy, &QPushButton::clicked, this, &frmMain::cmdCopy_Click);

    //: Leaves before a copy was made; must read differently from "&Exit", which
    //: the button becomes once the copy is made.
    cmdQuit = MakeButton(pctCopy, "cmdQuit", tr("&Quit"));
    Place(cmdQuit, 5520, 2760, 1335, 495);
    connect(cmdQuit, &QPushButton::clicked, this, &frmMain::cmdQuit_Click);

    setTabOrder(txtDriveLetter, cmdCopy);
    setTabOrder(cmdCopy, cmdQuit);
    for (QPushButton* button : {cmdCopy, cmdQuit})
        button->installEventFilter(this);
}

void frmMain::Form_Load()
{
    // Errors raised anywhere in loading go to ReportError, which leaves the window in whatever
    // state it had reached.
    try {
        LayoutMainWindow(pctWallPaper, ssBackPanel, lblZVK);
        // With the flag set, a close from the title bar goes through the same questions as Exit
        // (see Form_Unload).
        m_state.blnConfirmExit = true;

        SetForeColor(lblZVK, kWhite);
        const bool wallpaper = CBool(
            SettingsStore::GetSetting(SettingNames::Wizard, SettingNames::OptionsSection,
                                      SettingNames::WallPaperMain, SettingNames::WallPaperDefault));
        {
            // Blocked so that showing the stored choice does not run mnu_showpaper_Click, which
            // would write it back.
            const QSignalBlocker quiet(mnu_showpaper);
            mnu_showpaper->setChecked(wallpaper);
        }
        if (wallpaper) {
            pctWallPaper->ShowWallpaper();
        } else {
            SetForeColor(lblZVK, kTeal);
            pctWallPaper->Cls();
        }

        // When the data files are not located, nothing here changes the panel. Begin stays hidden,
        // so CurrentStep reports StartupProblem and Exit closes without a question.
        if (mdlDatabase::LocateDataFiles(m_state, *this)) {
            mdlDatabase::HoldSite(m_state);
            mdlDatabase::PrepareDatabases(m_state);
            if (mdlDatabase::SelectNewRecords(m_state))
                ShowReady();
            else
                ShowNothingToPackage();
        }
        updateCopyEarlierItem();
        // Help works in every state, also after a start-up problem.
        m_help.SetHelpFile(this);
    } catch (const AppError& error) {
        ReportError(error);
    }
}

void frmMain::ShowReady()
{
    cmdBegin->show();
    lblTitle->show();
}

// Red caption plus hidden Begin is how CurrentStep recognises NothingToPackage.
void frmMain::ShowNothingToPackage()
{
    lblWorking->hide();
    lblTitle->hide();
    cmdBegin->hide();
    SetForeColor(lblMsg, kDarkRed);
    SetCaption(lblMsg, tr("There are no new students or test scores to package."));
    mnu_exit->setEnabled(true);
}

void frmMain::cmdBegin_Click()
{
    // DoEvents during the run can deliver a second click, which m_running turns away; Begin must
    // also still be enabled.
    if (m_running || CurrentStep() != Step::Ready || !cmdBegin->isEnabled())
        return;
    m_running = true;
    updateCopyEarlierItem();
    // The window paints while the run works; what the operator clicks or
    // types meanwhile is dropped.
    m_inputDropper->Start();
    // The guard is released when the function returns, after any ReportError in the catch, so the
    // input dropper and m_running still hold while the error is reported.
    const auto done = qScopeGuard([this] {
        m_inputDropper->Stop();
        m_running = false;
        updateCopyEarlierItem();
    });
    try {
        lblWorking->show();
        prgProgress->show();
        // Lets the working label and bar paint before CopyNewRecords takes the thread.
        EventPump::DoEvents();

        const std::int32_t rows = mdlDatabase::CopyNewRecords(m_state, *this);
        // With zero rows nothing is logged and the captions stay, but Begin is still disabled
        // below.
        if (rows > 0) {
            mdlDatabase::WriteTransactionLog(m_state);
            lblWorking->hide();
            lblTitle->hide();
            lblMsg->hide();
            // What goes on the medium decides: the package, or the package
            // encrypted for the office. An encrypted size that cannot be
            // known yet (the key file is to be fixed first) is found out on
            // the floppy panel, which says what is wrong.
            const std::optional<std::int64_t> size =
                FloppyCopy::SizeOnMedium(m_state.strPackagePath, m_state.strTempPath);
            // A size that cannot be known counts as fitting; the floppy panel reports the key
            // file's trouble.
            if (!size || *size < kFloppyCapacity + 1) {
                lblPackageCreated->show();
                cmdCancelOK->setText(tr("O&K"));
                mnu_exit->setEnabled(false);
                // With no cancel button and Exit disabled, Esc and the menu do nothing.
                // Form_Unload also refuses to close, so OK is the only way on.
                m_cancelButton = nullptr;
            } else {
                SetForeColor(lblMsg, kDarkRed);
                SetCaption(lblMsg, tr("Package was created, but too large to fit on a "
                                      "floppy.You must send the thile file by some "
                                      "other means."));
                lblMsg->show();
            }
        }
        // Disabled in every outcome, so a package is made at most once per run of the window.
        cmdBegin->setEnabled(false);
        EventPump::DoEvents();
        if (m_state.dbDistribute)
            m_state.dbDistribute->Close();
    } catch (const AppError& error) {
        ReportError(error);
    }
}

void frmMain::cmdCancelOK_Click()
{
    try {
        // Returns during a run, because DoEvents may deliver this click mid-run.
        if (m_running)
            return;
        switch (CurrentStep()) {
        case Step::PackageCreated:
            pctCopy->show();
            pctMain->hide();
            cmdCancelOK->hide();
            // From here Esc means Quit.
            m_cancelButton = cmdQuit;
            mnu_exit->setEnabled(true);
            txtDriveLetter->setText(QStringLiteral("A"));
            // The flag keeps the media signal connected once only, however often this branch runs.
            if (!m_followingMedia) {
                m_followingMedia = true;
                connect(&RemovableMedia::System(), &RemovableMedia::Source::changed, this,
                        &frmMain::updateDriveLine);
            }
            updateDriveLine();
            txtDriveLetter->setFocus(Qt::OtherFocusReason);
            // The focus-in filter defers its own selection, so the letter is also selected here at
            // once and the first key typed replaces it.
            txtDriveLetter_GotFocus();
            // With tell set, a key file that cannot be used is reported in a message box.
            showEncryption(true);
            return;
        case Step::Ready:
            if (MessageBox::MsgBox(tr("Are you sure you want to quit?"),
                                   MessageBox::vbYesNo | MessageBox::vbExclamation,
                                   MessageBox::AppTitle) == MessageBox::vbYes) {
                m_state.blnConfirmExit = false;
                closeWindow();
            }
            return;
        // StartupProblem, NothingToPackage and TooLarge close without a question; in CopyPanel,
        // CopyFailed and Copied, cmdCancelOK is hidden.
        default:
            m_state.blnConfirmExit = false;
            closeWindow();
            return;
        }
    } catch (const AppError& error) {
        ReportError(error);
    }
}

// Sends the menu item to the Quit or Exit/OK button of whichever panel shows, so each panel's
// questions apply.
void frmMain::mnu_exit_Click()
{
    try {
        const Step step = CurrentStep();
        if (step == Step::CopyPanel || step == Step::CopyFailed || step == Step::Copied)
            cmdQuit_Click();
        else
            cmdCancelOK_Click();
    } catch (const AppError& error) {
        ReportError(error);
    }
}

// The flag cancel is set to keep the window open; closeEvent turns it into ignore or accept.
void frmMain::Form_Unload(bool& cancel)
{
    // Nothing closes the window in the middle of a run.
    if (m_running) {
        cancel = true;
        return;
    }
    // The operator must click OK on the created package; the window will not close here.
    if (CurrentStep() == Step::PackageCreated) {
        cancel = true;
        return;
    }
    // Only closeWindow's callers clear blnConfirmExit, and they do so just before closing. If the
    // operator declines the question, the flag is still set and the close is cancelled.
    if (m_state.blnConfirmExit) {
        mnu_exit_Click();
        if (m_state.blnConfirmExit) {
            cancel = true;
            return;
        }
    }
    m_help.QuitHelp();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    bool cancel = false;
    Form_Unload(cancel);
    if (cancel)
        event->ignore();
    else
        event->accept();
}

// The single place handlers close the window, so each close passes through closeEvent and
// Form_Unload.
void frmMain::closeWindow()
{
    close();
}

void frmMain::mnu_about_Click()
{
    try {
        {
            // Scoped so that the dialog is destroyed before DoEvents runs.
            frmAbout about(this);
            about.exec();
        }
        EventPump::DoEvents();
    } catch (const AppError& error) {
        ReportError(error);
    }
}

void frmMain::mnu_copy_earlier_Click()
{
    try {
        // Guards the rule set by updateCopyEarlierItem when the handler is reached with the item
        // off.
        if (!mnu_copy_earlier->isEnabled())
            return;
        {
            // Gets the archive directory and the work directory; it lists and copies from there
            // without touching this window.
            frmEarlierPackages earlier(mdlDatabase::RepositoryDirectory(m_state),
                                       m_state.strTempPath, this);
            earlier.exec();
        }
        EventPump::DoEvents();
    } catch (const AppError& error) {
        ReportError(error);
    }
}

void frmMain::mnu_drives_Click()
{
    try {
        if (m_running)
            return;
        {
            frmDrives drives(this);
            drives.exec();
        }
        EventPump::DoEvents();
        // After the dialog closes, the drive line is described again once the copy panel follows
        // media.
        if (m_followingMedia)
            updateDriveLine();
    } catch (const AppError& error) {
        ReportError(error);
    }
}

void frmMain::updateDriveLine()
{
    try {
        // Hidden after a successful copy, so media changes then no longer touch the line or the
        // box's description.
        if (lblDriveLine->isHidden())
            return;
        const QString line = Drives::Describe(txtDriveLetter->text());
        lblDriveLine->setText(line);
        // A screen reader tells it with the box.
        txtDriveLetter->setAccessibleDescription(line);
    } catch (const AppError& error) {
        ReportError(error);
    }
}

void frmMain::updateCopyEarlierItem()
{
    // Off during a run, after a start-up problem, or when there is no archive directory; this is
    // recomputed at the start and end of every run.
    mnu_copy_earlier->setEnabled(!m_running && CurrentStep() != Step::StartupProblem &&
                                 !mdlDatabase::RepositoryDirectory(m_state).isEmpty());
}

void frmMain::showEncryption(bool tell)
{
    // Copy is enabled exactly when ShowEncryptionNotice reports the copy can be encrypted as it
    // must be.
    cmdCopy->setEnabled(ShowEncryptionNotice(lblEncryption, tell));
}

void frmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The operator who was told to fix the key file comes back to the
    // window: it looks at the file again.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || m_running)
        return;
    const Step step = CurrentStep();
    if (step != Step::CopyPanel && step != Step::CopyFailed)
        return;
    try {
        showEncryption(false);
    } catch (const AppError& error) {
        // A failure here is only logged, so merely activating the window raises no box.
        qCWarning(lcUi, "checking the office's key again: %d %s", error.Number(),
                  qPrintable(error.Description()));
    }
}

void frmMain::mnu_help_contents_Click()
{
    m_help.ShowHelpContents();
}

void frmMain::mnu_showpaper_Click()
{
    try {
        // The action's check state has already flipped when this runs.
        const bool wallpaper = mnu_showpaper->isChecked();
        try {
            SettingsStore::SaveSetting(SettingNames::Wizard, SettingNames::OptionsSection,
                                       SettingNames::WallPaperMain, CStr(wallpaper));
        } catch (const AppError& error) {
            // A preference that cannot be stored is no reason to stop the
            // wizard: it stays as it was, and the operator is told why.
            {
                const QSignalBlocker quiet(mnu_showpaper);
                // Blocked so that putting the mark back does not re-enter this handler and try to
                // save again.
                mnu_showpaper->setChecked(!wallpaper);
            }
            MessageBox::MsgBox(tr("The wallpaper setting could not be saved.\r\r%1  %2")
                                   .arg(QString::number(error.Number()), error.Description()),
                               MessageBox::vbExclamation, MessageBox::AppTitle);
            return;
        }
        // White lettering over the wallpaper and teal without it, as in Form_Load.
        if (wallpaper) {
            pctWallPaper->ShowWallpaper();
            SetForeColor(lblZVK, kWhite);
        } else {
            pctWallPaper->Cls();
            SetForeColor(lblZVK, kTeal);
        }
    } catch (const AppError& error) {
        ReportError(error);
    }
}

void frmMain::cmdCopy_Click()
{
    // Copy is not offered while the copy cannot be encrypted as it must be.
    if (m_running || !cmdCopy->isEnabled())
        return;
    // Same run protocol as cmdBegin_Click: the guard below releases the input dropper and
    // m_running on every return.
    m_running = true;
    updateCopyEarlierItem();
    m_inputDropper->Start();
    const auto done = qScopeGuard([this] {
        m_inputDropper->Stop();
        m_running = false;
        updateCopyEarlierItem();
    });

    SetCaption(lblCopyMsg, tr("Working ..."));
    lblCopyMsg->show();
    // Lets "Working ..." paint before the copy blocks the thread.
    EventPump::DoEvents();

    const FloppyCopy::CopyOutcome outcome =
        FloppyCopy::CopyToFloppy(m_state.strPackagePath, m_state.strPackageName,
                                 txtDriveLetter->text(), m_state.strTempPath);
    if (outcome.result == FloppyCopy::CopyResult::Copied) {
        SetForeColor(lblRec, kBlue);
        const QString removal = FloppyCopy::RemovalMessage(outcome);
        SetCaption(lblRec,
                   tr("%1\rClick 'Exit' to quit application.").arg(FloppyCopy::CopiedMessage()) +
                       (removal.isEmpty() ? QString() : vbCr + removal));
        // Hiding lblDriveLine here also stops updateDriveLine from following media afterwards.
        for (QWidget* control : std::initializer_list<QWidget*>{
                 lblSendOption, lblLetterPrompt, txtDriveLetter, lblDriveLine, lblFloppyErase,
                 lblCopyMsg, lblEncryption, cmdCopy})
            control->hide();
        // This caption is what CurrentStep reads as Copied, after which Quit closes without a
        // question.
        cmdQuit->setText(tr("&Exit"));
        cmdQuit->setFocus(Qt::OtherFocusReason);
        return;
    }
    MessageBox::MsgBox(FloppyCopy::CopyMessage(outcome), MessageBox::vbExclamation,
                       MessageBox::AppTitle);
    // For a NotFound outcome this line makes CurrentStep report CopyFailed.
    SetCaption(lblCopyMsg, FloppyCopy::CopyStatus(outcome));
    lblCopyMsg->show();
    // The key file is looked at again without a box, which may turn Copy off until it is fixed.
    if (outcome.result == FloppyCopy::CopyResult::NotEncrypted) {
        try {
            showEncryption(false);
        } catch (const AppError& error) {
            ReportError(error);
        }
    }
}

void frmMain::cmdQuit_Click()
{
    try {
        const Step step = CurrentStep();
        // After a success, or a copy that found nothing, the window closes without asking.
        if (step == Step::CopyFailed || step == Step::Copied) {
            m_state.blnConfirmExit = false;
            closeWindow();
            return;
        }
        if (MessageBox::MsgBox(tr("Are you sure you want to quit?\rA floppy has not been created."),
                               MessageBox::vbYesNo | MessageBox::vbExclamation,
                               MessageBox::AppTitle) == MessageBox::vbYes) {
            m_state.blnConfirmExit = false;
            closeWindow();
        }
    } catch (const AppError& error) {
        ReportError(error);
    }
}

void frmMain::txtDriveLetter_GotFocus()
{
    // Selects the single letter so that the next key typed replaces it.
    txtDriveLetter->setSelection(0, 1);
}

// Returns what DriveLetterKeyPress makes of the key code; eventFilter uses this as its test.
int frmMain::txtDriveLetter_KeyPress(int keyAscii)
{
    return DriveLetterKeyPress(keyAscii);
}

void frmMain::txtDriveLetter_KeyUp()
{
    try {
        // Typing "b" leaves "B". The change emits textChanged, which describes the drive again
        // once media is followed.
        txtDriveLetter->setText(txtDriveLetter->text().toUpper());
    } catch (const AppError& error) {
        ReportError(error);
    }
}

void frmMain::keyPressEvent(QKeyEvent* event)
{
    // Esc presses the cancel button, wherever the focus is.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        pressCancelButton();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void frmMain::pressCancelButton()
{
    // Does nothing while there is no cancel button (after a package is created) or it is hidden or
    // disabled.
    if (m_cancelButton && !m_cancelButton->isHidden() && m_cancelButton->isEnabled())
        m_cancelButton->click();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtDriveLetter) {
        switch (event->type()) {
        case QEvent::KeyPress:
            // A key DropDriveLetterKey rejects is consumed and never reaches the box.
            if (DropDriveLetterKey(
                    txtDriveLetter, static_cast<QKeyEvent*>(event),
                    [this](int keyAscii) { return txtDriveLetter_KeyPress(keyAscii); }))
                return true;
            break;
        case QEvent::KeyRelease:
            // An auto-repeated release is skipped, so each physical release uppercases once.
            if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
                txtDriveLetter_KeyUp();
            break;
        case QEvent::FocusIn:
            // Deferred to the event loop because the box's own focus-in handling runs after this
            // filter and would otherwise replace the selection.
            QTimer::singleShot(0, txtDriveLetter, [this] { txtDriveLetter_GotFocus(); });
            break;
        default:
            break;
        }
        // The box still gets every event not dropped above.
        return false;
    }
    // A focused button is pressed with Enter as well as with the space bar.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier) {
            if (auto* button = qobject_cast<QPushButton*>(watched)) {
                button->click();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::SetErrMsgCaption(const QString& text)
{
    SetCaption(lblErrMsg, text);
}
// Begin is hidden too, so CurrentStep reports StartupProblem.
void frmMain::ShowErrMsg()
{
    // The problem takes the panel's place: the introduction and the ready
    // message go, so that nothing is printed over it and a screen reader
    // reads the problem alone.
    lblTitle->hide();
    lblMsg->hide();
    cmdBegin->hide();
    lblErrMsg->show();
}
void frmMain::SetPathNameCaption(const QString& text)
{
    SetCaption(lblPathName, text);
    // The one fact the operator needs here, whole however long it is: the
    // label breaks it at any character, and a screen reader and the tool tip
    // give it too.
    lblPathName->setToolTip(text);
    lblPathName->setAccessibleDescription(text);
    // The label's size depends on the text, so it is fitted each time the text changes.
    fitPathName();
}

// For example, a path whose full-width height would reach past the button's top is moved to the
// narrower column. The font then drops by half a point while the text is too tall, stopping at 6
// points, and the label takes whatever height the last font needs.
void frmMain::fitPathName()
{
    // Across the panel while it ends above the Exit button; a longer path
    // runs down beside the button, in a smaller font when it must.
    const int top = lblPathName->y();
    const int fullWidth = Px(this, 6615);
    const int fullHeight = lblPathName->heightForWidth(fullWidth);
    if (top + fullHeight <= cmdCancelOK->y()) {
        lblPathName->resize(fullWidth, fullHeight);
        return;
    }
    // The width left of the Exit button, minus the same 120-unit gap the panel uses at its edges.
    const int width = cmdCancelOK->x() - lblPathName->x() - Px(this, 120);
    const int room = pctMain->height() - top;
    QFont font = lblPathName->font();
    while (lblPathName->heightForWidth(width) > room && font.pointSizeF() > 6.0) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        lblPathName->setFont(font);
    }
    lblPathName->resize(width, lblPathName->heightForWidth(width));
}
void frmMain::ShowPathName()
{
    lblPathName->show();
}

void frmMain::SetProgressVisible(bool visible)
{
    prgProgress->setVisible(visible);
    // It has just been drawn.
    if (visible)
        m_sinceRepaint.restart();
}
void frmMain::SetProgressMax(int value)
{
    prgProgress->setMaximum(value);
}
void frmMain::SetProgressMin(int value)
{
    prgProgress->setMinimum(value);
}

void frmMain::SetProgressValue(int value)
{
    // The bar takes every value but is drawn at once a few dozen times a
    // second at most (a visible bar draws itself when its new value shows),
    // so that a long copy does not look frozen and a short one is not slowed
    // down; no input is processed here. A value not drawn at once is drawn
    // when the window next paints, at the latest when the run is over.
    if (!m_sinceRepaint.isValid() || m_sinceRepaint.elapsed() >= 40) {
        prgProgress->setValue(value);
        m_sinceRepaint.restart();
        return;
    }
    // Updates are switched off around the change so that it schedules no immediate paint; turning
    // them back on leaves a single repaint for later.
    prgProgress->setUpdatesEnabled(false);
    prgProgress->setValue(value);
    prgProgress->setUpdatesEnabled(true);
}

void frmMain::ShowWaitingForSite(bool waiting)
{
    // The same label serves both messages, so the waiting text is always replaced on return to
    // work.
    lblWorking->setText(waiting ? tr("Waiting for the site's database ...") : tr("Working ..."));
}
