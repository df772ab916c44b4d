/*
 * Shows the iFood settings form and turns its clicks into controller calls. Edits go from a widget
 * to the controller's store and mark the form as changed; in the other direction atualizar copies
 * the whole state back into the widgets, run by a reaction on the controller's observables. The
 * preenchendo_ flag separates the two directions, so filling a widget is not taken for an edit.
 * Longer actions are coroutines that hold the controller by shared_ptr and the page by QPointer,
 * because the page may be destroyed while they wait.
 */
#include "modules/integracoes/delivery/submodules/ifood/configuracao/configuracao_ifood_page.h"

#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "modules/integracoes/delivery/submodules/ifood/components/ifood_ativacao_dialog.h"
#include "modules/integracoes/delivery/submodules/ifood/components/merchant_detail_widget.h"
#include "modules/integracoes/delivery/submodules/ifood/configuracao/configuracao_ifood_controller.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/list_devices_widget.h"
#include "shared/repositories/base_centralizada_context.h"

namespace {

// The "subtitulo" property is what atualizar looks for when it greys the text of a disabled box; a
// label made without it keeps its colour.
QLabel* subtitulo(const QString& texto, QWidget* pai)
{
    auto* l = new QLabel(texto, pai);
    l->setWordWrap(true);
    l->setProperty("subtitulo", true);
    return l;
}

// A check box with its subtitle under it; the subtitle greys with the box.
QWidget* comSubtitulo(QCheckBox* box, QLabel* sub, QWidget* pai)
{
    auto* w = new QWidget(pai);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    // The layout moves the box under `w`, so box->parentWidget() is this wrapper. atualizar uses
    // that to find the subtitle among the wrapper's direct children, which is why each box needs a
    // wrapper of its own.
    col->addWidget(box);
    sub->setContentsMargins(26, 0, 0, 0);
    col->addWidget(sub);
    return w;
}

QPushButton* itemMenu(const QString& texto, AppIcons::Kind icone, const QString& nome, QWidget* pai)
{
    auto* b = new QPushButton(AppIcons::icon(icone, QColor(0x42, 0x42, 0x42), 22), texto, pai);
    b->setObjectName(nome);
    b->setFlat(true);
    b->setAutoDefault(true);
    b->setMinimumHeight(44);
    b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0 8px; font-size: 15px; background: transparent; color: #212121; "
                                    "border: none; border-radius: 4px; } QPushButton:hover, QPushButton:focus { background: #E8E6F4; } "
                                    "QPushButton:disabled { color: #BDBDBD; }"));
    return b;
}

// A wrapped text that acts as a link: a click, Enter or Space runs it.
class LinkTexto : public QLabel {
public:
    explicit LinkTexto(const QString& texto) : QLabel(texto)
    {
        setWordWrap(true);
        // A QLabel takes no keyboard focus by default; without this the key handler below would
        // not be reached.
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }
    std::function<void()> aoAcionar;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QLabel::mouseReleaseEvent(e);
        if (aoAcionar) aoAcionar();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // Return and the keypad's Enter are separate key codes in Qt. The handled key is not
        // passed to the base class, so it stays accepted and does not go on to the parent widget.
        if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            if (aoAcionar) aoAcionar();
            return;
        }
        QLabel::keyPressEvent(e);
    }
};

// Replaces the label's whole style sheet, so it suits only labels with no other style of their
// own.
void cinza(QLabel* l, bool ativo) { l->setStyleSheet(ativo ? QStringLiteral("QLabel { color: #616161; }") : QStringLiteral("QLabel { color: #BDBDBD; }")); }

}  // namespace

