/*
 * Shows the totals list with its filter drawer, footer total and PDF button, and forwards user
 * actions to the controller. Filtering and exporting run as detached coroutines whose errors go
 * through the frame's mostrandoErro(). A reaction watches the controller's flags and row count and
 * calls mostrar(), which passes new rows to the frame and refreshes its state. Clicking or
 * activating a row opens its operations through the callback in the environment.
 */
#include "modules/relatorios/submodules/totais_por_forma_pagamento/totais_por_forma_pagamento_rel_page.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/administrativo/base_centralizada/components/dispositivo_busca_widget.h"
#include "modules/relatorios/components/relatorio_ambiente.h"
#include "modules/relatorios/components/relatorio_frame.h"
#include "modules/relatorios/submodules/totais_por_forma_pagamento/totais_por_forma_pagamento_rel_controller.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/components/filtros/filtro_periodo_widget.h"
#include "utilvano/extensions/double_extension.h"

TotaisPorFormaPagamentoRelPage::TotaisPorFormaPagamentoRelPage(std::shared_ptr<TotaisPorFormaPagamentoRelController> controller,
                                                               Ambiente ambiente, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), amb_(std::move(ambiente))
{
    setObjectName(QStringLiteral("totaisPorFormaPagamentoRelPage"));
    setProperty("page", true);
    setAttribute(Qt::WA_StyledBackground);
    periodo_ = std::make_unique<FiltroPeriodoController>(amb_.agora);
    periodo_->setHoje();
    // Stays null when the environment offers no device filter; the drawer then has no device field
    // and filtrar() passes nullopt.
    if (amb_.dispositivo) dispositivo_ = amb_.dispositivo();

    // Becomes null when the page is destroyed, so the callbacks below can run late without
    // touching a dead page.
    QPointer<TotaisPorFormaPagamentoRelPage> self(this);
    RelatorioFrame::Opcoes op;
    op.titulo = QStringLiteral("Totais por forma de pagamento");
    op.nome = QStringLiteral("totaisPorFormaPagamento");
    op.cabecalhoEsquerda = QStringLiteral("Forma de pagamento");
    op.cabecalhoDireita = QStringLiteral("Total");
    op.linhasSubtitulo = 0;
    op.filtros = [this] { return drawer(); };
    op.aplicar = [self] {
        if (self) detach(self->filtrar());
    };
    // The options are moved in here, so the title, filters and callbacks must be complete before
    // this line.
    frame_ = RelatorioFrame::preencher(this, std::move(op));

    // Only a PDF, in the receipt layout.
    pdf_ = new QToolButton;
    pdf_->setObjectName(QStringLiteral("totaisPorFormaPagamentoPdf"));
    pdf_->setText(QStringLiteral("PDF"));
    pdf_->setToolTip(QStringLiteral("Exportar para PDF"));
    pdf_->setAccessibleName(QStringLiteral("Exportar para PDF"));
    pdf_->setFixedSize(56, 56);
    pdf_->setStyleSheet(QStringLiteral("QToolButton { border-radius: 28px; background: palette(highlight); color: white; font-weight: bold; }"));
    if (auto* rodape = qobject_cast<QHBoxLayout*>(frame_->rodape()->layout())) rodape->addWidget(pdf_, 0, Qt::AlignBottom);
    connect(pdf_, &QToolButton::clicked, this, [self] {
        if (self) detach(self->exportarParaPdf());
    });
    auto abrir = [self](const QModelIndex& i) {
        if (self && i.isValid()) detach(self->visualizarConferenciaOperacao(i.row()));
    };
    connect(frame_->lista(), &QListView::clicked, this, abrir);
    connect(frame_->lista(), &QListView::activated, this, abrir);

    auto* c = controller_.get();
    reacao_ = std::make_unique<Reaction<int>>(
        [c] {
            // Packs what the page depends on into one int: three flag bits, then the row count
            // from bit 3 up. Eight rows after a run give 64 + 4 = 68, and 69 while the next run
            // loads. A rerun that again returns eight rows leaves the count bits alone, but the
            // loading bit still changes.
            return (c->loading() ? 1 : 0) | (c->loadingReport() ? 2 : 0) | (c->filtrado() ? 4 : 0) |
                   (static_cast<int>(c->totaisPorFormaPagamento().size()) << 3);
        },
        [self](const int&) {
            if (self) self->mostrar();
        });
    // Draws the first state directly, without waiting for a change.
    mostrar();
}

