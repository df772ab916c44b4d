#pragma once

#include <functional>

// Lets a registration page hand the record it saved or deleted to the list it came from, which
// then changes that one entry in place instead of reading the table again.
template <typename T>
class OnDataChangedController {
public:
    using Listener = std::function<void(const T& record, bool deleted)>;
    virtual ~OnDataChangedController() = default;
    void setOnDataChangedListener(Listener listener) { listener_ = std::move(listener); }
    bool hasOnDataChangedListener() const { return static_cast<bool>(listener_); }
    void notifyOnDataChanged(const T& record, bool deleted)
    {
        if (listener_) listener_(record, deleted);
    }

private:
    Listener listener_;
};