// The base class gets a copy of the pointer before the member takes it over, so the parameter must
// not be moved in the base call. The option lambdas are created while controller_ is not yet
// initialized; they only capture `this` and read the member when they run later.
ConfiguracaoIFoodPage::ConfiguracaoIFoodPage(std::shared_ptr<ConfiguracaoIFoodController> controller, QWidget* parent)
    : ScaffoldForm(QStringLiteral("iFood"), controller,
                   [this] {
                       ScaffoldForm::Options o;
                       // What loading put in the widgets is not an edit, so the form starts
                       // unchanged.
                       o.onLoaded = [this] { controller_->formChanged = false; };
                       // Saving goes through the page's own sequence, with progress texts and the
                       // merchant choice, and not straight to the controller's save.
                       o.onSave = [this] { return salvarEFechar(); };
                       return o;
                   }(),
                   parent),
      controller_(std::move(controller))
{
    setObjectName(QStringLiteral("ConfiguracaoIFoodPage"));
    auto* corpo = new QWidget;
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);

    homologacao_ = new QLabel(QStringLiteral("USANDO CREDENCIAIS DE HOMOLOGAÇÃO"), corpo);
    homologacao_->setObjectName(QStringLiteral("bandaHomologacao"));
    homologacao_->setAlignment(Qt::AlignCenter);
    homologacao_->setWordWrap(true);
    homologacao_->setStyleSheet(QStringLiteral("QLabel { color: #C62828; font-weight: bold; background: #EEEEEE; padding: 8px; }"));
    col->addWidget(homologacao_);

    habilitado_ = new QCheckBox(QStringLiteral("Habilitar integração com o iFood"), corpo);
    habilitado_->setObjectName(QStringLiteral("Habilitar iFood"));
    col->addWidget(habilitado_);

    // The restaurant section: one of five cases.
    restaurante_ = new QStackedWidget(corpo);
    restaurante_->setObjectName(QStringLiteral("secaoRestaurante"));
    casoCarregando_ = new QWidget;
    {
        auto* l = new QHBoxLayout(casoCarregando_);
        l->setContentsMargins(0, 4, 0, 4);
        auto* p = new CircularProgress;
        p->setFixedSize(20, 20);
        l->addWidget(p);
        auto* t = new QLabel(QStringLiteral("Carregando informações do restaurante..."));
        t->setWordWrap(true);
        l->addWidget(t, 1);
    }
    // Stays empty until atualizar has merchant details to show and puts a MerchantDetailWidget in
    // it.
    tileHost_ = new QWidget;
    tileLayout_ = new QVBoxLayout(tileHost_);
    tileLayout_->setContentsMargins(0, 0, 0, 0);
    casoErro_ = new QWidget;
    {
        auto* l = new QHBoxLayout(casoErro_);
        l->setContentsMargins(0, 4, 0, 4);
        auto* icone = new QLabel;
        AppIcons::setOn(icone, AppIcons::Kind::error, QColor(0xC6, 0x28, 0x28), 24);
        l->addWidget(icone, 0, Qt::AlignTop);
        auto* textos = new QVBoxLayout;
        auto* t = new QLabel(QStringLiteral("Não foi possível buscar as informações da loja."));
        t->setWordWrap(true);
        t->setStyleSheet(QStringLiteral("QLabel { color: #C62828; }"));
        textos->addWidget(t);
        auto* link = new LinkTexto(QStringLiteral("Clique aqui para autorizar o aplicativo novamente."));
        link->aoAcionar = [this] { detach(autorizarAplicativo()); };
        // Kept as a member because the link is shown only for a token failure, while the message
        // above it appears for every failure of the section.
        reautorizar_ = link;
        reautorizar_->setObjectName(QStringLiteral("Btn autorizar iFood novamente"));
        reautorizar_->setStyleSheet(QStringLiteral("QLabel { color: #C62828; text-decoration: underline; } QLabel:focus { background: #E8E6F4; }"));
        textos->addWidget(reautorizar_);
        l->addLayout(textos, 1);
    }
    casoNada_ = new QWidget;
    casoDesabilitado_ = new QWidget;
    {
        auto* l = new QHBoxLayout(casoDesabilitado_);
        l->setContentsMargins(0, 4, 0, 4);
        auto* icone = new QLabel;
        AppIcons::setOn(icone, AppIcons::Kind::highlightOff, QColor(0x9E, 0x9E, 0x9E), 24);
        l->addWidget(icone, 0, Qt::AlignTop);
        restauranteTexto_ = new QLabel(QStringLiteral("Habilite a integração com o iFood para buscar as informações do restaurante."));
        restauranteTexto_->setWordWrap(true);
        restauranteTexto_->setStyleSheet(QStringLiteral("QLabel { color: #9E9E9E; }"));
        l->addWidget(restauranteTexto_, 1);
    }
    // Adding a page makes the stack its parent, so the five widgets created without one are owned
    // from here on.
    for (QWidget* w : {casoCarregando_, tileHost_, casoErro_, casoNada_, casoDesabilitado_}) restaurante_->addWidget(w);
    col->addWidget(restaurante_);

    aceitar_ = new QCheckBox(QStringLiteral("Aceitar pedidos automaticamente"), corpo);
    aceitar_->setObjectName(QStringLiteral("Aceitar pedidos automaticamente"));
    aceitarSub_ = subtitulo(QStringLiteral("Quando ativo, todos os pedidos não agendados serão confirmados automaticamente."), corpo);
    col->addWidget(comSubtitulo(aceitar_, aceitarSub_, corpo));

    auto* opcoes = new QLabel(QStringLiteral("Opções"), corpo);
    opcoes->setStyleSheet(QStringLiteral("QLabel { font-weight: 600; font-size: 16px; padding-top: 8px; }"));
    col->addWidget(opcoes);
    cardapio_ = itemMenu(QStringLiteral("Cardápio"), AppIcons::Kind::description, QStringLiteral("Btn cardapio iFood"), corpo);
    sincronizar_ = itemMenu(QStringLiteral("Sincronizar cardápio"), AppIcons::Kind::refresh, QStringLiteral("Btn sincronizar cardapio iFood"), corpo);
    limpar_ = itemMenu(QStringLiteral("Limpar cardápio no iFood"), AppIcons::Kind::remove, QStringLiteral("Btn limpar cardapio iFood"), corpo);
    col->addWidget(cardapio_);
    col->addWidget(sincronizar_);
    col->addWidget(limpar_);

    notificacao_ = new QCheckBox(QStringLiteral("Notificação"), corpo);
    col->addWidget(comSubtitulo(notificacao_, subtitulo(QStringLiteral("Receberá uma notificação quando um novo pedido for recebido do iFood."), corpo), corpo));
    aviso_ = new QCheckBox(QStringLiteral("Habilitar aviso sonoro"), corpo);
    col->addWidget(comSubtitulo(aviso_, subtitulo(QStringLiteral("Será emitido um aviso sonoro quando um novo pedido for recebido do iFood."), corpo), corpo));
    continuo_ = new QCheckBox(QStringLiteral("Aviso sonoro contínuo"), corpo);
    auto* recuo = new QFrame(corpo);
    recuo->setObjectName(QStringLiteral("recuoAvisoContinuo"));
    recuo->setStyleSheet(QStringLiteral("QFrame#recuoAvisoContinuo { border-left: 2px solid #BDBDBD; margin-left: 10px; padding-left: 12px; }"));
    auto* rl = new QVBoxLayout(recuo);
    rl->setContentsMargins(14, 0, 0, 0);
    rl->addWidget(comSubtitulo(
        continuo_, subtitulo(QStringLiteral("O aviso sonoro será contínuo até que o pedido seja alterado para \"Aberto\" ou excluído."), recuo), recuo));
    col->addWidget(recuo);

    dispositivosHost_ = new QWidget(corpo);
    auto* dl = new QVBoxLayout(dispositivosHost_);
    dl->setContentsMargins(0, 8, 0, 0);
    auto* divisor = new QFrame(dispositivosHost_);
    divisor->setFrameShape(QFrame::HLine);
    divisor->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    dl->addWidget(divisor);
    ListDevicesOptions lo;
    lo.meuDispositivo = BaseCentralizadaContext::idDispositivo();
    lo.onChanged = [this](const QString& id) {
        // atualizar refills this list on each run, so a change reported during that time must not
        // be written back. The store is missing until the first load has read the row.
        if (preenchendo_ || !controller_->configuracao()) return;
        controller_->configuracao()->setIdDispositivoPolling(id);
        controller_->formChanged = true;
    };
    dispositivos_ = new ListDevicesWidget(lo, dispositivosHost_);
    dl->addWidget(dispositivos_);
    col->addWidget(dispositivosHost_);
    addWidget(corpo);

    connect(habilitado_, &QCheckBox::toggled, this, [this](bool on) {
        // toggled also fires when code calls setChecked, so without this test a refresh could open
        // the authorisation dialog by itself.
        if (preenchendo_) return;
        detach(alternarHabilitado(on));
    });
    connect(aceitar_, &QCheckBox::toggled, this, [this](bool) {
        if (preenchendo_ || !controller_->configuracao()) return;
        auto& a = controller_->configuracao()->aceitarPedidoAutomaticamente;
        // Flips the stored value instead of taking the box's. The two agree because atualizar sets
        // the box from the store: with both false, a click checks the box and the store becomes
        // true.
        a = !a.peek();
        controller_->formChanged = true;
        atualizar();
    });
    connect(notificacao_, &QCheckBox::toggled, this, [this](bool v) {
        if (preenchendo_ || !controller_->configuracao()) return;
        controller_->configuracao()->setNotificacaoHabilitada(v);
        controller_->formChanged = true;
    });
    connect(aviso_, &QCheckBox::toggled, this, [this](bool v) {
        if (preenchendo_ || !controller_->configuracao()) return;
        controller_->configuracao()->setAvisoSonoro(v);
        controller_->formChanged = true;
        // Needed because the continuous alert box is enabled only while this one is on.
        atualizar();
    });
    connect(continuo_, &QCheckBox::toggled, this, [this](bool v) {
        if (preenchendo_ || !controller_->configuracao()) return;
        controller_->configuracao()->setAvisoSonoroContinuo(v);
        controller_->formChanged = true;
    });
    connect(cardapio_, &QPushButton::clicked, this, [this] {
        // The router is passed as an argument and not captured: the lambda object is gone at the
        // end of this statement, while a coroutine's parameters are copied into its frame and last
        // through the wait.
        if (Router* r = Router::of(this)) detach([](Router* r) -> QCoro::Task<void> { co_await r->push(QStringLiteral("./cardapio_ifood")); }(r));
    });
    connect(sincronizar_, &QPushButton::clicked, this, [this] { detach(sincronizarCardapio()); });
    connect(limpar_, &QPushButton::clicked, this, [this] { detach(limparCardapio()); });

    ConfiguracaoIFoodController* c = controller_.get();
    // The first function reads the observables so that the reaction follows them; three results
    // are dropped and the version is the value handed on. erroAoReconectarApi is not read here, so
    // a change to it reaches the page through the mudou call that follows it in the controller.
    reacao_ = std::make_unique<Reaction<int>>(
        [c] {
            (void)c->restauranteInfo.value();
            (void)c->carregandoInformacoesRestaurante.value();
            (void)c->erroAoCarregarInformacoesRestaurante.value();
            return c->versao.value();
        },
        [this](const int&) { atualizar(); });
    // Puts the widgets in their state without a store, all settings disabled, before anything is
    // loaded. start() comes after it, once each widget that atualizar touches exists.
    atualizar();
    start();
}

