#pragma once
// A timeline of the client's start-up on standard error, for finding where the time goes: off
// unless the environment sets KWZP_TRACE_STARTUP. Any thread may call it; each line carries the
// wall-clock time in milliseconds (comparable across processes), the thread and the text.

namespace plat {

bool StartupTraceOn();
void StartupTrace(const char* what);
// The start-up is over: later paints, flushes and notifications are no longer traced.
void StartupTraceEnd();

}  // namespace plat
