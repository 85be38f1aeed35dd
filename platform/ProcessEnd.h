#pragma once

#include <functional>

// Ends the process at once: nothing of the program runs afterwards, neither
// destructors nor window-closing handlers.
namespace ProcessEnd {

[[noreturn]] void EndNow(int exitStatus = 1);

// Where a test observes a fatal path without losing its process. Only a
// subclass installs a handler (the tests' MockProcessEnd).
class Hooks
{
protected:
    // The handler runs in place of ending the process and must not return
    // (it throws); if it does, the process is aborted. An empty function
    // restores the real end.
    static void setHandler(std::function<void(int exitStatus)> handler);
};

} // namespace ProcessEnd
