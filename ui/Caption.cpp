/*
 * Keeps a label's caption exactly as set in a property and shows it with carriage returns turned
 * into line feeds; a label never set this way gives back its shown text.
 */
#include "ui/Caption.h"

#include "runtime/VbConvert.h"

#include <QLabel>
#include <QVariant>

namespace {
const char* const kCaption = "Caption";
}

void SetCaption(QLabel* label, const QString& text)
{
    label->setProperty(kCaption, text);
    QString shown = text;
    shown.replace(vbCr, QChar(10));
    label->setText(shown);
}

QString Caption(const QLabel* label)
{
    const QVariant caption = label->property(kCaption);
    return caption.isValid() ? caption.toString() : label->text();
}
