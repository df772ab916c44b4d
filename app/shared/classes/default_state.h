#pragma once

#include <memory>
#include <type_traits>

#include "shared/module/injector.h"

// The base of the state of a page with a controller: the controller is taken from the module's
// bindings when the page is made (a missing binding fails here) and released when the page
// closes, so a controller bound per page is new on the next visit. One bound for the whole
// module stays with the module and is released when it stops.
template <typename C>
class DefaultState {
public:
    explicit DefaultState(Injector& injector = Injector::instance()) : controller_(injector.get<C>()) {}
    ~DefaultState() { dispose(); }
    DefaultState(const DefaultState&) = delete;
    DefaultState& operator=(const DefaultState&) = delete;

    C& controller() const { return *controller_; }

    void dispose()
    {
        if (!controller_) return;
        // Only the last holder releases what the controller holds.
        if constexpr (std::is_base_of_v<IDisposable, C>)
            if (controller_.use_count() == 1) controller_->dispose();
        controller_.reset();
    }

private:
    std::shared_ptr<C> controller_;
};
