/*
 * Shows the encryption state in a label: dark blue when a copy can be made, dark red when not, and
 * hidden when the notice is empty. Only with tell does an unusable key file also get a message
 * box.
 */
#include "ui/EncryptionNotice.h"

#include "platform/MessageBox.h"
#include "ui/Caption.h"
#include "ui/FormHelpers.h"
#include "wizard/FloppyCopy.h"

#include <QLabel>

bool ShowEncryptionNotice(QLabel* label, bool tell)
{
    const FloppyCopy::Encryption encryption = FloppyCopy::CurrentEncryption();
    const QString notice = FloppyCopy::EncryptionNotice(encryption);
    SetForeColor(label, encryption.usable() ? kDarkBlue : kDarkRed);
    SetCaption(label, notice);
    label->setVisible(!notice.isEmpty());
    if (tell && !encryption.usable())
        MessageBox::MsgBox(FloppyCopy::EncryptionProblemMessage(encryption),
                           MessageBox::vbExclamation, MessageBox::AppTitle);
    return encryption.usable();
}
