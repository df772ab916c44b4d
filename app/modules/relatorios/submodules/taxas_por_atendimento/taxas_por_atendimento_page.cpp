/*
 * Shows the service fees report in a RelatorioFrame with a period filter and a fee search.
 * aplicarFiltros passes both choices to the controller's filtrar; a Reaction on the controller's
 * state then calls mostrar, which updates the frame. The filter controllers are created before the
 * frame because its filter widgets are built on them.
 */
#include "modules/relatorios/submodules/taxas_por_atendimento/taxas_por_atendimento_page.h"

#include <QPointer>
#include <QVBoxLayout>

#include "modules/administrativo/config_taxa_servico/components/taxa_servico_busca_widget.h"
#include "modules/relatorios/components/relatorio_ambiente.h"
#include "modules/relatorios/components/relatorio_frame.h"
#include "modules/relatorios/submodules/taxas_por_atendimento/taxas_por_atendimento_controller.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/components/filtros/filtro_periodo_widget.h"
#include "utilvano/extensions/double_extension.h"

TaxasPorAtendimentoPage::TaxasPorAtendimentoPage(std::shared_ptr<TaxasPorAtendimentoController> controller, std::function<QDateTime()> agora,
                                                 QWidget* parent)
    : QWidget(parent), controller_(std::move(controller))
{
    setObjectName(QStringLiteral("taxasPorAtendimentoPage"));
    setProperty("page", true);
    setAttribute(Qt::WA_StyledBackground);
    periodo_ = std::make_unique<FiltroPeriodoController>(std::move(agora));
    // Starts with today selected; the constructor itself runs no query.
    periodo_->setHoje();
    taxa_ = std::make_shared<TaxaServicoBuscaWidgetController>();

    QPointer<TaxasPorAtendimentoPage> self(this);
    RelatorioFrame::Opcoes op;
    op.titulo = QStringLiteral("Taxas de serviço");
    op.nome = QStringLiteral("taxasPorAtendimento");
    op.cabecalhoEsquerda = QStringLiteral("Taxa");
    op.cabecalhoDireita = QStringLiteral("Total");
    op.notas = {QStringLiteral("* Somente de vendas finalizadas.")};
    op.linhasSubtitulo = 2;
    op.filtros = [this]() -> QList<QWidget*> { return {new FiltroPeriodoWidget(*periodo_), new TaxaServicoBuscaWidget(taxa_)}; };
    op.aplicar = [self] {
        if (self) detach(self->aplicarFiltros());
    };
    op.exportar = RelatorioFrame::exportacao(controller_);
    frame_ = RelatorioFrame::preencher(this, std::move(op));

    auto* c = controller_.get();
    // Two flag bits, the filtered bit and the count form one number: 3 rows after filtering give 4
    // | 24 = 28. A new list of equal size gives the same number, but filtrar switches loading on
    // before the swap and off after it, so mostrar still runs.
    reacao_ = std::make_unique<Reaction<int>>(
        [c] { return (c->loading() ? 1 : 0) | (c->gerandoRelatorio() ? 2 : 0) | (c->filtrado() ? 4 : 0) | (c->qtd() << 3); },
        [self](const int&) {
            if (self) self->mostrar();
        });
    mostrar();
}

// Stops the reaction before the members that mostrar uses are destroyed.
TaxasPorAtendimentoPage::~TaxasPorAtendimentoPage() { reacao_.reset(); }

QCoro::Task<void> TaxasPorAtendimentoPage::aplicarFiltros()
{
    QPointer<TaxasPorAtendimentoPage> self(this);
    // Holds the controller through the await, since filtrar still writes to it when the query
    // returns.
    auto c = controller_;
    QCoro::Task<void> acao = RelatorioFrame::mostrandoErro(self, [&]() -> QCoro::Task<void> {
        const std::optional<QDateTime> fim = RelatorioAmbiente::fimDoPeriodo(*periodo_);
        // With no fee chosen, the query gets no fee condition and returns all fees of the period.
        return c->filtrar(periodo_->dataHoraInicial.peek(), fim, taxa_->taxaServico.peek());
    });
    co_await std::move(acao);
}

void TaxasPorAtendimentoPage::mostrar()
{
    const TaxasPorAtendimentoController& c = *controller_;
    const auto linhas = c.taxasSnapshot();
    // Compares pointers, not contents: filtrar publishes a new vector each time it succeeds, while
    // a flag change leaves the pointer and the model alone.
    if (linhas != mostradas_) {
        mostradas_ = linhas;
        // The captured pointer keeps the displayed rows alive after the controller moves on to a
        // newer list.
        frame_->setLinhas(
            {static_cast<int>(linhas->size()), [linhas](int i) { return TaxasPorAtendimentoController::linhaTela((*linhas)[static_cast<size_t>(i)]); }});
    }
    RelatorioFrame::Estado e;
    e.filtrando = c.loading.peek();
    e.gerando = c.gerandoRelatorio.peek();
    e.filtrado = c.filtrado.peek();
    e.temLinhas = !linhas->empty();
    e.esquerdaRotulo = QStringLiteral("Qtd.");
    e.esquerdaValor = QString::number(linhas->size());
    e.direitaRotulo = QStringLiteral("Valor total");
    e.direitaValor = DoubleExtension::money(c.valorTotal());
    frame_->mostrar(e);
}
