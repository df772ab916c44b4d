#pragma once

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

#include <QString>

// Moves the element at origem(k) to place k for every k, each element once along its cycle of
// the permutation, in the list itself: no second list to allocate and free. `origem(k)` gives a
// reference to the source of place k; every place is left pointing at itself.
template <typename T, typename Origem>
void moverParaPosicoes(std::vector<T>& list, Origem&& origem)
{
    using Posicao = std::remove_reference_t<decltype(origem(size_t{}))>;
    for (size_t inicio = 0; inicio < list.size(); ++inicio) {
        if (static_cast<size_t>(origem(inicio)) == inicio) continue;
        T guardado = std::move(list[inicio]);
        size_t k = inicio;
        while (static_cast<size_t>(origem(k)) != inicio) {
            const size_t de = static_cast<size_t>(origem(k));
            list[k] = std::move(list[de]);
            origem(k) = static_cast<Posicao>(k);
            k = de;
        }
        list[k] = std::move(guardado);
        origem(k) = static_cast<Posicao>(k);
    }
}

// Stable sort by a text key computed once per element, not once per comparison. The keys are
// sorted beside each element's position and the elements then moved into their places.
template <typename T, typename Chave>
void ordenarPorChave(std::vector<T>& list, Chave&& chave)
{
    std::vector<std::pair<QString, size_t>> keyed;
    keyed.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) keyed.emplace_back(chave(list[i]), i);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return QString::compare(a.first, b.first) < 0; });
    moverParaPosicoes(list, [&keyed](size_t k) -> size_t& { return keyed[k].second; });
}
