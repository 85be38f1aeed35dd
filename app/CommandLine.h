#pragma once

#include <QString>
#include <QStringList>

// The program's command line: -h/--help, -v/--version, and Qt's own options
// (-platform, -style, ...), which the application object takes out of argv
// itself. Read before any application object exists, so that --help and
// --version need no window system and touch no settings.
struct CommandLineOutcome
{
    bool startWizard = false; // true: nothing to print, start the wizard
    int exitStatus = 0;       // otherwise: end with this status
    QString standardOutput;   // what to print before ending
    QString standardError;
};

// Exit status for an unknown option, a missing option value or a stray
// argument.
inline constexpr int UsageExitStatus = 2;

// arguments: the whole command line, program name first.
CommandLineOutcome ParseCommandLine(const QStringList& arguments);

// Parses argc/argv; when the program has to end here (help, version, usage
// error), prints what it has to say and returns true with exitStatus set.
bool HandleCommandLine(int argc, char** argv, int& exitStatus);
