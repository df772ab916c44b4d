#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <nlohmann/json.hpp>

// One line of a release note, with sub-lines to any depth.
struct ReleaseNoteItem {
    std::optional<QString> texto;
    std::vector<ReleaseNoteItem> itens;
    static ReleaseNoteItem fromJson(const nlohmann::ordered_json& json);
};

// What changed in one version.
struct ReleaseNote {
    QString versao;
    QString data;
    std::vector<ReleaseNoteItem> melhorias;
    std::vector<ReleaseNoteItem> correcoes;
    // Throws std::invalid_argument for a missing version or date or an item that is no object.
    static ReleaseNote fromJson(const nlohmann::ordered_json& json);
};
