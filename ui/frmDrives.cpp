/*
 * Shows the removable media the RemovableMedia source reports and lets the operator tie drive
 * letter A or B to a medium, a directory or the default, stored through SettingsStore. The
 * constructor builds the list, the two letter lines and the buttons, connects the source's changed
 * signal to Refresh and fills the list once. Refresh rebuilds the list while keeping the selected
 * medium. Each choice goes through save, which writes the setting for the letter in the combo box
 * and then calls Refresh, so the letter lines are rebuilt after every choice.
 */
#include "ui/frmDrives.h"

#include "platform/Drives.h"
#include "platform/MessageBox.h"
#include "platform/RemovableMedia.h"
#include "platform/SettingsStore.h"
#include "runtime/AppError.h"
#include "ui/FormHelpers.h"
#include "wizard/ReportError.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Column order of the media list; ColumnCount sets the header's width and bounds the column-resize
// loop.
enum Column
{
    NameColumn,
    FileSystemColumn,
    SizeColumn,
    FreeColumn,
    MountedColumn,
    ColumnCount
};
// Hidden per-row data in the name column: the medium's object keeps the selection across
// refreshes, and its UUID, which may be empty, decides whether the medium can be chosen.
constexpr int ObjectRole = Qt::UserRole;
constexpr int UuidRole = Qt::UserRole + 1;

// What a letter stands for now and how that was chosen.
QString LetterLine(QChar letter)
{
    // Whatever the letter stands for now, as Drives describes it; the stored setting only decides
    // the words in brackets.
    const QString now = Drives::Describe(QString(letter));
    const QString setting =
        SettingsStore::GetSetting(Drives::SettingsApplication, Drives::SettingsSection,
                                  QString(letter), QString())
            .trimmed();
    // A blank or whitespace-only setting means the default; one starting with "uuid:" in any case,
    // such as "UUID:1234", means a chosen medium; any other text means a directory.
    if (setting.isEmpty())
        return frmDrives::tr("%1 (default)").arg(now);
    if (setting.startsWith(QLatin1String("uuid:"), Qt::CaseInsensitive))
        return frmDrives::tr("%1 (chosen medium)").arg(now);
    return frmDrives::tr("%1 (chosen directory)").arg(now);
}

} // namespace

