#include "platform/json_input.h"

namespace platform {
namespace {

constexpr size_t kMaxMessageBytes = 160;

// The nesting of text before the parser builds it, so a deep value is refused without recursion.
// Brackets inside strings do not count; for text the parser would accept, the count is its depth.
std::optional<std::string> CheckDepth(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  int line = 1;
  size_t line_start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      line_start = i + 1;
    }
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) {
        return "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels (line " +
               std::to_string(line) + ", column " + std::to_string(i - line_start + 1) + ")";
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string Excerpt(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  size_t cut = max_bytes;
  // Back up over continuation bytes so a multi-byte character is never split.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "...";
}

std::string JsonErrorText(const nlohmann::json::exception& error) {
  std::string_view message = error.what();
  if (message.starts_with("[json.exception.")) {
    if (size_t end = message.find("] "); end != std::string_view::npos)
      message.remove_prefix(end + 2);
  }
  return Excerpt(message, kMaxMessageBytes);
}

std::string JsonExcerpt(const nlohmann::json& value) {
  return Excerpt(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::optional<std::string> ParseJson(std::string_view text, nlohmann::json* out) {
  if (std::optional<std::string> too_deep = CheckDepth(text)) return too_deep;
  try {
    *out = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    return "not valid JSON: " + JsonErrorText(e);
  }
  return std::nullopt;
}

}  // namespace platform
