#pragma once

#include <nlohmann/json.hpp>

// The release note of the version this build is.
namespace NovidadesDaVersao {
const nlohmann::ordered_json& novidades();
}
