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
// reads. Stores live on the UI thread: a tracked read elsewhere is refused (std::logic_error);
// `peek()` reads without tracking. The tracking state is kept per thread. A reaction whose
// expression or effect throws while being re-run is logged and skipped; nothing of it reaches
// the writer. (Qt 6.4's property update groups re-evaluate a binding once per changed
// dependency, which is why this is not built on QProperty.)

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

// The reader whose dependencies are being collected, on this thread.
Observer*& currentReader();
// Reactions due at the end of the outermost action.
void schedule(std::function<void()> run, const void* key);
int& batchDepth();
// Runs what is due; a failing reaction is logged and the others still run.
void flush() noexcept;
// Writes a reaction's failure to the error log.
void logFailure(std::exception_ptr error) noexcept;

// Makes `reader` the current reader for its lifetime, also when the reading throws.
class ReaderScope {
public:
    explicit ReaderScope(Observer* reader) : slot_(currentReader()), previous_(slot_) { slot_ = reader; }
    ~ReaderScope() { slot_ = previous_; }
    ReaderScope(const ReaderScope&) = delete;
    ReaderScope& operator=(const ReaderScope&) = delete;

private:
    Observer*& slot_;
    Observer* previous_;
};

// Defers reactions to the end of the outermost batch.
class Batch {
public:
    Batch() { ++batchDepth(); }
    ~Batch()
    {
        if (--batchDepth() == 0) flush();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
};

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
    // The value without becoming a dependency of the current reader.
    const T& peek() const { return value_; }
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
        const_cast<Computed*>(this)->reportRead();
        return peek();
    }
    const T& operator()() const { return value(); }
    // The value without becoming a dependency of the current reader.
    const T& peek() const
    {
        auto* self = const_cast<Computed*>(this);
        if (!cache_) self->recompute();
        return *cache_;
    }

private:
    void recompute()
    {
        untrackAll();
        // Watched from here on, also when the computation throws: a later change of what it
        // read before failing must still reach its readers.
        watched_ = true;
        observable_detail::ReaderScope scope(this);
        cache_ = compute_();
    }
    void markStale() override
    {
        if (!watched_) return;
        watched_ = false;
        cache_.reset();
        reportChanged();
    }
    std::function<T()> compute_;
    std::optional<T> cache_;
    bool watched_ = false;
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
        observable_detail::ReaderScope scope(this);
        return expression_();
    }
    void markStale() override
    {
        std::shared_ptr<bool> alive = aliveFlag();
        // Keyed by the flag, not by `this`: a reaction made at the address of one destroyed in
        // the same batch is still run.
        const void* key = alive.get();
        observable_detail::schedule([this, alive = std::move(alive)] {
            if (!*alive) return;
            T v = evaluate();
            if constexpr (requires(const T& a, const T& b) { a == b; }) {
                if (v == last_) return;
            }
            last_ = v;
            effect_(last_);
        }, key);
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

// Runs `fn` with the reactions deferred to its end: they run once, with the final values, also
// when `fn` throws (its exception then goes on to the caller).
template <typename Fn>
decltype(auto) action(Fn&& fn)
{
    observable_detail::Batch batch;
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
