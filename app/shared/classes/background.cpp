#include "shared/classes/background.h"

#include <algorithm>

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

namespace Background {

QThreadPool& pool()
{
    static QThreadPool* instance = [] {
        auto* p = new QThreadPool;  // never destroyed: workers may still finish during exit
        p->setObjectName(QStringLiteral("background"));
        // Enough for a few slow calls at once (a server that hangs, a device that is late)
        // whatever the number of cores.
        p->setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
        p->setExpiryTimeout(60'000);
        // Work still running when the application object goes away ends first, while Qt still
        // stands (time zones, the database), not during the static destruction after main.
        qAddPostRoutine([] { pool().waitForDone(5000); });
        return p;
    }();
    return *instance;
}

namespace detail {

// Where the scheduler ranks threads (a real-time policy, Windows) a long read on the pool then
// never holds the UI thread's timers and painting back; under Linux's usual policy it changes
// nothing.
void abaixoDaUi()
{
    thread_local bool feito = false;
    if (feito) return;
    feito = true;
    QThread::currentThread()->setPriority(QThread::LowPriority);
}

QFuture<void> lancar(Trabalho* job)
{
    struct Apagar {
        void operator()(Trabalho* t) const { t->destruir(t); }
    };
    return QtConcurrent::run(&pool(), [job = std::unique_ptr<Trabalho, Apagar>(job)] {
        abaixoDaUi();
        job->executar(*job);
    });
}

}  // namespace detail

void soltar(std::shared_ptr<const void> dados)
{
    if (!dados) return;
    (void)start([d = std::move(dados)]() mutable { d.reset(); });
}

}  // namespace Background