frmDrives::frmDrives(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDrives"));
    setWindowTitle(tr("Drives"));
    setModal(true);

    lblMedia = MakeLabel(this, "lblMedia", tr("Removable &media:"), false);
    lstMedia = new QTreeWidget(this);
    lstMedia->setObjectName(QStringLiteral("lstMedia"));
    lstMedia->setAccessibleName(tr("Removable media"));
    lstMedia->setColumnCount(ColumnCount);
    lstMedia->setHeaderLabels(
        {tr("Medium"), tr("File system"), tr("Size"), tr("Free"), tr("Mounted at")});
    lstMedia->setRootIsDecorated(false);
    lstMedia->setUniformRowHeights(true);
    lstMedia->setAllColumnsShowFocus(true);
    lstMedia->setSelectionMode(QAbstractItemView::SingleSelection);
    lblMedia->setBuddy(lstMedia);
    lblNoMedia = MakeLabel(this, "lblNoMedia", QString(), false);
    // Hidden until Refresh has a reason to explain an empty list.
    lblNoMedia->hide();

    lblDriveA = MakeLabel(this, "lblDriveA", QString(), false);
    lblDriveB = MakeLabel(this, "lblDriveB", QString(), false);
    for (QLabel* line : {lblDriveA, lblDriveB})
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);

    lblLetter = MakeLabel(this, "lblLetter", tr("Drive &letter:"), false);
    lblLetter->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    cboLetter = new QComboBox(this);
    cboLetter->setObjectName(QStringLiteral("cboLetter"));
    cboLetter->setAccessibleName(tr("Drive letter"));
    // Only A and B can be chosen here.
    cboLetter->addItems({QStringLiteral("A"), QStringLiteral("B")});
    lblLetter->setBuddy(cboLetter);

    cmdUseMedium = new QPushButton(tr("Use the &Selected Medium"), this);
    cmdUseMedium->setObjectName(QStringLiteral("cmdUseMedium"));
    cmdUseDirectory = new QPushButton(tr("Use a &Directory..."), this);
    cmdUseDirectory->setObjectName(QStringLiteral("cmdUseDirectory"));
    cmdUseDefault = new QPushButton(tr("Use the De&fault"), this);
    cmdUseDefault->setObjectName(QStringLiteral("cmdUseDefault"));
    cmdClose = new QPushButton(tr("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // No button is auto-default, so pressing Enter in the list or combo box presses none of them.
    for (QPushButton* button : {cmdUseMedium, cmdUseDirectory, cmdUseDefault, cmdClose})
        button->setAutoDefault(false);
    connect(cmdUseMedium, &QPushButton::clicked, this, &frmDrives::cmdUseMedium_Click);
    connect(cmdUseDirectory, &QPushButton::clicked, this, &frmDrives::cmdUseDirectory_Click);
    connect(cmdUseDefault, &QPushButton::clicked, this, &frmDrives::cmdUseDefault_Click);
    // Close only rejects: each choice is saved when its own button is pressed, so nothing is left
    // waiting for the dialog to end.
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstMedia, &QTreeWidget::itemSelectionChanged, this,
            &frmDrives::lstMedia_SelectionChanged);

    auto* letterRow = new QHBoxLayout;
    letterRow->addWidget(lblLetter);
    letterRow->addWidget(cboLetter);
    letterRow->addWidget(cmdUseMedium);
    letterRow->addWidget(cmdUseDirectory);
    letterRow->addWidget(cmdUseDefault);
    letterRow->addStretch(1);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    closeRow->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMedia);
    layout->addWidget(lstMedia, 1);
    layout->addWidget(lblNoMedia);
    layout->addWidget(lblDriveA);
    layout->addWidget(lblDriveB);
    layout->addLayout(letterRow);
    layout->addLayout(closeRow);

    setTabOrder(lstMedia, cboLetter);
    setTabOrder(cboLetter, cmdUseMedium);
    setTabOrder(cmdUseMedium, cmdUseDirectory);
    setTabOrder(cmdUseDirectory, cmdUseDefault);
    setTabOrder(cmdUseDefault, cmdClose);

    // Connected before the first Refresh so the list follows media being plugged in and pulled out
    // from the start; Qt drops the connection when this dialog, its receiver, is destroyed.
    connect(&RemovableMedia::System(), &RemovableMedia::Source::changed, this, &frmDrives::Refresh);
    Refresh();
    lstMedia->setFocus(Qt::OtherFocusReason);
    resize(Px(this, 9600), Px(this, 4800));
}

frmDrives::~frmDrives() = default;

