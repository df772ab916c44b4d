#pragma once

#include <functional>

#include <QString>

class SincronizacaoContract;
struct SincronizacaoDto;
class Transaction;

// One synchronised entity as the engine sees it: its path and names, how to send one queued row
// and how to apply one change of the server's log. Blocking network calls: never on the UI
// thread, never inside a transaction.
class ISincService {
public:
    // What goes with an applied change (the download cursor), inside the transaction that writes
    // the change, so a restart neither applies a change twice nor skips one.
    using NaTransacaoDaMudanca = std::function<void(Transaction&)>;

    virtual ~ISincService() = default;
    virtual QString endPoint() const = 0;
    virtual QString getNomeEntidade() const = 0;
    virtual QString getDescricaoEntidade() const = 0;
    virtual int dadosPorRequisicao() const { return 200; }
    // Sends the record of one queued row; nothing when the record no longer exists here.
    virtual void sincToCloud(const SincronizacaoDto& fila) = 0;
    // Applies one change; calls `junto` exactly once, inside the transaction that writes the
    // change (or one of its own when nothing is written). A failure leaves nothing written.
    virtual void sincFromCloud(const SincronizacaoContract& mudanca, const NaTransacaoDaMudanca& junto) = 0;
    virtual qint64 getCountData() = 0;
    virtual void limparTabela() = 0;
};

namespace sinc {
// `junto` in a transaction of its own: for a change that writes nothing.
void gravarSemMudanca(const ISincService::NaTransacaoDaMudanca& junto);
}  // namespace sinc
