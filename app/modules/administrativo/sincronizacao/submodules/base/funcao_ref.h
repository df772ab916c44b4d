#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace sinc {

template <typename Assinatura>
class FuncaoRef;

// A callable borrowed for one call: the sync loops, compiled once, reach an entity's typed steps
// through these without a std::function per entity. Never kept past the call it is passed to.
template <typename R, typename... A>
class FuncaoRef<R(A...)> {
public:
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FuncaoRef>>>
    FuncaoRef(F&& f) noexcept  // NOLINT: made from lambdas at the call
        : objeto_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          chamar_([](void* o, A... a) -> R { return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<A>(a)...); })
    {
    }
    R operator()(A... a) const { return chamar_(objeto_, std::forward<A>(a)...); }

private:
    void* objeto_;
    R (*chamar_)(void*, A...);
};

}  // namespace sinc
