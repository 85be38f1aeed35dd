#pragma once

// DoEvents: lets the window process the events that are pending, then returns
// (it does not wait for new ones).
namespace EventPump {

void DoEvents();

// Lets the window process its events for about milliseconds, sleeping while
// none come (a plain sleep without an application).
void Wait(int milliseconds);

} // namespace EventPump
