/*
 * Backs MessageBox::MsgBox with a modal QMessageBox over the active window. Install hands Show to
 * MessageBox as its backend. Show builds the box from the text, style bits and title, then maps
 * the button pressed back to a MessageBox result.
 */
#include "ui/WidgetMessageBox.h"

#include "runtime/VbConvert.h"

#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace WidgetMessageBox {

namespace {
int Show(const QString& text, int style, const QString& title)
{
    QString shown = text;
    shown.replace(vbCr, QLatin1Char('\n'));

    QMessageBox box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MsgBox"));
    box.setWindowTitle(title);
    box.setText(shown);
    box.setTextFormat(Qt::PlainText);
    // The style's 0xF0 bits choose the icon and its 0x0F bits the buttons; only exclamation gets
    // an icon, and every other style shows none.
    box.setIcon((style & 0xF0) == MessageBox::vbExclamation ? QMessageBox::Warning
                                                            : QMessageBox::NoIcon);
    const bool yesNo = (style & 0x0F) == MessageBox::vbYesNo;
    if (yesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }
    const int pressed = box.exec();
    // A box with only OK answers OK, whether OK or Esc closed it.
    if (!yesNo)
        return MessageBox::vbOK;
    return pressed == QMessageBox::Yes ? MessageBox::vbYes : MessageBox::vbNo;
}
} // namespace

void Install()
{
    MessageBox::setBackend(&Show);
}

} // namespace WidgetMessageBox
