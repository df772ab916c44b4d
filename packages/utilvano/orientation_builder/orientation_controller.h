#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "utilvano/exceptions/utilvano_exception.h"

namespace utilvano {

enum class Orientation { portrait, landscape };

// Landscape when the area is wider than high, or, with `landscapeWidth`, wider than that width
// whatever the height.
inline Orientation orientationFor(double maxWidth, double maxHeight, std::optional<double> landscapeWidth = std::nullopt)
{
    const bool landscape = landscapeWidth ? maxWidth > *landscapeWidth : maxWidth > maxHeight;
    return landscape ? Orientation::landscape : Orientation::portrait;
}

// Keeps the content built for the current orientation and replaces it only when the orientation
// flips, so a resize within one orientation keeps the same tree. `Content` is whatever the page
// builds (a widget pointer, a layout). Listeners are keyed by their owner.
template <typename Content>
class OrientationController {
public:
    using Listener = std::function<void(Orientation)>;

    // Returns whether the content was taken (the orientation flipped); otherwise it is dropped.
    bool setBuild(Content content, Orientation orientation)
    {
        if (orientation_ == orientation) return false;
        content_ = std::move(content);
        orientation_ = orientation;
        notifying_ = true;
        try {
            for (auto& [owner, listener] : listeners_) listener(orientation);
        } catch (...) {
            notifying_ = false;
            throw;
        }
        notifying_ = false;
        return true;
    }

    const std::optional<Content>& current() const { return content_; }
    const std::optional<Orientation>& orientation() const { return orientation_; }

    // Only after the first layout pass set an orientation.
    bool isLandscape() const
    {
        if (!orientation_) throw std::logic_error("OrientationController: no layout pass yet");
        return *orientation_ == Orientation::landscape;
    }

    void addListener(const void* owner, Listener listener)
    {
        checkNotNotifying();
        for (const auto& entry : listeners_)
            if (entry.first == owner)
                throw ArgumentException(QStringLiteral("Invalid argument(s) (orientationCallback): Listener already added"));
        listeners_.emplace_back(owner, std::move(listener));
    }
    void removeListener(const void* owner)
    {
        checkNotNotifying();
        std::erase_if(listeners_, [owner](const auto& entry) { return entry.first == owner; });
    }

private:
    void checkNotNotifying() const
    {
        if (notifying_) throw std::logic_error("OrientationController: listeners changed while they run");
    }

    std::optional<Content> content_;
    std::optional<Orientation> orientation_;
    std::vector<std::pair<const void*, Listener>> listeners_;
    bool notifying_ = false;
};

}  // namespace utilvano
