#include "app/Main.h"
#include "app/CommandLine.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // --help, --version and usage errors end here, before any connection to
    // the window system.
    int exitStatus = 0;
    if (HandleCommandLine(argc, argv, exitStatus))
        return exitStatus;
    QApplication app(argc, argv);
    return Main();
}
