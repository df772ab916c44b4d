#include "modules/mesas_comandas/controllers/transferir_produtos_controller.h"

#include "modules/mesas_comandas/services/mesa_comanda_service.h"
#include "modules/mesas_comandas/services/venda_transferencia_service.h"
#include "modules/mesas_comandas/stores/mesa_comanda_store.h"
#include "modules/mesas_comandas/stores/venda_transferencia_store.h"
#include "modules/pdv/submodules/venda/stores/venda_item_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_item_transferencia/stores/venda_item_transferencia_store.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"

TransferirProdutosController::TransferirProdutosController(std::shared_ptr<IVendaTransferenciaService> service,
                                                           std::shared_ptr<MesaComandaService> mesasComandas)
    : service_(std::move(service)), mesasComandasService_(std::move(mesasComandas))
{
}

TransferirProdutosController::~TransferirProdutosController() { descartarMesasComandas(); }

void TransferirProdutosController::setIndexPage(int v)
{
    action([&] { indexPage = v; });
}

void TransferirProdutosController::setIsLoading(bool v)
{
    action([&] { isLoading = v; });
}

void TransferirProdutosController::descartarMesasComandas()
{
    // Each card runs its own clock.
    for (const auto& m : mesasComandas.items()) m->dispose();
    mesasComandas.set({});
}

void TransferirProdutosController::limpar()
{
    ++geracao_;
    action([&] {
        indexPage = 0;
        transferencia = nullptr;
        isLoading = false;
        descartarMesasComandas();
    });
}

QCoro::Task<void> TransferirProdutosController::load(VendaDto venda)
{
    const int geracao = geracao_;
    setIsLoading(true);
    struct Fim {
        TransferirProdutosController* c;
        int geracao;
        ~Fim()
        {
            if (c->geracao_ == geracao) c->setIsLoading(false);
        }
    } fim{this, geracao};

    const VendaStorePtr store = VendaStoreFactory::fromDto(venda);
    const QString idVenda = venda.base.id.value_or(QString());
    auto servico = mesasComandasService_;
    if (!servico) throw AppException(QStringLiteral("Não foi possível carregar as mesas e comandas."));
    auto lendo = Background::run([servico] { return servico->load(); });
    const std::vector<MesaComandaDto> entradas = co_await std::move(lendo);
    if (geracao_ != geracao) co_return;

    std::vector<std::shared_ptr<MesaComandaStore>> destinos;
    for (const MesaComandaDto& e : entradas) {
        if (e.venda && e.venda->idVenda == idVenda) continue;
        if (e.mesa && e.mesa->bloqueada) continue;
        if (e.venda && e.venda->atendimento.emFechamento) continue;
        destinos.push_back(MesaComandaStoreFactory::fromDto(e));
    }
    descartarMesasComandas();
    mesasComandas.set(std::move(destinos));

    const auto& atendimento = store->atendimento.peek();
    const std::optional<QDateTime> abertura = atendimento ? atendimento->base.dataHoraCriado : std::nullopt;
    if (!abertura) throw AppException(QStringLiteral("Para transferir produtos, o atendimento deve estar salvo."));
    std::vector<VendaTransferenciaStore::ItemPtr> itens;
    for (const VendaItemPtr& item : store->itensNaoCancelados()) {
        VendaItemTransferenciaStore::Campos c;
        c.dataHoraAberturaVendaOriginal = abertura;
        c.idVendaItem = item->base.peek().id;
        c.idVendaOriginal = idVenda;
        c.item = item;
        c.operacao = EnumOperacaoTransferencia::transferenciaItens;
        c.qtd = 0;
        itens.push_back(std::make_shared<VendaItemTransferenciaStore>(std::move(c)));
    }
    transferencia = std::make_shared<VendaTransferenciaStore>(idVenda, std::move(itens), store);
}

QCoro::Task<void> TransferirProdutosController::transferirProdutos()
{
    const std::shared_ptr<VendaTransferenciaStore> t = transferencia.peek();
    if (!t) throw AppException(QStringLiteral("É necessário aguardar o carregamento dos componentes para transferência."));
    const std::optional<MesaComandaDto> destino = t->destino.peek();
    if (!destino) throw AppException(QStringLiteral("É necessário selecionar um destino."));
    if (t->qtdTotalSelecionada() == 0)
        throw AppException(QStringLiteral("É necessário selecionar pelo menos um item para realizar a transferência."));
    if (!service_) throw AppException(QStringLiteral("A transferência de produtos não está disponível."));
    // Copies: a failed attempt leaves the choices as they were for another try.
    std::vector<std::shared_ptr<VendaItemTransferenciaStore>> copias;
    for (const auto& s : t->itens.items()) copias.push_back(s->clone());
    auto transferindo = service_->transferirItens(std::move(copias), *destino);
    co_await std::move(transferindo);
}
