/*
 * Helpers for window tests. They read a control's text colour as a packed integer, drive the four
 * ways of closing a form as a data-driven test column, list the controls a screen reader would
 * announce without a name, and post a real mouse click to be handled later. AddWaysToClose fills
 * the test data whose "how" value a test then passes to CloseBy, so the four strings in both must
 * agree.
 */
#include "FormSupport.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

quint32 Ole(const QWidget* control)
{
    const QColor c = control->palette().color(QPalette::WindowText);
    // Red goes in the low byte, then green, then blue, with the top byte zero: red 0x12, green
    // 0x34 and blue 0x56 give 0x563412.
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

void AddWaysToClose()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Exit") << "exit";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("File Exit") << "menu";
    QTest::newRow("title bar") << "close";
}

void CloseBy(QWidget* form, const QString& how, const char* exitButton)
{
    if (how == QLatin1String("exit")) {
        auto* exit = form->findChild<QPushButton*>(QLatin1String(exitButton));
        // A missing control ends the whole test program, not only the current test.
        if (!exit)
            qFatal("no control %s", exitButton);
        exit->click();
    } else if (how == QLatin1String("esc")) {
        QTest::keyClick(form, Qt::Key_Escape);
    } else if (how == QLatin1String("menu")) {
        auto* menu = form->findChild<QAction*>(QStringLiteral("mnu_exit"));
        if (!menu)
            qFatal("no control mnu_exit");
        menu->trigger();
    } else {
        // Any value other than exit, esc and menu ends here and closes the form directly, as the
        // title bar's button would.
        form->close();
    }
}

QStringList UnnamedControls(const QWidget* window)
{
    QStringList unnamed;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        bool announced =
            qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control) ||
            qobject_cast<QProgressBar*>(control) || qobject_cast<QAbstractScrollArea*>(control);
        // A label counts only if it shows text or a picture, so an empty label is never reported.
        if (auto* label = qobject_cast<QLabel*>(control))
            announced = !label->text().isEmpty() || !label->pixmap().isNull();
        // Children whose object names start with qt_ are Qt's own internal widgets and are left
        // out.
        if (!announced || control->objectName().startsWith(QLatin1String("qt_")))
            continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
        // Controls are reported by object name, so a control that has no object name appears as an
        // empty string.
        if (!face || face->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << control->objectName();
    }
    return unnamed;
}

void QueueClick(QWidget* target)
{
    QWidget* window = target->window();
    const QPointF local = QRectF(target->rect()).center();
    const QPointF inWindow = target->mapTo(window, local);
    const QPointF global = target->mapToGlobal(local);
    // The press and release go to the window's QWindow with positions relative to that window, as
    // events from the window system do, so Qt routes them to whichever widget is under the point
    // at delivery time. Both are only queued: nothing happens until the event loop runs.
    QCoreApplication::postEvent(window->windowHandle(),
                                new QMouseEvent(QEvent::MouseButtonPress, inWindow, inWindow,
                                                global, Qt::LeftButton, Qt::LeftButton,
                                                Qt::NoModifier));
    // The release carries NoButton as the buttons held, since once it is done no button is down.
    QCoreApplication::postEvent(window->windowHandle(),
                                new QMouseEvent(QEvent::MouseButtonRelease, inWindow, inWindow,
                                                global, Qt::LeftButton, Qt::NoButton,
                                                Qt::NoModifier));
}
