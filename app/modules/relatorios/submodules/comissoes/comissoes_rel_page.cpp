/*
 * Builds the commissions screen on a shared report frame and keeps it in step with the controller.
 * The filter widgets write to filter controllers held by the page, and aplicarFiltros reads those
 * and starts the query. When the controller's flags or rows change, the reaction calls mostrar,
 * which copies the state into the frame. The rows travel as a shared immutable list, so the frame
 * can build a row by index without copying the list.
 */
#include "modules/relatorios/submodules/comissoes/comissoes_rel_page.h"

#include <algorithm>

#include <QPointer>
#include <QVBoxLayout>

#include "modules/administrativo/config_taxa_servico/components/taxa_servico_busca_widget.h"
#include "modules/operador/components/operador_busca_widget.h"
#include "modules/relatorios/components/relatorio_ambiente.h"
#include "modules/relatorios/components/relatorio_frame.h"
#include "modules/relatorios/submodules/comissoes/comissoes_rel_controller.h"
#include "shared/components/filtros/filtro_opcoes_controllers.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/components/filtros/filtro_periodo_widget.h"
#include "shared/components/filtros/filtro_widgets.h"
#include "utilvano/extensions/double_extension.h"

ComissoesRelPage::ComissoesRelPage(std::shared_ptr<ComissoesRelController> controller, std::function<QDateTime()> agora, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller))
{
    setObjectName(QStringLiteral("comissoesRelPage"));
    setProperty("page", true);
    setAttribute(Qt::WA_StyledBackground);
    periodo_ = std::make_unique<FiltroPeriodoController>(std::move(agora));
    periodo_->setHoje();
    operador_ = std::make_shared<OperadorBuscaWidgetController>();
    operador_->setOperadorAdmin(true);
    taxa_ = std::make_shared<TaxaServicoBuscaWidgetController>();
    // These values are compared in aplicarFiltros, where 1 selects valorAtual and any other value
    // valorVendido.
    opcaoComissao_ = std::make_unique<FiltroOpcoesChipController>(
        std::vector<FiltroOpcoesItem>{{QStringLiteral("Vendido"), 0}, {QStringLiteral("Atual"), 1}}, 0);
    // The numbers are cast straight to EnumOrdenacaoComissaoRel, so they must change together with
    // it.
    ordenacao_ = std::make_unique<FiltroOrdenacaoController>(
        std::vector<FiltroOrdenacaoItem>{{QStringLiteral("Atendente"), 0}, {QStringLiteral("Comissão"), 1},
                                         {QStringLiteral("Ticket médio"), 2}, {QStringLiteral("Total"), 3}},
        0);

    // The callbacks below hold this guarded pointer, which turns null when the page is destroyed,
    // and test it before calling in.
    QPointer<ComissoesRelPage> self(this);
    RelatorioFrame::Opcoes op;
    op.titulo = QStringLiteral("Comissões");
    op.nome = QStringLiteral("comissoesRel");
    op.cabecalhoEsquerda = QStringLiteral("Usuário");
    op.cabecalhoDireita = QStringLiteral("Total comissão");
    op.notas = {QStringLiteral("* O valor total considera os descontos, acréscimos e complementos."),
                QStringLiteral("* O valor total não considera taxas.")};
    op.linhasSubtitulo = 3;
    op.filtros = [this] { return construirFiltros(); };
    op.aplicar = [self] {
        if (self) detach(self->aplicarFiltros());
    };
    op.exportar = RelatorioFrame::exportacao(controller_);
    frame_ = RelatorioFrame::preencher(this, std::move(op));

    auto* c = controller_.get();
    // Packs what the screen depends on into one int: three flags in bits 0 to 2, the percentage
    // type in bit 3 and the row count from bit 4 up. Three rows, filtered, with valorAtual give 4
    // + 8 + 48 = 60. A further flag needs a larger shift for the count.
    reacao_ = std::make_unique<Reaction<int>>(
        [c] {
            return (c->loading() ? 1 : 0) | (c->gerandoRelatorio() ? 2 : 0) | (c->filtrado() ? 4 : 0) |
                   (c->tipoComissao() == EnumTipoComissaoRel::valorAtual ? 8 : 0) | (static_cast<int>(c->comissoes().size()) << 4);
        },
        [self](const int&) {
            if (self) self->mostrar();
        });
    mostrar();
}

// Stops the reaction while the page's members still exist, since mostrar reads several of them.
ComissoesRelPage::~ComissoesRelPage() { reacao_.reset(); }

// The widgets work on the page's controllers, so aplicarFiltros can read the choices without
// touching a widget.
QList<QWidget*> ComissoesRelPage::construirFiltros()
{
    return {new FiltroPeriodoWidget(*periodo_), new TaxaServicoBuscaWidget(taxa_), new OperadorBuscaWidget(operador_, QStringLiteral("Atendente")),
            new FiltroOpcoesChipWidget(*opcaoComissao_, QStringLiteral("Comissão")), new FiltroOrdenacaoWidget(*ordenacao_)};
}

QCoro::Task<void> ComissoesRelPage::aplicarFiltros()
{
    QPointer<ComissoesRelPage> self(this);
    // This copy keeps the controller alive until the coroutine ends, even if the page goes first.
    auto c = controller_;
    QCoro::Task<void> acao = RelatorioFrame::mostrandoErro(self, [&]() -> QCoro::Task<void> {
        const std::optional<QDateTime> fim = RelatorioAmbiente::fimDoPeriodo(*periodo_);
        const auto tipo = opcaoComissao_->itemSelecionado.peek() == 1 ? EnumTipoComissaoRel::valorAtual : EnumTipoComissaoRel::valorVendido;
        // Clamping keeps the cast inside the enum: -1 becomes usuario and 7 becomes total.
        const auto ordem = static_cast<EnumOrdenacaoComissaoRel>(std::clamp(ordenacao_->itemSelecionado.peek(), 0, 3));
        return c->filtrar(ordenacao_->ascendente.peek(), fim, periodo_->dataHoraInicial.peek(), operador_->operador.peek(), ordem,
                          taxa_->taxaServico.peek(), tipo);
    });
    co_await std::move(acao);
}

void ComissoesRelPage::mostrar()
{
    const ComissoesRelController& c = *controller_;
    const auto linhas = c.comissoesSnapshot();
    const EnumTipoComissaoRel tipo = c.tipoComissao.peek();
    // Compares the list pointers, not their contents, so a change of a flag alone does not reset
    // the rows. mostradas_ starts null and the controller's list does not, so the first call
    // passes on the empty list.
    if (linhas != mostradas_) {
        mostradas_ = linhas;
        frame_->setLinhas({static_cast<int>(linhas->size()),
                           [linhas, tipo](int i) { return ComissoesRelController::linhaTela((*linhas)[static_cast<size_t>(i)], tipo); }});
    }
    RelatorioFrame::Estado e;
    e.filtrando = c.loading.peek();
    e.gerando = c.gerandoRelatorio.peek();
    e.filtrado = c.filtrado.peek();
    e.temLinhas = !linhas->empty();
    e.esquerdaRotulo = QStringLiteral("Qtd. vendas");
    e.esquerdaValor = QString::number(c.qtdVendasTotal());
    e.direitaRotulo = QStringLiteral("Valor total");
    e.direitaValor = DoubleExtension::money(c.comissaoTotal());
    frame_->mostrar(e);
}
