// A child process for the crash tests, in the database of its working folder against the fake
// marketplace at its first argument. By default it renews the marketplace tokens again and again
// and reports each pair on stdout after it was stored. With "pedidos" as second argument it
// imports the orders "k-0", "k-1", ... (every odd one first fails on an unknown product, leaves
// its error row and is then retried as the desk does), confirms each and opens its sale. It goes
// on until killed. With "polling" (and "aceitar" to accept orders by themselves) it polls the
// marketplace's events again and again and prints "POLL" after each poll. With "catalogo" it
// pushes the queued catalogue records to the marketplace and prints "FIM" when the queue is empty.
#include <cstdio>

#include <QCoreApplication>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/config_taxa_servico/services/taxa_servico_service.h"
#include "modules/cidade/cidade_repository_local.h"
#include "modules/cliente/services/cliente_service.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/integracoes/delivery/submodules/ifood/api/api_ifood.h"
#include "modules/integracoes/delivery/submodules/ifood/catalogo/sincronizacao_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/repositories/sincronizacao_ifood_repository_local.h"
#include "modules/produto/repositories/prod_grupo_repository_local.h"
#include "modules/produto/services/prod_foto_service.h"
#include "modules/produto/services/prod_grupo_service.h"
#include "modules/produto/services/produto_service.h"
#include "modules/integracoes/delivery/submodules/ifood/order/order_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/polling/polling_ifood_service.h"
#include "modules/integracoes/delivery/submodules/ifood/repositories/event_ifood_repository_local.h"
#include "modules/integracoes/delivery/submodules/ifood/services/configuracao_ifood_service_local.h"
#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/repositories/integracoes_pedido_error_repository_local.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/produto/repositories/prod_complemento_repository_local.h"
#include "modules/produto/repositories/prod_composicao_item_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"