ConfiguracaoIFoodPage::~ConfiguracaoIFoodPage() = default;

bool ConfiguracaoIFoodPage::configuracaoPronta() const { return controller_->configuracao() != nullptr; }

// Names the case by comparing the stack's current page; whatever is not one of the first four is
// reported as "desabilitado".
QString ConfiguracaoIFoodPage::casoRestaurante() const
{
    QWidget* w = restaurante_->currentWidget();
    if (w == casoCarregando_) return QStringLiteral("carregando");
    if (w == tileHost_) return QStringLiteral("loja");
    if (w == casoErro_) return QStringLiteral("erro");
    return w == casoNada_ ? QStringLiteral("nada") : QStringLiteral("desabilitado");
}

// Rebuilds the whole view from the controller and can be called at any time, with or without a
// store. The store pointer is fetched anew on each call because load and save replace the object.
// It must run to its end, since the last line is what lets the widgets' handlers work again.
void ConfiguracaoIFoodPage::atualizar()
{
    preenchendo_ = true;
    ConfiguracaoIFoodStore* s = controller_->configuracao();
    const bool configurado = s && s->configurado.peek();
    // producao() has three states. The banner shows only for a definite false; while the value is
    // still unknown it stays hidden.
    homologacao_->setVisible(ApiIFoodCredenciais::producao() == std::optional<bool>(false));
    // Also undoes a click: if the authorisation ends with the store still switched off, the box
    // goes back to unchecked.
    habilitado_->setChecked(s && s->habilitado.peek());

    const std::shared_ptr<IFoodMerchantDataStore>& info = controller_->restauranteInfo.peek();
    // The tile carries the address of the store it was made for. The same address keeps the tile,
    // so an ordinary refresh does not recreate it; another store, or none, removes it. deleteLater
    // leaves the deletion to the event loop, so a call still running in the tile can finish.
    if (tile_ && (!info || tile_->property("store").value<quintptr>() != reinterpret_cast<quintptr>(info.get()))) {
        tile_->deleteLater();
        tile_ = nullptr;
    }
    // The order decides which case wins: loading hides everything else, and details already in
    // hand are shown even when the last read failed. The error case therefore appears only when
    // there are no details.
    if (controller_->carregandoInformacoesRestaurante.peek()) restaurante_->setCurrentWidget(casoCarregando_);
    else if (configurado && info) {
        if (!tile_) {
            tile_ = new MerchantDetailWidget(info, tileHost_);
            tile_->setProperty("store", QVariant::fromValue(reinterpret_cast<quintptr>(info.get())));
            tileLayout_->addWidget(tile_);
        }
        restaurante_->setCurrentWidget(tileHost_);
    } else if (configurado && controller_->erroAoCarregarInformacoesRestaurante.peek()) {
        // The authorisation link is of use only when the token could not be renewed; for other
        // marketplace failures the message stands alone.
        reautorizar_->setVisible(controller_->erroAoReconectarApi.peek());
        restaurante_->setCurrentWidget(casoErro_);
    } else if (configurado) restaurante_->setCurrentWidget(casoNada_);
    else restaurante_->setCurrentWidget(casoDesabilitado_);
    // A QStackedWidget asks for room for its largest page, so the height is fixed to that of the
    // current one. The empty case has no layout and its size hint is -1, which qMax turns into 0,
    // and the section then takes no height.
    restaurante_->setFixedHeight(qMax(0, restaurante_->currentWidget()->sizeHint().height()));

    aceitar_->setEnabled(configurado);
    aceitar_->setChecked(s && s->aceitarPedidoAutomaticamente.peek());
    cinza(aceitarSub_, configurado);
    cardapio_->setEnabled(configurado);
    sincronizar_->setEnabled(configurado && controller_->temCatalogo());
    limpar_->setEnabled(configurado && controller_->temCatalogo());
    notificacao_->setEnabled(configurado);
    notificacao_->setChecked(s && s->notificacaoHabilitada.peek());
    aviso_->setEnabled(configurado);
    aviso_->setChecked(s && s->avisoSonoro.peek());
    // `s` needs no test of its own here: configurado is true only when there is a store, and &&
    // stops before the read otherwise.
    continuo_->setEnabled(configurado && s->avisoSonoro.peek());
    continuo_->setChecked(s && s->avisoSonoroContinuo.peek());
    // Only direct children are searched, so a box colours its own subtitle and not one nested
    // deeper.
    for (QCheckBox* b : {notificacao_, aviso_, continuo_})
        for (QLabel* l : b->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (l->property("subtitulo").toBool()) cinza(l, b->isEnabled());

    // The choice of polling device makes sense only when switched on, with the centralized base
    // active and at least one device read; `s` is then known to be non-null for the block below.
    const bool mostraDispositivos = s && s->habilitado.peek() && BaseCentralizadaContext::ativada() && !controller_->dispositivos.empty();
    dispositivosHost_->setVisible(mostraDispositivos);
    if (mostraDispositivos) {
        std::vector<DispositivoOpcao> opcoes;
        for (const DispositivoClienteDto& d : controller_->dispositivos) opcoes.push_back({d.idDispositivo, d.nome});
        dispositivos_->setDispositivos(std::move(opcoes), s->idDispositivoPolling.peek());
    }
    preenchendo_ = false;
}

// Shows one button per merchant and waits for the dialog. A click closes it with that merchant's
// id; closing it in another way gives an invalid QVariant, returned as nullopt, which the
// controller turns into its "nothing selected" error.
QCoro::Task<std::optional<QString>> ConfiguracaoIFoodPage::escolherRestaurante(QWidget* context, std::vector<MerchantIFood> restaurantes)
{
    auto* lista = new QWidget;
    auto* col = new QVBoxLayout(lista);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    DefaultDialog::Options o;
    o.title = QStringLiteral("Escolha o restaurante");
    o.showCancelButton = false;
    o.requestFocus = true;
    auto* d = new DefaultDialog(context, lista, o);
    d->setObjectName(QStringLiteral("escolhaRestauranteDialog"));
    for (const MerchantIFood& m : restaurantes) {
        auto* b = new QPushButton(m.name.value_or(QString()), lista);
        b->setFlat(true);
        b->setAutoDefault(true);
        b->setMinimumHeight(44);
        b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0 16px; background: transparent; color: #212121; border: none; "
                                        "font-size: 15px; } QPushButton:hover, QPushButton:focus { background: #E8E6F4; }"));
        // A merchant without an id closes the dialog with an empty string. That is still a valid
        // QVariant, so it counts as a choice and not as a closed dialog.
        const QString id = m.id.value_or(QString());
        QObject::connect(b, &QPushButton::clicked, d, [d, id] { d->closeWith(id); });
        col->addWidget(b);
    }
    const QVariant r = co_await d->showAndWait();
    if (!r.isValid()) co_return std::nullopt;
    co_return r.toString();
}

