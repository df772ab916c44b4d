#pragma once

// The REST operations every entity's sync service shares. Blocking network calls: run them off
// the UI thread and outside any transaction. Only the sync services include this header.

#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <nlohmann/json.hpp>

#include "modules/administrativo/sincronizacao/submodules/base/sinc_json.h"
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
    BaseCentralizadaApi api_;

private:
    QString endPoint_;
    QString nomeEntidade_;
};