// Stops the reaction first, since it reads the controller through a raw pointer.
TotaisPorFormaPagamentoRelPage::~TotaisPorFormaPagamentoRelPage() { reacao_.reset(); }

// Creates new widgets without a parent on each call, so the caller has to take them over. The
// values live in periodo_ and dispositivo_, not in the widgets.
QList<QWidget*> TotaisPorFormaPagamentoRelPage::drawer()
{
    QList<QWidget*> campos{new FiltroPeriodoWidget(*periodo_)};
    if (dispositivo_) campos << new DispositivoBuscaWidget(dispositivo_);
    return campos;
}

QCoro::Task<void> TotaisPorFormaPagamentoRelPage::filtrar()
{
    QPointer<TotaisPorFormaPagamentoRelPage> self(this);
    // This copy lives in the coroutine, so the controller outlasts the page if the page closes
    // while the query runs.
    auto c = controller_;
    QCoro::Task<void> acao = RelatorioFrame::mostrandoErro(self, [&]() -> QCoro::Task<void> {
        const std::optional<QDateTime> fim = RelatorioAmbiente::fimDoPeriodo(*periodo_);
        // The filter is read when the action starts; changes made during the run have no effect on
        // it.
        return c->filtrar(periodo_->dataHoraInicial.peek(), fim, dispositivo_ ? dispositivo_->dispositivo.peek() : std::nullopt);
    });
    co_await std::move(acao);
}

QCoro::Task<void> TotaisPorFormaPagamentoRelPage::visualizarConferenciaOperacao(int linha)
{
    const auto linhas = controller_->totaisSnapshot();
    // With eight rows, 0 to 7 are accepted. The index comes from the view, so it is checked
    // against the current snapshot before use.
    if (linha < 0 || linha >= static_cast<int>(linhas->size()) || !amb_.abrirOperacoes) co_return;
    // The row and the period and device it was made with, not what the filter holds now.
    const std::optional<OperacoesPorFormaPagamentoArgs> args = controller_->argumentosOperacoes((*linhas)[static_cast<size_t>(linha)].formaPagamento);
    // A row whose total is not above 0 has no arguments, so clicking it does nothing.
    if (!args) co_return;
    QCoro::Task<void> abrindo = amb_.abrirOperacoes(*args);
    co_await std::move(abrindo);
}

QCoro::Task<void> TotaisPorFormaPagamentoRelPage::exportarParaPdf()
{
    QPointer<TotaisPorFormaPagamentoRelPage> self(this);
    // Keeps the controller alive until the PDF has been written and handed on, even if the page
    // closes first.
    auto c = controller_;
    QCoro::Task<void> acao = RelatorioFrame::mostrandoErro(self, [c] { return c->exportarParaPdf(); });
    co_await std::move(acao);
}

void TotaisPorFormaPagamentoRelPage::mostrar()
{
    const TotaisPorFormaPagamentoRelController& c = *controller_;
    const auto linhas = c.totaisSnapshot();
    // Compares pointers, not contents: each successful run stores a new vector, while a change of
    // a flag keeps the old one. The list is therefore not reset when only the loading state
    // changes.
    if (linhas != mostradas_) {
        mostradas_ = linhas;
        RelatorioLinhas l;
        l.count = static_cast<int>(linhas->size());
        // Both callbacks hold the snapshot, so a later run cannot free or alter the rows they
        // index.
        l.linha = [linhas](int i) { return TotaisPorFormaPagamentoRelController::linhaTela((*linhas)[static_cast<size_t>(i)]); };
        l.subs = [linhas](int i) {
            // linhaTela() builds its sub-lines from this same function, so the count matches what
            // is drawn.
            return static_cast<int>(TotaisPorFormaPagamentoRelController::subLinhas((*linhas)[static_cast<size_t>(i)]).size());
        };
        frame_->setLinhas(std::move(l));
    }
    RelatorioFrame::Estado e;
    e.filtrando = c.loading.peek();
    e.gerando = c.loadingReport.peek();
    e.filtrado = c.filtrado.peek();
    e.temLinhas = !linhas->empty();
    e.direitaRotulo = QStringLiteral("Total");
    e.direitaValor = DoubleExtension::money(c.valorTotal());
    frame_->mostrar(e);
    // Hides the button while there are no rows to export.
    pdf_->setVisible(e.temLinhas);
}
