#pragma once

#include <functional>

#include <qcoro/qcorotask.h>

class QString;
class QThreadPool;

// The one print thread: every job and every drawer opening runs on it, one after the other in
// the order they were asked for, so a printer that does not answer never freezes the counter.
namespace ImpressaoThread {

QThreadPool& pool();
// Runs `job` on the print thread; the awaiting coroutine goes on with its exception, if any.
QCoro::Task<void> run(std::function<void()> job);
// Runs `job` on the thread of that printer address: jobs to one address keep their order, and
// a printer that does not answer holds only its own queue.
QCoro::Task<void> run(std::function<void()> job, const QString& endereco);

}  // namespace ImpressaoThread
