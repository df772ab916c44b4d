#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <nlohmann/json.hpp>

// One field change of one record in the centralised base.
struct Operations {
    QString path;                  // the property as the centralised base names it ("Ncm", "Versao", ...)
    nlohmann::ordered_json value;
    QString id;
    std::optional<int> index;      // position of the record in the document's id list
    nlohmann::ordered_json toJson() const;
};

struct JsonPatchDocument {
    std::vector<QString> ids;
    std::vector<Operations> operations;
    // {"Ids": [...], "JsonPatchDocument": [{"op": "replace", "path": "<index>/<path>", "value": ...}]}
    nlohmann::ordered_json toJson() const;
};