// Runs the controller's salvar behind the loading dialog. Errors are shown here and not thrown on,
// so callers need only the result: true when the controller finished without an exception, which
// includes the case where it had nothing to store.
QCoro::Task<bool> ConfiguracaoIFoodPage::salvar()
{
    QPointer<ConfiguracaoIFoodPage> self(this);
    auto c = controller_;
    std::exception_ptr erro;
    try {
        // `op` is a named local because its lambda is a coroutine: the captures live in the
        // function object, which must last until the awaited dialog has finished.
        std::function<QCoro::Task<void>(LoadingDialogController&)> op = [c, self](LoadingDialogController& d) -> QCoro::Task<void> {
            // The controller reports its steps across several waits, so the dialog is watched
            // through a QPointer and a message for one already gone is dropped.
            QPointer<LoadingDialogController> dialogo(&d);
            auto mensagem = [dialogo](const QString& m) {
                if (dialogo) dialogo->setMessage(m);
            };
            ConfiguracaoIFoodController::EscolhaRestaurante escolher = [self](std::vector<MerchantIFood> lista) -> QCoro::Task<std::optional<QString>> {
                // With the page gone there is no parent for the dialog, so the answer is "no
                // choice" and the controller's save ends with an error.
                if (!self) co_return std::nullopt;
                co_return co_await escolherRestaurante(self, std::move(lista));
            };
            co_await c->salvar(mensagem, escolher);
        };
        co_await LoadingDialog::inProgress<void>(this, QStringLiteral("Salvando configuração..."), op);
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, so the exception is kept and its
        // dialog awaited after the block.
        erro = std::current_exception();
    }
    // Done after a failure too, since the controller may already have replaced the store or set a
    // merchant before the step that failed.
    if (self) atualizar();
    if (!erro) co_return true;
    if (self) co_await ErrorDialog::show(self, erro);
    co_return false;
}

