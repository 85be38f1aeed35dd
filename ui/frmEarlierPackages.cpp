/*
 * Lists the packages in an archive and copies a chosen one to a floppy. Once the window shows, a
 * worker thread lists the package names, then counts and log-checks each package, handing every
 * result back through queued calls on the GUI thread. Names become rows added 500 per event-loop
 * turn, each read package refreshes its row, and listFilled is emitted once both the reading and
 * the rows are complete. Copying checks the package's state, asks before doubtful copies, and
 * blocks input and closing while it runs; closing sets the cancel flag and joins the thread.
 */
#include "ui/frmEarlierPackages.h"

#include "runtime/VbConvert.h"

#include "platform/EventPump.h"
#include "platform/MessageBox.h"
#include "runtime/AppError.h"
#include "ui/Caption.h"
#include "ui/DriveLetterInput.h"
#include "ui/EncryptionNotice.h"
#include "ui/FormHelpers.h"
#include "ui/InputDropper.h"
#include "ui/UiLog.h"
#include "wizard/EarlierPackages.h"
#include "wizard/FloppyCopy.h"
#include "wizard/ReportError.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
enum Column
{
    NameColumn,
    MadeColumn,
    SizeColumn,
    ContentsColumn,
    NoteColumn,
    ColumnCount
};
// PathRole holds the file path handed to the copy, and IndexRole the row's index into m_packages;
// rows are added in m_packages order and never removed or sorted, so that index and the row
// position agree.
constexpr int PathRole = Qt::UserRole;
constexpr int IndexRole = Qt::UserRole + 1;
// Rows added to the list in one turn of the event loop.
constexpr int kRowsPerTurn = 500;

// The texts of a row, translated when asked for.
QString NotLoggedText()
{
    return frmEarlierPackages::tr("not logged: its rows were packaged again");
}
QString TooLargeText()
{
    return frmEarlierPackages::tr("too large for a floppy");
}

QString Contents(const mdlDatabase::EarlierPackage& package)
{
    // Until the thread has counted the package it reads as still reading; a count that could not
    // be made leaves candidates or tests empty.
    if (!package.counted)
        return frmEarlierPackages::tr("reading ...");
    if (!package.candidates || !package.tests)
        return frmEarlierPackages::tr("cannot be read");
    const QLocale locale;
    const qint64 candidates = *package.candidates;
    const qint64 tests = *package.tests;
    // Indexed by [one candidate][one test]: 1 candidate and 3 tests picks "%1 candidate, %2
    // tests". QT_TRANSLATE_NOOP only marks the texts, and translate looks them up at run time.
    const char* const texts[2][2] = {
        {QT_TRANSLATE_NOOP("frmEarlierPackages", "%1 candidates, %2 tests"),
         QT_TRANSLATE_NOOP("frmEarlierPackages", "%1 candidates, %2 test")},
        {QT_TRANSLATE_NOOP("frmEarlierPackages", "%1 candidate, %2 tests"),
         QT_TRANSLATE_NOOP("frmEarlierPackages", "%1 candidate, %2 test")}};
    return QCoreApplication::translate("frmEarlierPackages", texts[candidates == 1][tests == 1])
        .arg(locale.toString(candidates), locale.toString(tests));
}

// Why a package cannot be read, in the operator's words.
QString Problem(const mdlDatabase::EarlierPackage& package)
{
    using Dao::ReadProblem;
    // Stopped and Damaged, and any value outside the listed cases, end in the damaged text below.
    switch (package.problemKind) {
    case ReadProblem::None:
        return {};
    case ReadProblem::Missing:
        return frmEarlierPackages::tr("the file is missing");
    case ReadProblem::Empty:
        return frmEarlierPackages::tr("the file is empty");
    case ReadProblem::NotADatabase:
        return frmEarlierPackages::tr("not a database");
    case ReadProblem::CutShort:
        return frmEarlierPackages::tr("the file is cut short");
    case ReadProblem::Unfinished:
        return frmEarlierPackages::tr("an unfinished change lies beside it");
    case ReadProblem::InWriteAheadLog:
        return frmEarlierPackages::tr("part of it is still in its write-ahead log");
    case ReadProblem::NoTable:
        return frmEarlierPackages::tr("it has no table %1").arg(package.missingTable);
    case ReadProblem::TooMuchWork:
        return frmEarlierPackages::tr("reading it takes too much work");
    case ReadProblem::Stopped:
    case ReadProblem::Damaged:
        break;
    }
    return frmEarlierPackages::tr("the file is damaged");
}

