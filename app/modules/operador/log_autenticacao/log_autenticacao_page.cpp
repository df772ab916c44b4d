/*
 * Shows the authorisation log as a filter panel beside or over a stack with two faces, an empty
 * state and a scrolling list. The filter widgets write into controllers the page keeps. Applying
 * them runs filtrar(), which copies their values into one Filtro, awaits the controller's load()
 * and then calls mostrar() to rebuild the list from logs(). Opening the page fills in today's
 * period but runs no query; the first show prepares the device lookup and puts the keyboard on the
 * filters.
 */
#include "modules/operador/log_autenticacao/log_autenticacao_page.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "modules/administrativo/base_centralizada/components/dispositivo_busca_widget.h"
#include "modules/administrativo/base_centralizada/dtos/dispositivo_cliente_dto.h"
#include "modules/administrativo/base_centralizada/services/i_dispositivo_cliente_service.h"
#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/operador/components/operador_busca_widget.h"
#include "modules/operador/log_autenticacao/log_autenticacao_controller.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/components/filtros/filtro_periodo_widget.h"
#include "shared/components/filtros/filtros_widget.h"
#include "shared/components/form/checkbox_form_field.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/module/injector.h"

namespace {

// One row: the kind in green (granted) or red, the details, who asked on which device, who
// authorised and when.
QWidget* logItem(const RegistroAutenticacaoDto& r)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("logItem"));
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 10, 0, 10);
    g->setHorizontalSpacing(12);
    g->setVerticalSpacing(2);
    auto* tipo = new QLabel(TipoAutenticacao::descricao(r.tipoAutenticacao));
    tipo->setObjectName(QStringLiteral("tipo"));
    tipo->setWordWrap(true);
    tipo->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(r.autorizada ? QStringLiteral("#2E7D32") : QStringLiteral("#C62828")));
    // Builds the small grey label used for every text but the kind; wrapping keeps a long detail
    // from widening the list.
    auto pequeno = [](const QString& t) {
        auto* l = new QLabel(t);
        l->setWordWrap(true);
        l->setStyleSheet(QStringLiteral("font-size: 12px; color: #424242;"));
        return l;
    };
    g->addWidget(tipo, 0, 0, 1, 2);
    g->addWidget(pequeno(r.detalhes.value_or(QString())), 1, 0, 1, 2);
    // Row 2 holds no widget: its 6 pixels part the details from the people below.
    g->setRowMinimumHeight(2, 6);
    g->addWidget(pequeno(QStringLiteral("Operador: ") + r.operadorLogado.nome.value_or(QString())), 3, 0);
    auto* dispositivo = pequeno(r.nomeDispositivo);
    dispositivo->setAlignment(Qt::AlignRight);
    g->addWidget(dispositivo, 3, 1);
    // A dash means no authoriser was recorded. An authoriser without a name, such as one no longer
    // stored, gives an empty text instead, so the two cases look different.
    const QString autorizador = r.operadorAutorizador ? r.operadorAutorizador->nome.value_or(QString()) : QStringLiteral(" -");
    g->addWidget(pequeno(QStringLiteral("Autorizador: ") + autorizador), 4, 0);
    auto* quando = pequeno(r.base.dataHoraCriado ? r.base.dataHoraCriado->toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString());
    quando->setAlignment(Qt::AlignRight);
    g->addWidget(quando, 4, 1);
    // All spare width goes to the first column, which keeps device and time against the right
    // edge.
    g->setColumnStretch(0, 1);
    return w;
}

// Gives the focus to the first widget inside painel that Tab could reach. The focus chain is a
// ring through the whole window, so widgets outside painel are skipped and coming back to painel
// ends the walk with the focus unchanged.
void focarPrimeiro(QWidget* painel)
{
    for (QWidget* w = painel->nextInFocusChain(); w && w != painel; w = w->nextInFocusChain()) {
        if (!painel->isAncestorOf(w)) continue;
        // isVisibleTo asks whether w would show once painel does, so a panel still on its way to
        // the screen can take the focus too.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(painel)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

}  // namespace

LogAutenticacaoPage::LogAutenticacaoPage(std::shared_ptr<LogAutenticacaoController> controller, Injector* injector, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), periodo_(std::make_unique<FiltroPeriodoController>()),
      operador_(std::make_shared<OperadorBuscaWidgetController>()), autorizador_(std::make_shared<OperadorBuscaWidgetController>())
{
    setObjectName(QStringLiteral("logAutenticacaoPage"));
    // Without the device services (no centralised base in this build) the lookup is not offered.
    if (injector && injector->isBound<IDispositivoClienteService>() && injector->isBound<BaseCentralizadaStore>())
        dispositivo_ = std::make_shared<DispositivoBuscaWidgetController>(*injector);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    corpo_ = new QStackedWidget;
    vazio_ = new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty, QStringLiteral("Nenhum registro encontrado."));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    lista_ = new QWidget;
    itens_ = new QVBoxLayout(lista_);
    itens_->setContentsMargins(16, 16, 16, 96);
    itens_->setSpacing(0);
    // The stretch pushes a short list to the top. It must stay the last item: mostrar() inserts
    // before it and never removes it.
    itens_->addStretch();
    scroll->setWidget(lista_);
    // The order matters: index 0 is the empty state and index 1 the list, and both linhas() and
    // mostrar() rely on these numbers.
    corpo_->addWidget(vazio_);
    corpo_->addWidget(scroll);

    // Both callbacks use the page's members, so the lookup controllers, dispositivo_ included, are
    // set before the host is built.
    FiltrosHost::Options o;
    o.filtros = [this] { return construirFiltros(); };
    o.aplicar = [this] { detach(filtrar()); };
    host_ = new FiltrosHost(corpo_, o);
    col->addWidget(new AppBarWidget(QStringLiteral("Registro de autorizações"), {{host_->filterAction()}, nullptr, nullptr, true}));
    col->addWidget(host_, 1);
    // The period starts as today, so "Filtrar" pressed at once does not read the whole log.
    periodo_->setHoje();
    mostrar();
}

