/*
 * Turns parsed JSON into release notes, throwing std::invalid_argument on input of the wrong
 * shape. A note reads its two required strings first, then both lists through items, which
 * converts each element with ReleaseNoteItem::fromJson. That function calls items again for the
 * nested list, so the recursion ends at an item whose list is missing, null or empty.
 */
#include "modules/release_notes/release_note.h"

#include <stdexcept>

namespace {

QString releaseNoteText(const nlohmann::ordered_json& json, const char* key)
{
    auto it = json.find(key);
    if (it == json.end() || !it->is_string()) throw std::invalid_argument(std::string("release note without ") + key);
    return QString::fromStdString(it->get<std::string>());
}

std::vector<ReleaseNoteItem> items(const nlohmann::ordered_json& json, const char* key)
{
    std::vector<ReleaseNoteItem> out;
    auto it = json.find(key);
    // A missing or null list counts as empty; a value of another non-array type throws below.
    if (it == json.end() || it->is_null()) return out;
    if (!it->is_array()) throw std::invalid_argument(std::string("release note field is no list: ") + key);
    for (const auto& element : *it) out.push_back(ReleaseNoteItem::fromJson(element));
    return out;
}

}  // namespace

ReleaseNoteItem ReleaseNoteItem::fromJson(const nlohmann::ordered_json& json)
{
    if (!json.is_object()) throw std::invalid_argument("release note item is no object");
    ReleaseNoteItem item;
    // A missing or non-string text leaves the optional unset instead of throwing, so an item may
    // carry only sub-items.
    if (auto it = json.find("texto"); it != json.end() && it->is_string())
        item.texto = QString::fromStdString(it->get<std::string>());
    item.itens = items(json, "itens");
    return item;
}

ReleaseNote ReleaseNote::fromJson(const nlohmann::ordered_json& json)
{
    if (!json.is_object()) throw std::invalid_argument("release note is no object");
    ReleaseNote note;
    note.versao = releaseNoteText(json, "versao");
    note.data = releaseNoteText(json, "data");
    note.melhorias = items(json, "melhorias");
    note.correcoes = items(json, "correcoes");
    return note;
}