QString Note(const mdlDatabase::EarlierPackage& package)
{
    QStringList notes;
    // A read problem is named only once the package is counted, so a package still being read
    // shows no problem yet; notes are joined with "; ".
    if (package.counted && !package.readable())
        notes << Problem(package);
    if (package.notLogged)
        notes << NotLoggedText();
    if (package.tooLarge())
        notes << TooLargeText();
    return notes.join(QStringLiteral("; "));
}
} // namespace

frmEarlierPackages::frmEarlierPackages(const QString& repository, const QString& workDirectory,
                                       QWidget* parent)
    : QDialog(parent), m_workDirectory(workDirectory)
{
    setObjectName(QStringLiteral("frmEarlierPackages"));
    setWindowTitle(tr("Earlier Packages"));
    setModal(true);

    lblPackages = MakeLabel(this, "lblPackages", tr("&Packages in the archive:"), false);
    lstPackages = new QTreeWidget(this);
    lstPackages->setObjectName(QStringLiteral("lstPackages"));
    lstPackages->setAccessibleName(tr("Packages in the archive"));
    lstPackages->setColumnCount(ColumnCount);
    lstPackages->setHeaderLabels(
        {tr("Package"), tr("Made"), tr("Size"), tr("Contents"), tr("Note")});
    lstPackages->setRootIsDecorated(false);
    lstPackages->setUniformRowHeights(true);
    lstPackages->setAllColumnsShowFocus(true);
    lstPackages->setSelectionMode(QAbstractItemView::SingleSelection);
    lblPackages->setBuddy(lstPackages);

    lblNoPackages =
        MakeLabel(this, "lblNoPackages", tr("There are no packages in the archive."), false);
    lblNoPackages->setAlignment(Qt::AlignCenter);
    lblNoPackages->hide();

    // For whom the copy is encrypted, when the site has the office's key.
    lblEncryption = MakeLabel(this, "lblEncryption");
    lblEncryption->hide();

    lblLetterPrompt = MakeLabel(this, "lblLetterPrompt", tr("Floppy &drive letter:"), false);
    txtDriveLetter = new QLineEdit(QStringLiteral("A"), this);
    txtDriveLetter->setObjectName(QStringLiteral("txtDriveLetter"));
    SetUpDriveLetterBox(txtDriveLetter);
    // About four W characters wide.
    txtDriveLetter->setMaximumWidth(txtDriveLetter->fontMetrics().horizontalAdvance(u'W') * 4);
    new DriveLetterFilter(txtDriveLetter);
    lblLetterPrompt->setBuddy(txtDriveLetter);
    lblFloppyErase = MakeLabel(this, "lblFloppyErase", tr(" * Floppy should be blank."), false);
    SetForeColor(lblFloppyErase, kDarkRed);

    lblCopyMsg = MakeLabel(this, "lblCopyMsg", tr("Working ..."));
    SetForeColor(lblCopyMsg, kDarkBlue);
    QSizePolicy keepPlace = lblCopyMsg->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true); // the buttons stay where they are
    lblCopyMsg->setSizePolicy(keepPlace);
    lblCopyMsg->hide();

    cmdCopy = new QPushButton(tr("&Copy"), this);
    cmdCopy->setObjectName(QStringLiteral("cmdCopy"));
    QFont bold = cmdCopy->font();
    bold.setBold(true);
    cmdCopy->setFont(bold);
    cmdCopy->setAutoDefault(false);
    cmdClose = new QPushButton(tr("C&lose"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setAutoDefault(false);
    connect(cmdCopy, &QPushButton::clicked, this, &frmEarlierPackages::cmdCopy_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmEarlierPackages::cmdClose_Click);

    auto* letterRow = new QHBoxLayout;
    letterRow->addWidget(lblLetterPrompt);
    letterRow->addWidget(txtDriveLetter);
    letterRow->addWidget(lblFloppyErase, 1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(lblCopyMsg, 1);
    buttonRow->addWidget(cmdCopy);
    buttonRow->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPackages);
    layout->addWidget(lstPackages, 1);
    layout->addWidget(lblNoPackages, 1); // in the list's place when there is none
    layout->addWidget(lblEncryption);
    layout->addLayout(letterRow);
    layout->addLayout(buttonRow);

    setTabOrder(lstPackages, txtDriveLetter);
    setTabOrder(txtDriveLetter, cmdCopy);
    setTabOrder(cmdCopy, cmdClose);

    // Room for the widest texts the columns hold, without measuring every
    // row of a large archive.
    const QFontMetrics metrics = lstPackages->fontMetrics();
    const QLocale locale;
    const int padding = metrics.horizontalAdvance(u'W') * 2;
    // One sample of the widest expected text per column, in column order; each section gets the
    // sample's width plus the padding of two W characters.
    const QString widest[ColumnCount] = {
        QStringLiteral("September302026z.mdb"),
        locale.toString(QDateTime(QDate(2026, 12, 31), QTime(23, 59)), QLocale::ShortFormat),
        tr("%1 bytes").arg(locale.toString(qint64(99999999))),
        tr("%1 candidates, %2 tests")
            .arg(locale.toString(qint64(999999)), locale.toString(qint64(999999))),
        NotLoggedText()};
    for (int column = 0; column < ColumnCount; ++column)
        lstPackages->header()->resizeSection(column,
                                             metrics.horizontalAdvance(widest[column]) + padding);

    m_inputDropper = new InputDropper(this);
    m_repository = repository; // listed and read once the window shows
    try {
        // The first check of the office's key tells the operator; an AppError is reported and the
        // window still opens.
        showEncryption(true);
    } catch (const AppError& error) {
        ReportError(error);
    }
    connect(lstPackages, &QTreeWidget::itemSelectionChanged, this,
            &frmEarlierPackages::lstPackages_SelectionChanged);
    resize(Px(this, 9600), Px(this, 5400));
}

frmEarlierPackages::~frmEarlierPackages()
{
    // Joins the thread before the members it reads through this, m_cancel among them, go away.
    stopReading();
}

void frmEarlierPackages::stopReading()
{
    // The thread checks this flag between packages and passes it to the counting and the log
    // check, so the join waits until the thread reaches one of those checks.
    m_cancel = true;
    if (m_reader.joinable())
        m_reader.join();
}

void frmEarlierPackages::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Starts a thread only when none is running, the list is still being filled and no stop was
    // asked.
    if (!m_reader.joinable() && m_filling && !m_cancel)
        startReading();
}

