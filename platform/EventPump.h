#pragma once

// DoEvents: lets the window process the events that are pending, then returns
// (it does not wait for new ones).
namespace EventPump {

void DoEvents();

// While a guard is alive, DoEvents leaves user input (keys, clicks) queued,
// so that nothing the operator does runs in the middle of a packaging run; the
// input held back is delivered by the first pass after the last guard ends.
class InputBlocker
{
public:
    InputBlocker();
    ~InputBlocker();
    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;
};

} // namespace EventPump
