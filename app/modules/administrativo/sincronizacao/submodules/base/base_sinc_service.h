#pragma once

// The REST operations every entity's sync service shares. Blocking network calls: run them off
// the UI thread and outside any transaction. Only the sync services include this header.

#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <nlohmann/json.hpp>

#include "modules/administrativo/sincronizacao/submodules/base/sinc_json.h"
#include "shared/api/api_exception.h"
#include "shared/api/base_centralizada_api.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/repositories/json_patch_document.h"

namespace sinc {
// One path segment: the id of a change record comes from the server, so it is encoded whole
// ("/", "?", "#", "%" and dots included) and cannot reach another path.
QString segmento(const QString& id);
}  // namespace sinc

// The operations of one entity (record T, contract C) at its endpoint of the centralised base.
// C is built from (record, device id) and has fromJson/toJson.
template <typename T, typename C>
class BaseSincService {
public:
    // `nomeEntidade` is the table of the entity's repository: the name the queue and the
    // change records carry.
    BaseSincService(QString endPoint, QString nomeEntidade)
        : endPoint_(std::move(endPoint)), nomeEntidade_(std::move(nomeEntidade)) {}
    virtual ~BaseSincService() = default;

    const QString& endPoint() const { return endPoint_; }
    virtual QString getNomeEntidade() const { return nomeEntidade_; }

    // The record (or none) in a contract stamped with this device's id.
    virtual C createContract(std::optional<T> record) const
    {
        return C(std::move(record), BaseCentralizadaContext::idDispositivo());
    }

    // POST of the contract; the answer (an empty object for 204) is read into the same contract.
    virtual C post(const T& record)
    {
        C contract = createContract(record);
        const sinc::Json answer = api_.post(endPoint_, contract.toJson());
        contract.fromJson(answer);
        return contract;
    }

    // PUT of the contract; a 204 fails with "Resposta vazia.".
    virtual C put(const T& record)
    {
        C contract = createContract(record);
        const sinc::Json answer = api_.put(endPoint_, contract.toJson());
        contract.fromJson(answer);
        return contract;
    }

    virtual std::optional<C> getById(const QString& id)
    {
        const sinc::Json answer = api_.get(endPoint_ + QLatin1Char('/') + sinc::segmento(id));
        C contract = createContract(std::nullopt);
        contract.fromJson(answer);
        return contract;
    }

    // Every record the server holds, each in a contract stamped with this device.
    virtual std::vector<C> getAll() { return lista(api_.get(endPoint_), endPoint_); }

    // One page of the records, in the server's order.
    virtual std::vector<C> getWithOffsetAndLimit(qint64 offset, qint64 limit)
    {
        const QString caminho = QStringLiteral("%1/%2/offset/%3/limit").arg(endPoint_).arg(offset).arg(limit);
        return lista(api_.get(caminho), caminho);
    }

    // How many records the server holds ("value" of "<endPoint>/count").
    virtual qint64 getCountData()
    {
        const sinc::Json answer = api_.get(endPoint_ + QStringLiteral("/count"));
        const sinc::Json* v = answer.is_object() && answer.contains("value") ? &answer["value"] : nullptr;
        if (!v || !v->is_number_integer() || v->get<std::int64_t>() < 0)
            throw sinc::SincContractException(endPoint_, QStringLiteral("value"), QStringLiteral("esperado um número inteiro"));
        return v->get<std::int64_t>();
    }

    // Deletes the whole table on the server; its empty answer (204) is the success.
    virtual void limparTabela()
    {
        try {
            api_.deleteRequest(endPoint_ + QStringLiteral("/remover/todos"));
        } catch (const NoContentException&) {
        }
    }

    // One contract per element of the answer, in its order.
    virtual std::vector<C> updatePatch(const JsonPatchDocument& document)
    {
        const sinc::Json answer = api_.patch(endPoint_, document.toJson());
        if (!answer.is_array())
            throw sinc::SincContractException(QStringLiteral("JsonPatchDocument"), endPoint_,
                                              QStringLiteral("a resposta deve ser uma lista"));
        std::vector<C> out;
        out.reserve(answer.size());
        for (const sinc::Json& e : answer) {
            C contract = createContract(std::nullopt);
            contract.fromJson(e);
            out.push_back(std::move(contract));
        }
        return out;
    }

protected:
    std::vector<C> lista(const sinc::Json& answer, const QString& caminho) const
    {
        if (!answer.is_array())
            throw sinc::SincContractException(endPoint_, caminho, QStringLiteral("a resposta deve ser uma lista"));
        std::vector<C> out;
        out.reserve(answer.size());
        for (const sinc::Json& e : answer) {
            C contract = createContract(std::nullopt);
            contract.fromJson(e);
            out.push_back(std::move(contract));
        }
        return out;
    }

    BaseCentralizadaApi api_;

private:
    QString endPoint_;
    QString nomeEntidade_;
};
