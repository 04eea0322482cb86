#pragma once
// Logging at three levels through spdlog (natively; the browser build writes its own lines).
// Messages are UTF-8 and reach every sink exactly as written; sinks are the terminal, the trace
// and whatever a test attaches.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::log {

enum class Level { Info, Warning, Error };

const char* LevelName(Level level);  // "info", "warning", "error"

void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);
void Write(Level level, std::string_view message);

// A sink sees every message after it is added. Safe to log from any thread; a sink may be
// called from a worker thread and must guard its own state.
using Sink = std::function<void(Level, std::string_view)>;
int AddSink(Sink sink);
void RemoveSink(int id);

// The terminal sink (stderr) is on by default; a headless run that prints a transcript or a test
// turns it off.
void SetTerminal(bool enabled);
// Shows on the terminal only messages at this level or above.
void SetTerminalLevel(Level lowest);

// Keeps the messages logged while it lives, for tests.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  struct Line {
    Level level;
    std::string text;
  };
  std::vector<Line> Lines() const;
  bool Contains(std::string_view text) const;  // some line equals text exactly
  size_t Count(std::string_view text) const;
  void Clear();

 private:
  struct State;
  std::shared_ptr<State> state_;
  int id_ = 0;
};

}  // namespace platform::log
