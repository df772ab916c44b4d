/*
 * Keeps the period, the stock option and the chosen products, and hands them to the service that
 * generates the register files. Products are chosen on another page, opened through a replaceable
 * route function, and its answer replaces the whole filter. The generated paths go straight back
 * to the caller, and exceptions pass through.
 */
#include "modules/administrativo/paf/controllers/registro_paf_nfce_controller.h"

#include "modules/administrativo/paf/controllers/uso_menu_fiscal.h"
#include "modules/administrativo/paf/services/registro_paf_nfce_service.h"
#include "modules/produto/pages/busca/selecionar/produto_selecionar_dto.h"
#include "shared/components/busca/busca_rota.h"
#include "shared/classes/routing.h"

RegistroPAFNFCeController::RegistroPAFNFCeController(std::shared_ptr<IRegistroPAFNFCeService> service,
                                                     std::shared_ptr<IUsoMenuFiscal> uso, AbrirRota abrirRota,
                                                     FiltroPeriodoController::Clock agora)
    : filtroPeriodoController(std::move(agora)), service_(std::move(service)), uso_(std::move(uso)), abrirRota_(std::move(abrirRota))
{
    // Starts the period at today, so files can be generated before the user touches the filter.
    filtroPeriodoController.setHoje();
    // An empty function means the normal navigation; a caller can pass its own to answer the
    // selection itself.
    if (!abrirRota_) abrirRota_ = [](QString rota, QVariantMap argumentos) { return BuscaRota::push(rota, argumentos); };
}

QCoro::Task<void> RegistroPAFNFCeController::selecionarProdutos()
{
    ProdutoSelecionarDto dto;
    dto.titulo = QStringLiteral("Registro PAF-NFC-e");
    dto.instrucao = QStringLiteral("Selecione os produtos para geração do estoque parcial.");
    for (const auto& p : filtroProdutos.items())
        if (p->selecionado.peek()) dto.selecionados.push_back(p);
    dto.exibirMultissabor = true;
    const QVariantMap args{{QStringLiteral("dto"), QVariant::fromValue(dto)}};
    const QString rota = Routing().module(QStringLiteral("produto")).page(QStringLiteral("selecionar")).to();
    QCoro::Task<QVariant> aberta = abrirRota_(rota, args);
    const QVariant r = co_await std::move(aberta);
    // Without a result of the expected type the current products stay as they are. A valid list
    // with nothing selected does go on, and empties the filter.
    if (!r.isValid() || r.metaType() != QMetaType::fromType<ProdutoSelecionarLista>()) co_return;
    ProdutoSelecionarLista escolhidos;
    // Keeps just the marked entries: 5 returned with 2 marked leave 2 in the filter.
    for (const auto& l : r.value<ProdutoSelecionarLista>())
        if (l && l->selecionado.peek()) escolhidos.push_back(l);
    filtroProdutos.set(std::move(escolhidos));
}

QCoro::Task<QStringList> RegistroPAFNFCeController::gerarArquivosRegistroPAFNFCe()
{
    if (uso_) uso_->menuFiscalPAFNFCe(QStringLiteral("Registros do PAF-NFC-e"));
    // Each missing bound falls back on its own: a start of 10 March with no end runs from then to
    // the end of today.
    const QDateTime inicio = filtroPeriodoController.dataHoraInicial.peek().value_or(filtroPeriodoController.inicioDeHoje());
    const QDateTime fim = filtroPeriodoController.dataHoraFinal.peek().value_or(filtroPeriodoController.fimDeHoje());
    const EnumFiltroOpcaoEstoque opcao = filtroOpcaoEstoque.peek();
    std::vector<ProdutoDto> produtos;
    // For any other option the list stays empty, even if products chosen earlier are still in the
    // filter.
    if (opcao == EnumFiltroOpcaoEstoque::parcial)
        for (const auto& p : filtroProdutos.items())
            if (p->selecionado.peek()) produtos.push_back(p->produto);
    QCoro::Task<QStringList> gerando = service_->getArquivosRegistroPAFNFCe(inicio, fim, opcao, std::move(produtos));
    co_return co_await std::move(gerando);
}

QString RegistroPAFNFCeController::toString() const
{
    return QStringLiteral("_RegistroPAFNFCeControllerBase.filtroProdutos: %1\n_RegistroPAFNFCeControllerBase.filtroOpcaoEstoque: %2\n")
        .arg(filtroProdutos.size())
        .arg(descricaoFiltroOpcaoEstoque(filtroOpcaoEstoque.peek()));
}
