#include "runtime/VariantConvert.h"

#include "runtime/AppError.h"

#include <cmath>
#include <limits>

namespace {
std::int32_t fromDouble(double d)
{
    if (std::isnan(d))
        throw AppError(ErrNo::Overflow, QStringLiteral("Overflow"));
    const double r = std::nearbyint(d); // the default rounding mode: ties to even
    if (r < std::numeric_limits<std::int32_t>::min() ||
        r > std::numeric_limits<std::int32_t>::max())
        throw AppError(ErrNo::Overflow, QStringLiteral("Overflow"));
    return static_cast<std::int32_t>(r);
}
} // namespace

std::int32_t CLng(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        throw AppError(ErrNo::InvalidUseOfNull, QStringLiteral("Invalid use of Null"));
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong v = value.toLongLong(&ok);
        if (!ok || v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max())
            throw AppError(ErrNo::Overflow, QStringLiteral("Overflow"));
        return static_cast<std::int32_t>(v);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? -1 : 0;
    case QMetaType::QString: {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw AppError(ErrNo::TypeMismatch, QStringLiteral("Type mismatch"));
        return fromDouble(d);
    }
    default:
        throw AppError(ErrNo::TypeMismatch, QStringLiteral("Type mismatch"));
    }
}