void frmEarlierPackages::startReading()
{
    // The thread lists and reads the archive on its own copy of the list and
    // with its own connections; what it finds comes back through the event
    // loop, names first. Closing the window stops it.
    const QString repository = m_repository;
    const QString local = mdlDatabase::LocalDatabaseOf(m_repository);
    m_reader = std::thread([this, repository, local] {
        QList<mdlDatabase::EarlierPackage> packages = mdlDatabase::ListPackageNames(repository);
        // The list goes into the lambda by value: the GUI thread gets its own copy while the
        // thread goes on working on its own.
        QMetaObject::invokeMethod(
            this, [this, packages] { namesListed(packages); }, Qt::QueuedConnection);
        // Newest first, each package whole: its counts, then whether it was
        // logged.
        mdlDatabase::LogCheck log(packages, local);
        for (int i = 0; i < packages.size() && !m_cancel; ++i) {
            mdlDatabase::EarlierPackage& package = packages[i];
            // Both steps take the cancel flag; judged is true only when no stop was asked by then,
            // and cmdCopy_Click refuses a package that is not judged.
            mdlDatabase::CountPackage(package, &m_cancel);
            package.notLogged = log.NotLogged(package, &m_cancel);
            package.judged = !m_cancel;
            // Sent by value with its index; queued calls to one object are delivered in the order
            // posted, so each packageRead arrives after namesListed.
            QMetaObject::invokeMethod(
                this, [this, i, package] { packageRead(i, package); }, Qt::QueuedConnection);
        }
        // After a stop readingDone is never posted, so m_readingDone stays false and listFilled is
        // not emitted.
        if (!m_cancel)
            QMetaObject::invokeMethod(
                this, [this] { readingDone(); }, Qt::QueuedConnection);
    });
}

