#include "shared/stores/observable.h"

#include <algorithm>
#include <stdexcept>

#include <QCoreApplication>
#include <QThread>
#include <qcoro/qcorosignal.h>


#include "shared/services/logger.h"

namespace observable_detail {

Observer::~Observer() { untrackAll(); }

void Observer::track(Source* source)
{
    if (std::find(sources_.begin(), sources_.end(), source) != sources_.end()) return;
    // Most readers read a handful of values and most values have a few readers: room for them
    // at once saves the reallocations of growing one by one.
    if (sources_.capacity() == 0) sources_.reserve(8);
    if (source->observers_.capacity() == 0) source->observers_.reserve(4);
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

namespace {
bool foraDaThreadDaInterface()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() != app->thread();
}
}  // namespace

void Source::reportRead()
{
    Observer* reader = currentReader();
    if (!reader) return;
    // The observer lists belong to the UI thread; a worker reads with peek().
    if (foraDaThreadDaInterface())
        throw std::logic_error("Leitura rastreada de um valor observável fora da thread da interface");
    reader->track(this);
}

void Source::reportChanged()
{
    // Copy: an observer may untrack while being told.
    const std::vector<Observer*> observers = observers_;
    Batch batch;
    for (Observer* o : observers)
        if (std::find(observers_.begin(), observers_.end(), o) != observers_.end()) o->markStale();
}

Observer*& currentReader()
{
    thread_local Observer* reader = nullptr;
    return reader;
}

namespace {
struct Pending {
    const void* key;
    std::function<void()> run;
};
std::vector<Pending>& pending()
{
    thread_local std::vector<Pending> list;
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
    thread_local int depth = 0;
    return depth;
}

void logFailure(std::exception_ptr error) noexcept
{
    try {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            Logger::saveLogFile(e, Logger::currentStackTrace());
        } catch (...) {
            Logger::saveLogFile(QStringLiteral("Erro desconhecido em uma reação"), Logger::currentStackTrace());
        }
    } catch (...) {
        // The log never throws; nothing else is left to do here.
    }
}

void flush() noexcept
{
    // Reactions may write again; keep going until nothing is due. The depth is held above zero
    // meanwhile so those writes only queue.
    ++batchDepth();
    while (!pending().empty()) {
        std::vector<Pending> due;
        due.swap(pending());
        for (Pending& p : due) {
            try {
                p.run();
            } catch (...) {
                logFailure(std::current_exception());
            }
        }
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
