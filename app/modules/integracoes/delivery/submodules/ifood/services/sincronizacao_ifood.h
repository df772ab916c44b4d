#pragma once

#include <functional>

class Injector;
class QString;
class Transaction;

// Queues a catalogue change for the marketplace when its integration is on and signed in.
class ISincronizacaoIFood {
public:
    virtual ~ISincronizacaoIFood() = default;
    virtual void gerarSincronizacaoIFood(const QString& nomeEntidade, const QString& idEntidade, Transaction* txn = nullptr) = 0;
};

namespace SincronizacaoIFood {
using Gerar = std::function<void(const QString& nomeEntidade, const QString& idEntidade, Transaction* txn)>;
// The queueing on the marketplace's settings service and change records of `injector`; empty
// while either is not bound.
Gerar ligar(Injector& injector);
}  // namespace SincronizacaoIFood
