#pragma once

#include <QDateTime>
#include <functional>

// The current date and time, replaceable by tests that need a fixed day.
namespace Clock {

QDateTime Now();

// Installs a source for Now(); an empty function restores the system clock.
void setSource(std::function<QDateTime()> source);

} // namespace Clock
