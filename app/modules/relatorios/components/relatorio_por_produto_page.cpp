/*
 * Joins the filter fields, the controller and the frame into one screen with two variants chosen
 * by `tipo_`. The frame's apply callback runs `aplicarFiltros`, which reads the filter controllers
 * and calls the controller's `filtrar`. That changes the observables the reaction reads, and the
 * reaction calls `mostrar`, which hands rows, flags and totals back to the frame. The filter
 * controllers must exist before the frame is filled, and the reaction must go before the rest of
 * the page.
 */
#include "modules/relatorios/components/relatorio_por_produto_page.h"

#include <QPointer>
#include <QVBoxLayout>

#include "modules/administrativo/base_centralizada/components/dispositivo_busca_widget.h"
#include "modules/cliente/components/cliente_busca_widget.h"
#include "modules/operador/components/operador_busca_widget.h"
#include "modules/produto/components/busca/produto_busca_widget.h"
#include "modules/produto/components/busca/produto_busca_widget_controller.h"
#include "modules/relatorios/components/relatorio_ambiente.h"
#include "modules/relatorios/components/relatorio_frame.h"
#include "modules/relatorios/components/relatorio_por_produto_controller.h"
#include "shared/components/filtros/filtro_opcoes_controllers.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/components/filtros/filtro_periodo_widget.h"
#include "shared/components/filtros/filtro_widgets.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// Builds one painted row. A sales row has one subtitle line and a margin row two; this has to
// agree with `linhasSubtitulo` in the constructor, because `setLinhas` is given no per-row line
// count.
RelatorioLinha linhaTela(const VendaPorProdutoDto& v, bool margem)
{
    using VendasPorProdutoConsulta::quantidade;
    RelatorioLinha l;
    l.titulo = v.descricao;
    const QString estoque = QStringLiteral("Estoque: ") + quantidade(v.qtdEstoque, v.casasDecimais, v.unidade);
    if (!margem) {
        l.valor = DoubleExtension::money(v.valorTotalOperacao);
        l.subs.push_back({{}, estoque, QStringLiteral("Qtd.: ") + quantidade(v.qtdTotal, v.casasDecimais, v.unidade)});
        return l;
    }
    // The margin is the sale total less the cost: a total of 100 with a cost of 60 shows 40. A
    // cost above the total gives a negative value.
    l.valor = DoubleExtension::money(v.valorTotalOperacao - v.custoTotal);
    l.subs.push_back({{}, estoque, QStringLiteral("Total venda: ") + DoubleExtension::money(v.valorTotalOperacao)});
    l.subs.push_back({{}, QStringLiteral("Qtd. vendida: ") + quantidade(v.qtdTotal, v.casasDecimais, v.unidade),
                      QStringLiteral("Custo: ") + DoubleExtension::money(v.custoTotal)});
    return l;
}

}  // namespace

