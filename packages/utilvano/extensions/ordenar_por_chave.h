#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include <QString>

// Stable sort by a text key computed once per element, not once per comparison.
template <typename T, typename Chave>
void ordenarPorChave(std::vector<T>& list, Chave&& chave)
{
    std::vector<std::pair<QString, T>> keyed;
    keyed.reserve(list.size());
    for (T& item : list) {
        QString k = chave(item);
        keyed.emplace_back(std::move(k), std::move(item));
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return QString::compare(a.first, b.first) < 0; });
    for (size_t i = 0; i < list.size(); ++i) list[i] = std::move(keyed[i].second);
}
