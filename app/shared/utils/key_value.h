#pragma once

// A key paired with a value: a form of payment or a cash operation with its amount.
template <typename K, typename V>
struct KeyValue {
    K key;
    V value;

    friend bool operator==(const KeyValue&, const KeyValue&) = default;
};