void frmEarlierPackages::namesListed(const QList<mdlDatabase::EarlierPackage>& packages)
{
    // Replaces the list wholesale; no package result can have arrived before this, since those
    // calls were queued after this one.
    m_packages = packages;
    if (m_packages.isEmpty()) {
        // The message in the list's place, and nothing to copy.
        lstPackages->hide();
        lblNoPackages->show();
        updateCopyEnabled();
        // No rows: focus goes to Close, as there is nothing to select or copy.
        cmdClose->setFocus(Qt::OtherFocusReason);
        return;
    }
    addRows(0);
    updateCopyEnabled();
    lstPackages->setCurrentItem(lstPackages->topLevelItem(0));
    lstPackages->setFocus(Qt::OtherFocusReason);
    // The drive letter is selected so a typed letter replaces it.
    txtDriveLetter->setSelection(0, 1);
}

void frmEarlierPackages::addRows(int from)
{
    const QLocale locale;
    // With 1,234 packages the batches are 0 to 500, 500 to 1,000, then 1,000 to 1,234.
    const int to = std::min<int>(from + kRowsPerTurn, m_packages.size());
    QList<QTreeWidgetItem*> items;
    for (int i = from; i < to; ++i) {
        const mdlDatabase::EarlierPackage& package = m_packages[i];
        auto* item = new QTreeWidgetItem;
        item->setText(NameColumn, package.name);
        item->setData(NameColumn, PathRole, package.path);
        item->setData(NameColumn, IndexRole, i);
        // Packages without a known time show only their date.
        item->setText(MadeColumn, package.madeTime
                                      ? locale.toString(package.made, QLocale::ShortFormat)
                                      : locale.toString(package.made.date(), QLocale::ShortFormat));
        item->setText(SizeColumn, tr("%1 bytes").arg(locale.toString(package.size)));
        item->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(ContentsColumn, Contents(package));
        // Rows built after their package was read already show its counts, since they read
        // m_packages.
        item->setText(NoteColumn, Note(package));
        items << item;
    }
    lstPackages->addTopLevelItems(items);
    m_rowsShown = to;
    // The zero-delay timer lets the event loop run, packageRead calls included, between batches;
    // after the last batch finishIfDone checks whether the reading has ended too.
    if (to < m_packages.size())
        QTimer::singleShot(0, this, [this, to] { addRows(to); });
    else
        finishIfDone();
}

void frmEarlierPackages::packageRead(int index, const mdlDatabase::EarlierPackage& package)
{
    // The row may not exist yet; showRow then does nothing, and addRows later builds the row from
    // this stored copy.
    m_packages[index] = package;
    showRow(index);
}

void frmEarlierPackages::readingDone()
{
    m_readingDone = true;
    if (m_reader.joinable())
        m_reader.join(); // its last word was this
    finishIfDone();
}

void frmEarlierPackages::finishIfDone()
{
    // Both readingDone and the last addRows batch call this; whichever comes second emits
    // listFilled, and clearing m_filling keeps it from being emitted again.
    if (!m_filling || !m_readingDone || m_rowsShown < m_packages.size())
        return;
    m_filling = false;
    emit listFilled();
}

void frmEarlierPackages::showRow(int index)
{
    // Index and row position agree because rows are only ever appended in m_packages order.
    QTreeWidgetItem* item = lstPackages->topLevelItem(index);
    if (!item)
        return;
    item->setText(ContentsColumn, Contents(m_packages[index]));
    item->setText(NoteColumn, Note(m_packages[index]));
}

void frmEarlierPackages::showEncryption(bool tell)
{
    // tell is true for the first check from the constructor and false for later ones from
    // changeEvent and after a copy refused for lack of encryption.
    m_encryptionUsable = ShowEncryptionNotice(lblEncryption, tell);
    updateCopyEnabled();
}

void frmEarlierPackages::updateCopyEnabled()
{
    // Copy needs a usable key and at least one row, so it stays disabled until the first batch of
    // rows is added.
    cmdCopy->setEnabled(m_encryptionUsable && lstPackages->topLevelItemCount() > 0);
}

void frmEarlierPackages::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The operator who was told to fix the key file comes back to the
    // window: it looks at the file again.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || m_running)
        return;
    // Not done during a copy; a failing check here is only logged, since it would repeat on every
    // activation.
    try {
        showEncryption(false);
    } catch (const AppError& error) {
        qCWarning(lcUi, "checking the office's key again: %d %s", error.Number(),
                  qPrintable(error.Description()));
    }
}

void frmEarlierPackages::lstPackages_SelectionChanged()
{
    // What the status said was about another package.
    if (!m_running)
        lblCopyMsg->hide();
}

