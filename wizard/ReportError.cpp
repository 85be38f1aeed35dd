/*
 * Turns a fatal AppError into one message and ends the process. ReportErrorMessage builds the text
 * from the error number and the tag, and ReportError shows it in a message box, then exits with
 * code 1.
 */
#include "wizard/ReportError.h"

#include "platform/MessageBox.h"
#include "platform/ProcessEnd.h"

#include <QCoreApplication>

namespace {

// The run-time library's text form of a number: a blank before a number that
// is not negative, the minus sign otherwise.
QString NumberText(int number)
{
    // For example, 6 gives " 6" and -5 gives "-5".
    return number < 0 ? QString::number(number) : QStringLiteral(" ") + QString::number(number);
}
} // namespace

QString ReportErrorMessage(int number, const QString& description, const QString& tag)
{
    // Only an untagged message shows the number and description; a tagged one gives fixed text.
    if (tag.isEmpty()) {
        return QCoreApplication::translate("ReportError",
                                           "An error has occurred. The error description is listed "
                                           "below. \rClick OK to abort the application.\r\r"
                                           "%1  %2")
            .arg(NumberText(number), description);
    }
    // Only emptiness of the tag is checked, so "Trans" with either of these numbers also gets the
    // format message.
    if (number == ErrNo::DbNoSuchTable || number == ErrNo::DbItemNotFound) {
        return QCoreApplication::translate("ReportError",
                                           "Database not in expected format or is corrupt.\r"
                                           "Click OK to abort the application.");
    }
    // Any other tagged error ends here, for example "Trans" with DbLocked.
    return QCoreApplication::translate(
        "ReportError", "error writing to transaction log. Please contact the program "
                       "vendor. Do not send package to ZVK. Click OK to abort "
                       "the application.");
}

void ReportError(const AppError& error, const QString& tag)
{
    MessageBox::MsgBox(ReportErrorMessage(error.Number(), error.Description(), tag),
                       MessageBox::vbExclamation, MessageBox::AppTitle);
    // Runs only after the message box is closed.
    ProcessEnd::EndNow(1);
}
