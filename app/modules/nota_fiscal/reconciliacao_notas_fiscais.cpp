/*
 * Runs at most one background job at a time in the process and lets other threads block until it
 * ends. A flag under a mutex tells whether a job is under way; the detached worker clears it and
 * wakes the waiters.
 */
#include "modules/nota_fiscal/reconciliacao_notas_fiscais.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "shared/exceptions/app_exception.h"
#include "shared/services/logger.h"

namespace {

std::mutex reconciliacaoMutex;
std::condition_variable reconciliacaoTerminou;
bool reconciliacaoRodando = false;

}  // namespace

void ReconciliacaoNotasFiscais::iniciar(std::function<void()> trabalho)
{
    {
        std::lock_guard lock(reconciliacaoMutex);
        if (reconciliacaoRodando) return;
        // Raised before the thread starts, so a wait that begins right after this call already
        // blocks.
        reconciliacaoRodando = true;
    }
    std::thread([trabalho = std::move(trabalho)]() mutable {
        // An exception leaving the thread function would terminate the process.
        try {
            trabalho();
        } catch (const AppException& e) {
            Logger::saveLogFile(e.message(), Logger::currentStackTrace());
        } catch (const std::exception& e) {
            Logger::saveLogFile(e, Logger::currentStackTrace());
        } catch (...) {
            Logger::saveLogFile(QStringLiteral("Falha desconhecida ao consultar as notas fiscais indefinidas."));
        }
        trabalho = nullptr;  // what it holds goes before anyone is told it ended
        {
            std::lock_guard lock(reconciliacaoMutex);
            reconciliacaoRodando = false;
        }
        reconciliacaoTerminou.notify_all();
    }).detach();
}

void ReconciliacaoNotasFiscais::aguardar()
{
    std::unique_lock lock(reconciliacaoMutex);
    // The predicate covers spurious wake-ups and a run that ended before the wait began.
    reconciliacaoTerminou.wait(lock, [] { return !reconciliacaoRodando; });
}
