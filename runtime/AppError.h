#pragma once

#include "runtime/ErrNo.h"

#include <QString>
#include <stdexcept>

// A run-time error as the program reports it: a number and a description.
// Every layer raises this one type; the error path of a procedure catches it
// and hands it on (usually to ReportError).
class AppError : public std::runtime_error
{
public:
    AppError(int number, const QString& description)
        : std::runtime_error(description.toStdString()), m_number(number),
          m_description(description)
    {
    }

    // The run-time library's error of that number, with its own description
    // (ErrorText): AppError::FromNumber(ErrNo::Overflow) is 6 "Overflow".
    static AppError FromNumber(int number);

    int Number() const { return m_number; }
    const QString& Description() const { return m_description; }

private:
    int m_number;
    QString m_description;
};

// The run-time library's description of one of its error numbers, as the
// operator reads it after the number: "Path/File access error" for 75. A
// number that is not in ErrNo's run-time list gives "Application-defined or
// object-defined error".
QString ErrorText(int number);
