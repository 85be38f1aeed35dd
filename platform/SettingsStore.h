#pragma once

#include <QString>

// Per-user settings store: one INI file per application,
// $XDG_CONFIG_HOME/<application>.ini (XDG_CONFIG_HOME defaults to ~/.config).
// Sections and keys are used verbatim: key "localdb path" in section
// [database] of zvk_qtm.ini. The location is worked out on every call, so a
// test that changes XDG_CONFIG_HOME is seen at once.
namespace SettingsStore {

// The stored text, or defaultValue when the key (or the file) is absent.
// Raises AppError when the file exists but cannot be read.
QString GetSetting(const QString& application, const QString& section, const QString& key,
                   const QString& defaultValue);

// Stores the text, creating the file and its directory when needed.
// Raises AppError (70/75) when it cannot be written.
void SaveSetting(const QString& application, const QString& section, const QString& key,
                 const QString& value);

// Full path of the application's INI file.
QString SettingsFilePath(const QString& application);

} // namespace SettingsStore
