#pragma once

#include <QString>

// The names under which the program finds its settings (SettingsStore), and
// the defaults it reads them with.
namespace SettingNames {

// The database system's settings, zvk_qtm.ini: written by the database
// system, only read here.
inline const QString DatabaseSystem = QStringLiteral("zvk_qtm");
inline const QString DatabaseSection = QStringLiteral("database");
inline const QString LocalDbPath = QStringLiteral("localdb path"); // the data directory
inline const QString NotThere = QStringLiteral("not there");       // read when it is absent

// The wizard's own settings, QTM Assistant.ini.
inline const QString Wizard = QStringLiteral("QTM Assistant");
inline const QString OptionsSection = QStringLiteral("Options");
inline const QString WallPaperMain = QStringLiteral("WallPaperMain"); // "True" or "False"
inline const QString WallPaperDefault = QStringLiteral("True");
inline const QString DrivesSection = QStringLiteral("Drives"); // a letter's directory
// The file with the office's OpenPGP public key that copies on a medium are
// encrypted to; copies are not encrypted when it is empty or absent.
inline const QString DeliverySection = QStringLiteral("Delivery");
inline const QString EncryptTo = QStringLiteral("EncryptTo");

} // namespace SettingNames
