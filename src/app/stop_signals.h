#pragma once
// SIGTERM, SIGINT and SIGHUP caught while a run lasts, so that a killed run still ends as any run
// does: after its frame, with the trace's `end` line (reason "signal"), its saves finished and the
// shell's exit code for the signal, 128 + its number.

namespace runway::app {

// One at a time: the program makes one around its run.
class StopSignals {
 public:
  // Installs the handlers. Each takes one signal: a second one ends the process at once, as if
  // no handler were there, so a run that cannot stop is still stopped.
  StopSignals();
  // Puts back the handlers found at construction.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The signal caught since the handlers were installed, or 0. Any thread.
  static int Caught();
  // "SIGTERM", "SIGINT" or "SIGHUP" (any other: "a signal").
  static const char* Name(int signal);
};

}  // namespace runway::app
