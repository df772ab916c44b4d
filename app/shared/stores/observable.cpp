#include "shared/stores/observable.h"

#include <algorithm>

#include <qcoro/qcorosignal.h>

#include "shared/services/logger.h"

namespace observable_detail {

Observer::~Observer() { untrackAll(); }

void Observer::track(Source* source)
{
    if (std::find(sources_.begin(), sources_.end(), source) != sources_.end()) return;
    sources_.push_back(source);
    source->observers_.push_back(this);
}

void Observer::untrackAll()
{
    for (Source* s : sources_) std::erase(s->observers_, this);
    sources_.clear();
}

Source::~Source()
{
    for (Observer* o : observers_) std::erase(o->sources_, this);
}

void Source::reportRead()
{
    if (Observer* reader = currentReader()) reader->track(this);
}

void Source::reportChanged()
{
    // Copy: an observer may untrack while being told.
    const std::vector<Observer*> observers = observers_;
    ++batchDepth();
    for (Observer* o : observers)
        if (std::find(observers_.begin(), observers_.end(), o) != observers_.end()) o->markStale();
    if (--batchDepth() == 0) flush();
}

Observer*& currentReader()
{
    static Observer* reader = nullptr;
    return reader;
}

namespace {
struct Pending {
    const void* key;
    std::function<void()> run;
};
std::vector<Pending>& pending()
{
    static std::vector<Pending> list;
    return list;
}
}  // namespace

void schedule(std::function<void()> run, const void* key)
{
    auto& list = pending();
    for (const Pending& p : list)
        if (p.key == key) return;  // once per batch
    list.push_back({key, std::move(run)});
}

int& batchDepth()
{
    static int depth = 0;
    return depth;
}

void flush()
{
    // Reactions may write again; keep going until nothing is due.
    ++batchDepth();
    while (!pending().empty()) {
        std::vector<Pending> due;
        due.swap(pending());
        for (Pending& p : due) p.run();
    }
    --batchDepth();
}

}  // namespace observable_detail

void Gate::open()
{
    if (open_ || error_) return;
    open_ = true;
    emit settled();
}

void Gate::fail(std::exception_ptr error)
{
    if (open_ || error_) return;
    error_ = std::move(error);
    emit settled();
}

QCoro::Task<void> Gate::wait()
{
    if (!open_ && !error_) co_await qCoro(this, &Gate::settled);
    if (error_) std::rethrow_exception(error_);
}

void detach(QCoro::Task<void>&& task)
{
    task.then([] {}, [](const std::exception& e) { Logger::saveLogFile(e, Logger::currentStackTrace()); });
}
