/*
 * Shows the cost review of an entry as a table or a list, with a filter drawer and a button that
 * stores the entry. Both layouts and the drawer work on one shared controller, so swapping the
 * layout on resize discards widgets but no edits already in the stores. Finishing and leaving are
 * coroutines: a flag blocks a second start, and a QPointer tells after a wait whether the page
 * still exists. Both close the page through fechar, which first makes podeSair give way.
 */
#include "modules/estoque/submodules/gerencia_custo/pages/gerencia_custo_page.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/estoque/submodules/gerencia_custo/controllers/gerencia_custo_controller.h"
#include "modules/estoque/submodules/gerencia_custo/gerencia_custo_rota.h"
#include "modules/estoque/submodules/gerencia_custo/pages/gerencia_custo_large_page.h"
#include "modules/estoque/submodules/gerencia_custo/pages/gerencia_custo_small_page.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/confirmations/confirmation_sheets.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/filtros/filtros_widget.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/button_widget.h"

GerenciaCustoFiltroWidget::GerenciaCustoFiltroWidget(std::function<void(bool)> aplicar, bool valor, Qt::Orientation, QWidget* parent)
    : QWidget(parent), aplicar_(std::move(aplicar))
{
    setObjectName(QStringLiteral("gerenciaCustoFiltro"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    auto* titulo = new QLabel(QStringLiteral("Produtos"));
    titulo->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 15px;"));
    l->addWidget(titulo);
    // The group makes the two choices exclusive. Each radio sits in its own row widget, and Qt's
    // automatic exclusion works only among buttons with the same parent.
    auto* grupo = new QButtonGroup(this);
    // The label wraps beside its radio: the longer choice does not fit the panel on one line.
    const auto opcao = [&](const QString& texto) {
        auto* linha = new QWidget;
        auto* h = new QHBoxLayout(linha);
        h->setContentsMargins(0, 2, 0, 2);
        auto* radio = new QRadioButton;
        // The radio has no text of its own, so the accessible name is what a screen reader can
        // announce.
        radio->setAccessibleName(texto);
        radio->setToolTip(texto);
        auto* rotulo = new QLabel(texto);
        rotulo->setWordWrap(true);
        rotulo->setBuddy(radio);
        rotulo->installEventFilter(this);
        rotulo->setProperty("radio", QVariant::fromValue(static_cast<QObject*>(radio)));
        h->addWidget(radio, 0, Qt::AlignTop);
        h->addWidget(rotulo, 1);
        grupo->addButton(radio);
        l->addWidget(linha);
        return radio;
    };
    todos_ = opcao(QStringLiteral("Todos"));
    alterados_ = opcao(QStringLiteral("Somente com preço de custo alterado"));
    (valor ? alterados_ : todos_)->setChecked(true);
}

// Makes a choice's label act like its radio: a buddy gets keyboard focus from a label's shortcut
// but no mouse clicks. The label finds its radio through the "radio" property; a watched object
// without one yields null and nothing is clicked.
bool GerenciaCustoFiltroWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease)
        if (auto* radio = qobject_cast<QRadioButton*>(watched->property("radio").value<QObject*>())) radio->click();
    return QWidget::eventFilter(watched, event);
}

bool GerenciaCustoFiltroWidget::valor() const { return alterados_->isChecked(); }

void GerenciaCustoFiltroWidget::aplicar()
{
    if (aplicar_) aplicar_(valor());
}