QCoro::Task<void> ConfiguracaoIFoodPage::salvarEFechar()
{
    QPointer<ConfiguracaoIFoodPage> self(this);
    const bool ok = co_await salvar();
    // After a failure the page stays open with the edits still there.
    if (!ok || !self) co_return;
    controller_->formChanged = false;
    // Pops only while this page is on top; if the user has moved elsewhere during the save,
    // popping would close another page.
    if (Router* r = Router::of(self); r && r->currentPage() == self) r->pop();
}

QCoro::Task<void> ConfiguracaoIFoodPage::autorizarAplicativo()
{
    QPointer<ConfiguracaoIFoodPage> self(this);
    std::shared_ptr<ConfiguracaoIFoodController> c = controller_;
    std::exception_ptr erro;
    try {
        // The dialog gets a function instead of the pointer, so it can ask for the current store
        // each time; a load or save in the meantime would leave a plain pointer dangling.
        co_await IFoodAtivacaoDialog::show(this, [c] { return c->configuracao(); });
    } catch (...) {
        erro = std::current_exception();
    }
    // Past this point `this` is used, so the check must come right after the wait.
    if (!self) co_return;
    atualizar();
    if (erro) co_await ErrorDialog::show(self, erro);
}

// Switching on authorises and then saves at once, clearing formChanged on success. Switching off
// changes only the store in memory and reads the merchant's details again; the row is written when
// the user saves the form, so formChanged stays true.
QCoro::Task<void> ConfiguracaoIFoodPage::alternarHabilitado(bool ligado)
{
    QPointer<ConfiguracaoIFoodPage> self(this);
    std::shared_ptr<ConfiguracaoIFoodController> c = controller_;
    if (!c->configuracao()) co_return;
    c->formChanged = true;
    std::exception_ptr erro;
    try {
        if (ligado) {
            co_await autorizarAplicativo();
            if (!self) co_return;
            // autorizarAplicativo shows its own errors and returns normally, so the save follows
            // in either case. If the store is still off and without a token, the controller's
            // salvar returns at once without writing anything.
            if (co_await salvar()) c->formChanged = false;
        } else {
            c->configuracao()->setHabilitado(false);
            // Disables the dependent settings right away, without waiting for the read below.
            atualizar();
            co_await c->carregarInfoRestaurante(c->configuracao()->merchantId.peek());
        }
    } catch (...) {
        erro = std::current_exception();
    }
    if (!self) co_return;
    atualizar();
    if (erro) co_await ErrorDialog::show(self, erro);
}

