#pragma once

#include <QVariant>
#include <cmath>
#include <cstdint>
#include <optional>

// How a value read from a database reads as a number: an integer, a real or a
// text that reads as one (blanks around it allowed) is a number; Null, a blob,
// a text that is no number and NaN are not. A number without a fraction is
// whole, and whole also holds it when it fits in 64 bits. The one rule for
// ids: whatever checks or orders them reads them through it.
struct NumberRead
{
    std::optional<double> number;
    std::optional<qint64> whole;
    bool isWhole() const { return whole.has_value() || (number && *number == std::floor(*number)); }
};
NumberRead ReadNumber(const QVariant& value);

// Numeric conversions as the run-time library makes them. Fractions round to
// the nearest whole number, a half to the even neighbour (2.5 to 2, 3.5 to 4).

// Converts a value read from a database to a signed 32-bit whole number:
// Null fails with 94 "Invalid use of Null", a value outside the range with 6
// "Overflow", a text that is no number with 13 "Type mismatch".
std::int32_t CLng(const QVariant& value);

// A length in twips as a whole number held in 32 bits. Raises AppError 6
// "Overflow" when it is not a number or does not fit.
std::int32_t ToWholeTwips(double value);

// A value held in a 16-bit whole number. Raises AppError 6 "Overflow" outside
// -32768..32767 (and for a value that is not a number).
std::int16_t ToInteger16(double value);
