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
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
enum Column
{
    NameColumn,
    MadeColumn,
    SizeColumn,
    ContentsColumn,
    ColumnCount
};
constexpr int PathRole = Qt::UserRole;

QString Contents(const mdlDatabase::EarlierPackage& package)
{
    if (!package.candidates || !package.tests)
        return frmEarlierPackages::tr("cannot be read");
    const QLocale locale;
    const qint64 candidates = *package.candidates;
    const qint64 tests = *package.tests;
    const char* const texts[2][2] = {
        {QT_TRANSLATE_NOOP("frmEarlierPackages", "%1 candidates, %2 tests"),
         QT_TRANSLATE_NOOP("frmEarlierPackages", "%1 candidates, %2 test")},
        {QT_TRANSLATE_NOOP("frmEarlierPackages", "%1 candidate, %2 tests"),
         QT_TRANSLATE_NOOP("frmEarlierPackages", "%1 candidate, %2 test")}};
    return QCoreApplication::translate("frmEarlierPackages", texts[candidates == 1][tests == 1])
        .arg(locale.toString(candidates), locale.toString(tests));
}
} // namespace

frmEarlierPackages::frmEarlierPackages(const QString& repository, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEarlierPackages"));
    setWindowTitle(tr("Earlier Packages"));
    setModal(true);

    lblPackages = MakeLabel(this, "lblPackages", tr("&Packages in the archive:"), false);
    lstPackages = new QTreeWidget(this);
    lstPackages->setObjectName(QStringLiteral("lstPackages"));
    lstPackages->setAccessibleName(tr("Packages in the archive"));
    lstPackages->setColumnCount(ColumnCount);
    lstPackages->setHeaderLabels({tr("Package"), tr("Made"), tr("Size"), tr("Contents")});
    lstPackages->setRootIsDecorated(false);
    lstPackages->setUniformRowHeights(true);
    lstPackages->setAllColumnsShowFocus(true);
    lstPackages->setSelectionMode(QAbstractItemView::SingleSelection);
    lblPackages->setBuddy(lstPackages);

    lblNoPackages =
        MakeLabel(this, "lblNoPackages", tr("There are no packages in the archive."), false);
    lblNoPackages->hide();

    // For whom the copy is encrypted, when the site has the office's key.
    lblEncryption = MakeLabel(this, "lblEncryption");
    lblEncryption->hide();

    lblLetterPrompt = MakeLabel(this, "lblLetterPrompt", tr("Floppy &drive letter:"), false);
    txtDriveLetter = new QLineEdit(QStringLiteral("A"), this);
    txtDriveLetter->setObjectName(QStringLiteral("txtDriveLetter"));
    SetUpDriveLetterBox(txtDriveLetter);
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
    layout->addWidget(lblNoPackages);
    layout->addWidget(lblEncryption);
    layout->addLayout(letterRow);
    layout->addLayout(buttonRow);

    setTabOrder(lstPackages, txtDriveLetter);
    setTabOrder(txtDriveLetter, cmdCopy);
    setTabOrder(cmdCopy, cmdClose);

    m_inputDropper = new InputDropper(this);
    fillList(repository);
    try {
        showEncryption(true);
    } catch (const AppError& error) {
        ReportError(error);
    }
    connect(lstPackages, &QTreeWidget::itemSelectionChanged, this,
            &frmEarlierPackages::lstPackages_SelectionChanged);
    resize(Px(this, 9600), Px(this, 5400));
}

frmEarlierPackages::~frmEarlierPackages() = default;

void frmEarlierPackages::fillList(const QString& repository)
{
    try {
        const QLocale locale;
        const auto packages = mdlDatabase::ListEarlierPackages(repository);
        for (const mdlDatabase::EarlierPackage& package : packages) {
            auto* item = new QTreeWidgetItem(lstPackages);
            item->setText(NameColumn, package.name);
            item->setData(NameColumn, PathRole, package.path);
            item->setText(MadeColumn, locale.toString(package.made, QLocale::ShortFormat));
            item->setText(SizeColumn, tr("%1 bytes").arg(locale.toString(package.size)));
            item->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
            item->setText(ContentsColumn, Contents(package));
        }
        for (int column = 0; column < ColumnCount; ++column)
            lstPackages->resizeColumnToContents(column);
        if (packages.isEmpty()) {
            lblNoPackages->show();
            cmdCopy->setEnabled(false);
            txtDriveLetter->setFocus(Qt::OtherFocusReason);
        } else {
            lstPackages->setCurrentItem(lstPackages->topLevelItem(0));
            lstPackages->setFocus(Qt::OtherFocusReason);
        }
        txtDriveLetter->setSelection(0, 1);
    } catch (const AppError& error) {
        ReportError(error);
    }
}

void frmEarlierPackages::showEncryption(bool tell)
{
    const bool usable = ShowEncryptionNotice(lblEncryption, tell);
    cmdCopy->setEnabled(usable && lstPackages->topLevelItemCount() > 0);
}

void frmEarlierPackages::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The operator who was told to fix the key file comes back to the
    // window: it looks at the file again.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || m_running)
        return;
    try {
        showEncryption(false);
    } catch (const AppError& error) {
        qCWarning(lcUi, "checking the office's key again: %d %s", error.Number(),
                  qPrintable(error.Description()));
    }
}

QString frmEarlierPackages::SelectedPackagePath() const
{
    const QTreeWidgetItem* item = lstPackages->currentItem();
    return item ? item->data(NameColumn, PathRole).toString() : QString();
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
    m_running = true;
    m_inputDropper->Start();
    const auto done = qScopeGuard([this] {
        m_inputDropper->Stop();
        m_running = false;
    });

    SetForeColor(lblCopyMsg, kDarkBlue);
    SetCaption(lblCopyMsg, tr("Working ..."));
    lblCopyMsg->show();
    EventPump::DoEvents();

    const FloppyCopy::CopyOutcome outcome =
        FloppyCopy::CopyToFloppy(item->data(NameColumn, PathRole).toString(),
                                 item->text(NameColumn), txtDriveLetter->text());
    if (outcome.result == FloppyCopy::CopyResult::Copied) {
        SetForeColor(lblCopyMsg, kBlue);
        const QString removal = FloppyCopy::RemovalMessage(outcome);
        SetCaption(lblCopyMsg,
                   FloppyCopy::CopiedMessage() + (removal.isEmpty() ? QString() : vbCr + removal));
        return;
    }
    MessageBox::MsgBox(FloppyCopy::CopyMessage(outcome), MessageBox::vbExclamation,
                       MessageBox::AppTitle);
    SetCaption(lblCopyMsg, FloppyCopy::CopyStatus(outcome));
    lblCopyMsg->show();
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
    if (!m_running)
        QDialog::reject();
}

void frmEarlierPackages::reject()
{
    // Esc and the title bar close the window, but not in the middle of a copy.
    cmdClose_Click();
}

void frmEarlierPackages::closeEvent(QCloseEvent* event)
{
    if (m_running) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
