#include "shared/comprovante/impressao_thread.h"

#include <exception>
#include <mutex>

#include <QHash>

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace ImpressaoThread {

QThreadPool& pool()
{
    static QThreadPool* p = [] {
        auto* pool = new QThreadPool;  // lives to the end of the process, as its thread may
        pool->setMaxThreadCount(1);
        pool->setExpiryTimeout(-1);
        pool->setObjectName(QStringLiteral("impressao"));
        return pool;
    }();
    return *p;
}

namespace {

QThreadPool& poolDoEndereco(const QString& endereco)
{
    static std::mutex m;
    static QHash<QString, QThreadPool*> pools;  // one per address, alive to the end of the process
    std::lock_guard lock(m);
    QThreadPool*& p = pools[endereco];
    if (!p) {
        p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setObjectName(QStringLiteral("impressao ") + endereco);
    }
    return *p;
}

QCoro::Task<void> runOn(QThreadPool& alvo, std::function<void()> job)
{
    QFuture<std::exception_ptr> future = QtConcurrent::run(&alvo, [job = std::move(job)]() -> std::exception_ptr {
        try {
            job();
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    });
    std::exception_ptr erro = co_await std::move(future);
    if (erro) std::rethrow_exception(erro);
}

}  // namespace

QCoro::Task<void> run(std::function<void()> job)
{
    QCoro::Task<void> t = runOn(pool(), std::move(job));
    co_await std::move(t);
}

QCoro::Task<void> run(std::function<void()> job, const QString& endereco)
{
    QCoro::Task<void> t = runOn(poolDoEndereco(endereco), std::move(job));
    co_await std::move(t);
}

}  // namespace ImpressaoThread
