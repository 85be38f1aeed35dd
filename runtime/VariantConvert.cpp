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
    const double r = std::nearbyint(d); // the default rounding mode: ties to even
    if (r < std::numeric_limits<Int>::min() || r > std::numeric_limits<Int>::max())
        throw AppError::FromNumber(ErrNo::Overflow);
    return static_cast<Int>(r);
}

} // namespace

std::int32_t CLng(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        throw AppError::FromNumber(ErrNo::InvalidUseOfNull);
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong v = value.toLongLong(&ok);
        if (!ok || v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max())
            throw AppError::FromNumber(ErrNo::Overflow);
        return static_cast<std::int32_t>(v);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return roundToWhole<std::int32_t>(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? -1 : 0;
    case QMetaType::QString: {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw AppError::FromNumber(ErrNo::TypeMismatch);
        return roundToWhole<std::int32_t>(d);
    }
    default:
        throw AppError::FromNumber(ErrNo::TypeMismatch);
    }
}

std::int32_t ToWholeTwips(double value)
{
    return roundToWhole<std::int32_t>(value);
}

std::int16_t ToInteger16(double value)
{
    return roundToWhole<std::int16_t>(value);
}
