/*
 * Ends the process with a nonzero status, or passes that status to a test handler when one is
 * installed.
 */
#include "platform/ProcessEnd.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace ProcessEnd {

namespace {
std::function<void(int)>& handler()
{
    static std::function<void(int)> h;
    return h;
}
} // namespace

void EndNow(int exitStatus)
{
    // A status of 0 becomes 1, so an end through here never reads as success.
    if (exitStatus == 0)
        exitStatus = 1;
    if (handler()) {
        handler()(exitStatus);
        std::abort(); // a handler must not return
    }
    // _exit skips atexit handlers and stdio cleanup, so buffered output is flushed first.
    std::fflush(nullptr);
    ::_exit(exitStatus);
}

void Hooks::setHandler(std::function<void(int)> h)
{
    handler() = std::move(h);
}

} // namespace ProcessEnd
