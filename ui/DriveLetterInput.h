#pragma once

#include <QObject>
#include <QValidator>
#include <functional>

class QKeyEvent;
class QLineEdit;

// The one-letter box in which the operator names the floppy drive, A or B,
// as the floppy panel and the window for earlier packages both have it.

// The characters the box takes: those of "A a B b" (the blank among them).
bool DriveLetterCharacter(QChar c);

// The key filter: returns the typed character's code when the box takes it
// (or it is Backspace), 0 to discard the key.
int DriveLetterKeyPress(int keyAscii);

// However text reaches the box (typed, from an input method, pasted,
// dropped), the box only ever holds one character that the key filter lets
// through, in upper case, or nothing.
class DriveLetterValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

// Makes box a drive-letter box: one character, the validator, nothing pasted
// or dropped into it, and a name for screen readers.
void SetUpDriveLetterBox(QLineEdit* box);

// Whether a key pressed in box is to be dropped: a paste, or a typed
// character that keyPress discards (a key that types more than one code unit
// is no drive letter). A character taken replaces the one the box holds.
// Movement and control keys pass.
bool DropDriveLetterKey(QLineEdit* box, const QKeyEvent* key,
                        const std::function<int(int)>& keyPress = DriveLetterKeyPress);

// For a box without handlers of its own: filters its keys, selects its one
// character when it gets the focus and turns it to upper case when a key is
// released.
class DriveLetterFilter : public QObject
{
public:
    explicit DriveLetterFilter(QLineEdit* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_box;
};
