/*
 * Limits a line edit to one drive letter in layers. SetUpDriveLetterBox caps the length and
 * installs the validator, which checks text from any source, while DropDriveLetterKey discards
 * keys before the edit sees them. DriveLetterFilter routes a box's key, key release and focus
 * events to these steps.
 */
#include "ui/DriveLetterInput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QTimer>

bool DriveLetterCharacter(QChar c)
{
    return QStringLiteral("A a B b").contains(c, Qt::CaseSensitive);
}

int DriveLetterKeyPress(int keyAscii)
{
    // Backspace (8) always passes; any other code must fit a QChar before the check, so 99 ('c')
    // gives 0 and 98 ('b') comes back unchanged.
    if (keyAscii != 8 &&
        (keyAscii < 0 || keyAscii > 0xFFFF || !DriveLetterCharacter(QChar(keyAscii))))
        return 0;
    return keyAscii;
}

QValidator::State DriveLetterValidator::validate(QString& input, int&) const
{
    if (input.isEmpty())
        return Acceptable;
    if (input.size() == 1 && DriveLetterCharacter(input.at(0))) {
        input = input.toUpper(); // as the key release makes it, for text without keys
        return Acceptable;
    }
    return Invalid;
}

void SetUpDriveLetterBox(QLineEdit* box)
{
    box->setMaxLength(1);
    box->setValidator(new DriveLetterValidator(box));
    box->setAccessibleName(QCoreApplication::translate("DriveLetterInput", "Floppy drive letter"));
    box->setContextMenuPolicy(Qt::NoContextMenu);
    box->setAcceptDrops(false);
}

bool DropDriveLetterKey(QLineEdit* box, const QKeyEvent* key,
                        const std::function<int(int)>& keyPress)
{
    // Only typed letters come in: nothing is pasted into the box.
    if (key->matches(QKeySequence::Paste))
        return true;
    const QString text = key->text();
    // Only typed characters are filtered; movement and control keys pass.
    const bool control = text.size() == 1 &&
                         (text.at(0).unicode() < 32 || text.at(0).unicode() == 127) &&
                         text.at(0).unicode() != 13;
    if (text.isEmpty() || control)
        return false;
    if (text.size() != 1 || keyPress(text.at(0).unicode()) == 0)
        return true;
    // A typed character replaces the one letter the box holds.
    if (box->selectedText().isEmpty() && !box->text().isEmpty())
        box->selectAll();
    return false;
}

DriveLetterFilter::DriveLetterFilter(QLineEdit* box) : QObject(box), m_box(box)
{
    box->installEventFilter(this);
}

bool DriveLetterFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_box)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        return DropDriveLetterKey(m_box, static_cast<QKeyEvent*>(event));
    case QEvent::KeyRelease:
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
            m_box->setText(m_box->text().toUpper());
        return false;
    case QEvent::FocusIn:
        // Deferred so the selection is made after the line edit's own focus handling, which runs
        // once this filter returns false.
        QTimer::singleShot(0, m_box, [box = m_box] { box->setSelection(0, 1); });
        return false;
    default:
        return false;
    }
}
