/*
 * Reads the Boolean a stored text stands for, writes a Boolean back as text, and trims blanks, all
 * as the run-time library does. CBool tries the words True and False, then a decimal number, then
 * an &H or &O number, and raises Type mismatch when none reads.
 */
#include "runtime/VbConvert.h"

#include "runtime/AppError.h"

#include <QRegularExpression>

bool CBool(const QString& text)
{
    const QString value = text.trimmed();
    if (value.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        return false;

    static const QRegularExpression decimal(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    static const QRegularExpression radix(QStringLiteral("^&([hHoO])([0-9A-Fa-f]+)$"));
    if (decimal.match(value).hasMatch()) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        // A number too small for a double is zero; one too large overflows.
        if (!ok && number != 0.0)
            throw AppError::FromNumber(ErrNo::Overflow);
        return number != 0.0;
    }
    const QRegularExpressionMatch match = radix.match(value);
    if (match.hasMatch()) {
        const int base =
            match.captured(1).compare(QStringLiteral("h"), Qt::CaseInsensitive) == 0 ? 16 : 8;
        bool ok = false;
        // The regular expression lets any hex digit follow &O; toULongLong then fails on 8, 9 or a
        // letter, as on a value beyond 64 bits, and the text falls through to Type mismatch.
        const qulonglong number = match.captured(2).toULongLong(&ok, base);
        if (ok)
            return number != 0;
    }
    throw AppError::FromNumber(ErrNo::TypeMismatch);
}

QString CStr(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString Trim(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}