GerenciaCustoPage::GerenciaCustoPage(std::shared_ptr<GerenciaCustoController> controller, std::shared_ptr<EntradaStore> entrada,
                                     QWidget* parent)
    : QWidget(parent), controller_(std::move(controller))
{
    setObjectName(QStringLiteral("gerenciaCustoPage"));
    // Loading comes before escolherLayout, because the list layout reads the controller's rows
    // while it is being constructed.
    controller_->load(std::move(entrada));

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    filtros_ = AppBarWidget::action(static_cast<int>(AppIcons::Kind::filter), QStringLiteral("Filtros"), QStringLiteral("Btn filtros"));
    filtros_->setFocusPolicy(Qt::StrongFocus);
    connect(filtros_, &QToolButton::clicked, this, [this] { abrirFiltros(); });
    AppBarWidget::Options bar;
    bar.actions = {filtros_};
    col->addWidget(new AppBarWidget(QStringLiteral("Gerência de custo"), bar));
    col->addSpacing(15);
    area_ = new QVBoxLayout;
    area_->setContentsMargins(0, 0, 0, 0);
    col->addLayout(area_, 1);
    ButtonOptions b;
    b.key = QStringLiteral("Btn Finalizar");
    finalizar_ = new ButtonWidget([this] { detach(finalizar()); }, QStringLiteral("Finalizar"), b);
    auto* rodape = new QVBoxLayout;
    rodape->setContentsMargins(15, 10, 15, 15);
    rodape->addWidget(finalizar_);
    col->addLayout(rodape);
    escolherLayout();
}

// Dismisses a drawer that is still around, since its apply callback holds a raw pointer to the
// controller that this page keeps alive.
GerenciaCustoPage::~GerenciaCustoPage()
{
    if (ModalRoute* r = filtrosPanel()) r->dismiss();
}

// Null before the first opening and again once Qt has deleted the route, because drawer_ is a
// QPointer.
ModalRoute* GerenciaCustoPage::filtrosPanel() const { return qobject_cast<ModalRoute*>(drawer_.data()); }

void GerenciaCustoPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    escolherLayout();
}

// Runs from the constructor and on each resize, and rebuilds only when the width crosses the
// limit: 700 still gives the list, 701 the table. The test of atual_ matters on the first call,
// where tabela_ is already false and a narrow window would otherwise get no layout at all.
void GerenciaCustoPage::escolherLayout()
{
    const bool largo = width() > kLarguraTabela;
    if (atual_ && largo == tabela_) return;
    tabela_ = largo;
    if (atual_) {
        area_->removeWidget(atual_);
        // Deferred deletion lets the old layout finish an event it may be handling.
        atual_->deleteLater();
    }
    if (largo) atual_ = new GerenciaCustoLargePage(controller_);
    else atual_ = new GerenciaCustoSmallPage(controller_);
    area_->addWidget(atual_);
}

void GerenciaCustoPage::abrirFiltros()
{
    // A route that has closed but is not yet deleted does not block a new drawer.
    if (filtrosPanel() && !filtrosPanel()->isClosed()) return;
    auto* route = new ModalRoute(this);
    route->setObjectName(QStringLiteral("Filtros drawer"));
    route->setPlacement(ModalRoute::Placement::end);
    route->setPanelWidth(FiltrosWidget::kDrawerWidth);
    route->panel()->setStyleSheet(QStringLiteral("QFrame#drawerPanel { background: white; }"));
    auto* l = new QVBoxLayout(route->panel());
    l->setContentsMargins(0, 0, 0, 0);
    GerenciaCustoController* c = controller_.get();
    // The panel starts from the filter in force, so reopening the drawer shows the current choice.
    auto* filtro = new GerenciaCustoFiltroWidget([c](bool v) { c->setApenasComPrecoCustoAlterado(v); }, c->apenasComPrecoCustoAlterado.peek(),
                                                 Qt::Vertical);
    FiltrosWidget::Options o;
    o.popOnAplicarFiltrosPressed = true;
    QPointer<ModalRoute> r(route);
    o.voltar = [r] {
        if (r) r->dismiss();
    };
    QPointer<GerenciaCustoFiltroWidget> f(filtro);
    l->addWidget(new FiltrosWidget({filtro}, [f] {
        if (f) f->aplicar();
    }, Qt::Vertical, std::move(o)));
    drawer_ = route;
    // The pointers are passed as parameters because a coroutine copies those into its frame;
    // captures would live in the temporary lambda, which is gone after the first suspension. When
    // the drawer closes, focus returns to the filter button.
    detach([](QPointer<ModalRoute> route, QPointer<QToolButton> botao) -> QCoro::Task<void> {
        if (!route) co_return;
        co_await route->showAndWait();
        if (botao) botao->setFocus(Qt::OtherFocusReason);
    }(r, QPointer<QToolButton>(filtros_)));
}