RelatorioPorProdutoPage::RelatorioPorProdutoPage(Tipo tipo, std::shared_ptr<RelatorioPorProdutoController> controller, Ambiente ambiente,
                                                 QWidget* parent)
    : QWidget(parent), tipo_(tipo), controller_(std::move(controller)), amb_(std::move(ambiente))
{
    const bool margem = tipo_ == Tipo::margemBruta;
    setObjectName(margem ? QStringLiteral("margemBrutaSobreVendasPage") : QStringLiteral("vendasPorProdutoPage"));
    setProperty("page", true);
    setAttribute(Qt::WA_StyledBackground);
    periodo_ = std::make_unique<FiltroPeriodoController>(amb_.agora);
    cliente_ = std::make_shared<ClienteBuscaWidgetController>();
    operador_ = std::make_shared<OperadorBuscaWidgetController>();
    operador_->setOperadorAdmin(true);
    // May stay null; `construirFiltros` then adds no device field and `aplicarFiltros` passes no
    // device.
    if (amb_.dispositivo) dispositivo_ = amb_.dispositivo();
    // The numbers are the choices `aplicarFiltros` translates into an `Ordem`. 1 means margin in
    // one report and value in the other, so both places must change together.
    std::vector<FiltroOrdenacaoItem> ordens{{QStringLiteral("Descrição"), 0}};
    if (margem) {
        ordens.push_back({QStringLiteral("Margem bruta"), 1});
        // Made for the margin report alone; elsewhere a null `custo_` means no chips. Item 0, the
        // initial one, asks for the cost of the sale.
        custo_ = std::make_unique<FiltroOpcoesChipController>(
            std::vector<FiltroOpcoesItem>{{QStringLiteral("Vendido"), 0}, {QStringLiteral("Atual"), 1}}, 0);
    } else {
        ordens.push_back({QStringLiteral("Valor R$"), 1});
        ordens.push_back({QStringLiteral("Qtd."), 2});
    }
    ordenacao_ = std::make_unique<FiltroOrdenacaoController>(std::move(ordens), 0);

    // The callbacks below can be called when the page is already gone; the guarded pointer turns
    // them into no-ops.
    QPointer<RelatorioPorProdutoPage> self(this);
    RelatorioFrame::Opcoes op;
    op.titulo = margem ? QStringLiteral("Margem bruta") : QStringLiteral("Vendas por produto");
    op.nome = margem ? QStringLiteral("margemBruta") : QStringLiteral("vendasPorProduto");
    op.cabecalhoEsquerda = QStringLiteral("Produto");
    op.cabecalhoDireita = margem ? QStringLiteral("Margem bruta") : QStringLiteral("Total venda");
    if (margem) op.notas << QStringLiteral("* O custo considera o preço de custo mais o percentual de outros custos do produto.");
    op.notas << QStringLiteral("* O valor total considera os descontos, acréscimos, complementos e taxas.");
    op.linhasSubtitulo = margem ? 2 : 1;
    op.filtros = [this] { return construirFiltros(); };
    op.aplicar = [self] {
        if (self) detach(self->aplicarFiltros());
    };
    op.exportar = RelatorioFrame::exportacao(controller_);
    frame_ = RelatorioFrame::preencher(this, std::move(op));

    auto* c = controller_.get();
    // The raw pointer is enough because `controller_` keeps the controller alive and the
    // destructor drops the reaction first.
    reacao_ = std::make_unique<Reaction<int>>(
        [c] {
            // Packs everything that calls for a repaint into one number: three flag bits, then the
            // row count. Filtering with 5 rows held gives 1 + 4 + 40 = 45. A new result with the
            // same count leaves the number as it was, but `filtrando` falling to false afterwards
            // changes it, so the new rows are still picked up.
            return (c->filtrando() ? 1 : 0) | (c->gerandoRelatorio() ? 2 : 0) | (c->filtrado() ? 4 : 0) |
                   (static_cast<int>(c->vendasPorProdutoItems().size()) << 3);
        },
        [self](const int&) {
            if (self) self->mostrar();
        });
    periodo_->setHoje();
    // Gives the frame its starting state without waiting for a change in the controller.
    mostrar();
}

RelatorioPorProdutoPage::~RelatorioPorProdutoPage()
{
    // Dropped first, so that nothing `aoFechar` changes in the controller can call `mostrar` on a
    // page being destroyed.
    reacao_.reset();
    if (amb_.aoFechar) amb_.aoFechar();
}

// The order here is the order of the list handed over. Product, device and cost fields appear only
// when their controllers exist. The widgets get no parent here, so the receiver has to take them
// over.
QList<QWidget*> RelatorioPorProdutoPage::construirFiltros()
{
    QList<QWidget*> campos{new FiltroPeriodoWidget(*periodo_)};
    if (amb_.produto) campos << new ProdutoBuscaWidget(amb_.produto);
    campos << new ClienteBuscaWidget(cliente_) << new OperadorBuscaWidget(operador_, QStringLiteral("Usuário"));
    if (dispositivo_) campos << new DispositivoBuscaWidget(dispositivo_);
    if (custo_) campos << new FiltroOpcoesChipWidget(*custo_, QStringLiteral("Custo"));
    campos << new FiltroOrdenacaoWidget(*ordenacao_);
    return campos;
}

