/*
 * Shows whether synchronisation is on, lets the user switch it, and serves as the dialog side of
 * the controller's flows. The controller is handed the page as its interface object, and the
 * overrides open dialogs and return the answers as tasks. State comes back through two reactions:
 * one chooses between the loading view and the content, the other redraws through atualizar. The
 * constructor builds the widgets before it creates the reactions and starts the first load,
 * because both use them.
 */
#include "modules/administrativo/base_centralizada/pages/sincronizacao_base_centralizada_page.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/administrativo/base_centralizada/components/sincronizacao_dialogs.h"
#include "modules/administrativo/base_centralizada/components/status_sincronizacao_cloud.h"
#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/app_config/estado_aplicacao.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/scaffolds/page_body.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/icon_action_button.h"

namespace {

// Mouse events pass through the label, so a click on the text inside a tile reaches the button
// beneath it.
QLabel* rotulo(const QString& text, QWidget* parent, const QString& style = QString())
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

// A list tile: icon, title, subtitle and an arrow; Enter and Space press it.
QPushButton* tile(const QString& titulo, const QString& icone, AppIcons::Kind reserva, const QString& chave, QWidget* parent)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(chave);
    b->setAccessibleName(titulo);
    b->setAutoDefault(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(56);
    b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; background: transparent; border-radius: 8px; }"
                                    "QPushButton:hover { background: #f5f5f5; } QPushButton:focus { background: #e3f2fd; }"));
    auto* linha = new QHBoxLayout(b);
    linha->setContentsMargins(12, 6, 12, 6);
    linha->setSpacing(16);
    auto* i = new QLabel(b);
    i->setPixmap(IconActionButton::iconeOu(icone, int(reserva), QColor(0x61, 0x61, 0x61)).pixmap(24, 24));
    i->setAttribute(Qt::WA_TransparentForMouseEvents);
    linha->addWidget(i);
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    col->addWidget(rotulo(titulo, b, QStringLiteral("font-size: 15px;")));
    // Starts empty; definirSubtitulo finds it by this object name. The name can repeat in each
    // tile because the search looks only below the given button.
    auto* sub = rotulo(QString(), b, QStringLiteral("color: #616161;"));
    sub->setObjectName(QStringLiteral("subtitulo"));
    col->addWidget(sub);
    linha->addLayout(col, 1);
    auto* seta = new QLabel(b);
    seta->setText(QStringLiteral("›"));
    seta->setStyleSheet(QStringLiteral("color: #9e9e9e; font-size: 22px;"));
    seta->setAttribute(Qt::WA_TransparentForMouseEvents);
    linha->addWidget(seta);
    return b;
}

// Takes only buttons made by tile(), which are sure to contain the label. An empty text hides it,
// so the title does not share the tile with a blank line.
void definirSubtitulo(QPushButton* t, const QString& texto)
{
    auto* sub = t->findChild<QLabel*>(QStringLiteral("subtitulo"));
    sub->setText(texto);
    sub->setVisible(!texto.isEmpty());
}

}  // namespace

