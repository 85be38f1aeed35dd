/*
 * Builds the About dialog and starts the system-information program from it. The constructor
 * places each label, the logo and the two buttons at fixed positions on a raised panel. Form_Load
 * then fills the title and version and shrinks label fonts until the texts fit. The System Info
 * button runs StartSysInfo, which looks the program up in two registry places through GetKeyValue
 * and KeepValue, falls back to ProgramStart's search, and shows one message when every way fails.
 */
#include "ui/frmAbout.h"

#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/ProgramStart.h"
#include "runtime/AppError.h"
#include "ui/FormHelpers.h"
#include "ui/UiLog.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <exception>

namespace {

// Where the system-information program is registered.
const QString gREGKEYSYSINFOLOC = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
const QString gREGVALSYSINFOLOC = QStringLiteral("MSINFO");
const QString gREGKEYSYSINFO = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString gREGVALSYSINFO = QStringLiteral("PATH");
const QString SysInfoProgram = QStringLiteral("MSINFO32.EXE");

constexpr std::uint32_t KeyAccess = 0x2003F;
// Bounds the bytes one registry value may bring back; a value reported longer than this counts as
// not read.
constexpr std::uint32_t ValueBufferSize = 1024;

// Fonts differ between desktops: a label whose text does not fit its place
// gets a smaller font, down to 6 points.
void FitFont(QLabel* label)
{
    // Works on a copy of the label's font and sets it once at the end, in steps of 0.5 point: a
    // 12-point title still too wide at 11.5 but fitting at 11 ends at 11. The loop stops once the
    // size is at or below 6, whether or not the text fits.
    QFont font = label->font();
    const auto tooBig = [&] {
        const QFontMetrics metrics(font);
        // A wrapping label is measured by the height its text takes at the label's width (the
        // 100000 height leaves room for any number of lines); a single-line label is measured by
        // its width.
        if (label->wordWrap())
            return metrics
                       .boundingRect(QRect(0, 0, label->width(), 100000), Qt::TextWordWrap,
                                     label->text())
                       .height() > label->height();
        return metrics.horizontalAdvance(label->text()) > label->width();
    };
    while (font.pointSizeF() > 6.0 && tooBig())
        font.setPointSizeF(font.pointSizeF() - 0.5);
    label->setFont(font);
}

// A button keeps its left edge and grows to the right when its caption needs it.
void FitButton(QPushButton* button)
{
    // Never shrinks: the width is the larger of the placed width and the caption's size hint.
    button->resize(qMax(button->width(), button->sizeHint().width()), button->height());
}

} // namespace

// The logo lives in the widgets library, a static library: its resources are
// registered on first use.
static void InitAboutResources()
{
    // The static's initialiser runs once per process, so only the first dialog registers the
    // resource.
    static const bool done = [] {
        Q_INIT_RESOURCE(about);
        return true;
    }();
    Q_UNUSED(done);
}

QString VersionText(int major, int minor, int revision)
{
    // Translated under the frmAbout context, so a translation may change the words, but the three
    // numbers go in as %1, %2 and %3 in that order.
    return QCoreApplication::translate("frmAbout", "Version %1.%2.%3")
        .arg(major)
        .arg(minor)
        .arg(revision);
}

