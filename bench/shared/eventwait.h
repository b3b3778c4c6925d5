#pragma once

#include <functional>

// Waits in an event loop that sleeps until its next event, as the program's own loop does.
// QTest's waits sleep 10 ms between passes of the loop, so a timer or a posted event that falls
// due in a sleep comes up to 10 ms late: a replay's frames, timed on this thread, would be late
// by the wait, a showing's, timed on the player's thread, only by their hand-over.
namespace EventWait {

// Until the condition holds (looked at every few milliseconds) or the time is up; whether it
// holds.
bool For(const std::function<bool()> &condition, int timeoutMs);
void Ms(int ms);

} // namespace EventWait
