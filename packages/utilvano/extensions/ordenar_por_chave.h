#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include <QString>

// Stable sort by a text key computed once per element, not once per comparison. The keys are
// sorted beside each element's position and the elements then moved into their places in the
// list itself, cycle by cycle: no second list to allocate and free.
template <typename T, typename Chave>
void ordenarPorChave(std::vector<T>& list, Chave&& chave)
{
    std::vector<std::pair<QString, size_t>> keyed;
    keyed.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) keyed.emplace_back(chave(list[i]), i);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return QString::compare(a.first, b.first) < 0; });
    // Place k takes the element at origem(k); a place already filled points to itself.
    auto origem = [&keyed](size_t k) -> size_t& { return keyed[k].second; };
    for (size_t inicio = 0; inicio < list.size(); ++inicio) {
        if (origem(inicio) == inicio) continue;
        T guardado = std::move(list[inicio]);
        size_t k = inicio;
        while (origem(k) != inicio) {
            const size_t de = origem(k);
            list[k] = std::move(list[de]);
            origem(k) = k;
            k = de;
        }
        list[k] = std::move(guardado);
        origem(k) = k;
    }
}
