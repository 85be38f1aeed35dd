#pragma once

#include <QString>

// Per-user settings store: one INI file per application,
// $XDG_CONFIG_HOME/<application>.ini (XDG_CONFIG_HOME defaults to ~/.config).
// The location is worked out on every call, so a test that changes
// XDG_CONFIG_HOME is seen at once.
//
// The file is plain text in UTF-8, as a person or another program writes it:
//
//   [database]
//   localdb path=/srv/site
//
// Sections and keys are matched without regard to case and otherwise used
// verbatim (key "localdb path" in section [database] of zvk_qtm.ini). A value
// is the rest of its line after the "=" and any blanks that follow it, taken
// as it stands: commas, semicolons, backslashes and trailing blanks included.
// A value in double quotes is the text between them (so that a value can
// begin or end with a blank). Lines beginning with ";" or "#" are comments.
// When a key appears twice, the first one counts.
namespace SettingsStore {

// The stored text, or defaultValue when the key (or the file) is absent.
// Raises AppError when the file exists but cannot be read.
QString GetSetting(const QString& application, const QString& section, const QString& key,
                   const QString& defaultValue);

// Stores the text, creating the file and its directory when needed; the rest
// of the file (other entries, comments) stays as it was, and the file is
// replaced in one step. Raises AppError (70/75) when it cannot be written,
// and 5 for a value, key or section that cannot be stored on one line.
void SaveSetting(const QString& application, const QString& section, const QString& key,
                 const QString& value);

// Full path of the application's INI file.
QString SettingsFilePath(const QString& application);

} // namespace SettingsStore
