/*
 * Wires the item transfer feature into the injector and hands the sale screen a function that
 * opens its dialog. The bindings are lazy, so repositories and optional services are gathered when
 * the transfer service is first asked for. The opener resolves the controller on each call, shows
 * the dialog and reduces its answer to a bool.
 */
#include "modules/mesas_comandas/transferencia_bindings.h"

#include <QApplication>

#include "modules/administrativo/config_taxa_servico/repositories/taxa_servico_repository_local.h"
#include "modules/mesas_comandas/components/transferir_produtos_dialog.h"
#include "modules/mesas_comandas/controllers/transferir_produtos_controller.h"
#include "modules/mesas_comandas/mesas_comandas_bindings.h"
#include "modules/mesas_comandas/services/mesa_comanda_service.h"
#include "modules/mesas_comandas/services/venda_transferencia_service.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "modules/pdv/submodules/venda/repositories/venda_filhos_repository_local.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/produto/repositories/prod_foto_repository_local.h"
#include "modules/produto/services/prod_foto_service.h"
#include "shared/module/injector.h"

namespace {

template <typename I>
std::shared_ptr<I> seLigadoTransferencia(Injector& inj)
{
    // An optional dependency becomes null when nobody has bound it, so get() is not called for an
    // unbound type.
    return inj.isBound<I>() ? inj.get<I>() : nullptr;
}

}  // namespace

void bindTransferenciaProdutos(Injector& i)
{
    // The controller built below asks for IMesaComandaService, so its binding is ensured first.
    bindMesaComandaService(i);
    if (!i.isBound<IVendaTransferenciaService>())
        i.bindLazySingleton<IVendaTransferenciaService>([](Injector& inj) -> std::shared_ptr<IVendaTransferenciaService> {
            VendaTransferenciaService::Dependencias d;
            d.vendas = std::make_shared<VendaRepositoryLocal>();
            d.transferencias = std::make_shared<VendaItemTransferenciaRepositoryLocal>();
            d.taxas = std::make_shared<TaxaServicoRepositoryLocal>();
            // Looked up when the service is created, not when it is bound, so a binding added in
            // between is still picked up.
            d.vendaService = seLigadoTransferencia<IVendaService>(inj);
            // The synchronisation binds it when it exists.
            d.contract = seLigadoTransferencia<IVendaContract>(inj);
            return std::make_shared<VendaTransferenciaService>(std::move(d));
        });
    if (!i.isBound<TransferirProdutosController>())
        i.bindLazySingleton<TransferirProdutosController>([](Injector& inj) {
            return std::make_shared<TransferirProdutosController>(inj.get<IVendaTransferenciaService>(), inj.get<IMesaComandaService>());
        });
}

std::function<QCoro::Task<bool>(VendaDto venda)> abrirTransferenciaProdutos(Injector& inj)
{
    if (!inj.isBound<TransferirProdutosController>()) return {};
    // Only the address is kept, so the injector must outlive the returned function.
    Injector* injector = &inj;
    // The outer pointer is one shared slot, so the photo service created for one dialog is reused
    // by the next.
    auto fotos = std::make_shared<std::shared_ptr<ProdFotoService>>();
    return [injector, fotos](VendaDto venda) -> QCoro::Task<bool> {
        auto controller = injector->get<TransferirProdutosController>();
        FotoProdutoController::Servico servico = [fotos, injector]() -> std::shared_ptr<ProdFotoService> {
            // A bound photo service wins whenever one is requested; the local fallback is created
            // once, on first need.
            if (injector->isBound<ProdFotoService>()) return injector->get<ProdFotoService>();
            if (!*fotos) *fotos = std::make_shared<ProdFotoService>(std::make_shared<ProdFotoRepositoryLocal>());
            return *fotos;
        };
        auto dialogo = TransferirProdutosDialog::show(QApplication::activeWindow(), controller, std::move(venda), servico);
        // Captures belong to the closure, not the coroutine frame, and none is used after this
        // wait. A dialog closed without an answer counts as false.
        const std::optional<bool> movidos = co_await std::move(dialogo);
        co_return movidos.value_or(false);
    };
}
