#include "shared/module/injector.h"

#include <algorithm>
#include <cxxabi.h>

namespace injector_detail {
std::string demangle(const char* name)
{
    int status = 0;
    char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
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
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (e.kind == Kind::Singleton && !e.created) {
            std::any value = e.factory(injector);
            e.instance = std::move(value);
            e.created = true;
            creationOrder_.push_back(&e);
        }
    }
}

void BindingScope::disposeAll()
{
    while (!creationOrder_.empty()) {
        Entry* e = creationOrder_.back();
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

std::any Injector::resolve(std::type_index type, const std::string& name)
{
    for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
        BindingScope::Entry* e = (*scope)->find(type);
        if (!e) continue;
        if (e->created && e->kind != BindingScope::Kind::Factory) return e->instance;
        if (std::find(resolving_.begin(), resolving_.end(), name) != resolving_.end()) {
            std::string chain;
            for (const auto& n : resolving_) chain += n + " -> ";
            throw InjectorException(QStringLiteral("Dependência circular: %1").arg(QString::fromStdString(chain + name)));
        }
        resolving_.push_back(name);
        std::any value;
        try {
            value = e->factory(*this);
        } catch (...) {
            resolving_.pop_back();
            throw;
        }
        resolving_.pop_back();
        if (e->kind == BindingScope::Kind::Factory) return value;
        e->instance = value;
        e->created = true;
        (*scope)->creationOrder_.push_back(e);
        return value;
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
