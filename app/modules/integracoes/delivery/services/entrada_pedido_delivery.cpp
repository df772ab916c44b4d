/*
 * Stores an outside order as a sale whose id is derived from the origin, the company's document
 * and the external id. That id is looked up first, so a repeated order ends there with no result.
 * Listeners are told only after the save has returned; if it throws, none of them runs.
 */
#include "modules/integracoes/delivery/services/entrada_pedido_delivery.h"

#include <QUuid>

#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/services/logger.h"

EntradaPedidoDelivery::EntradaPedidoDelivery(std::shared_ptr<IVendaService> vendas, std::shared_ptr<VendaRepositoryLocal> repositorio,
                                             std::function<QString()> cpfCnpjEmpresa)
    : vendas_(std::move(vendas)), repositorio_(std::move(repositorio)), cpfCnpj_(std::move(cpfCnpjEmpresa))
{
}

QString EntradaPedidoDelivery::idVendaDerivado(EnumIntegrador origem, const QString& cpfCnpj, const QString& idExterno)
{
    // This namespace and the layout of the name must not change: orders already stored would get
    // other ids and be taken in again. Origin 1, document 123 and order 987 give the name
    // "1|123|987".
    static const QUuid kNamespace(QStringLiteral("{6f1c2a9e-3b57-4c8e-9d21-5a7b0e4c3f10}"));
    const QString nome = QStringLiteral("%1|%2|%3").arg(static_cast<int>(origem)).arg(cpfCnpj, idExterno);
    return QUuid::createUuidV5(kNamespace, nome).toString(QUuid::WithoutBraces);
}

std::optional<VendaDto> EntradaPedidoDelivery::registrar(EnumIntegrador origem, const QString& idExterno, VendaDto venda,
                                                         const std::function<void(Transaction&)>& naTransacao)
{
    const QString id = idVendaDerivado(origem, cpfCnpj_ ? cpfCnpj_() : QString(), idExterno);
    // Any row of that id, a deleted one too: only whether it is there, not the whole sale.
    if (repositorio_->dataExists(id)) return std::nullopt;
    venda.base.id = id;
    venda.idDispositivo = BaseCentralizadaContext::idDispositivo();
    const VendaDto salva = vendas_->saveOrUpdateComTransacao(venda, naTransacao ? naTransacao : [](Transaction&) {});
    std::vector<Ouvinte> ouvintes;
    {
        // Copied under the lock and called outside it, so a listener may itself call
        // pedidoRecebido without deadlocking.
        std::lock_guard lock(m_);
        ouvintes = ouvintes_;
    }
    for (const Ouvinte& o : ouvintes) {
        // The sale is already stored, so a listener's exception is logged and the others are still
        // told.
        try {
            o(salva);
        } catch (const std::exception& e) {
            Logger::saveLogFile(e, Logger::currentStackTrace());
        }
    }
    return salva;
}

void EntradaPedidoDelivery::pedidoRecebido(Ouvinte ouvinte)
{
    std::lock_guard lock(m_);
    ouvintes_.push_back(std::move(ouvinte));
}
