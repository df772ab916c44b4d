#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include <QString>

// Stable sort by a text key computed once per element, not once per comparison. The keys are
// sorted beside each element's position and the elements moved once, into their places.
template <typename T, typename Chave>
void ordenarPorChave(std::vector<T>& list, Chave&& chave)
{
    std::vector<std::pair<QString, size_t>> keyed;
    keyed.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) keyed.emplace_back(chave(list[i]), i);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return QString::compare(a.first, b.first) < 0; });
    std::vector<T> sorted;
    sorted.reserve(list.size());
    for (const auto& k : keyed) sorted.push_back(std::move(list[k.second]));
    list = std::move(sorted);
}
