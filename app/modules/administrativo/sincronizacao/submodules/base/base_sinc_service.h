#pragma once

// The REST operations every entity's sync service shares. Blocking network calls: run them off
// the UI thread and outside any transaction. Only the sync services include this header.

#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <nlohmann/json.hpp>

#include "modules/administrativo/sincronizacao/submodules/base/funcao_ref.h"
#include "modules/administrativo/sincronizacao/submodules/base/sinc_contract.h"
#include "modules/administrativo/sincronizacao/submodules/base/sinc_json.h"
#include "shared/api/api_exception.h"
#include "shared/api/base_centralizada_api.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/repositories/json_patch_document.h"

namespace sinc {
// One path segment: the id of a change record comes from the server, so it is encoded whole
// ("/", "?", "#", "%" and dots included) and cannot reach another path.
QString segmento(const QString& id);

// Makes the next contract of a list (held by the caller) and returns it to be read.
using NovoContrato = FuncaoRef<SincContractJson&()>;
// How many contracts a list is about to get.
using Reservar = FuncaoRef<void(std::size_t)>;
}  // namespace sinc

// The requests of one endpoint that do not depend on the entity's record type, compiled once:
// each entity's service (below) only makes its contracts.
class SincEndpoint {
public:
    // `nomeEntidade` is the table of the entity's repository: the name the queue and the
    // change records carry.
    SincEndpoint(QString endPoint, QString nomeEntidade);
    virtual ~SincEndpoint();

    const QString& endPoint() const { return endPoint_; }
    virtual QString getNomeEntidade() const;

    // How many records the server holds ("value" of "<endPoint>/count").
    virtual qint64 getCountData();
    // Deletes the whole table on the server; its empty answer (204) is the success.
    virtual void limparTabela();

protected:
    // POST (PUT) of the contract; the answer (an empty object for 204; for PUT a 204 fails with
    // "Resposta vazia.") is read into the same contract.
    void postar(SincContractJson& contract);
    void atualizar(SincContractJson& contract);
    // GET "<endPoint>/<id>", read into the contract made after the answer came.
    void lerPorId(const QString& id, const sinc::NovoContrato& novo);
    // The lists: one contract per element of the answer, in its order.
    void lerTodos(const sinc::Reservar& reservar, const sinc::NovoContrato& novo);
    void lerPagina(qint64 offset, qint64 limit, const sinc::Reservar& reservar, const sinc::NovoContrato& novo);
    void lerPatch(const JsonPatchDocument& document, const sinc::Reservar& reservar, const sinc::NovoContrato& novo);
    void lerLista(const sinc::Json& answer, const QString& caminho, const sinc::Reservar& reservar,
                  const sinc::NovoContrato& novo) const;
    // POST "<endPoint>/carga-inicial" with the JSON of `n` contracts, the i-th handed to `usar`.
    using UsarContrato = sinc::FuncaoRef<void(const SincContractJson&)>;
    void postarCarga(std::size_t n, const sinc::FuncaoRef<void(std::size_t, const UsarContrato&)>& contrato);

    BaseCentralizadaApi api_;

private:
    QString endPoint_;
    QString nomeEntidade_;
};

// The operations of one entity (record T, contract C) at its endpoint of the centralised base.
// C is built from (record, device id) and has fromJson/toJson.
template <typename T, typename C>
class BaseSincService : public SincEndpoint {
public:
    using SincEndpoint::SincEndpoint;

    // The record (or none) in a contract stamped with this device's id.
    virtual C createContract(std::optional<T> record) const
    {
        return C(std::move(record), BaseCentralizadaContext::idDispositivo());
    }

    // POST of the contract; the answer (an empty object for 204) is read into the same contract.
    virtual C post(const T& record)
    {
        C contract = createContract(record);
        postar(contract);
        return contract;
    }

    // PUT of the contract; a 204 fails with "Resposta vazia.".
    virtual C put(const T& record)
    {
        C contract = createContract(record);
        atualizar(contract);
        return contract;
    }

    virtual std::optional<C> getById(const QString& id)
    {
        std::optional<C> out;
        lerPorId(id, [&]() -> SincContractJson& { return out.emplace(createContract(std::nullopt)); });
        return out;
    }

    // Every record the server holds, each in a contract stamped with this device.
    virtual std::vector<C> getAll()
    {
        std::vector<C> out;
        lerTodos([&](std::size_t n) { out.reserve(n); }, [&]() -> SincContractJson& { return novo(out); });
        return out;
    }

    // One page of the records, in the server's order.
    virtual std::vector<C> getWithOffsetAndLimit(qint64 offset, qint64 limit)
    {
        std::vector<C> out;
        lerPagina(offset, limit, [&](std::size_t n) { out.reserve(n); }, [&]() -> SincContractJson& { return novo(out); });
        return out;
    }

    // One contract per element of the answer, in its order.
    virtual std::vector<C> updatePatch(const JsonPatchDocument& document)
    {
        std::vector<C> out;
        lerPatch(document, [&](std::size_t n) { out.reserve(n); }, [&]() -> SincContractJson& { return novo(out); });
        return out;
    }

protected:
    std::vector<C> lista(const sinc::Json& answer, const QString& caminho) const
    {
        std::vector<C> out;
        lerLista(answer, caminho, [&](std::size_t n) { out.reserve(n); }, [&]() -> SincContractJson& { return novo(out); });
        return out;
    }

private:
    C& novo(std::vector<C>& out) const
    {
        out.push_back(createContract(std::nullopt));
        return out.back();
    }
};
