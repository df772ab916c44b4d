/*
 * Turns transfers and merged closings of sales into JSON objects and reads a transfer back,
 * leaving the form of each sale to the contract passed in.
 */
#include "modules/pdv/submodules/venda/dtos/venda_transferencia.h"

#include <nlohmann/json.hpp>

#include "utilvano/exceptions/app_exception.h"

using Json = nlohmann::ordered_json;

Json VendaTransferencia::toJson(const IVendaContract& contract) const
{
    Json out = Json::object();
    out["vendaOrigem"] = contract.toJson(vendaOrigem, idDispositivo);
    out["vendaDestino"] = contract.toJson(vendaDestino, idDispositivo);
    return out;
}

VendaTransferencia VendaTransferencia::fromJson(const Json& json, const IVendaContract& contract)
{
    const auto parte = [&](const char* chave) -> const Json& {
        const auto it = json.is_object() ? json.find(chave) : json.end();
        // A non-object answer, a missing key and an explicit null all end in the same exception.
        if (it == json.end() || it->is_null()) throw AppException(QStringLiteral("Houve um erro ao retornar os dados da nuvem."));
        return *it;
    };
    // Both parts are looked up before either is converted, so an incomplete answer fails before
    // any sale is read.
    const Json& origem = parte("vendaOrigem");
    const Json& destino = parte("vendaDestino");
    return VendaTransferencia{contract.fromJson(origem), contract.fromJson(destino), std::nullopt};
}

Json FinalizarAtendimentos::toJson(const IVendaContract& contract) const
{
    Json out = Json::object();
    out["venda"] = contract.toJson(venda, idDispositivo);
    Json lista = Json::array();
    // With nothing to delete, the key still goes out with an empty array.
    for (const VendaDto& v : vendasADeletar) lista.push_back(contract.toJson(v, idDispositivo));
    out["vendasADeletar"] = std::move(lista);
    return out;
}
