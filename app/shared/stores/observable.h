#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include <QObject>
#include <QProperty>
#include <QString>
#include <qcoro/qcorotask.h>

// The observable layer of the stores: fields are QProperty values, computed values are
// bindings over them, an action batches its writes so readers are told once, and a reaction
// runs a side effect when the value it watches changes.

template <typename T>
using Observable = QProperty<T>;

// A cached value derived from observables; recomputed when what it read changes.
template <typename T>
class Computed {
public:
    explicit Computed(std::function<T()> compute) { property_.setBinding(std::move(compute)); }
    T value() const { return property_.value(); }
    T operator()() const { return property_.value(); }
    QBindable<T> bindable() { return QBindable<T>(&property_); }

private:
    QProperty<T> property_;
};

// Runs `fn` with every observable write deferred to its end: readers see one change.
template <typename Fn>
decltype(auto) action(Fn&& fn)
{
    struct Group {
        Group() { Qt::beginPropertyUpdateGroup(); }
        ~Group() { Qt::endPropertyUpdateGroup(); }
    } group;
    return fn();
}

// Calls `effect` with the new value each time the watched expression's value changes (not at
// creation). Destroying the reaction stops it.
template <typename T>
class Reaction {
public:
    Reaction(std::function<T()> expression, std::function<void(const T&)> effect)
        : effect_(std::move(effect))
    {
        watched_.setBinding(std::move(expression));
        notifier_ = watched_.addNotifier([this] { effect_(watched_.value()); });
    }
    Reaction(const Reaction&) = delete;
    Reaction& operator=(const Reaction&) = delete;

private:
    QProperty<T> watched_;
    std::function<void(const T&)> effect_;
    QPropertyNotifier notifier_;
};

// A list that notifies on every change, also in place.
template <typename T>
class ObservableList {
public:
    const std::vector<T>& items() const
    {
        (void)version_.value();  // registers the dependency of a binding that reads the list
        return items_;
    }
    size_t size() const { return items().size(); }
    void set(std::vector<T> items) { items_ = std::move(items); touch(); }
    void add(T item) { items_.push_back(std::move(item)); touch(); }
    void removeAt(size_t i) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i)); touch(); }
    template <typename Fn>
    void modify(Fn&& fn) { fn(items_); touch(); }
    QBindable<int> version() { return QBindable<int>(&version_); }

private:
    void touch() { version_ = version_.value() + 1; }
    std::vector<T> items_;
    QProperty<int> version_{0};
};

// A one-shot gate that waiters can wait for; opened once, or failed with an error that every
// waiter then receives.
class Gate : public QObject {
    Q_OBJECT
public:
    bool isOpen() const { return open_; }
    bool isFailed() const { return static_cast<bool>(error_); }
    void open();
    void fail(std::exception_ptr error);
    QCoro::Task<void> wait();

signals:
    void settled();

private:
    bool open_ = false;
    std::exception_ptr error_;
};

// Starts work nobody awaits; a failure goes to the error log instead of vanishing.
void detach(QCoro::Task<void>&& task);
