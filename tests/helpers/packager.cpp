// Runs one packaging as the operator would: the window loads, then Begin is
// pressed. Prints "CREATED" once the window says that the package was made,
// "NOTHING" when there was nothing to package. The data directory comes from
// the settings under XDG_CONFIG_HOME. Used by the tests that end the process
// at arbitrary moments of the run. With --hold it only loads the window,
// prints "HELD" and waits to be killed, a wizard that dies while it holds the
// site. With --pause-in-fill it prints "FILLING" and waits to be killed the
// first time the progress bar stands between its ends, while the package is
// being filled.

#include "ui/frmMain.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    frmMain form;
    form.Form_Load();
    if (argc > 1 && std::strcmp(argv[1], "--hold") == 0) {
        std::puts("HELD");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }

    if (argc > 1 && std::strcmp(argv[1], "--pause-in-fill") == 0) {
        auto* bar = form.findChild<QProgressBar*>(QStringLiteral("prgProgress"));
        QObject::connect(bar, &QProgressBar::valueChanged, [bar](int value) {
            if (value <= bar->minimum() || value >= bar->maximum())
                return;
            std::puts("FILLING");
            std::fflush(stdout);
            for (;;)
                ::pause();
        });
    }

    const auto* begin = form.findChild<QPushButton*>(QStringLiteral("cmdBegin"));
    if (!begin || begin->isHidden()) {
        std::puts("NOTHING");
        return 2;
    }
    form.cmdBegin_Click();

    const auto* created = form.findChild<QLabel*>(QStringLiteral("lblPackageCreated"));
    const auto* message = form.findChild<QLabel*>(QStringLiteral("lblMsg"));
    const bool said = (created && !created->isHidden()) ||
                      (message && !message->isHidden() &&
                       message->text().startsWith(QLatin1String("Package was created")));
    if (!said) {
        std::puts("NOT CREATED");
        return 3;
    }
    std::puts("CREATED");
    std::fflush(stdout);
    return 0;
}