QCoro::Task<void> RelatorioPorProdutoPage::aplicarFiltros()
{
    using Ordem = VendasPorProdutoConsulta::Ordem;
    QPointer<RelatorioPorProdutoPage> self(this);
    // Keeps the controller alive until the query ends, even if the page closes meanwhile:
    // `filtrar` writes to its members after resuming.
    auto c = controller_;
    const int escolha = ordenacao_->itemSelecionado.peek();
    // Choice 0 stays on the description. Choice 1 becomes `margemBruta` or `valor` depending on
    // the report, and 2 becomes `quantidade` for sales only.
    Ordem ordem = Ordem::descricao;
    if (tipo_ == Tipo::margemBruta && escolha == 1) ordem = Ordem::margemBruta;
    if (tipo_ == Tipo::vendasPorProduto && escolha == 1) ordem = Ordem::valor;
    if (tipo_ == Tipo::vendasPorProduto && escolha == 2) ordem = Ordem::quantidade;
    // True without chips, as in the sales report, and with "Vendido"; "Atual" makes it false.
    const bool custoDaVenda = !custo_ || custo_->itemSelecionado.peek() == 0;
    // Reading the period's end and the filters inside the action puts a failure there under the
    // same error handling as the query. The captures by reference rely on this coroutine's locals,
    // which last until the await below is over; nothing after it touches the page.
    QCoro::Task<void> acao = RelatorioFrame::mostrandoErro(self, [&]() -> QCoro::Task<void> {
        const std::optional<QDateTime> fim = RelatorioAmbiente::fimDoPeriodo(*periodo_);
        return c->filtrar(periodo_->dataHoraInicial.peek(), fim, amb_.produto ? amb_.produto->grupo.peek() : nullptr,
                          amb_.produto ? amb_.produto->subgrupo.peek() : nullptr, cliente_->cliente.peek(),
                          operador_->operador.peek(), ordem, ordenacao_->ascendente.peek(), custoDaVenda,
                          dispositivo_ ? dispositivo_->dispositivo.peek() : std::nullopt);
    });
    co_await std::move(acao);
}

void RelatorioPorProdutoPage::mostrar()
{
    const RelatorioPorProdutoController& c = *controller_;
    const bool margem = tipo_ == Tipo::margemBruta;
    const auto linhas = c.snapshot();
    // Compares pointers, not rows: `ordenar` makes a new vector for each filtering, so a change of
    // flags alone does not reset the list. Holding `mostradas_` also keeps the old vector's
    // address from being reused by a new one.
    if (linhas != mostradas_) {
        mostradas_ = linhas;
        // The lambda owns the snapshot, so rows made later on demand still match the count given
        // here, whatever the controller holds by then.
        frame_->setLinhas({static_cast<int>(linhas->size()),
                           [linhas, margem](int i) { return linhaTela((*linhas)[static_cast<size_t>(i)], margem); }});
    }
    RelatorioFrame::Estado e;
    e.filtrando = c.filtrando.peek();
    e.gerando = c.gerandoRelatorio.peek();
    e.filtrado = c.filtrado.peek();
    e.temLinhas = !linhas->empty();
    // The margin report fills only the right-hand pair and leaves the left one empty.
    if (margem) {
        e.direitaRotulo = QStringLiteral("Margem bruta total");
        e.direitaValor = DoubleExtension::money(c.margemBrutaTotal());
    } else {
        e.esquerdaRotulo = QStringLiteral("Qtd. total");
        e.esquerdaValor = DoubleExtension::formatted(c.qtdTotalVendas());
        e.direitaRotulo = QStringLiteral("Valor total");
        e.direitaValor = DoubleExtension::money(c.valorTotalVendas());
    }
    frame_->mostrar(e);
}
