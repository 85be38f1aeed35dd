#pragma once

#include "platform/Registry.h"

#include <QDialog>
#include <QString>
#include <cstdint>

class QFrame;
class QLabel;
class QPushButton;

// "Version 2.0.9": the three numbers as plain decimal integers.
QString VersionText(int major, int minor, int revision);

// The About box: title, version, description, the organisation and the
// maker's notice, and a button that starts the system-information program.
// Shown modally from the main window's Help menu; each showing is a new
// instance, so Form_Load runs again every time.
class frmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    // Starts the system-information program named by the registry or, when
    // it names none, the desktop's own found on PATH; or says that it is
    // unavailable. The box stays open either way.
    void StartSysInfo();

    // Reads the value SubKeyRef of the key KeyName under KeyRoot into KeyVal.
    // False, with KeyVal empty, when the key or the value cannot be read. A
    // value of no bytes at all raises AppError 5.
    static bool GetKeyValue(Registry::HKEY& KeyRoot, QString& KeyName, QString& SubKeyRef,
                            QString& KeyVal);

    // Steps of GetKeyValue on the bytes read: a text value loses its
    // terminating zero byte (only when its last byte is one); a number becomes
    // its decimal text; a value of another type leaves KeyVal unchanged.
    static void KeepValue(std::uint32_t type, const char* data, std::uint32_t size,
                          QString& KeyVal);

private:
    void Form_Load();
    void cmdOK_Click();
    void cmdSysInfo_Click();

    QFrame* SSPanel2;
    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* lblDescription;
    QLabel* lblFor;
    QFrame* Picture1;
    QLabel* imgLogo;
    QLabel* lblDisclaimer;
    QPushButton* cmdOK;
    QPushButton* cmdSysInfo;
};
