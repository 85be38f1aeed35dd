/*
 * Reads the command line before any GUI application exists. ParseCommandLine registers -h/--help
 * and -v/--version, plus Qt's own options hidden from help, and turns the parse into a
 * CommandLineOutcome. That outcome either asks for the wizard to start or carries text and an exit
 * status. HandleCommandLine turns argv into strings and keeps a short-lived QCoreApplication alive
 * so the help text has a program name. It then parses and prints the outcome's texts to stdout and
 * stderr. Checks run in a fixed order: parse errors, stray arguments, help, then version.
 */
#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace {

// A fixed name, independent of argv[0], used by the version line, usage errors and the core
// application's argv.
QString ProgramName()
{
    return QStringLiteral("qtm-assistant");
}

QString VersionText()
{
    // For major 2, minor 0 and revision 7 this reads "qtm-assistant 2.0.7" followed by a newline.
    return QStringLiteral("%1 %2.%3.%4\n")
        .arg(ProgramName())
        .arg(QTM_VERSION_MAJOR)
        .arg(QTM_VERSION_MINOR)
        .arg(QTM_VERSION_REVISION);
}

// The options QGuiApplication, QApplication and the X11 platform plugin take
// from the command line, so that the parser lets them through; the
// application object acts on them later. Hidden from --help.
void AddQtOptions(QCommandLineParser& parser)
{
    // Registered with a value name, so "-style Fusion" consumes "Fusion" as the option's value
    // instead of leaving it as a positional argument that would be rejected as unexpected.
    static const char* const withValue[] = {"platform",
                                            "platformpluginpath",
                                            "platformtheme",
                                            "plugin",
                                            "qwindowgeometry",
                                            "qwindowicon",
                                            "qwindowtitle",
                                            "session",
                                            "style",
                                            "stylesheet",
                                            "qmljsdebugger",
                                            "display",
                                            "geometry",
                                            "title",
                                            "icon",
                                            "name",
                                            "visual"};
    // These take no value; a value name here would swallow the word that follows them.
    static const char* const flags[] = {"reverse", "widgetcount", "nograb",
                                        "dograb",  "sync",        "testability"};
    for (const char* name : withValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : flags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// arg(a, b) replaces both occurrences of %1 with the name, so the message "Unknown option 'x'."
// becomes "qtm-assistant: Unknown option 'x'." followed by "Try 'qtm-assistant --help' for more
// information.".
QString UsageError(const QString& message)
{
    return QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n")
        .arg(ProgramName(), message);
}

// Empty text writes nothing at all; the flush makes the text appear before the caller returns from
// main.
void Print(std::FILE* stream, const QString& text)
{
    if (text.isEmpty())
        return;
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

CommandLineOutcome ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Qt's options are words after a single dash (-platform, -style=Fusion).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral(
            "QTM Database Assistant Wizard %1.%2.%3: packages the candidates and test scores\n"
            "added since the last package and copies the package to a floppy disk for ZVK.\n"
            "Qt's standard options, such as -platform and -style, are accepted as well.")
            .arg(QTM_VERSION_MAJOR)
            .arg(QTM_VERSION_MINOR)
            .arg(QTM_VERSION_REVISION));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help and exits."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays the version and exits."));
    parser.addOption(help);
    parser.addOption(version);
    AddQtOptions(parser);

    CommandLineOutcome outcome;
    // An unknown option or a missing value gives status 2 and text on stderr only.
    if (!parser.parse(arguments)) {
        outcome.exitStatus = UsageExitStatus;
        outcome.standardError = UsageError(parser.errorText());
        return outcome;
    }
    // Only the first stray argument is named, even when there are several.
    if (!parser.positionalArguments().isEmpty()) {
        outcome.exitStatus = UsageExitStatus;
        outcome.standardError = UsageError(
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));
        return outcome;
    }
    // Help is tested before version, so "-h -v" prints the help alone; a usage error still wins
    // over both.
    if (parser.isSet(help)) {
        // helpText() names the program after the application's first argument.
        outcome.standardOutput = parser.helpText();
        return outcome;
    }
    if (parser.isSet(version)) {
        outcome.standardOutput = VersionText();
        return outcome;
    }
    // Both texts stay empty and exitStatus stays 0.
    outcome.startWizard = true;
    return outcome;
}

bool HandleCommandLine(int argc, char** argv, int& exitStatus)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // parse treats the first entry as the program's name and skips it; an empty argv gets the
    // fixed name so that the list keeps that shape.
    if (arguments.isEmpty())
        arguments.append(ProgramName());

    // A core application, without a window system, only while the command
    // line is read: the help text takes the program's name from it. Its argv
    // holds the name alone; the real one stays untouched for QApplication.
    QByteArray name = ProgramName().toLocal8Bit();
    // The array ends with a null pointer like a real argv; name is declared first, so it outlives
    // core.
    char* coreArgv[] = {name.data(), nullptr};
    int coreArgc = 1;
    // core is destroyed when this function returns, before main builds its QApplication, so the
    // two application objects never exist at once.
    const QCoreApplication core(coreArgc, coreArgv);

    const CommandLineOutcome outcome = ParseCommandLine(arguments);
    // Returns without printing and leaves exitStatus as the caller set it.
    if (outcome.startWizard)
        return false;
    Print(stdout, outcome.standardOutput);
    Print(stderr, outcome.standardError);
    exitStatus = outcome.exitStatus;
    return true;
}
