#include "platform/log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <atomic>
#include <string>
#else
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#endif

#include <algorithm>
#include <mutex>

namespace platform::log {
namespace {

// The mutex guards both the list and the counter. Ids start at 1 and are not reused on removal, so
// an old id cannot remove a newer sink.
struct Registry {
  std::mutex mutex;
  std::vector<std::pair<int, Sink>> sinks;
  int next_id = 1;
};

// Process-wide: main sets the sinks before any run exists, a test's capture spans its runs, and
// workers log at any time.
Registry& GetRegistry() {
  static Registry registry;
  return registry;
}

void Forward(Level level, std::string_view text) {
  Registry& registry = GetRegistry();
  std::lock_guard lock(registry.mutex);
  for (auto& [id, sink] : registry.sinks) sink(level, text);
}

#ifdef __EMSCRIPTEN__
// The browser build writes the terminal's lines itself ("[info] text", as spdlog's pattern
// below): spdlog and its formatting library would be a tenth of the page's code for that.
struct Terminal {
  std::atomic<int> lowest{0};  // the lowest level shown; past Error, none
};

Terminal& GetTerminal() {
  static Terminal terminal;
  return terminal;
}

// The console's error stream (stderr under Node.js), as the C library's stderr reaches it.
EM_JS(void, ConsoleLine, (const char* text, int size), { err(UTF8ToString(text, size)); });
#else
// Forwards spdlog's records to the sinks added through AddSink.
class ForwardSink final : public spdlog::sinks::base_sink<std::mutex> {
 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    Level level = msg.level >= spdlog::level::err    ? Level::Error
                  : msg.level == spdlog::level::warn ? Level::Warning
                                                     : Level::Info;
    Forward(level, std::string_view(msg.payload.data(), msg.payload.size()));
  }
  void flush_() override {}
};

struct Loggers {
  std::shared_ptr<spdlog::logger> logger;
  std::shared_ptr<spdlog::sinks::stderr_color_sink_mt> terminal;
  Loggers() {
    terminal = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    // Prints the coloured level in brackets and then the text, such as "[warning] disk full".
    terminal->set_pattern("[%^%l%$] %v");
    auto forward = std::make_shared<ForwardSink>();
    forward->set_pattern("%v");
    logger = std::make_shared<spdlog::logger>("runway", spdlog::sinks_init_list{terminal, forward});
    logger->set_level(spdlog::level::info);
  }
};

// Process-wide like the sinks: the terminal settings come from main, for every run.
Loggers& GetLoggers() {
  static Loggers loggers;
  return loggers;
}
#endif

}  // namespace

const char* LevelName(Level level) {
  switch (level) {
    case Level::Info:
      return "info";
    case Level::Warning:
      return "warning";
    case Level::Error:
      return "error";
  }
  return "info";
}

#ifdef __EMSCRIPTEN__
void Write(Level level, std::string_view message) {
  if (static_cast<int>(level) >= GetTerminal().lowest.load(std::memory_order_relaxed)) {
    // One call with the whole line: the C library's stderr reaches the console a character at
    // a time, in script.
    const std::string line = "[" + std::string(LevelName(level)) + "] " + std::string(message);
    ConsoleLine(line.data(), static_cast<int>(line.size()));
  }
  Forward(level, message);
}
#else
void Write(Level level, std::string_view message) {
  auto& logger = *GetLoggers().logger;
  switch (level) {
    case Level::Info:
      logger.info("{}", message);
      break;
    case Level::Warning:
      logger.warn("{}", message);
      break;
    case Level::Error:
      logger.error("{}", message);
      break;
  }
}
#endif

void Info(std::string_view message) {
  Write(Level::Info, message);
}
void Warning(std::string_view message) {
  Write(Level::Warning, message);
}
void Error(std::string_view message) {
  Write(Level::Error, message);
}

int AddSink(Sink sink) {
  Registry& registry = GetRegistry();
  std::lock_guard lock(registry.mutex);
  int id = registry.next_id++;
  registry.sinks.emplace_back(id, std::move(sink));
  return id;
}

void RemoveSink(int id) {
  Registry& registry = GetRegistry();
  std::lock_guard lock(registry.mutex);
  std::erase_if(registry.sinks, [id](const auto& entry) { return entry.first == id; });
}

#ifdef __EMSCRIPTEN__
void SetTerminal(bool enabled) {
  GetTerminal().lowest = enabled ? 0 : static_cast<int>(Level::Error) + 1;
}

void SetTerminalLevel(Level lowest) {
  GetTerminal().lowest = static_cast<int>(lowest);
}
#else
void SetTerminal(bool enabled) {
  GetLoggers().terminal->set_level(enabled ? spdlog::level::trace : spdlog::level::off);
}

void SetTerminalLevel(Level lowest) {
  GetLoggers().terminal->set_level(lowest == Level::Error     ? spdlog::level::err
                                   : lowest == Level::Warning ? spdlog::level::warn
                                                              : spdlog::level::trace);
}
#endif

// Has its own mutex because a worker may log while the owner reads the lines.
struct Capture::State {
  mutable std::mutex mutex;
  std::vector<Line> lines;
};

Capture::Capture() : state_(std::make_shared<State>()) {
  // The callback holds the shared state and not the Capture itself, so the lines stay valid for as
  // long as either needs them.
  id_ = AddSink([state = state_](Level level, std::string_view text) {
    std::lock_guard lock(state->mutex);
    state->lines.push_back({level, std::string(text)});
  });
}

Capture::~Capture() {
  RemoveSink(id_);
}

std::vector<Capture::Line> Capture::Lines() const {
  std::lock_guard lock(state_->mutex);
  // The copy is made before the lock is released, so the caller can go through it while logging
  // continues.
  return state_->lines;
}

bool Capture::Contains(std::string_view text) const {
  return Count(text) > 0;
}

size_t Capture::Count(std::string_view text) const {
  std::lock_guard lock(state_->mutex);
  return std::count_if(state_->lines.begin(), state_->lines.end(),
                       [&](const Line& line) { return line.text == text; });
}

void Capture::Clear() {
  std::lock_guard lock(state_->mutex);
  state_->lines.clear();
}

}  // namespace platform::log
