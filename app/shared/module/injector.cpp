/*
 * Resolves objects by type from a stack of binding scopes. A request walks down from the newest
 * visible scope to the first one that binds the type; a kept instance is returned, otherwise the
 * factory runs, and its own requests come back the same way. The list of types under construction
 * and the visible depth are shared by these nested calls. Singletons are recorded as they are
 * made, which sets the order of their release.
 */
#include "shared/module/injector.h"

#include <algorithm>
#include <cxxabi.h>

namespace injector_detail {
std::string demangle(const char* name)
{
    int status = 0;
    char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    // The raw name is used when demangling fails. The buffer is allocated with malloc, so the text
    // is copied here and the buffer freed below.
    std::string out = status == 0 && text ? text : name;
    std::free(text);
    return out;
}
}  // namespace injector_detail

BindingScope::~BindingScope() { disposeAll(); }

bool BindingScope::contains(std::type_index type) const
{
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.type == type; });
}

BindingScope::Entry* BindingScope::find(std::type_index type)
{
    // The last binding of a type wins, so a module can override an imported one.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (it->type == type) return &*it;
    return nullptr;
}

void BindingScope::startEager(Injector& injector)
{
    const size_t index = injector.indexOf(*this);
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        // An earlier factory may have created this entry as its dependency; running it again would
        // make a second instance.
        if (e.kind == Kind::Singleton && !e.created) injector.create(index, e);
    }
}

void BindingScope::disposeAll()
{
    while (!creationOrder_.empty()) {
        Entry* e = creationOrder_.back();
        // Off the list before dispose runs, so a nested call cannot release the same entry twice.
        creationOrder_.pop_back();
        e->dispose(e->instance);
        e->instance.reset();
        e->created = false;
    }
}

BindingScope& Injector::pushScope(const std::string& name)
{
    scopes_.push_back(std::make_unique<BindingScope>(name));
    return *scopes_.back();
}

void Injector::popScope(BindingScope& scope)
{
    auto it = std::find_if(scopes_.begin(), scopes_.end(), [&](const auto& s) { return s.get() == &scope; });
    if (it == scopes_.end()) return;
    // The scope leaves the stack before its objects are disposed, so requests made during disposal
    // no longer find it.
    std::unique_ptr<BindingScope> owned = std::move(*it);
    scopes_.erase(it);
    if (building_ == owned.get()) building_ = nullptr;
    owned->disposeAll();
}

BindingScope& Injector::current()
{
    if (building_) return *building_;
    if (scopes_.empty()) pushScope("root");
    return *scopes_.back();
}

size_t Injector::indexOf(const BindingScope& scope) const
{
    for (size_t i = 0; i < scopes_.size(); ++i)
        if (scopes_[i].get() == &scope) return i;
    return scopes_.size();
}

std::any Injector::create(size_t scopeIndex, BindingScope::Entry& e)
{
    // If A needs B and B needs A, the third nested call finds A still listed and reports "A -> B
    // -> A".
    if (std::find(resolving_.begin(), resolving_.end(), e.typeName) != resolving_.end()) {
        std::string chain;
        for (const auto& n : resolving_) chain += n + " -> ";
        throw InjectorException(QStringLiteral("Dependência circular: %1").arg(QString::fromStdString(chain + e.typeName)));
    }
    struct Restore {
        Injector& injector;
        size_t visible;
        ~Restore()
        {
            injector.visible_ = visible;
            injector.resolving_.pop_back();
        }
    };
    resolving_.push_back(e.typeName);
    Restore restore{*this, visible_};
    // With 3 scopes visible and a binding in scope 1, the factory sees min(3, 2) = 2 scopes, 0 and
    // 1. Restore undoes this even when the factory throws.
    visible_ = std::min(visible_, scopeIndex + 1);
    std::any value = e.factory(*this);
    if (e.kind == BindingScope::Kind::Factory) return value;
    e.instance = value;
    e.created = true;
    // Recorded after the factory returns, so dependencies created by it stand earlier and are
    // released later.
    if (scopeIndex < scopes_.size()) scopes_[scopeIndex]->creationOrder_.push_back(&e);
    return value;
}

std::any Injector::resolve(std::type_index type, const std::string& name)
{
    for (size_t i = visibleScopes(); i-- > 0;) {
        BindingScope::Entry* e = scopes_[i]->find(type);
        if (!e) continue;
        if (e->created && e->kind != BindingScope::Kind::Factory) return e->instance;
        return create(i, *e);
    }
    std::string chain;
    for (const auto& n : resolving_) chain += " (pedido por " + n + ")";
    throw InjectorException(QStringLiteral("Nenhuma ligação registrada para o tipo %1%2")
                                .arg(QString::fromStdString(name), QString::fromStdString(chain)));
}

Injector& Injector::instance()
{
    static Injector injector;
    return injector;
}
