#pragma once

// DoEvents: lets the window process its pending events once.
namespace EventPump {

void DoEvents();

// While a guard is alive, DoEvents leaves user input (keys, clicks) queued,
// so that nothing the operator does runs in the middle of a packaging run.
class InputBlocker
{
public:
    InputBlocker();
    ~InputBlocker();
    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;
};

} // namespace EventPump