void frmDrives::Refresh()
{
    try {
        RemovableMedia::Source& source = RemovableMedia::System();
        // The selection is remembered by object before clear() destroys the items.
        const QTreeWidgetItem* current = lstMedia->currentItem();
        const QString selected =
            current ? current->data(NameColumn, ObjectRole).toString() : QString();

        QList<RemovableMedia::Medium> media;
        // Only media that IsRemovable accepts are shown, sorted by device name so rows keep their
        // order between refreshes.
        for (const RemovableMedia::Medium& medium : source.media()) {
            if (RemovableMedia::IsRemovable(medium))
                media.append(medium);
        }
        std::sort(media.begin(), media.end(),
                  [](const RemovableMedia::Medium& a, const RemovableMedia::Medium& b) {
                      return a.device < b.device;
                  });
        lstMedia->clear();
        for (const RemovableMedia::Medium& medium : media) {
            auto* item = new QTreeWidgetItem(lstMedia);
            item->setText(NameColumn, medium.displayName());
            item->setData(NameColumn, ObjectRole, medium.object);
            item->setData(NameColumn, UuidRole, medium.uuid);
            item->setToolTip(NameColumn, medium.device);
            item->setText(FileSystemColumn, medium.fileSystem);
            item->setText(SizeColumn, RemovableMedia::SizeText(medium.size));
            item->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
            const QString mountPoint = medium.mountPoints.value(0);
            // Free space is asked only of the first mount point; -1, for no mount point or a
            // negative answer, leaves the column blank.
            const qint64 free = mountPoint.isEmpty() ? -1 : RemovableMedia::FreeBytes(mountPoint);
            item->setText(FreeColumn, free < 0 ? QString() : RemovableMedia::SizeText(free));
            item->setTextAlignment(FreeColumn, Qt::AlignRight | Qt::AlignVCenter);
            item->setText(MountedColumn, mountPoint.isEmpty() ? tr("not mounted") : mountPoint);
            // The medium that was selected becomes current again; if it is gone, the first row
            // does, and an empty list has no current row.
            if (medium.object == selected)
                lstMedia->setCurrentItem(item);
        }
        if (!lstMedia->currentItem() && lstMedia->topLevelItemCount() > 0)
            lstMedia->setCurrentItem(lstMedia->topLevelItem(0));
        for (int column = 0; column < ColumnCount; ++column)
            lstMedia->resizeColumnToContents(column);

        // A source that cannot list wins over an empty list, so the operator learns the system
        // cannot list media rather than that nothing is plugged in.
        if (!source.canList()) {
            lblNoMedia->setText(tr("Removable media cannot be listed on this system."));
            lblNoMedia->show();
        } else if (media.isEmpty()) {
            lblNoMedia->setText(tr("No removable medium is plugged in."));
            lblNoMedia->show();
        } else {
            lblNoMedia->hide();
        }
        lblDriveA->setText(LetterLine(QLatin1Char('A')));
        lblDriveB->setText(LetterLine(QLatin1Char('B')));
        // Called directly so the Use button matches the rebuilt rows even when no selection signal
        // fires.
        lstMedia_SelectionChanged();
    } catch (const AppError& error) {
        // Only AppError is caught; the list and lines stay as far as this refresh got.
        ReportError(error);
    }
}

void frmDrives::lstMedia_SelectionChanged()
{
    const QTreeWidgetItem* item = lstMedia->currentItem();
    // Enabled only for a current row with a UUID, since a medium is stored by its UUID.
    cmdUseMedium->setEnabled(item && !item->data(NameColumn, UuidRole).toString().isEmpty());
}

QChar frmDrives::chosenLetter() const
{
    const QString letter = cboLetter->currentText();
    // Empty combo text falls back to A.
    return letter.isEmpty() ? QLatin1Char('A') : letter.at(0);
}

void frmDrives::save(const QString& value)
{
    try {
        // The key is the letter alone, such as "B", in the same section LetterLine reads.
        SettingsStore::SaveSetting(Drives::SettingsApplication, Drives::SettingsSection,
                                   QString(chosenLetter()), value);
    } catch (const AppError& error) {
        // The letter stays as it was; the operator is told why.
        MessageBox::MsgBox(tr("The drive setting could not be saved.\r\r%1  %2")
                               .arg(QString::number(error.Number()), error.Description()),
                           MessageBox::vbExclamation, MessageBox::AppTitle);
    }
    // Runs whether or not the save worked, so the lines show what is actually stored.
    Refresh();
}

void frmDrives::cmdUseMedium_Click()
{
    const QTreeWidgetItem* item = lstMedia->currentItem();
    // Returns quietly in the same cases in which the button is disabled: no current row or a row
    // without a UUID.
    if (!item)
        return;
    const QString uuid = item->data(NameColumn, UuidRole).toString();
    if (uuid.isEmpty())
        return;
    save(Drives::UuidSetting(uuid));
}

void frmDrives::cmdUseDirectory_Click()
{
    const QString directory =
        QFileDialog::getExistingDirectory(this, tr("Directory for Drive %1").arg(chosenLetter()));
    // A cancelled directory dialog gives an empty string and changes nothing.
    if (!directory.isEmpty())
        UseDirectory(directory);
}

void frmDrives::UseDirectory(const QString& directory)
{
    save(directory);
}

void frmDrives::cmdUseDefault_Click()
{
    // An empty value, which LetterLine reads back as the default.
    save(QString());
}
