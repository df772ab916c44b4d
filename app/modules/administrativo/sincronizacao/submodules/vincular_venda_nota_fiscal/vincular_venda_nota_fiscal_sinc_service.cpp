/*
 * Sends the link of a queued sale to the server. The queue row gives the sale's id, the local
 * repository loads the sale, and post builds the contract and sends it. Traffic goes one way: the
 * lookup by id answers nothing and an incoming change raises an error.
 */
#include "modules/administrativo/sincronizacao/submodules/vincular_venda_nota_fiscal/vincular_venda_nota_fiscal_sinc_service.h"

#include <QDebug>
#include <nlohmann/json.hpp>

#include "modules/administrativo/sincronizacao/dtos/sincronizacao_dto.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "shared/api/api_exception.h"
#include "shared/repositories/base_centralizada_context.h"

// A null repository is replaced by a new one, so vendas_ can be used without a null check.
VincularVendaNotaFiscalSincService::VincularVendaNotaFiscalSincService(std::shared_ptr<VendaRepositoryLocal> vendas)
    : vendas_(vendas ? std::move(vendas) : std::make_shared<VendaRepositoryLocal>())
{
}

VincularVendaNotaFiscalContract VincularVendaNotaFiscalSincService::createContract(std::optional<VendaDto> venda) const
{
    // The device id is taken from the shared context when the contract is built, not when the
    // service is created.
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
        // A bare throw keeps the exception's real type, which lets sincToCloud tell a conflict
        // from other failures.
        throw;
    }
    return contract;
}

std::optional<VincularVendaNotaFiscalContract> VincularVendaNotaFiscalSincService::getById(const QString&) const
{
    return std::nullopt;
}

void VincularVendaNotaFiscalSincService::sincToCloud(const SincronizacaoDto& fila)
{
    // A row without an entity id is looked up with an empty id. When no sale is found, the method
    // returns normally and nothing is sent.
    const std::optional<VendaDto> venda = vendas_->getById(fila.idEntidade.value_or(QString()), true);
    if (!venda) return;
    qInfo().noquote() << QStringLiteral("# >> %1 (%2)").arg(getNomeEntidade(), fila.operacao.value_or(QString()));
    try {
        // Only a conflict ends here; other exceptions go on to the caller.
        post(*venda);
    } catch (const ConflictException& e) {
        qInfo().noquote() << QStringLiteral("# >> %1: %2").arg(getNomeEntidade(), e.message());
    }
}

void VincularVendaNotaFiscalSincService::sincFromCloud(const SincronizacaoContract&, const NaTransacaoDaMudanca&)
{
    throw AppException(QStringLiteral("Erro ao buscar dado na sincronização."));
}