QCoro::Task<void> ConfiguracaoIFoodPage::sincronizarCardapio()
{
    QPointer<ConfiguracaoIFoodPage> self(this);
    std::shared_ptr<ConfiguracaoIFoodController> c = controller_;
    const bool sim = co_await ConfirmDialog::confirm(this, QStringLiteral("iFood"), QStringLiteral("Sincronizar todas as informações com o iFood"),
                                                     QStringLiteral("SINCRONIZAR"));
    // The page is tested before anything else is done with `this`, as it may have been closed
    // while the question was open.
    if (!self || !sim) co_return;
    try {
        // This lambda is not a coroutine itself; it only passes on the controller's task. The
        // captured `c` keeps the controller alive until the sync on the pool ends, even if the
        // page goes first.
        std::function<QCoro::Task<void>(LoadingDialogController&)> operacao = [c](LoadingDialogController&) { return c->sincronizarApi(); };
        co_await LoadingDialog::inProgress<void>(this, QStringLiteral("Sincronizando com o iFood..."), operacao);
    } catch (...) {
        // Detached because co_await is not allowed in a handler. current_exception() is passed as
        // an argument, so the dialog holds the error after the handler has ended.
        if (self) detach(ErrorDialog::show(this, std::current_exception()));
        co_return;
    }
    if (!self) co_return;
    co_await SuccessDialog::ok(this, QStringLiteral("Sincronização realizada com sucesso."));
}

// Follows the same steps as sincronizarCardapio: ask, run on the pool behind the loading dialog,
// then report. Declining leaves before the controller is called, and the success text appears only
// after limparBaseApi has finished without an exception.
QCoro::Task<void> ConfiguracaoIFoodPage::limparCardapio()
{
    QPointer<ConfiguracaoIFoodPage> self(this);
    std::shared_ptr<ConfiguracaoIFoodController> c = controller_;
    const bool sim =
        co_await ConfirmDialog::confirm(this, QStringLiteral("iFood"), QStringLiteral("Limpar todos os dados no iFood?"), QStringLiteral("LIMPAR"));
    if (!self || !sim) co_return;
    try {
        std::function<QCoro::Task<void>(LoadingDialogController&)> operacao = [c](LoadingDialogController&) { return c->limparBaseApi(); };
        co_await LoadingDialog::inProgress<void>(this, QStringLiteral("Limpando cardápio no iFood..."), operacao);
    } catch (...) {
        if (self) detach(ErrorDialog::show(this, std::current_exception()));
        co_return;
    }
    if (!self) co_return;
    co_await SuccessDialog::ok(this, QStringLiteral("Cardápio excluído."));
}
