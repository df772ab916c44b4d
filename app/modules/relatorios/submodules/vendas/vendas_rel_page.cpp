/*
 * Builds the sales screen on a shared report frame and links its filter fields to the controller.
 * Applying the filters reads the field controllers and starts a run; the controller's observables
 * then trigger a reaction, which repaints the frame from the published rows and flags. The page
 * remembers which row snapshot it shows, so flag changes alone do not reload the list. The field
 * controllers must exist before the frame is filled, and the frame before the first painting.
 */
#include "modules/relatorios/submodules/vendas/vendas_rel_page.h"

#include <QPointer>
#include <QVBoxLayout>

#include "modules/administrativo/base_centralizada/components/dispositivo_busca_widget.h"
#include "modules/cliente/components/cliente_busca_widget.h"
#include "modules/operador/components/operador_busca_widget.h"
#include "modules/relatorios/components/relatorio_ambiente.h"
#include "modules/relatorios/components/relatorio_frame.h"
#include "modules/relatorios/submodules/vendas/vendas_rel_controller.h"
#include "shared/components/filtros/filtro_opcoes_controllers.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/components/filtros/filtro_periodo_widget.h"
#include "shared/components/filtros/filtro_widgets.h"
#include "utilvano/extensions/double_extension.h"

VendasRelPage::VendasRelPage(std::shared_ptr<VendasRelController> controller, std::optional<int> filtroPeriodo, Ambiente ambiente,
                             QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), amb_(std::move(ambiente))
{
    setObjectName(QStringLiteral("vendasRelPage"));
    setProperty("page", true);
    setAttribute(Qt::WA_StyledBackground);
    periodo_ = std::make_unique<FiltroPeriodoController>(amb_.agora);
    cliente_ = std::make_shared<ClienteBuscaWidgetController>();
    operador_ = std::make_shared<OperadorBuscaWidgetController>();
    operador_->setOperadorAdmin(true);
    if (amb_.dispositivo) dispositivo_ = amb_.dispositivo();
    // The numbers are those of EnumTipoVendaFiltro, which aplicarFiltros converts back with
    // getByValue; the closing 3 is the value of "Qualquer".
    tipo_ = std::make_unique<FiltroOpcoesChipController>(
        std::vector<FiltroOpcoesItem>{{QStringLiteral("Caixa"), 0}, {QStringLiteral("Delivery"), 1}, {QStringLiteral("Atendimento"), 2},
                                      {QStringLiteral("Qualquer"), 3}},
        3);
    // These values do not follow the display order, so a selection must be read by value and not
    // by position. The closing 2 is the value of "Ativa".
    situacao_ = std::make_unique<FiltroOpcoesChipController>(
        std::vector<FiltroOpcoesItem>{{QStringLiteral("Ativa"), 2}, {QStringLiteral("Cancelada"), 3},
                                      {QStringLiteral("Nota não vinculada"), 4}, {QStringLiteral("Qualquer"), 1}},
        2);

    // Turns null when the page is destroyed, so a callback that outlives the page can notice it
    // and do nothing.
    QPointer<VendasRelPage> self(this);
    RelatorioFrame::Opcoes op;
    op.titulo = QStringLiteral("Vendas");
    op.nome = QStringLiteral("vendasRel");
    op.cabecalhoEsquerda = QStringLiteral("Venda");
    op.cabecalhoDireita = QStringLiteral("Total");
    op.linhasSubtitulo = 2;
    op.filtros = [this] { return construirFiltros(); };
    op.aplicar = [self] {
        if (self) detach(self->aplicarFiltros());
    };
    // Export is given the shared controller and not the page, since it needs nothing from the
    // widgets.
    op.exportar = RelatorioFrame::exportacao(controller_);
    frame_ = RelatorioFrame::preencher(this, std::move(op));

    auto* c = controller_.get();
    // The reaction condenses the state into one integer: bits 0 to 2 hold the flags and the sale
    // count sits above them. Five sales after a finished run give 4 + 40 = 44, and 45 while the
    // next run loads. A further flag needs a wider shift, or it would overlap the count.
    reacao_ = std::make_unique<Reaction<int>>(
        [c] {
            // Read so that a new list reacts too.
            return (c->loading() ? 1 : 0) | (c->gerandoRelatorio() ? 2 : 0) | (c->filtrado() ? 4 : 0) | (c->qtdVendas() << 3);
        },
        [self](const int&) {
            if (self) self->mostrar();
        });
    // Paints the starting state. mostradas_ is still null and the controller's list is not, so the
    // frame receives its row source even when there are no rows.
    mostrar();

    // Comes last because the filtering handed over here needs the fields, the frame and the
    // reaction in place.
    RelatorioAmbiente::abrirPeriodo(*frame_, *periodo_, filtroPeriodo, amb_.abertoPeloDashboard, amb_.limparAbertoPeloDashboard, this,
                                    [self] { return self->aplicarFiltros(); });
}

