#pragma once

#include <optional>

#include <QString>

// How a file reaches the user: a copy saved or opened through the system, or a download link.
enum class EnumSharingMode { AWS, SO };

struct SharePluginResponse {
    std::optional<QString> location;  // the saved path or the download link
    EnumSharingMode mode = EnumSharingMode::SO;
};
