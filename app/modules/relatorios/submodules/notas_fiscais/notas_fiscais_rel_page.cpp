/*
 * Builds the report screen on a RelatorioFrame and connects it to the report controller. The
 * filter controllers hold the user's choices; aplicarFiltros reads them, translates them to enums
 * and runs the controller's query. A Reaction watches the controller's flags and row count and
 * calls mostrar, which copies the new state into the frame. The filters must exist before the
 * frame can ask for their widgets, and the frame before mostrar runs.
 */
#include "modules/relatorios/submodules/notas_fiscais/notas_fiscais_rel_page.h"

#include <QPointer>
#include <QVBoxLayout>

#include "modules/relatorios/components/relatorio_ambiente.h"
#include "modules/relatorios/components/relatorio_frame.h"
#include "modules/relatorios/submodules/notas_fiscais/notas_fiscais_rel_controller.h"
#include "shared/components/filtros/filtro_opcoes_controllers.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/components/filtros/filtro_periodo_widget.h"
#include "shared/components/filtros/filtro_widgets.h"
#include "utilvano/extensions/double_extension.h"

NotasFiscaisRelPage::NotasFiscaisRelPage(std::shared_ptr<NotasFiscaisRelController> controller, std::optional<int> filtroPeriodo,
                                         Ambiente ambiente, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), amb_(std::move(ambiente))
{
    setObjectName(QStringLiteral("notasFiscaisRelPage"));
    setProperty("page", true);
    // A QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    periodo_ = std::make_unique<FiltroPeriodoController>(amb_.agora);
    // 1000 matches no stored value: no restriction.
    situacao_ = std::make_unique<FiltroOpcoesChipController>(
        std::vector<FiltroOpcoesItem>{{QStringLiteral("Autorizada"), 1}, {QStringLiteral("Não enviada"), 0}, {QStringLiteral("Denegada"), 2},
                                      {QStringLiteral("Cancelada"), 3}, {QStringLiteral("Indefinida"), 9}, {QStringLiteral("Qualquer"), 1000}},
        1000);
    modelo_ = std::make_unique<FiltroOpcoesChipController>(
        std::vector<FiltroOpcoesItem>{{QStringLiteral("NF-e"), 55}, {QStringLiteral("NFC-e"), 65}, {QStringLiteral("Qualquer"), 1000}}, 1000);
    ordenacao_ = std::make_unique<FiltroOrdenacaoController>(
        std::vector<FiltroOrdenacaoItem>{{QStringLiteral("Data"), 0}, {QStringLiteral("Núm/Série"), 1}}, 0);

    // The callbacks below are stored outside the page and may run after it is deleted; the
    // QPointer then reads null.
    QPointer<NotasFiscaisRelPage> self(this);
    RelatorioFrame::Opcoes op;
    op.titulo = QStringLiteral("Notas fiscais de vendas");
    op.nome = QStringLiteral("notasFiscaisRel");
    op.cabecalhoDireita = QStringLiteral("Valor");
    op.linhasSubtitulo = 1;
    op.filtros = [this] { return construirFiltros(); };
    op.aplicar = [self] {
        if (self) detach(self->aplicarFiltros());
    };
    op.exportar = RelatorioFrame::exportacao(controller_);
    frame_ = RelatorioFrame::preencher(this, std::move(op));

    auto* c = controller_.get();
    // Packs the state into one number: three flag bits, then the row count shifted past them. Five
    // rows after a finished filtering give 4 | (5 << 3) = 44.
    reacao_ = std::make_unique<Reaction<int>>(
        [c] {
            // Read so that a new list reacts too.
            return (c->loading() ? 1 : 0) | (c->gerandoRelatorio() ? 2 : 0) | (c->filtrado() ? 4 : 0) |
                   (int(c->notasFiscais.size()) << 3);
        },
        [self](const int&) {
            if (self) self->mostrar();
        });
    // Fills the frame once now, without waiting for the first change.
    mostrar();

    RelatorioAmbiente::abrirPeriodo(*frame_, *periodo_, filtroPeriodo, amb_.abertoPeloDashboard, amb_.limparAbertoPeloDashboard, this,
                                    [self] { return self->aplicarFiltros(); });
}

// Ends the reaction while every member is still alive. Left to the implicit destruction,
// mostradas_, declared after reacao_, would go first although mostrar uses it.
NotasFiscaisRelPage::~NotasFiscaisRelPage() { reacao_.reset(); }

QList<QWidget*> NotasFiscaisRelPage::construirFiltros()
{
    return {new FiltroPeriodoWidget(*periodo_), new FiltroOpcoesChipWidget(*situacao_, QStringLiteral("Situação")),
            new FiltroOpcoesChipWidget(*modelo_, QStringLiteral("Modelo")), new FiltroOrdenacaoWidget(*ordenacao_)};
}

QCoro::Task<void> NotasFiscaisRelPage::aplicarFiltros()
{
    QPointer<NotasFiscaisRelPage> self(this);
    // This copy keeps the controller alive until the query ends, even if the page is deleted
    // meanwhile.
    auto c = controller_;
    const std::optional<EnumSituacaoNotaFiscal> situacao = SituacaoNotaFiscal::getByValue(situacao_->itemSelecionado.peek());
    const std::optional<EnumModelo> modelo = Modelo::getByValue(modelo_->itemSelecionado.peek());
    // Item 1 ("Núm/Série") sorts by number and series; the initial 0 sorts by date.
    const EnumNotasFiscaisOrdenacao ordem =
        ordenacao_->itemSelecionado.peek() == 1 ? EnumNotasFiscaisOrdenacao::porNumSerie : EnumNotasFiscaisOrdenacao::porData;
    // The lambda captures by reference, which holds because these locals live in the coroutine
    // frame until the await below completes.
    QCoro::Task<void> acao = RelatorioFrame::mostrandoErro(self, [&]() -> QCoro::Task<void> {
        const std::optional<QDateTime> fim = RelatorioAmbiente::fimDoPeriodo(*periodo_);
        return c->filtrar(ordenacao_->ascendente.peek(), periodo_->dataHoraInicial.peek(), fim, modelo, situacao, ordem);
    });
    co_await std::move(acao);
}

void NotasFiscaisRelPage::mostrar()
{
    const NotasFiscaisRelController& c = *controller_;
    const auto linhas = c.notasFiscais.snapshot();
    const int quantas = int(linhas->size());
    // The model is reset only for new rows, so a flag changing keeps the list where it was.
    if (linhas != mostradas_) {
        // mostradas_ starts null, so the first call sets the model even for an empty list.
        mostradas_ = linhas;
        // The row function owns a share of this snapshot, so the rows it indexes stay valid after
        // the controller replaces its list.
        frame_->setLinhas({quantas, [linhas](int i) { return NotasFiscaisRelController::linhaTela((*linhas)[size_t(i)]); }});
    }
    RelatorioFrame::Estado e;
    e.filtrando = c.loading.peek();
    e.gerando = c.gerandoRelatorio.peek();
    e.filtrado = c.filtrado.peek();
    e.temLinhas = quantas > 0;
    e.esquerdaRotulo = QStringLiteral("Qtd. de notas");
    e.esquerdaValor = QString::number(quantas);
    e.direitaRotulo = QStringLiteral("Valor total");
    e.direitaValor = DoubleExtension::money(c.valorTotalNotasFiscais());
    frame_->mostrar(e);
}