// The reaction ends before the members go, because its callback paints through mostrar, which uses
// them.
VendasRelPage::~VendasRelPage() { reacao_.reset(); }

// The widgets are created without a parent and handed to the caller. They edit controllers owned
// by the page, so the choices do not live in the widgets, and the page must outlive them.
QList<QWidget*> VendasRelPage::construirFiltros()
{
    QList<QWidget*> campos{new FiltroPeriodoWidget(*periodo_), new ClienteBuscaWidget(cliente_),
                           new OperadorBuscaWidget(operador_, QStringLiteral("Usuário"))};
    if (dispositivo_) campos << new DispositivoBuscaWidget(dispositivo_);
    campos << new FiltroOpcoesChipWidget(*tipo_, QStringLiteral("Tipo de venda"));
    campos << new FiltroOpcoesChipWidget(*situacao_, QStringLiteral("Situação"));
    return campos;
}

QCoro::Task<void> VendasRelPage::aplicarFiltros()
{
    QPointer<VendasRelPage> self(this);
    // This copy keeps the controller alive during the wait, even if the page is closed meanwhile.
    auto c = controller_;
    const auto tipo = EnumTipoVendaFiltroHelper::getByValue(tipo_->itemSelecionado.peek());
    const auto situacao = EnumVendaSituacaoHelper::getByValue(situacao_->itemSelecionado.peek());
    // The lambda captures by reference; what it refers to lies in this coroutine, which lasts
    // until the task has been awaited. It returns the task of filtrar, so a failure of the query
    // reaches the error display around it.
    QCoro::Task<void> acao = RelatorioFrame::mostrandoErro(self, [&]() -> QCoro::Task<void> {
        const std::optional<QDateTime> fim = RelatorioAmbiente::fimDoPeriodo(*periodo_);
        return c->filtrar(periodo_->dataHoraInicial.peek(), fim, tipo, situacao, cliente_->cliente.peek(),
                          operador_->operador.peek(), dispositivo_ ? dispositivo_->dispositivo.peek() : std::nullopt);
    });
    co_await std::move(acao);
}

void VendasRelPage::mostrar()
{
    const VendasRelController& c = *controller_;
    const auto linhas = c.vendasSnapshot();
    // The model is reset only for new rows, so a flag changing keeps the list where it was.
    if (linhas != mostradas_) {
        mostradas_ = linhas;
        // The row function holds the snapshot, so the rows it reads stay valid after the
        // controller publishes newer ones. A sale is formatted when its row is asked for, not for
        // the whole list in advance.
        frame_->setLinhas({static_cast<int>(linhas->size()), [linhas](int i) { return VendasRelController::linhaTela((*linhas)[static_cast<size_t>(i)]); }});
    }
    RelatorioFrame::Estado e;
    e.filtrando = c.loading.peek();
    e.gerando = c.gerandoRelatorio.peek();
    e.filtrado = c.filtrado.peek();
    // Count and emptiness come from the same snapshot as the list, so they agree with the rows
    // shown.
    e.temLinhas = !linhas->empty();
    e.esquerdaRotulo = QStringLiteral("Qtd. de vendas");
    e.esquerdaValor = QString::number(linhas->size());
    e.direitaRotulo = QStringLiteral("Valor total");
    e.direitaValor = DoubleExtension::money(c.valorTotalVendas());
    frame_->mostrar(e);
}
