#pragma once

#include <string_view>

#include <nlohmann/json_fwd.hpp>

class QByteArray;

// The one way JSON from outside the program (answers, files, settings, tokens) is read. Copies,
// comparisons and dumps of a value recurse once per level, so a value nested deeper than
// maxDepth is refused when read: a few hundred bytes of brackets must not overflow the stack.
namespace JsonReader {

inline constexpr int maxDepth = 512;

// A discarded value (is_discarded()) when the text is not JSON or nests deeper than maxDepth.
nlohmann::ordered_json parse(std::string_view text);
nlohmann::ordered_json parse(const QByteArray& text);
nlohmann::json parsePlain(std::string_view text);
nlohmann::json parsePlain(const QByteArray& text);

}  // namespace JsonReader
