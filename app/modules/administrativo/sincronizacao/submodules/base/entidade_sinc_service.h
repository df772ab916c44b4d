#pragma once

// The entity-service base: an entity's REST operations (BaseSincService) over its local
// repository R, with the upload of one queued row and the download of one change. Only the
// sync services include this header.

#include <memory>
#include <type_traits>

#include "modules/administrativo/sincronizacao/submodules/base/base_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/base/i_sinc_service.h"
#include "modules/administrativo/sincronizacao/submodules/sincronizacao/sincronizacao_contract.h"
#include "shared/api/api_exception.h"
#include "shared/repositories/base_repository_local.h"

namespace sinc {
// The steps of sending one queued row after its record was read: POST for "insert" (a PUT when
// the server holds the record already), PUT for "update", nothing for other operations.
void enviarConforme(const SincronizacaoDto& fila, const FuncaoRef<void()>& post, const FuncaoRef<void()>& put);

// What applying one change does with the entity's record, each step typed by its service.
struct PassosDaMudanca {
    // The server's record of that id into the service's hands; false when it has none.
    FuncaoRef<bool(const QString&)> buscar;
    FuncaoRef<void()> antesDeSalvar;
    // Whether the record is stored here already, in the change's transaction.
    FuncaoRef<bool(Transaction&)> existe;
    FuncaoRef<void(Transaction&)> salvar;
    FuncaoRef<void(Transaction&)> atualizar;
    FuncaoRef<void()> depoisDeSalvar;
};
// The whole download of one change; `doDispositivo` for records that carry the device that
// made them (a change made here is already stored here).
void aplicarMudanca(const SincronizacaoContract& mudanca, const ISincService::NaTransacaoDaMudanca& junto, bool doDispositivo,
                    const PassosDaMudanca& passos);
}  // namespace sinc

template <typename T, typename C, typename R = EntityRepositoryLocal<T>>
class EntidadeSincService : public BaseSincService<T, C>, public ISincService {
public:
    EntidadeSincService(QString endPoint, QString nomeEntidade, QString descricao, std::shared_ptr<R> repository)
        : BaseSincService<T, C>(std::move(endPoint), std::move(nomeEntidade)), descricao_(std::move(descricao)),
          repository(std::move(repository))
    {
    }

    QString endPoint() const override { return BaseSincService<T, C>::endPoint(); }
    QString getNomeEntidade() const override { return BaseSincService<T, C>::getNomeEntidade(); }
    QString getDescricaoEntidade() const override { return descricao_; }
    qint64 getCountData() override { return BaseSincService<T, C>::getCountData(); }
    void limparTabela() override { BaseSincService<T, C>::limparTabela(); }

    void sincToCloud(const SincronizacaoDto& fila) override
    {
        // Deleted rows too: a deletion travels as an update carrying its moment.
        std::optional<T> record = repository->getById(fila.idEntidade.value_or(QString()), true);
        if (!record) return;
        onSincToCloud(*record);
        sinc::enviarConforme(fila, [&] { this->post(*record); }, [&] { this->put(*record); });
    }

    void sincFromCloud(const SincronizacaoContract& mudanca, const NaTransacaoDaMudanca& junto) override
    {
        std::optional<T> record;
        sinc::aplicarMudanca(mudanca, junto, isSincTriggerDto<T>,
                             {[&](const QString& id) {
                                  std::optional<C> lido = this->getById(id);
                                  if (lido) record = std::move(lido->record);
                                  return record.has_value();
                              },
                              [&] { antesDeSalvar(*record); },
                              [&](Transaction& txn) { return repository->dataExists(record->base.id, &txn); },
                              [&](Transaction& txn) { repository->saveInTransaction(*record, txn, true); },
                              [&](Transaction& txn) { repository->updateInTransaction(*record, txn, true); },
                              [&] { depoisDeSalvar(*record); }});
    }

    // Hooks; overrides call the base at their end.
    virtual void onSincToCloud(T& /*record*/) {}
    virtual void antesDeSalvar(T& /*record*/) {}
    virtual void depoisDeSalvar(const T& /*record*/) {}

protected:
    QString descricao_;

public:
    std::shared_ptr<R> repository;
};
