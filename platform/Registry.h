#pragma once

// The system registry, as the installation check and the About box read it.
//
// HKEY_LOCAL_MACHINE is a read-only INI file, HKEY_LOCAL_MACHINE.ini, in the
// system configuration directory (the first directory of XDG_CONFIG_DIRS,
// /etc/xdg when unset), read with QSettings in INI format. Each section is a
// key path as the registry writes it, backslashes included; each entry is a
// value name, its text the value's data:
//
//   [Software\Microsoft\Windows\CurrentVersion\Uninstall\ZVK QTM Database System]
//   UninstallString=/usr/bin/zvk-uninstall /srv/qtm/INSTALL.LOG
//
// Key paths and value names are matched without regard to case, like the
// registry does; sections that differ only in case are one key. A key exists
// when it or a key below it holds at least one value. The file is read when a
// key is opened; an open key keeps the values it had then.
//
// QSettings' INI rules apply to the text of a value: a value that holds a
// comma, a semicolon, a double quote or leading or trailing blanks must be
// written in double quotes; a backslash is written \\ and, inside quotes, a
// double quote \"; a value beginning with @ is written with @@. An unquoted
// value with commas is read as its parts joined by ", ". A '%' in a section
// or value name is written %25. Text is handed out as UTF-8 bytes with a
// terminating zero (REG_SZ); "dword:" followed by eight hexadecimal digits is
// a 32-bit number (REG_DWORD, four bytes, least significant first); "hex:"
// followed by bytes in hexadecimal separated by commas is binary data
// (REG_BINARY), "hex:" alone a value of no bytes.
//
// The calls return the platform's status codes: 0 done, 2 key or value
// absent, 5 the file cannot be read, 6 a handle that is not open, 87 a
// missing size, 234 the value does not fit the buffer (the size then holds
// the bytes it needs). Only HKEY_LOCAL_MACHINE is a root; handles of open
// keys are small numbers. Used on the user-interface thread only.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace Registry {

using HKEY = std::uint32_t;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

inline constexpr long ERROR_SUCCESS = 0;
inline constexpr long ERROR_FILE_NOT_FOUND = 2;
inline constexpr long ERROR_ACCESS_DENIED = 5;
inline constexpr long ERROR_INVALID_HANDLE = 6;
inline constexpr long ERROR_INVALID_PARAMETER = 87;
inline constexpr long ERROR_MORE_DATA = 234;

inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;

// Full path of the INI file that stands for HKEY_LOCAL_MACHINE.
QString MachineFilePath();

// Opens subKey under root; *result receives a handle (0 on failure).
long RegOpenKeyExA(HKEY root, const QByteArray& subKey, std::uint32_t options,
                   std::uint32_t samDesired, HKEY* result);

// Reads a value into data (size bytes on entry); *size receives the number of
// bytes stored, the terminating zero of a text included. ERROR_MORE_DATA when
// the value with its zero does not fit; *type receives REG_SZ or REG_DWORD.
long RegQueryValueExA(HKEY key, const QByteArray& valueName, std::uint32_t reserved,
                      std::uint32_t* type, char* data, std::uint32_t* size);

long RegCloseKey(HKEY key);

} // namespace Registry
