/*
 * Serialises a batch of field changes, each pointing by position at a record in the id list.
 */
#include "shared/repositories/json_patch_document.h"

nlohmann::ordered_json Operations::toJson() const
{
    nlohmann::ordered_json j;
    j["op"] = "replace";
    // Without an index the change targets the first id: "Ncm" becomes "0/Ncm".
    j["path"] = (QString::number(index.value_or(0)) + QLatin1Char('/') + path).toStdString();
    j["value"] = value;
    return j;
}

nlohmann::ordered_json JsonPatchDocument::toJson() const
{
    nlohmann::ordered_json j;
    auto& list = j["Ids"] = nlohmann::ordered_json::array();
    for (const QString& id : ids) list.push_back(id.toStdString());
    // A new key can reallocate the ordered object and leave `list` dangling, so the ids are filled
    // in first.
    auto& ops = j["JsonPatchDocument"] = nlohmann::ordered_json::array();
    for (const Operations& op : operations) ops.push_back(op.toJson());
    return j;
}
