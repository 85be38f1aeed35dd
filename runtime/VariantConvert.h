#pragma once

#include <QVariant>
#include <cstdint>

// Converts a value read from a database to a signed 32-bit whole number, as
// the run-time library does: Null fails with 94 "Invalid use of Null", a value
// outside the range with 6 "Overflow", a text that is no number with 13 "Type
// mismatch"; fractions round to the nearest whole number, ties to even.
std::int32_t CLng(const QVariant& value);
