#include "modules/administrativo/sincronizacao/submodules/vincular_venda_nota_fiscal/vincular_venda_nota_fiscal_sinc_service.h"

#include <QDebug>
#include <nlohmann/json.hpp>

#include "shared/repositories/base_centralizada_context.h"

VincularVendaNotaFiscalContract VincularVendaNotaFiscalSincService::createContract(std::optional<VendaDto> venda) const
{
    return VincularVendaNotaFiscalContract(std::move(venda), BaseCentralizadaContext::idDispositivo());
}

VincularVendaNotaFiscalContract VincularVendaNotaFiscalSincService::post(const VendaDto& venda) const
{
    VincularVendaNotaFiscalContract contract = createContract(venda);
    try {
        api_.post(endPoint(), contract.toJson());
    } catch (const AppException& e) {
        // The message only: the request's body and headers never reach the console.
        qWarning().noquote() << QStringLiteral("Erro ao vincular a venda à nota fiscal: %1").arg(e.message());
        throw;
    }
    return contract;
}

std::optional<VincularVendaNotaFiscalContract> VincularVendaNotaFiscalSincService::getById(const QString&) const
{
    return std::nullopt;
}
