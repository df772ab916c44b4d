#pragma once

#include <algorithm>
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <deque>
#include <vector>

#include "shared/exceptions/app_exception.h"

class Injector;

// Something a binding can release when its module stops (services, controllers).
class IDisposable {
public:
    virtual ~IDisposable() = default;
    virtual void dispose() = 0;
};

// An unknown binding or a cycle; the text names the types involved.
class InjectorException : public AppException {
public:
    using AppException::AppException;
};

namespace injector_detail {
std::string demangle(const char* name);
template <typename T>
std::string typeName()
{
    return demangle(typeid(T).name());
}
}  // namespace injector_detail

// Bindings of one module, registered by interface type. A scope lives while its module is
// started; its singletons are released in the reverse order of their creation when it stops.
class BindingScope {
public:
    enum class Kind { LazySingleton, Singleton, Factory };

    explicit BindingScope(std::string name) : name_(std::move(name)) {}
    ~BindingScope();
    BindingScope(const BindingScope&) = delete;
    BindingScope& operator=(const BindingScope&) = delete;

    const std::string& name() const { return name_; }

    // `factory(Injector&)` gives what becomes a std::shared_ptr<I>. Taken as it is, not through a
    // std::function of its own: each binding then instantiates one std::function, not three.
    template <typename I, typename F>
    void add(Kind kind, F factory)
    {
        Entry e;
        e.type = typeid(I);
        e.typeName = injector_detail::typeName<I>();
        e.kind = kind;
        e.factory = [factory = std::move(factory)](Injector& inj) -> std::any { return std::shared_ptr<I>(factory(inj)); };
        e.dispose = [](std::any& instance) {
            auto p = std::any_cast<std::shared_ptr<I>>(&instance);
            if (!p || !*p) return;
            if constexpr (std::is_base_of_v<IDisposable, I>) {
                (*p)->dispose();
            } else if constexpr (std::is_polymorphic_v<I>) {
                // Bound under an interface; the object itself may still hold something to release.
                if (auto* d = dynamic_cast<IDisposable*>(p->get())) d->dispose();
            }
        };
        entries_.push_back(std::move(e));
    }

    bool contains(std::type_index type) const;
    // Creates the eager singletons (in binding order).
    void startEager(Injector& injector);
    // Releases the singletons, the newest first.
    void disposeAll();

private:
    friend class Injector;
    struct Entry {
        std::type_index type = typeid(void);
        std::string typeName;
        Kind kind = Kind::LazySingleton;
        std::function<std::any(Injector&)> factory;
        void (*dispose)(std::any&) = nullptr;
        std::any instance;
        bool created = false;
    };
    Entry* find(std::type_index type);

    std::string name_;
    std::deque<Entry> entries_;  // stable addresses: creationOrder_ points into it
    std::vector<Entry*> creationOrder_;
};

// Answers requests by type. Scopes form a stack: the most recently started module answers
// first, the root module last. A binding's factory sees only its own scope and those below it,
// so a root singleton never captures a binding of a feature module that happens to be open.
class Injector {
public:
    Injector() = default;
    Injector(const Injector&) = delete;
    Injector& operator=(const Injector&) = delete;

    // Registration into the scope being built (see Module::start).
    template <typename I, typename F>
    void bindLazySingleton(F factory)
    {
        current().add<I>(BindingScope::Kind::LazySingleton, wrap<I>(std::move(factory)));
    }
    template <typename I, typename F>
    void bindSingleton(F factory)
    {
        current().add<I>(BindingScope::Kind::Singleton, wrap<I>(std::move(factory)));
    }
    template <typename I, typename F>
    void bindFactory(F factory)
    {
        current().add<I>(BindingScope::Kind::Factory, wrap<I>(std::move(factory)));
    }
    // Binds an object made elsewhere.
    template <typename I>
    void bindInstance(std::shared_ptr<I> instance)
    {
        current().add<I>(BindingScope::Kind::LazySingleton, [instance](Injector&) { return instance; });
    }

    template <typename I>
    std::shared_ptr<I> get()
    {
        std::any a = resolve(typeid(I), injector_detail::typeName<I>());
        return std::any_cast<std::shared_ptr<I>>(a);
    }
    template <typename I>
    bool isBound() const
    {
        for (size_t i = 0; i < visibleScopes(); ++i)
            if (scopes_[i]->contains(typeid(I))) return true;
        return false;
    }

    // Scope stack, driven by the module lifecycle.
    BindingScope& pushScope(const std::string& name);
    void popScope(BindingScope& scope);  // disposes it; scopes above it stay
    size_t scopeCount() const { return scopes_.size(); }

    // The process-wide injector of the running application.
    static Injector& instance();

private:
    template <typename I, typename F>
    static auto wrap(F factory)
    {
        if constexpr (std::is_invocable_v<F, Injector&>) {
            return [f = std::move(factory)](Injector& inj) { return std::shared_ptr<I>(f(inj)); };
        } else {
            return [f = std::move(factory)](Injector&) { return std::shared_ptr<I>(f()); };
        }
    }
    friend class BindingScope;
    BindingScope& current();
    std::any resolve(std::type_index type, const std::string& name);
    // Runs the entry's factory with only the scopes up to `scopeIndex` visible.
    std::any create(size_t scopeIndex, BindingScope::Entry& entry);
    size_t visibleScopes() const { return std::min(visible_, scopes_.size()); }
    size_t indexOf(const BindingScope& scope) const;

    std::vector<std::unique_ptr<BindingScope>> scopes_;
    BindingScope* building_ = nullptr;
    std::vector<std::string> resolving_;
    size_t visible_ = static_cast<size_t>(-1);  // how many scopes, from the root, a request sees

public:
    // Sets the scope that bind* calls go to while a module declares its bindings.
    void setBuilding(BindingScope* scope) { building_ = scope; }
};
