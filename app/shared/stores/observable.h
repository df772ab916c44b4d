#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

// The observable layer of the stores. Fields are Observable values; a Computed value is derived
// from what it reads, cached, and recomputed lazily on the next read after a change; an action
// batches its writes so that reactions run once, at its end; a Reaction runs a side effect when
// the value it watches changes. Dependencies are tracked while a computed value or a reaction
// reads. UI thread only. (Qt 6.4's property update groups re-evaluate a binding once per
// changed dependency, which is why this is not built on QProperty.)

namespace observable_detail {

class Source;

class Observer {
public:
    virtual ~Observer();
    virtual void markStale() = 0;
    void track(Source* source);
    void untrackAll();

private:
    friend class Source;
    std::vector<Source*> sources_;
};

class Source {
public:
    Source() = default;
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;
    virtual ~Source();
    void reportRead();      // registers the current reader, if any, as an observer
    void reportChanged();   // tells every observer

private:
    friend class Observer;
    std::vector<Observer*> observers_;
};

// The reader whose dependencies are being collected.
Observer*& currentReader();
// Reactions due at the end of the outermost action.
void schedule(std::function<void()> run, const void* key);
int& batchDepth();
void flush();

}  // namespace observable_detail

template <typename T>
class Observable : private observable_detail::Source {
public:
    Observable() = default;
    Observable(T value) : value_(std::move(value)) {}  // NOLINT: a field is declared with its initial value
    const T& value() const
    {
        const_cast<Observable*>(this)->reportRead();
        return value_;
    }
    const T& operator()() const { return value(); }
    void setValue(T value)
    {
        if constexpr (requires(const T& a, const T& b) { a == b; }) {
            if (value_ == value) return;
        }
        value_ = std::move(value);
        reportChanged();
    }
    Observable& operator=(T value)
    {
        setValue(std::move(value));
        return *this;
    }
    // Changes the value in place and notifies.
    template <typename Fn>
    void modify(Fn&& fn)
    {
        fn(value_);
        reportChanged();
    }

private:
    T value_{};
};

template <typename T>
class Computed : private observable_detail::Source, private observable_detail::Observer {
public:
    explicit Computed(std::function<T()> compute) : compute_(std::move(compute)) {}
    const T& value() const
    {
        auto* self = const_cast<Computed*>(this);
        self->reportRead();
        if (!cache_) self->recompute();
        return *cache_;
    }
    const T& operator()() const { return value(); }

private:
    void recompute()
    {
        untrackAll();
        auto*& reader = observable_detail::currentReader();
        auto* previous = reader;
        reader = this;
        try {
            cache_ = compute_();
        } catch (...) {
            reader = previous;
            throw;
        }
        reader = previous;
    }
    void markStale() override
    {
        if (!cache_) return;
        cache_.reset();
        reportChanged();
    }
    std::function<T()> compute_;
    std::optional<T> cache_;
};

// Calls `effect` with the new value each time the watched expression's value changes (not at
// creation). Destroying the reaction stops it.
template <typename T>
class Reaction : private observable_detail::Observer {
public:
    Reaction(std::function<T()> expression, std::function<void(const T&)> effect)
        : expression_(std::move(expression)), effect_(std::move(effect))
    {
        last_ = evaluate();
    }
    ~Reaction() override
    {
        if (aliveShared_) *aliveShared_ = false;
    }
    Reaction(const Reaction&) = delete;
    Reaction& operator=(const Reaction&) = delete;

private:
    T evaluate()
    {
        untrackAll();
        auto*& reader = observable_detail::currentReader();
        auto* previous = reader;
        reader = this;
        T v = expression_();
        reader = previous;
        return v;
    }
    void markStale() override
    {
        observable_detail::schedule([this, alive = aliveFlag()] {
            if (!*alive) return;
            T v = evaluate();
            if constexpr (requires(const T& a, const T& b) { a == b; }) {
                if (v == last_) return;
            }
            last_ = v;
            effect_(last_);
        }, this);
    }
    std::shared_ptr<bool> aliveFlag()
    {
        if (!aliveShared_) aliveShared_ = std::make_shared<bool>(true);
        return aliveShared_;
    }

    std::function<T()> expression_;
    std::function<void(const T&)> effect_;
    T last_{};
    std::shared_ptr<bool> aliveShared_;
};

// Runs `fn` with the reactions deferred to its end: they run once, with the final values.
template <typename Fn>
decltype(auto) action(Fn&& fn)
{
    struct Batch {
        Batch() { ++observable_detail::batchDepth(); }
        ~Batch()
        {
            if (--observable_detail::batchDepth() == 0) observable_detail::flush();
        }
    } batch;
    return fn();
}

// A list that notifies on every change, also in place.
template <typename T>
class ObservableList {
public:
    const std::vector<T>& items() const { return items_.value(); }
    size_t size() const { return items().size(); }
    void set(std::vector<T> items) { items_.modify([&](auto& v) { v = std::move(items); }); }
    void add(T item) { items_.modify([&](auto& v) { v.push_back(std::move(item)); }); }
    void removeAt(size_t i) { items_.modify([&](auto& v) { v.erase(v.begin() + static_cast<std::ptrdiff_t>(i)); }); }
    template <typename Fn>
    void modify(Fn&& fn) { items_.modify(std::forward<Fn>(fn)); }

private:
    Observable<std::vector<T>> items_;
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
