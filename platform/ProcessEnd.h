#pragma once

#include <functional>

// Ends the process at once: nothing of the program runs afterwards, neither
// destructors nor window-closing handlers.
namespace ProcessEnd {

[[noreturn]] void EndNow(int exitStatus = 1);

// Tests install a handler that throws, so that a fatal path can be observed
// without losing the test process. The handler must not return; if it does,
// the process is aborted.
void setHandler(std::function<void(int exitStatus)> handler);

} // namespace ProcessEnd
