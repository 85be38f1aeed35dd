/*
 * Now returns the time from the installed source, or the system clock when no source is set.
 */
#include "platform/Clock.h"

namespace Clock {

namespace {
std::function<QDateTime()>& source()
{
    static std::function<QDateTime()> s;
    return s;
}
} // namespace

QDateTime Now()
{
    return source() ? source()() : QDateTime::currentDateTime();
}

void Hooks::setSource(std::function<QDateTime()> newSource)
{
    source() = std::move(newSource);
}

} // namespace Clock