void frmEarlierPackages::cmdCopy_Click()
{
    const QTreeWidgetItem* item = lstPackages->currentItem();
    if (m_running || !item || !cmdCopy->isEnabled())
        return;
    // The index stored with the row, not the row's position, picks the package.
    const mdlDatabase::EarlierPackage package =
        m_packages.at(item->data(NameColumn, IndexRole).toInt());
    // Only what can be read, and what is meant to be sent, goes to ZVK.
    if (!package.counted || !package.judged) {
        // Counts or log check still missing: nothing is copied yet.
        MessageBox::MsgBox(
            tr("The package %1 is still being checked.\rTry again in a moment.").arg(package.name),
            MessageBox::vbExclamation, MessageBox::AppTitle);
        return;
    }
    if (!package.readable()) {
        MessageBox::MsgBox(tr("The package %1 cannot be read (%2), so it must not be sent.\r"
                              "Choose another package.")
                               .arg(package.name, Problem(package)),
                           MessageBox::vbExclamation, MessageBox::AppTitle);
        return;
    }
    // Each doubtful state asks once, with a warning icon and Yes and No; any answer but Yes stops
    // the copy.
    if (package.notLogged &&
        MessageBox::MsgBox(tr("The package %1 was never entered in the transaction log: its rows "
                              "were packaged again, and ZVK would get them twice.\r\r"
                              "Copy it all the same?")
                               .arg(package.name),
                           MessageBox::vbYesNo + MessageBox::vbExclamation,
                           MessageBox::AppTitle) != MessageBox::vbYes)
        return;
    if (package.tooLarge() &&
        MessageBox::MsgBox(tr("The package %1 is too large to fit on a floppy (more than "
                              "1,400,000 bytes).\r\rCopy it all the same?")
                               .arg(package.name),
                           MessageBox::vbYesNo + MessageBox::vbExclamation,
                           MessageBox::AppTitle) != MessageBox::vbYes)
        return;
    // From here on the dropper holds back input and m_running keeps the window from closing; the
    // guard undoes both on every return, and also when CopyToFloppy throws.
    m_running = true;
    m_inputDropper->Start();
    const auto done = qScopeGuard([this] {
        m_inputDropper->Stop();
        m_running = false;
    });

    SetForeColor(lblCopyMsg, kDarkBlue);
    SetCaption(lblCopyMsg, tr("Working ..."));
    lblCopyMsg->show();
    // Lets the status paint before the copy holds up the event loop.
    EventPump::DoEvents();

    // Uses the row's stored path and shown name, and the drive letter as typed.
    const FloppyCopy::CopyOutcome outcome =
        FloppyCopy::CopyToFloppy(item->data(NameColumn, PathRole).toString(),
                                 item->text(NameColumn), txtDriveLetter->text(), m_workDirectory);
    if (outcome.result == FloppyCopy::CopyResult::Copied) {
        SetForeColor(lblCopyMsg, kBlue);
        const QString removal = FloppyCopy::RemovalMessage(outcome);
        // The removal message is added on a new line only when RemovalMessage gives one.
        SetCaption(lblCopyMsg,
                   FloppyCopy::CopiedMessage() + (removal.isEmpty() ? QString() : vbCr + removal));
        return;
    }
    MessageBox::MsgBox(FloppyCopy::CopyMessage(outcome), MessageBox::vbExclamation,
                       MessageBox::AppTitle);
    SetCaption(lblCopyMsg, FloppyCopy::CopyStatus(outcome));
    lblCopyMsg->show();
    // A copy refused for lack of encryption looks at the key again, so the notice and the Copy
    // button follow the key file's current state.
    if (outcome.result == FloppyCopy::CopyResult::NotEncrypted) {
        try {
            showEncryption(false);
        } catch (const AppError& error) {
            ReportError(error);
        }
    }
}

void frmEarlierPackages::cmdClose_Click()
{
    // Closing does nothing while a copy runs.
    if (m_running)
        return;
    // Reading the archive ends with the window.
    stopReading();
    // Reached only after stopReading, so the thread has ended before the dialog closes.
    QDialog::reject();
}

void frmEarlierPackages::reject()
{
    // Esc and the title bar close the window, but not in the middle of a copy.
    cmdClose_Click();
}

void frmEarlierPackages::closeEvent(QCloseEvent* event)
{
    // The window's close button is refused during a copy, as Close and Esc are.
    if (m_running) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