frmAbout::frmAbout(QWidget* parent) : QDialog(parent)
{
    InitAboutResources();
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(tr("About"));
    // A fixed size: every control below is placed at absolute positions that assume it.
    setFixedSize(Px(this, 6825), Px(this, 4080));

    SSPanel2 = new QFrame(this);
    SSPanel2->setObjectName(QStringLiteral("SSPanel2"));
    SSPanel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    SSPanel2->setLineWidth(2);
    Place(SSPanel2, 0, 0, 6855, 4095);

    lblTitle = MakeLabel(SSPanel2, "lblTitle", QString(), false);
    Place(lblTitle, 600, 240, 5805, 480);
    QFont titleFont(QStringLiteral("MS Sans Serif"), 18, QFont::Bold);
    titleFont.setStyleHint(QFont::SansSerif);
    lblTitle->setFont(titleFont);
    SetForeColor(lblTitle, 0xC00000);

    lblVersion = MakeLabel(SSPanel2, "lblVersion", QString(), false);
    Place(lblVersion, 600, 780, 3885, 225);

    lblDescription =
        MakeLabel(SSPanel2, "lblDescription",
                  tr("This application will package up student information and test scores "
                     "for students who take the ZVK QTM Simulation Series."));
    Place(lblDescription, 600, 1320, 5685, 570);
    SetForeColor(lblDescription, 0x800000);

    lblFor = MakeLabel(SSPanel2, "lblFor", tr("Developed for ZVK"), false);
    Place(lblFor, 600, 2040, 3735, 255);
    SetForeColor(lblFor, 0x800000);

    Picture1 = new QFrame(SSPanel2);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Place(Picture1, 600, 2640, 2295, 615);

    imgLogo = MakeLabel(Picture1, "imgLogo", QString(), false);
    // The resource must have been registered above, or this pixmap comes out null and the logo is
    // blank.
    imgLogo->setPixmap(QPixmap(QStringLiteral(":/about/logo.png")));
    imgLogo->setAccessibleName(tr("ZVK logo"));
    Place(imgLogo, 0, 0, 2250, 540);
    // Moved in by the frame's width so the logo sits inside the sunken border instead of over it.
    imgLogo->move(Picture1->frameWidth(), Picture1->frameWidth());

    lblDisclaimer =
        MakeLabel(SSPanel2, "lblDisclaimer", tr("Copyright (C) ZVK. All rights reserved."), false);
    Place(lblDisclaimer, 600, 3360, 2985, 210);
    QFont noticeFont(QStringLiteral("Times New Roman"));
    noticeFont.setStyleHint(QFont::Serif);
    noticeFont.setPointSizeF(8.25);
    lblDisclaimer->setFont(noticeFont);
    SetForeColor(lblDisclaimer, 0x800000);

    cmdOK = new QPushButton(tr("OK"), SSPanel2);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    Place(cmdOK, 5040, 2640, 1140, 345);
    cmdOK->setDefault(true); // Enter; Esc closes the box as OK does
    cmdOK->setAutoDefault(true);

    cmdSysInfo = new QPushButton(tr("&System Info..."), SSPanel2);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    Place(cmdSysInfo, 5040, 3120, 1125, 345);
    cmdSysInfo->setAutoDefault(false);

    QWidget::setTabOrder(cmdOK, cmdSysInfo);
    // Done after the captions are set, so the translated text decides the final width.
    FitButton(cmdOK);
    FitButton(cmdSysInfo);
    cmdOK->setFocus();

    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);

    // Runs last because it fits fonts to the labels' placed sizes and their final texts.
    Form_Load();
}

void frmAbout::Form_Load()
{
    setWindowTitle(tr("About %1").arg(MessageBox::AppTitle));
    lblVersion->setText(VersionText(QTM_VERSION_MAJOR, QTM_VERSION_MINOR, QTM_VERSION_REVISION));
    lblTitle->setText(MessageBox::AppTitle);
    for (QLabel* label : {lblTitle, lblVersion, lblDescription, lblFor, lblDisclaimer})
        FitFont(label);
}

void frmAbout::cmdOK_Click()
{
    accept();
}

void frmAbout::cmdSysInfo_Click()
{
    StartSysInfo();
}

