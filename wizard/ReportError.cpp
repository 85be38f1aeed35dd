#include "wizard/ReportError.h"

#include "platform/MessageBox.h"
#include "platform/ProcessEnd.h"

namespace {
const QChar CR(13);

// The run-time library's text form of a number: a blank before a number that
// is not negative, the minus sign otherwise.
QString NumberText(int number)
{
    return number < 0 ? QString::number(number) : QStringLiteral(" ") + QString::number(number);
}
} // namespace

QString ReportErrorMessage(int number, const QString& description, const QString& tag)
{
    if (tag.isEmpty()) {
        return QStringLiteral("An error has occurred. The error description is listed below. ") +
               CR + QStringLiteral("Click OK to abort the application.") + CR + CR +
               NumberText(number) + QStringLiteral("  ") + description;
    }
    if (number == ErrNo::DbNoSuchTable || number == ErrNo::DbItemNotFound) {
        return QStringLiteral("Database not in expected format or is corrupt.") + CR +
               QStringLiteral("Click OK to abort the application.");
    }
    return QStringLiteral("error writing to transaction log. Please contact the program vendor. "
                          "Do not send package to ZVK. Click OK to abort the application.");
}

void ReportError(const AppError& error, const QString& tag)
{
    MessageBox::MsgBox(ReportErrorMessage(error.Number(), error.Description(), tag),
                       MessageBox::vbExclamation, MessageBox::AppTitle);
    ProcessEnd::EndNow(1);
}
