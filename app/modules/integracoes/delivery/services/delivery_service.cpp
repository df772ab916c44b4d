/*
 * Checks a delivery sale against the centralised base and takes over the base's copy when that one
 * is newer. The coroutine snapshots the store, asks the version question and, if outdated, fetches
 * the copy, both through Background; it then updates the store and raises an error if the sale is
 * already closed or deleted. It holds a raw pointer to the service, which must outlive it.
 */
#include "modules/integracoes/delivery/services/delivery_service.h"

#include <nlohmann/json.hpp>

#include "modules/mesas_comandas/services/i_mesa_comanda_sinc.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/stores/venda_delivery_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "shared/api/api_exception.h"
#include "shared/api/base_centralizada_api.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/repositories/base_centralizada_context.h"

DeliveryService::DeliveryService(Dependencias d) : d_(std::move(d))
{
    // Only empty dependencies get a default; sinc has none, which matters once a newer copy must
    // be fetched.
    if (!d_.ativada) d_.ativada = [] { return BaseCentralizadaContext::ativada(); };
    if (!d_.postVersao)
        d_.postVersao = [](const nlohmann::ordered_json& corpo) {
            BaseCentralizadaApi().post(QStringLiteral("helpers/validar/versoes/mesa-venda-atendimento"), corpo);
        };
    if (!d_.repository) d_.repository = std::make_shared<VendaRepositoryLocal>();
}

bool DeliveryService::validarVersoesVendasCloud(const std::optional<VendaDto>& venda) const
{
    if (!d_.ativada()) return true;
    nlohmann::ordered_json corpo = nlohmann::ordered_json::object();
    corpo["idVenda"] = venda && venda->base.id ? nlohmann::ordered_json(venda->base.id->toStdString()) : nlohmann::ordered_json(nullptr);
    corpo["versaoVenda"] = venda ? nlohmann::ordered_json(venda->versao) : nlohmann::ordered_json(nullptr);
    // LockedException is the one failure that means outdated; other exceptions leave this method,
    // so a failed request is not taken as current.
    try {
        d_.postVersao(corpo);
    } catch (const LockedException&) {
        return false;
    }
    return true;
}

std::optional<VendaDto> DeliveryService::buscarVersoesAtualizadasCloud(const std::optional<VendaDto>& venda) const
{
    // A record without id or creation time comes back as it is, before sinc is needed.
    if (!venda || !venda->base.dataHoraCriado || !venda->base.id) return venda;
    if (!d_.sinc) throw AppException(QStringLiteral("A sincronização das vendas com a base centralizada não está disponível."));
    VendaDto v = d_.sinc->getById(*venda->base.id);
    d_.sinc->antesDeSalvar(v);
    d_.repository->update(v, true);
    return v;
}

QCoro::Task<void> DeliveryService::validarVendasComCloud(std::shared_ptr<VendaStore> pedido) const
{
    // Taken before the first suspension, so the background work reads a copy and not the store.
    const std::optional<VendaDto> registro = pedido ? std::optional<VendaDto>(pedido->toDto()) : std::nullopt;
    const DeliveryService* self = this;
    const bool atual = co_await Background::run([self, registro] { return self->validarVersoesVendasCloud(registro); });
    if (atual) co_return;
    const std::optional<VendaDto> buscada = co_await Background::run([self, registro] { return self->buscarVersoesAtualizadasCloud(registro); });
    if (!pedido || !buscada) co_return;
    auto nova = VendaStoreFactory::fromDto(buscada);
    // Copied before the checks below, so the store already holds the cloud's state when one of
    // them throws.
    pedido->copyWith(*nova);
    const auto d = buscada->delivery;
    const bool finalizadaStatus = d && d->status == EnumDeliveryPedidoStatus::finalizado;
    // Tested before the paid case: a sale finished by status has dataHoraFinalizada too and would
    // otherwise be reported as merely paid.
    if (buscada->dataHoraFinalizada && finalizadaStatus) throw AppException(QStringLiteral("A venda foi finalizada por outro dispositivo."));
    if (buscada->dataHoraFinalizada) throw AppException(QStringLiteral("A venda já foi paga por outro dispositivo."));
    if (buscada->base.dataHoraDeletado) throw AppException(QStringLiteral("A venda foi excluída por outro dispositivo."));
}
