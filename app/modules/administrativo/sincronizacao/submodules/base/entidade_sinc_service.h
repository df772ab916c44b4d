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
        const QString operacao = fila.operacao.value_or(QString());
        if (operacao == QLatin1String("insert")) {
            try {
                this->post(*record);
            } catch (const ConflictException&) {
                // A POST that reached the server before a stop or a crash left the row queued:
                // the record is there already, so it is written over once.
                this->put(*record);
            }
        } else if (operacao == QLatin1String("update")) {
            this->put(*record);
        }
    }

    void sincFromCloud(const SincronizacaoContract& mudanca, const NaTransacaoDaMudanca& junto) override
    {
        const SincronizacaoDto m = mudanca.record.value_or(SincronizacaoDto{});
        std::optional<T> record;
        try {
            std::optional<C> lido = this->getById(m.idEntidade.value_or(QString()));
            if (lido) record = lido->record;
        } catch (const NoContentException&) {
        }
        if constexpr (isSincTriggerDto<T>) {
            // Made by this device: already in its database.
            if (record && mudanca.idDispositivo && *mudanca.idDispositivo == BaseCentralizadaContext::idDispositivo()) {
                sinc::gravarSemMudanca(junto);
                return;
            }
        }
        if (!record) throw AppException(QStringLiteral("Erro ao buscar dado na sincronização."));
        // Before the transaction: a hook may ask the server for related records.
        antesDeSalvar(*record);
        {
            auto db = SQFLiteHelper::getDb();
            Transaction txn(*db);
            const bool novo = !repository->dataExists(record->base.id, &txn);
            const QString operacao = m.operacao.value_or(QString());
            if (operacao == QLatin1String("insert")) {
                if (novo) repository->saveInTransaction(*record, txn, true);
            } else if (operacao == QLatin1String("update")) {
                if (novo) repository->saveInTransaction(*record, txn, true);
                else repository->updateInTransaction(*record, txn, true);
            }
            junto(txn);
            txn.commit();
        }
        depoisDeSalvar(*record);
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
