/*
 * Reads database values as numbers and converts them to fixed-width whole numbers as the run-time
 * library does. ReadNumber sorts a QVariant into a real and, when it is exact, a 64-bit whole;
 * CLng prefers the whole and otherwise rounds the real through roundToWhole, which ToWholeTwips
 * and ToInteger16 call directly. Each failure raises an AppError by number.
 */
#include "runtime/VariantConvert.h"

#include "runtime/AppError.h"

#include <cmath>
#include <limits>

namespace {

// The whole number nearest to d, a half to the even neighbour, checked
// against the range of Int.
template <typename Int> Int roundToWhole(double d)
{
    if (std::isnan(d))
        throw AppError::FromNumber(ErrNo::Overflow);
    // Rounding comes before the range check: for a 16-bit Int, 32767.4 gives 32767, while 32767.5
    // rounds to 32768 and overflows; an infinity fails the same check.
    const double r = std::nearbyint(d); // the default rounding mode: ties to even
    if (r < std::numeric_limits<Int>::min() || r > std::numeric_limits<Int>::max())
        throw AppError::FromNumber(ErrNo::Overflow);
    return static_cast<Int>(r);
}

} // namespace

NumberRead ReadNumber(const QVariant& value)
{
    NumberRead read;
    if (!value.isValid() || value.isNull())
        return read;
    const auto fromDouble = [&read](double d) {
        if (std::isnan(d))
            return;
        read.number = d;
        // 2^63 is the first double beyond the range.
        if (std::isfinite(d) && std::floor(d) == d && d >= -9223372036854775808.0 &&
            d < 9223372036854775808.0)
            read.whole = qint64(d);
    };
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
        // Int and UInt always fit in 64 bits.
        read.whole = value.toLongLong();
        read.number = double(*read.whole);
        break;
    case QMetaType::ULongLong:
        fromDouble(double(value.toULongLong()));
        // Above 2^63 − 1 only the double is kept: 2^64 − 1 gives about 1.8e19 as number and no
        // whole.
        if (value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
            read.whole = value.toLongLong();
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        fromDouble(value.toDouble());
        break;
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        bool ok = false;
        // Integers are tried first, so "9007199254740993" keeps the last digit a double would
        // lose.
        const qint64 integer = text.toLongLong(&ok);
        if (ok) {
            read.whole = integer;
            read.number = double(integer);
            break;
        }
        const double real = text.toDouble(&ok);
        if (ok)
            fromDouble(real);
        break;
    }
    default:
        break;
    }
    return read;
}

std::int32_t CLng(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        throw AppError::FromNumber(ErrNo::InvalidUseOfNull);
    // A Boolean reads as -1 for True and 0 for False.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? -1 : 0;
    const NumberRead read = ReadNumber(value);
    if (read.whole) {
        if (*read.whole < std::numeric_limits<std::int32_t>::min() ||
            *read.whole > std::numeric_limits<std::int32_t>::max())
            throw AppError::FromNumber(ErrNo::Overflow);
        return static_cast<std::int32_t>(*read.whole);
    }
    if (read.number)
        return roundToWhole<std::int32_t>(*read.number);
    // A real that is not a number overflows; a text or blob does not match.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        throw AppError::FromNumber(ErrNo::Overflow);
    throw AppError::FromNumber(ErrNo::TypeMismatch);
}

std::int32_t ToWholeTwips(double value)
{
    return roundToWhole<std::int32_t>(value);
}

std::int16_t ToInteger16(double value)
{
    return roundToWhole<std::int16_t>(value);
}