// Defined here because the unique_ptr needs the full FiltroPeriodoController type to delete it,
// and the header only declares that class.
LogAutenticacaoPage::~LogAutenticacaoPage() = default;

void LogAutenticacaoPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again; the drawer, the focus and the device
    // lookup are for the first one only.
    if (aberta_) return;
    aberta_ = true;
    QPointer<LogAutenticacaoPage> self(this);
    // Waits for the next turn of the event loop, so the drawer opens and the focus moves after
    // this show event has been handled.
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        // An exception must not escape into Qt's event loop, so a failure here ends in a dialog.
        try {
            if (self->dispositivo_) detach(self->dispositivo_->init());
            if (FiltrosWidget::orientationOf(self->window()) == Qt::Vertical) self->host_->openDrawer();
            // The keyboard starts on the filters: the drawer's in portrait, the fixed panel's otherwise.
            QWidget* painel = self->host_->drawerPanel() ? static_cast<QWidget*>(self->host_->drawerPanel())
                                                          : static_cast<QWidget*>(self->host_->sidePanel());
            if (painel) focarPrimeiro(painel);
        } catch (...) {
            detach(ErrorDialog::show(self, std::current_exception()));
        }
    });
}

QList<QWidget*> LogAutenticacaoPage::construirFiltros()
{
    // The widgets are new on each call, but they are bound to controllers that outlive them, so
    // the chosen values survive a rebuild of the panel.
    QList<QWidget*> filtros{new FiltroPeriodoWidget(*periodo_), new OperadorBuscaWidget(operador_, QStringLiteral("Operador")),
                            new OperadorBuscaWidget(autorizador_, QStringLiteral("Autorizador"))};
    if (dispositivo_) filtros << new DispositivoBuscaWidget(dispositivo_);
    LogAutenticacaoController* c = controller_.get();
    // The field's own title wraps: a plain check box would hold the narrow panel wide.
    CheckboxFormField::Options o;
    // The choice goes straight to the controller and not through Filtro; it changes the rows only
    // at the next load.
    o.onValueChanged = [c](bool v) { c->setMostrarTentativasNegadas(v); };
    auto* negadas = new CheckboxFormField(QStringLiteral("Mostrar tentativas de autorização negadas"), c->mostrarTentativasNegadas(), o);
    negadas->checkBox()->setObjectName(QStringLiteral("mostrarTentativasNegadas"));
    filtros << negadas;
    return filtros;
}

QCoro::Task<void> LogAutenticacaoPage::filtrar()
{
    QPointer<LogAutenticacaoPage> self(this);
    LogAutenticacaoController::Filtro f;
    f.dataHoraInicial = periodo_->dataHoraInicial.peek();
    f.dataHoraFinal = periodo_->dataHoraFinal.peek();
    f.idOperadorLogado = operador_->idOperador();
    f.idOperadorAutorizador = autorizador_->idOperador();
    if (dispositivo_) f.idDispositivo = dispositivo_->idDispositivo();
    // A catch block cannot contain co_await, so the error is kept here and shown after the block.
    std::exception_ptr erro;
    // This copy keeps the controller alive while load() is suspended, even if the page is closed
    // in the meantime.
    auto controller = controller_;
    try {
        QCoro::Task<void> lendo = controller->load(f);
        co_await std::move(lendo);
    } catch (...) {
        erro = std::current_exception();
    }
    // After the wait the page may be gone; no member may be touched before this test.
    if (!self) co_return;
    // Also runs after a failure: load() then leaves no rows, so the old ones go and the empty
    // state shows behind the dialog.
    mostrar();
    if (erro) co_await ErrorDialog::show(this, erro);
}

int LogAutenticacaoPage::linhas() const { return corpo_->currentIndex() == 0 ? 0 : int(controller_->logs().size()); }

void LogAutenticacaoPage::mostrar()
{
    // Empties the layout down to the stretch. takeAt hands over the layout item, and deleting that
    // does not delete its widget, so both are deleted.
    while (itens_->count() > 1) {
        QLayoutItem* item = itens_->takeAt(0);
        delete item->widget();
        delete item;
    }
    const auto& logs = controller_->logs();
    for (size_t i = 0; i < logs.size(); ++i) {
        // Lines go between rows only: three logs give row, line, row, line, row, and with the
        // stretch six layout items.
        if (i > 0) {
            auto* linha = new QFrame;
            linha->setFrameShape(QFrame::HLine);
            linha->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
            itens_->insertWidget(itens_->count() - 1, linha);
        }
        itens_->insertWidget(itens_->count() - 1, logItem(logs[i]));
    }
    corpo_->setCurrentIndex(logs.empty() ? 0 : 1);
}
