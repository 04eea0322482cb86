#pragma once
// Reading JSON that comes from outside the program (data files, content, scripts, service
// values): every failure of the JSON library becomes one short message, nesting is bounded before
// anything recurses over the value, and values quoted in messages are cut to a short excerpt.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Far deeper than anything the game writes (its templates nest about 15 levels), shallow enough
// that printing, copying or instantiating a value never exhausts the stack.
inline constexpr int kMaxJsonDepth = 256;

// Parses text into *out. On failure returns what is wrong, e.g. "not valid JSON: parse error at
// line 1, column 3: ..." or "nested deeper than 256 levels (line 4, column 9)"; *out is then
// unchanged.
std::optional<std::string> ParseJson(std::string_view text, nlohmann::json* out);

// The message of a JSON library exception without its "[json.exception...] " tag, cut short.
std::string JsonErrorText(const nlohmann::json::exception& error);

// A value as compact JSON for a message, at most about 40 characters.
std::string JsonExcerpt(const nlohmann::json& value);

// Text cut to at most max_bytes (plus "..."), never inside a UTF-8 sequence.
std::string Excerpt(std::string_view text, size_t max_bytes = 40);

}  // namespace platform
