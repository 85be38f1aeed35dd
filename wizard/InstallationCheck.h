#pragma once

#include "wizard/ViewInterfaces.h"

#include <QString>

// Finding the ZVK QTM Database System's installation through its uninstall
// entry, for a start where the data directory is not configured.

// Reads the uninstall command of the database system and returns the
// installation directory in it: the text between the first blank and
// "INSTALL.LOG", with its trailing separator. status receives the registry's
// result code (0 when the value was read); the text is empty unless it is 0.
// A command without "INSTALL.LOG" is a run-time error that ends the program
// through ReportError.
QString GetInstallPath(long& status);

// True when the installation was not found: the reason is then in the view's
// error label (not yet made visible). False when it was found: directory then
// holds the installation directory.
bool InstallationMissing(QString& directory, IStartupView& view);
