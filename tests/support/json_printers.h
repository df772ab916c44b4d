#pragma once

#include <ostream>

#include <nlohmann/json.hpp>

// A JSON value in a failure message as its text. Without these gtest prints it as a container of
// values, element by element, which instantiated its printers for every comparison of JSON (about
// a second of compile time per test unit that compares JSON).
namespace nlohmann {
inline void PrintTo(const json& j, std::ostream* os) { *os << j.dump(); }
inline void PrintTo(const ordered_json& j, std::ostream* os) { *os << j.dump(); }
}  // namespace nlohmann

#include "json_instancias.h"
