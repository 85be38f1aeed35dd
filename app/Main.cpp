#include "app/Main.h"

#include "ui/Translations.h"
#include "ui/WidgetMessageBox.h"
#include "ui/frmMain.h"
#include "wizard/ReportError.h"

#include <QApplication>
#include <QLocale>
#include <QScreen>

int Main()
{
    try {
        WidgetMessageBox::Install();
        // The operator's language, before the first window or message.
        Translations::Install(
            QLocale::system().uiLanguages(),
            Translations::CatalogueDirs({QStringLiteral(QTM_TRANSLATIONS_RELATIVE),
                                         QStringLiteral(QTM_TRANSLATIONS_INSTALLED)}));
        QApplication::setApplicationName(QStringLiteral("QTM Database Assistant Wizard"));
        QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                                .arg(QTM_VERSION_MAJOR)
                                                .arg(QTM_VERSION_MINOR)
                                                .arg(QTM_VERSION_REVISION));
        // The desktop entry's name, so that the desktop matches the window to
        // the menu entry and its icon.
        QGuiApplication::setDesktopFileName(QStringLiteral("org.zvk.qtmassistant"));
        // The window is created, loaded and only then drawn; the program
        // ends when it has closed.
        frmMain form;
        form.Form_Load();
        // Maximised, so that the backdrop fills its share of the screen even
        // where no window manager maximises it.
        if (const QScreen* screen = form.screen())
            form.setGeometry(screen->availableGeometry());
        form.showMaximized();
        return QApplication::exec();
    } catch (const AppError& error) {
        ReportError(error);
    }
}
