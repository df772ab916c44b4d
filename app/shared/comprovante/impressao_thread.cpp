#include "shared/comprovante/impressao_thread.h"

#include <exception>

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

QCoro::Task<void> run(std::function<void()> job)
{
    QFuture<std::exception_ptr> future = QtConcurrent::run(&pool(), [job = std::move(job)]() -> std::exception_ptr {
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

}  // namespace ImpressaoThread
