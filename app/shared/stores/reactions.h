#pragma once

#include <memory>
#include <vector>

#include "shared/stores/observable.h"

// The reactions an owner keeps while it lives.
template <typename T>
class Reactions {
public:
    template <typename F, typename E>
    void add(F expression, E effect)
    {
        list_.push_back(std::make_unique<Reaction<T>>(std::move(expression), std::move(effect)));
    }

private:
    std::vector<std::unique_ptr<Reaction<T>>> list_;
};
