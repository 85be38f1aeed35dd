#include "FormSupport.h"

#include <QAction>
#include <QPushButton>
#include <QtTest>

quint32 Ole(const QWidget* control)
{
    const QColor c = control->palette().color(QPalette::WindowText);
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
        form->close();
    }
}