QCoro::Task<void> GerenciaCustoPage::finalizar()
{
    if (finalizando_) co_return;
    finalizando_ = true;
    QPointer<GerenciaCustoPage> self(this);
    // This copy keeps the controller alive for the save even if the page is destroyed meanwhile.
    auto c = controller_;
    // The error is carried out of the catch block because C++ does not allow co_await inside a
    // handler.
    std::exception_ptr erro;
    std::optional<EstoqueFinalizacaoEntradaDto> r;
    try {
        const int n = c->quantidadeMargemNaoPositiva();
        bool continuar = true;
        // Asked only when n is above zero. A refusal skips the save, leaves r empty, and the page
        // stays open.
        if (n > 0) continuar = co_await ConfirmDialog::confirm(this, QString(), GerenciaCustoController::perguntaMargem(n), QStringLiteral("CONTINUAR"));
        if (!self) co_return;
        if (continuar) {
            // op is a named local so that the lambda and its captured controller stay in this
            // frame until the awaited progress has ended.
            std::function<QCoro::Task<EstoqueFinalizacaoEntradaDto>(LoadingDialogController&)> op =
                [c](LoadingDialogController&) -> QCoro::Task<EstoqueFinalizacaoEntradaDto> {
                QCoro::Task<EstoqueFinalizacaoEntradaDto> salvando = c->save();
                EstoqueFinalizacaoEntradaDto feito = co_await std::move(salvando);
                co_return feito;
            };
            QCoro::Task<EstoqueFinalizacaoEntradaDto> progresso =
                LoadingDialog::inProgress<EstoqueFinalizacaoEntradaDto>(this, QStringLiteral("Finalizando entrada..."), op);
            r = co_await std::move(progresso);
        }
    } catch (...) {
        erro = std::current_exception();
    }
    if (!self) co_return;
    if (erro) {
        // finalizando_ stays set while the error is shown, so pressing the button again does
        // nothing until the dialog closes; after that the user can retry.
        co_await ErrorDialog::show(self, erro);
        if (self) self->finalizando_ = false;
        co_return;
    }
    finalizando_ = false;
    if (!r) co_return;
    // Stored before fechar, which may take the page off the router.
    resultado_ = r;
    fechar(QVariant::fromValue(*r));
}

// podeFechar_ must be set before the pop, or podeSair would ask about discarding while alterado is
// still true. The pop happens only if this page is the router's current one, so a page opened
// above it is not closed by mistake.
void GerenciaCustoPage::fechar(const QVariant& resultado)
{
    podeFechar_ = true;
    if (Router* router = Router::of(this); router && router->currentPage() == this) router->pop(resultado);
}

// The answer has to be immediate but the question takes time, so this refuses the exit and starts
// sair, which closes the page itself if the user agrees. saindo_ keeps repeated attempts from
// stacking dialogs.
bool GerenciaCustoPage::podeSair()
{
    if (podeFechar_ || !controller_->alterado) return true;
    if (!saindo_) detach(sair());
    return false;
}

QCoro::Task<void> GerenciaCustoPage::sair()
{
    saindo_ = true;
    QPointer<GerenciaCustoPage> self(this);
    const bool descartar = co_await DiscardConfirmationWidget::show(this);
    if (!self) co_return;
    // Cleared on refusal too, so the next attempt to leave asks again.
    saindo_ = false;
    if (descartar) fechar(QVariant());
}
