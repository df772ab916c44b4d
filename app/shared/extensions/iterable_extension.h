#pragma once

#include <iterator>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

// Searching, grouping and totalling of any range (QList, std::vector, ...).
namespace IterableExtension {

template <typename Range>
using ElementOf = std::decay_t<decltype(*std::begin(std::declval<const Range&>()))>;

// Keys in the order they were first seen, each with its elements in their order.
template <typename K, typename T>
using Groups = std::vector<std::pair<K, std::vector<T>>>;

template <typename Range, typename Test>
std::optional<ElementOf<Range>> findOrNull(const Range& range, Test&& test)
{
    for (const auto& element : range)
        if (test(element)) return element;
    return std::nullopt;
}

template <typename Range>
std::optional<ElementOf<Range>> lastOrNull(const Range& range)
{
    std::optional<ElementOf<Range>> last;
    if (std::begin(range) == std::end(range)) return last;
    if constexpr (requires { std::prev(std::end(range)); })
        last = *std::prev(std::end(range));
    else
        for (const auto& element : range) last = element;
    return last;
}

template <typename Range, typename KeyOf>
auto groupBy(const Range& range, KeyOf&& keyOf)
{
    using T = ElementOf<Range>;
    using K = std::decay_t<decltype(keyOf(std::declval<const T&>()))>;
    Groups<K, T> groups;
    std::map<K, std::size_t> index;
    for (const auto& element : range) {
        K key = keyOf(element);
        auto [it, added] = index.try_emplace(key, groups.size());
        if (added) groups.emplace_back(std::move(key), std::vector<T>{});
        groups[it->second].second.push_back(element);
    }
    return groups;
}

// 0 for an empty range; otherwise the values added from first to last.
template <typename Range, typename ValueOf>
auto sum(const Range& range, ValueOf&& valueOf)
{
    using V = std::decay_t<decltype(valueOf(*std::begin(range)))>;
    V total{};
    for (const auto& element : range) total = total + valueOf(element);
    return total;
}

}  // namespace IterableExtension
