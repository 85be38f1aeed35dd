#pragma once

// DoEvents: lets the window process the events that are pending, then returns
// (it does not wait for new ones).
namespace EventPump {

void DoEvents();

} // namespace EventPump
