#pragma once

#include <QDateTime>
#include <functional>

// The current date and time.
namespace Clock {

QDateTime Now();

// Where a test stands in for the system clock (to package on a fixed day).
// Only a subclass installs a source (the tests' MockClock).
class Hooks
{
protected:
    // Installs a source for Now(); an empty function restores the system clock.
    static void setSource(std::function<QDateTime()> source);
};

} // namespace Clock