SincronizacaoBaseCentralizadaPage::SincronizacaoBaseCentralizadaPage(std::shared_ptr<SincronizacaoBaseCentralizadaController> controller,
                                                                     std::function<QCoro::Task<void>(QWidget*)> backup, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), backup_(std::move(backup))
{
    setObjectName(QStringLiteral("SincronizacaoBaseCentralizadaPage"));
    setProperty("page", true);
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    AppBarWidget::Options barra;
    QToolButton* ajuda = AppBarWidget::action(int(AppIcons::Kind::info), QStringLiteral("Ajuda"), QStringLiteral("Ajuda"));
    barra.actions = {ajuda};
    layout->addWidget(new AppBarWidget(QStringLiteral("Sincronização"), barra, this));

    // The order of the two addWidget calls matters: the loading view gets index 0 and the content
    // index 1, and the loading reaction selects them by number.
    body_ = new QStackedWidget(this);
    loading_ = new LoadWidget(true, QString(), true);
    body_->addWidget(loading_);
    QWidget* conteudo = nullptr;
    QWidget* scroll = PageBody::scrollable(this, conteudo, 800, false);
    auto* col = static_cast<QVBoxLayout*>(conteudo->layout());
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(8);
    auto* cartao = new QFrame(conteudo);
    cartao->setObjectName(QStringLiteral("cartaoSincronizacao"));
    // The id selector keeps the border and background on the card; a rule without a selector would
    // reach its child widgets too.
    cartao->setStyleSheet(QStringLiteral("#cartaoSincronizacao { background: white; border: 1px solid #e0e0e0; border-radius: 12px; }"));
    auto* c = new QVBoxLayout(cartao);
    c->setContentsMargins(8, 8, 8, 12);
    c->setSpacing(4);

    auto* linhaSwitch = new QHBoxLayout;
    linhaSwitch->setContentsMargins(12, 6, 12, 6);
    linhaSwitch->setSpacing(16);
    switch_ = new QCheckBox(cartao);
    switch_->setObjectName(QStringLiteral("btn switch sincronizacao"));
    switch_->setAccessibleName(QStringLiteral("Habilitar"));
    linhaSwitch->addWidget(switch_, 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    textos->addWidget(rotulo(QStringLiteral("Habilitar"), cartao, QStringLiteral("font-size: 15px;")));
    textos->addWidget(rotulo(QStringLiteral("Sincronize os dados entre dispositivos."), cartao, QStringLiteral("color: #616161;")));
    linhaSwitch->addLayout(textos, 1);
    c->addLayout(linhaSwitch);

    identificacao_ = tile(QStringLiteral("Identificação"), QStringLiteral("point_of_sale"), AppIcons::Kind::info, QStringLiteral("tile identificacao"),
                           cartao);
    c->addWidget(identificacao_);
    auto* divisor = new QFrame(cartao);
    divisor->setFrameShape(QFrame::HLine);
    divisor->setStyleSheet(QStringLiteral("color: #e0e0e0;"));
    c->addWidget(divisor);
    ambiente_ = tile(QStringLiteral("Ambiente do servidor"), QStringLiteral("storage"), AppIcons::Kind::history,
                    QStringLiteral("tile ambiente servidor"), cartao);
    c->addWidget(ambiente_);
    // Left empty here to hold a place between the tiles and the note; atualizarStatus fills it on
    // each redraw.
    statusHost_ = new QVBoxLayout;
    statusHost_->setContentsMargins(8, 4, 8, 4);
    statusHost_->setSpacing(8);
    c->addLayout(statusHost_);
    auto* nota = rotulo(QStringLiteral("O sistema verifica periodicamente se há novidades. Caso não haja alterações, a data de "
                                       "atualização permanece a mesma."),
                        cartao, QStringLiteral("color: #616161; font-size: 12px;"));
    nota->setContentsMargins(12, 4, 12, 0);
    c->addWidget(nota);
    col->addWidget(cartao);
    body_->addWidget(scroll);
    layout->addWidget(body_, 1);

    connect(ajuda, &QToolButton::clicked, this, [this] { detach(AjudaSincronizacaoCloudDialog::show(this)); });
    // clicked comes from the user, not from setChecked, so neither the reset below nor a redraw
    // starts the flow again. valor is the state asked for: with ativada false, a click brings
    // true, the box goes back to unchecked, and the flow receives true.
    connect(switch_, &QCheckBox::clicked, this, [this](bool valor) {
        // The switch shows the state; only the flow's outcome moves it.
        switch_->setChecked(controller_->baseCentralizada().ativada.peek());
        // The controller is held by a local copy while the call is made; the page goes along as
        // the interface for the flow's dialogs.
        std::shared_ptr<SincronizacaoBaseCentralizadaController> c = controller_;
        detach(c->baseCentralizadaSwitchStatusChange(valor, *this));
    });
    connect(identificacao_, &QPushButton::clicked, this, [this] {
        Router* r = Router::of(this);
        // The router and the controller are parameters, not captures, on purpose. The lambda
        // object dies at the end of this statement while its coroutine is still waiting for the
        // pushed page; parameters are copied into the coroutine's frame, captures would dangle.
        if (r && Router::resolvesInApplication(QStringLiteral("/configuracoes/base_centralizada/identificacao_base_centralizada")))
            detach([](Router* router, std::shared_ptr<SincronizacaoBaseCentralizadaController> c) -> QCoro::Task<void> {
                QCoro::Task<QVariant> t = router->push(QStringLiteral("/configuracoes/base_centralizada/identificacao_base_centralizada"));
                const QVariant salvo = co_await std::move(t);
                // Saved: the tile shows the new name.
                if (salvo.toBool()) co_await c->load();
            }(r, controller_));
    });
    connect(ambiente_, &QPushButton::clicked, this, [this] {
        // Nothing is reloaded on return: the environment is part of the text watched by
        // estadoReaction_, which redraws the tile. The router is again a parameter, so that it
        // outlives the lambda object.
        Router* r = Router::of(this);
        if (r && Router::resolvesInApplication(QStringLiteral("/configuracoes/base_centralizada/ambiente_servidor_cloud")))
            detach([](Router* router) -> QCoro::Task<void> {
                QCoro::Task<QVariant> t = router->push(QStringLiteral("/configuracoes/base_centralizada/ambiente_servidor_cloud"));
                (void)co_await std::move(t);
            }(r));
    });

    // The reactions hold this raw pointer, which stays valid because controller_ outlives them in
    // the page.
    SincronizacaoBaseCentralizadaController* ctl = controller_.get();
    // True shows index 0, the loading view; false shows index 1, the content.
    loadingReaction_ = std::make_unique<Reaction<bool>>([ctl] { return ctl->isLoading.value(); }, [this](const bool& v) {
        loading_->setShown(v);
        body_->setCurrentIndex(v ? 0 : 1);
    });
    // Everything the page shows, as one text: any change redraws it.
    estadoReaction_ = std::make_unique<Reaction<QString>>(
        [ctl] {
            // Whatever atualizar or atualizarStatus comes to display must be added here as well,
            // or a change in that value alone would not redraw the page. The count of pending data
            // is in the text for that reason: going from 2 to 3 alters it although the status
            // stays the same.
            BaseCentralizadaStore& b = ctl->baseCentralizada();
            return QStringLiteral("%1|%2|%3|%4|%5|%6")
                .arg(b.ativada.value())
                .arg(int(b.displayStatusCloud.value()))
                .arg(b.displayStatus.value().value_or(QString()))
                .arg(int(b.ambienteServidorCloud.value()))
                .arg(ctl->qtdDadosEnviar())
                .arg(ctl->dispositivoCliente.nome.value());
        },
        [this](const QString&) { atualizar(); });
    // Draws the current state once without waiting for a change, then starts the load detached,
    // since a constructor cannot await.
    atualizar();
    detach(carregar());
}

SincronizacaoBaseCentralizadaPage::~SincronizacaoBaseCentralizadaPage() = default;

QCoro::Task<void> SincronizacaoBaseCentralizadaPage::carregar()
{
    // The local copy keeps the controller alive until the load ends, even if the page is destroyed
    // first; no member is used after the await.
    std::shared_ptr<SincronizacaoBaseCentralizadaController> c = controller_;
    QCoro::Task<void> t = c->load();
    co_await std::move(t);
}

// Copies the current state into the widgets. It reads with peek(), while the reaction's text reads
// with value().
void SincronizacaoBaseCentralizadaPage::atualizar()
{
    BaseCentralizadaStore& b = controller_->baseCentralizada();
    switch_->setChecked(b.ativada.peek());
    const QString nome = controller_->dispositivoCliente.nome.peek();
    definirSubtitulo(identificacao_, nome);
    // The name can be opened only while the base is active; the environment tile stays enabled in
    // both states.
    identificacao_->setEnabled(b.ativada.peek());
    definirSubtitulo(ambiente_, AmbienteServidorCloud::descricao(b.ambienteServidorCloud.peek()));
    atualizarStatus();
}

// Builds new cards on each call instead of updating the old ones, so the status, the text and the
// tap action match one another.
void SincronizacaoBaseCentralizadaPage::atualizarStatus()
{
    BaseCentralizadaStore& b = controller_->baseCentralizada();
    const EnumStatusCloud status = b.displayStatusCloud.peek();
    // deleteLater, because a redraw may arrive while the old card is still handling an event.
    if (statusCard_) statusCard_->deleteLater();
    if (pendentesCard_) pendentesCard_->deleteLater();
    // Cleared before rebuilding, so pendentesCard_ stays null unless the status is erro and no
    // pointer to a dying card remains.
    statusCard_ = pendentesCard_ = nullptr;
    // Stays empty for a status other than erro, so the card then has no action to run.
    std::function<void()> toque;
    if (status == EnumStatusCloud::erro) {
        // The card holds the callback, so it checks that the page still exists before opening the
        // dialog on it.
        QPointer<SincronizacaoBaseCentralizadaPage> self(this);
        toque = [self] {
            if (self) detach(StatusSincronizacaoCloudDialog::show(self, self->controller_->baseCentralizada()));
        };
    }
    // Created without a parent; adding it to the layout makes it a child of the frame, which then
    // owns it.
    statusCard_ = new StatusSincronizacaoCloudCard(status, toque, QString(), b.displayStatus.peek().value_or(QString()), nullptr);
    statusHost_->addWidget(statusCard_);
    if (status == EnumStatusCloud::erro) {
        pendentesCard_ = new DadosPendentesEnvioCloudCard(controller_->qtdDadosEnviar());
        statusHost_->addWidget(pendentesCard_);
    }
}

// Three outcomes: while loading, activating or deactivating, leaving is refused without a
// question; with no synchronisation running it is allowed; during one it is refused for now and
// sair asks, popping the page later if the answer is to close.
bool SincronizacaoBaseCentralizadaPage::podeSair()
{
    if (controller_->isLoading.peek() || controller_->processandoAtivacaoOuDesativacao.peek()) return false;
    if (!controller_->baseCentralizada().sincronizando.peek()) return true;
    if (!saindo_) detach(sair());
    return false;
}

QCoro::Task<void> SincronizacaoBaseCentralizadaPage::sair()
{
    QPointer<SincronizacaoBaseCentralizadaPage> self(this);
    saindo_ = true;
    // The copy keeps the controller alive while its question is pending, even if the page goes
    // away.
    std::shared_ptr<SincronizacaoBaseCentralizadaController> c = controller_;
    QCoro::Task<bool> t = c->onPopInvoked(*this);
    const bool fechar = co_await std::move(t);
    // Checked before saindo_ is written, as that member dies with the page. Clearing the flag
    // afterwards lets a later attempt ask again when the user chose to stay.
    if (!self) co_return;
    saindo_ = false;
    if (fechar)
        if (Router* r = Router::of(this)) r->pop();
}

QCoro::Task<void> SincronizacaoBaseCentralizadaPage::emProgresso(const QString& mensagem,
                                                                 std::function<QCoro::Task<void>(LoadingDialogController&)> operacao,
                                                                 bool cancelavel)
{
    // An exception out of the dialog is not caught here; it passes to whoever awaits this task,
    // and erro is there to show it.
    QCoro::Task<void> t = LoadingDialog::inProgress<void>(this, mensagem, std::move(operacao), cancelavel);
    co_await std::move(t);
}

// A plain function, not a coroutine, like the other one-line overrides below: it hands back the
// dialog's own task and touches no member after returning.
QCoro::Task<bool> SincronizacaoBaseCentralizadaPage::escolherEnvio() { return EnviarDadosCloudConfirmDialog::show(this); }

QCoro::Task<bool> SincronizacaoBaseCentralizadaPage::escolherDownload() { return BaixarDadosCloudConfirmDialog::show(this, backup_); }

QCoro::Task<bool> SincronizacaoBaseCentralizadaPage::escolherDesativacao()
{
    return DesabilitarSincronizacaoCloudConfirmDialog::show(this);
}

QCoro::Task<bool> SincronizacaoBaseCentralizadaPage::confirmar(const QString& titulo, const QString& texto, const QString& botao)
{
    return ConfirmDialog::confirm(this, titulo, texto, botao);
}

QCoro::Task<bool> SincronizacaoBaseCentralizadaPage::perguntarPolling() { return PollingCatalogoMenuDialog::show(this); }

QCoro::Task<void> SincronizacaoBaseCentralizadaPage::sucesso() { return SincronizacaoHabilitadaSuccessDialog::show(this); }

// A coroutine only because the dialog yields a bool while the interface promises no value; the
// answer is dropped.
QCoro::Task<void> SincronizacaoBaseCentralizadaPage::aviso(const QString& texto)
{
    QCoro::Task<bool> t = ConfirmDialog::ok(this, texto);
    (void)co_await std::move(t);
}

QCoro::Task<void> SincronizacaoBaseCentralizadaPage::erro(std::exception_ptr falha) { return ErrorDialog::show(this, falha); }

// Both callbacks hold the controller and not the page, so they stay usable if the page is
// destroyed. The first aborts the synchronisation; the second runs the activation again, reporting
// to the loading dialog it is given.
QCoro::Task<void> SincronizacaoBaseCentralizadaPage::cargaInterrompida()
{
    std::shared_ptr<SincronizacaoBaseCentralizadaController> c = controller_;
    return CancelarSincronizacaoDialog::show(
        this, [c] { return c->abortarSincronizacao(); }, [c](LoadingDialogController& l) { return c->ativarBaseCentralizada(l); });
}