void frmAbout::StartSysInfo()
{
    try {
        Registry::HKEY root = Registry::HKEY_LOCAL_MACHINE;
        QString keyName = gREGKEYSYSINFO;
        QString valueName = gREGVALSYSINFO;
        QString sysInfoPath;
        // First place: a key whose value is taken as the program's full path.
        bool found = GetKeyValue(root, keyName, valueName, sysInfoPath);
        if (!found) {
            // The second place names a folder; the program must be in it.
            keyName = gREGKEYSYSINFOLOC;
            valueName = gREGVALSYSINFOLOC;
            found = GetKeyValue(root, keyName, valueName, sysInfoPath);
            if (found) {
                // The folder named in the registry plus the program name; found stays true only
                // when FileSystem::Dir gives a non-empty result for that path.
                const QString program = sysInfoPath + QLatin1Char('/') + SysInfoProgram;
                found = !FileSystem::Dir(program).isEmpty();
                // The combined path is kept even when the file was not found; the fallback below
                // then overwrites it.
                sysInfoPath = program;
            }
        }
        if (!found) {
            // No program in the registry: the desktop's own, when one is
            // installed.
            sysInfoPath = ProgramStart::FindSystemInfoProgram();
            found = !sysInfoPath.isEmpty();
        }
        if (found) {
            // The dialog stays open, and the unavailable message is skipped.
            ProgramStart::Shell(sysInfoPath);
            return;
        }
    } catch (const std::exception& failure) {
        // Every failure ends in the one message below.
        qCDebug(lcUi, "system information: %s", failure.what());
    }
    // Reached when no way found the program, or when a std::exception was caught on the way.
    MessageBox::MsgBox(tr("System Information Is Unavailable At This Time"), MessageBox::vbOKOnly);
}

bool frmAbout::GetKeyValue(Registry::HKEY& KeyRoot, QString& KeyName, QString& SubKeyRef,
                           QString& KeyVal)
{
    // Starts at 0 so the close below receives 0 when the open fails.
    Registry::HKEY hKey = 0;
    if (Registry::RegOpenKeyExA(KeyRoot, KeyName.toLocal8Bit(), 0, KeyAccess, &hKey) ==
        Registry::ERROR_SUCCESS) {
        char buffer[ValueBufferSize] = {};
        std::uint32_t size = ValueBufferSize;
        std::uint32_t type = 0;
        // Both the query's success and a size within the buffer are needed; otherwise the value
        // counts as unreadable.
        if (Registry::RegQueryValueExA(hKey, SubKeyRef.toLocal8Bit(), 0, &type, buffer, &size) ==
                Registry::ERROR_SUCCESS &&
            size <= ValueBufferSize) {
            // The guard is made before KeepValue, so the key is closed even when KeepValue throws
            // on an empty value; then nothing is returned and KeyVal keeps its old contents.
            const auto close = qScopeGuard([hKey] { Registry::RegCloseKey(hKey); });
            KeepValue(type, buffer, size, KeyVal);
            return true;
        }
    }
    // A key that opened but whose value could not be read is closed here, not by the guard.
    KeyVal.clear();
    Registry::RegCloseKey(hKey); // 0 when the open failed: nothing to close
    return false;
}

void frmAbout::KeepValue(std::uint32_t type, const char* data, std::uint32_t size, QString& KeyVal)
{
    // A value of no bytes has no last byte to look at.
    if (size == 0)
        throw AppError::FromNumber(ErrNo::InvalidProcedureCall);
    // Drops one trailing zero byte only: "abc" stored as 4 bytes with its zero gives kept 3, and
    // "abc" stored as 3 bytes also gives 3.
    const std::uint32_t kept = data[size - 1] == '\0' ? size - 1 : size;
    if (type == Registry::REG_SZ) {
        KeyVal = QString::fromLocal8Bit(data, kept);
    } else if (type == Registry::REG_DWORD) {
        std::uint32_t number = 0;
        // Read little-endian from at most the first four bytes, so the bytes 01 02 00 00 give 513;
        // kept plays no part here.
        for (std::uint32_t i = 0; i < size && i < 4; ++i)
            number |= std::uint32_t(static_cast<unsigned char>(data[i])) << (8 * i);
        KeyVal = QString::number(number);
    }
}
