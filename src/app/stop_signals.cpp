#include "app/stop_signals.h"

#include <signal.h>

#include <atomic>
#include <iterator>

namespace runway::app {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The handler may run on any thread, between any two instructions: a lock-free store is all it
// does, and the frame loop reads it before each frame.
std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free);

struct sigaction earlier[std::size(kStopSignals)];

void OnStopSignal(int signal) {
  caught.store(signal, std::memory_order_relaxed);
}

}  // namespace

StopSignals::StopSignals() {
  caught.store(0, std::memory_order_relaxed);
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART: a write or wait the signal lands in goes on instead of failing with EINTR (a trace
  // line or a save must not fail for it). SA_RESETHAND: the second signal is not caught.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (size_t i = 0; i < std::size(kStopSignals); ++i)
    ::sigaction(kStopSignals[i], &action, &earlier[i]);
}

StopSignals::~StopSignals() {
  for (size_t i = 0; i < std::size(kStopSignals); ++i)
    ::sigaction(kStopSignals[i], &earlier[i], nullptr);
}

int StopSignals::Caught() {
  return caught.load(std::memory_order_relaxed);
}

const char* StopSignals::Name(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

}  // namespace runway::app