namespace {

// Wires an order service to the repositories of the local database for polling().
// importarPedidos() does the same wiring on its own, so a dependency added here has to be set
// there as well.
std::shared_ptr<OrderIFoodService> servicoPedidos(std::shared_ptr<ConfiguracaoIFoodService> service, std::shared_ptr<VendaService> vendas)
{
    OrderIFoodService::Dependencias d;
    d.configuracao = service;
    auto produtos = std::make_shared<ProdutoRepositoryLocal>();
    d.produtos = produtos;
    d.complementos = std::make_shared<ProdComplementoRepositoryLocal>();
    // Takes the same product repository instance as d.produtos.
    d.composicoes = std::make_shared<ProdComposicaoItemRepositoryLocal>(produtos);
    d.erros = std::make_shared<IntegracoesPedidoErrorRepositoryLocal>();
    d.cidades = std::make_shared<CidadeRepositoryLocal>();
    d.clientes = std::make_shared<ClienteService>();
    d.taxas = std::make_shared<TaxaServicoService>(std::make_shared<TaxaServicoRepositoryLocal>(), nullptr);
    d.eventos = std::make_shared<EventIFoodRepositoryLocal>();
    d.vendas = std::move(vendas);
    d.caixas = std::make_shared<FechamentoCaixaRepositoryLocal>();
    return std::make_shared<OrderIFoodService>(std::move(d));
}

// Polls in an endless loop and has no normal return; the parent ends it by killing the process.
int polling(std::shared_ptr<ConfiguracaoIFoodService> service)
{
    VendaService::Dependencias dv;
    dv.repository = std::make_shared<VendaRepositoryLocal>();
    dv.contas = std::make_shared<ContaPagarReceberService>();
    dv.analytics = std::make_shared<VendaAnalyticsColetaErros>();
    std::shared_ptr<IOrderIFoodService> pedidos = servicoPedidos(service, std::make_shared<VendaService>(std::move(dv)));
    PollingIFoodService::Dependencias d;
    d.configuracao = service;
    d.vendas = std::make_shared<VendaRepositoryLocal>();
    // Asked for the order service, the lambda hands out the same instance on each call and keeps
    // it alive through its captured pointer.
    d.pedidos = [pedidos] { return pedidos; };
    d.eventos = std::make_shared<EventIFoodRepositoryLocal>();
    // Drops the console text, so it adds nothing to the POLL lines on stdout.
    d.console = [](const QString&) {};
    PollingIFoodService poller(std::move(d));
    for (;;) {
        // Runs an event loop until the coroutine has finished, so polls follow one another and do
        // not overlap. This relies on the QCoreApplication made in main().
        QCoro::waitFor(poller.sync());
        std::printf("POLL\n");
        // Stdout is usually fully buffered when it goes to a pipe, and a kill discards what is
        // still in the buffer. Without the flush the parent could miss rounds that were completed.
        std::fflush(stdout);
    }
}

// Takes each order through import, confirmation and opening of its sale before it starts the next.
// It returns only on failure, with 1.
int importarPedidos(std::shared_ptr<ConfiguracaoIFoodService> service)
{
    VendaService::Dependencias dv;
    dv.repository = std::make_shared<VendaRepositoryLocal>();
    dv.contas = std::make_shared<ContaPagarReceberService>();
    dv.analytics = std::make_shared<VendaAnalyticsColetaErros>();
    // Kept in a variable because the order service and the status update below work with the same
    // instance.
    auto vendas = std::make_shared<VendaService>(std::move(dv));
    OrderIFoodService::Dependencias d;
    d.configuracao = service;
    auto produtos = std::make_shared<ProdutoRepositoryLocal>();
    d.produtos = produtos;
    d.complementos = std::make_shared<ProdComplementoRepositoryLocal>();
    d.composicoes = std::make_shared<ProdComposicaoItemRepositoryLocal>(produtos);
    d.erros = std::make_shared<IntegracoesPedidoErrorRepositoryLocal>();
    d.cidades = std::make_shared<CidadeRepositoryLocal>();
    d.clientes = std::make_shared<ClienteService>();
    d.taxas = std::make_shared<TaxaServicoService>(std::make_shared<TaxaServicoRepositoryLocal>(), nullptr);
    d.eventos = std::make_shared<EventIFoodRepositoryLocal>();
    d.vendas = vendas;
    d.caixas = std::make_shared<FechamentoCaixaRepositoryLocal>();
    OrderIFoodService pedidos(std::move(d));
    // No end condition: k = 0 gives "k-0", which is imported directly, and k = 1 gives "k-1",
    // which goes through the failing attempt first.
    for (int k = 0;; ++k) {
        const QString id = QStringLiteral("k-%1").arg(k);
        try {
            const ifood::Order o = pedidos.get(id);
            if (k % 2 == 1) {
                // The wrong product code goes into a copy, so that o stays as the marketplace sent
                // it for the retry below.
                ifood::Order ruim = o;
                // Needs an order with at least one item, as front() on an empty list is undefined.
                ruim.items->front().externalCode = QStringLiteral("Pnada");
                try {
                    (void)pedidos.placed(ruim);
                } catch (const std::exception& e) {
                    pedidos.saveOrderError(ruim, QString::fromUtf8(e.what()));
                }
            }
            // For an odd k this is the second attempt at the same order id, now with the real
            // product code and with the error row already written.
            VendaDto venda = pedidos.placed(o);
            // Comes after placed() has returned, so a kill between the two leaves an imported
            // order unconfirmed and not a confirmed order without its sale.
            pedidos.confirm(id);
            // The status and its time are set together and then written by one update. placed()
            // must have filled in the delivery part, which is used here without a check.
            venda.delivery->status = EnumDeliveryPedidoStatus::aberto;
            venda.delivery->statusDataHora = QDateTime::currentDateTime();
            vendas->updateStatusPedidoDelivery(venda);
            // Printed after the last step, so "VENDA k-3" means that k-3 was imported, confirmed
            // and opened. After a kill the order that follows the last line may be at any stage.
            std::printf("VENDA %s\n", id.toUtf8().constData());
            std::fflush(stdout);
        } catch (const std::exception& e) {
            std::printf("FALHA %s\n", e.what());
            std::fflush(stdout);
            return 1;
        }
    }
}

// Unlike the other modes this one ends by itself: one call to sincronizar(), then FIM and 0, or
// FALHA and 1 if it throws.
int catalogo(std::shared_ptr<ConfiguracaoIFoodService> service)
{
    SincronizacaoIFoodService::Dependencias d;
    d.configuracao = service;
    d.fila = std::make_shared<SincronizacaoIFoodRepositoryLocal>();
    d.grupos = std::make_shared<ProdGrupoService>(std::make_shared<ProdGrupoRepositoryLocal>());
    auto produtos = std::make_shared<ProdutoRepositoryLocal>();
    d.produtos = produtos;
    // Shares the repository given as d.produtos, so both read products through one instance.
    d.produtoService = std::make_shared<ProdutoService>(produtos);
    d.complementos = std::make_shared<ProdComplementoRepositoryLocal>();
    d.fotos = std::make_shared<ProdFotoService>(std::make_shared<ProdFotoRepositoryLocal>());
    SincronizacaoIFoodService push(std::move(d));
    try {
        push.sincronizar();
    } catch (const std::exception& e) {
        std::printf("FALHA %s\n", e.what());
        std::fflush(stdout);
        return 1;
    }
    std::printf("FIM\n");
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // 2 stands for a missing address, which keeps it apart from the 1 that the modes return when
    // their work fails.
    if (argc < 2) return 2;
    // The address and the credentials are set before the service and the API client are created,
    // so no request can go out without them.
    qputenv("IFOOD_API_URL", argv[1]);
    // The same digits as the fixture's "11.222.333/0001-81", here without punctuation.
    ApiIFoodCredenciais::definirPelaEmpresa(QStringLiteral("11222333000181"));
    auto service = std::make_shared<ConfiguracaoIFoodService>();
    // A second argument that matches none of the three names is not an error: it falls through to
    // the token renewal below.
    if (argc >= 3 && QByteArray(argv[2]) == "pedidos") return importarPedidos(service);
    if (argc >= 3 && QByteArray(argv[2]) == "polling") return polling(service);
    if (argc >= 3 && QByteArray(argv[2]) == "catalogo") return catalogo(service);
    ApiIFood api(service);
    for (;;) {
        try {
            // The configuration is fetched again in each round, so a renewal starts from what the
            // round before left and not from a copy taken at the start.
            const ApiIFoodToken t = api.refreshToken(api.getAuthConfig());
            // Printed only after refreshToken() has returned. A kill between the two can leave the
            // row one renewal ahead of the last line the parent has read.
            std::printf("RENOVADO %s\n", t.accessToken.toUtf8().constData());
            std::fflush(stdout);
        } catch (const std::exception& e) {
            std::printf("FALHA %s\n", e.what());
            std::fflush(stdout);
            return 1;
        }
    }
}
