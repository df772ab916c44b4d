/*
 * Builds three settings pages of the catalogue: payment methods, delivery options and order
 * options. Each follows the same loop: a widget's signal writes to the controller at once, and
 * atualizar reads the controller back into the widgets. Where data can also change from outside a
 * click, a Reaction triggers atualizar. Nothing is stored for good until gravar calls the
 * controller's save, and resultado returns the configuration that was edited. The first two pages
 * load their controller before drawing, while the order page starts its load late in construction
 * because the device list arrives later.
 */
#include "modules/administrativo/catalogo_online/pages/opcoes_catalogo_pages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "modules/administrativo/catalogo_online/controllers/configuracao_catalogo_controllers.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/menu/menu_widgets.h"
#include "shared/components/widgets/list_devices_widget.h"

namespace {
// Appends title and text to col and gives back the title label alone; the layout's widget takes
// over both labels.
QLabel* cabecalho(const QString& titulo, const QString& texto, QVBoxLayout* col)
{
    auto* t = new QLabel(titulo);
    t->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    col->addWidget(t);
    auto* l = new QLabel(texto);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: #666;"));
    col->addWidget(l);
    return t;
}

// Only builds the box, without placing it: the caller must add it to a layout, which also gives it
// an owner. The text is parsed as HTML, so plain text put into it would need escaping.
QLabel* caixaInformacao(const QString& html)
{
    auto* info = new QLabel(html);
    info->setTextFormat(Qt::RichText);
    info->setWordWrap(true);
    info->setStyleSheet(QStringLiteral("QLabel { background: #e3f2fd; border-radius: 8px; padding: 12px; }"));
    return info;
}
}  // namespace

// --- payment methods ---

FormasPagamentoPage::FormasPagamentoPage(std::shared_ptr<FormasPagamentoController> controller, const ConfiguracaoCatalogoStore& store,
                                         Abrir abrir, QWidget* parent)
    : CatalogoPagina(QStringLiteral("Formas de pagamento"), true, parent), c_(std::move(controller)), abrir_(std::move(abrir))
{
    setObjectName(QStringLiteral("FormasPagamentoPage"));
    // First, because checks and badges are filled from the controller at the end of this
    // constructor.
    c_->load(store);
    QVBoxLayout* col = coluna();
    cabecalho(QStringLiteral("Pagamento antecipado"), QStringLiteral("Habilite os meios de pagamento disponíveis na finalização do pedido."), col);
    contaDigital_ = new LinhaCatalogo(QStringLiteral("Conta Digital"));
    contaDigital_->setIcone(AppIcons::icon(AppIcons::Kind::payments, AppTheme::font(), 24));
    // The badge shows whether the account is enabled; atualizar alone decides its visibility, as
    // it does for the Pix badge.
    seloConta_ = new MenuItemHabilitadoWidget;
    contaDigital_->setFinal(seloConta_);
    col->addWidget(contaDigital_);
    col->addWidget(divisorCatalogo());
    pix_ = new LinhaCatalogo(QStringLiteral("Pix"));
    pix_->setIcone(AppIcons::icon(AppIcons::Kind::pix, AppTheme::font(), 24));
    pix_->setSubtitulo(QStringLiteral("Necessária conferência na instituição bancária"));
    seloPix_ = new MenuItemHabilitadoWidget;
    pix_->setFinal(seloPix_);
    col->addWidget(pix_);
    connect(contaDigital_, &LinhaCatalogo::acionada, this, [this] { detach(configContaDigital()); });
    connect(pix_, &LinhaCatalogo::acionada, this, [this] { detach(configPix()); });

    QVBoxLayout* col2 = novaCaixa();
    cabecalho(QStringLiteral("Pagamento na entrega/retirada"),
              QStringLiteral("Informe os meios de pagamento aceitos no momento da entrega ou retirada."), col2);
    // Pix appears twice on this page: above as payment in advance, here as payment on delivery or
    // pick-up. The two states are independent, one from pixCatalogoHabilitado, the other from
    // marcado().
    const std::vector<std::pair<EnumCatalogoFormaPagamento, QString>> formas{{EnumCatalogoFormaPagamento::dinheiro, QStringLiteral("Dinheiro")},
                                                                             {EnumCatalogoFormaPagamento::cartao, QStringLiteral("Cartão")},
                                                                             {EnumCatalogoFormaPagamento::pix, QStringLiteral("Pix")}};
    for (size_t i = 0; i < formas.size(); ++i) {
        // Dividers go between entries only, so three methods get two of them.
        if (i > 0) col2->addWidget(divisorCatalogo());
        auto* check = new CheckCatalogo(formas[i].second, QString());
        // The prefix keeps these names apart from the titles used for the tiles above, "Pix" in
        // particular.
        check->setObjectName(QStringLiteral("forma ") + formas[i].second);
        col2->addWidget(check);
        formas_.push_back({formas[i].first, check});
        const EnumCatalogoFormaPagamento f = formas[i].first;
        connect(check, &CheckCatalogo::alterado, this, [this, f](bool v) { c_->marcar(f, v); });
    }
    FormasPagamentoController* c = c_.get();
    reacao_ = std::make_unique<Reaction<int>>(
        [this, c] {
            (void)c->configuracaoCatalogo.value()->formasPagamentoEntregaRetirada.items();
            (void)c->contaDigitalHabilitada.value();
            (void)c->pixCatalogoHabilitado.value();
            // The count differs on each run, so the effect fires even though the expression
            // computes no real value.
            return ++versao_;
        },
        [this](const int&) { atualizar(); });
    atualizar();
    std::shared_ptr<FormasPagamentoController> dono = c_;
    // The lambda captures nothing and takes the controller as a parameter: parameters are copied
    // into the coroutine, whereas captures would die with the temporary lambda at its first
    // suspension. The load may then finish after the page is gone.
    detach([](std::shared_ptr<FormasPagamentoController> c) -> QCoro::Task<void> {
        try {
            co_await c->carregarPagamentoAntecipado();
        } catch (...) {
            // Not shown on this page.
        }
    }(dono));
}

FormasPagamentoPage::~FormasPagamentoPage() = default;

// Null when the method has no check on this page.
CheckCatalogo* FormasPagamentoPage::forma(EnumCatalogoFormaPagamento f) const
{
    for (const auto& [forma, check] : formas_)
        if (forma == f) return check;
    return nullptr;
}

// Takes checks and badges from the controller. It runs once at the end of construction and
// afterwards whenever the reaction fires, for instance when the advance-payment flags have
// arrived.
void FormasPagamentoPage::atualizar()
{
    for (const auto& [forma, check] : formas_) check->setValor(c_->marcado(forma));
    seloConta_->setVisible(c_->contaDigitalHabilitada.peek());
    seloPix_->setVisible(c_->pixCatalogoHabilitado.peek());
}

// Opens the Pix settings and, once they are closed, loads the flags again, since they may have
// been changed there. The badge then follows through the reaction. Without an opener only the
// reload happens.
QCoro::Task<void> FormasPagamentoPage::configPix()
{
    // After the wait only this copy is used, not the page, so the page may be closed while the
    // settings are open.
    std::shared_ptr<FormasPagamentoController> c = c_;
    if (abrir_) {
        QCoro::Task<QVariant> aberta = abrir_(QStringLiteral("/configuracoes/pix_config"), {});
        co_await std::move(aberta);
    }
    try {
        co_await c->carregarPagamentoAntecipado();
    } catch (...) {
    }
}

// Same course as configPix for the digital account: open, wait, then reload both flags.
QCoro::Task<void> FormasPagamentoPage::configContaDigital()
{
    std::shared_ptr<FormasPagamentoController> c = c_;
    if (abrir_) {
        QCoro::Task<QVariant> aberta = abrir_(QStringLiteral("./conta_digital_config"), {});
        co_await std::move(aberta);
    }
    try {
        co_await c->carregarPagamentoAntecipado();
    } catch (...) {
    }
}

bool FormasPagamentoPage::alterado() const { return c_->editado; }

QCoro::Task<void> FormasPagamentoPage::gravar()
{
    // The save runs on this copy, so destroying the page does not take the controller away from
    // it.
    std::shared_ptr<FormasPagamentoController> c = c_;
    co_await c->save();
}

// The store sits inside an observable here, hence peek(), which takes the current pointer without
// creating a dependency.
QVariant FormasPagamentoPage::resultado() const { return QVariant::fromValue(c_->configuracaoCatalogo.peek()); }

// --- delivery options ---

OpcoesEntregaPage::OpcoesEntregaPage(std::shared_ptr<OpcoesEntregaController> controller, const ConfiguracaoCatalogoStore& store,
                                     QWidget* parent)
    : CatalogoPagina(QStringLiteral("Opções de Entrega"), true, parent), c_(std::move(controller))
{
    setObjectName(QStringLiteral("OpcoesEntregaPage"));
    // The configuration must be present before the options are connected and atualizar reads it.
    c_->load(store);
    QVBoxLayout* col = coluna();
    // Makes the radio buttons exclusive. The page is its parent, so it lives as long as they do.
    auto* grupo = new QButtonGroup(this);
    for (EnumOpcaoEntrega o : OpcaoEntrega::values()) {
        auto* r = new QRadioButton(OpcaoEntrega::descricao(o));
        r->setObjectName(OpcaoEntrega::descricao(o));
        r->setStyleSheet(QStringLiteral("font-size: 15px;"));
        grupo->addButton(r);
        col->addWidget(r);
        auto* e = new QLabel(OpcaoEntrega::explicacao(o));
        e->setWordWrap(true);
        e->setContentsMargins(26, 0, 0, 8);
        e->setStyleSheet(QStringLiteral("color: #666;"));
        col->addWidget(e);
        opcoes_.push_back({o, r});
        connect(r, &QRadioButton::toggled, this, [this, o](bool on) {
            // A change of choice toggles two buttons, one off and one on; only the one switched on
            // counts. The comparison with the stored option keeps a repeated choice from marking
            // the page as changed.
            if (!on || c_->config->opcaoEntrega.peek() == o) return;
            c_->config->setOpcaoEntrega(o);
            c_->setChanged();
            // The choice also decides whether the fee check is enabled, so the page is refreshed
            // right away.
            atualizar();
        });
    }
    col->addWidget(divisorCatalogo());
    taxas_ = new CheckCatalogo(QStringLiteral("Taxas de entrega"), QStringLiteral("As taxas serão exibidas como região de entrega no Catálogo Online."));
    col->addWidget(taxas_);
    connect(taxas_, &CheckCatalogo::alterado, this, [this](bool v) {
        // Writes the value and marks the change; no refresh is needed, because no other widget
        // depends on it.
        c_->config->setMostrarTaxasDelivery(v);
        c_->setChanged();
    });
    atualizar();
}

OpcoesEntregaPage::~OpcoesEntregaPage() = default;

// Null when the option has no button.
QRadioButton* OpcoesEntregaPage::opcao(EnumOpcaoEntrega o) const
{
    for (const auto& [op, r] : opcoes_)
        if (op == o) return r;
    return nullptr;
}

// Brings buttons and fee check in line with the configuration. It is called from a button's own
// toggled handler too, so it must not start that handler again.
void OpcoesEntregaPage::atualizar()
{
    const EnumOpcaoEntrega atual = c_->config->opcaoEntrega.peek();
    for (const auto& [o, r] : opcoes_) {
        // Blocks this button only. The exclusive group may switch another one off at the same
        // moment, and that signal is dropped by the test for on in the handler.
        const QSignalBlocker b(r);
        r->setChecked(o == atual);
    }
    taxas_->setValor(c_->config->mostrarTaxasDelivery.peek());
    // Greyed for take-away; its value is kept and saved.
    taxas_->setEnabled(atual != EnumOpcaoEntrega::retirada);
}

bool OpcoesEntregaPage::alterado() const { return c_->changed.peek(); }

QCoro::Task<void> OpcoesEntregaPage::gravar()
{
    // Holds the controller for the length of the save, whatever happens to the page.
    std::shared_ptr<OpcoesEntregaController> c = c_;
    co_await c->save();
}

QVariant OpcoesEntregaPage::resultado() const { return QVariant::fromValue(c_->config); }

// --- order options ---

OpcoesPedidoPage::OpcoesPedidoPage(std::shared_ptr<OpcoesPedidoController> controller, CatalogoStorePtr store,
                                   AbrirDadosEmpresa abrirDadosEmpresa, QWidget* parent)
    : CatalogoPagina(QStringLiteral("Opções de Pedido"), true, parent), c_(std::move(controller))
{
    // The controller's mode decides name, checks and wording. It is asked here before load has
    // been started, so it has to be known from the controller's creation.
    setObjectName(c_->catalogo() ? QStringLiteral("OpcoesPedidoCatalogoOnlinePage") : QStringLiteral("OpcoesPedidoMenuDigitalPage"));
    QVBoxLayout* col = coluna();
    // Setters below look up c->config when a check is clicked, not now, so they write to the
    // configuration that load puts in place.
    OpcoesPedidoController* c = c_.get();
    // Adds one check and wires it: write the value, mark the change, then refresh. The refresh is
    // needed because one check can enable another and the reaction does not read these values.
    auto adicionar = [&](const QString& titulo, const QString& texto, std::function<void(bool)> setter) {
        auto* check = new CheckCatalogo(titulo, texto);
        checks_.push_back(check);
        col->addWidget(check);
        connect(check, &CheckCatalogo::alterado, this, [this, setter](bool v) {
            setter(v);
            c_->setChanged();
            atualizar();
        });
        return check;
    };
    if (c_->catalogo()) {
        adicionar(QStringLiteral("Bloquear pedidos fora do horário"),
                  QStringLiteral("Não será possível realizar pedidos fora do horário de atendimento."),
                  [c](bool v) { c->config->setBloquearPedidosForaDoHorario(v); });
        // Kept, because the button for editing the number is placed inside this check's own
        // layout.
        CheckCatalogo* whats = adicionar(
            QStringLiteral("Envio pelo WhatsApp"),
            QStringLiteral("Durante a finalização do pedido, o cliente tem que enviar o pedido pelo WhatsApp para o número configurado nos dados da empresa."),
            [c](bool v) { c->config->setEnviarPedidoPeloWhatsapp(v); });
        editarNumero_ = new QPushButton(QStringLiteral("Editar número"), whats);
        editarNumero_->setObjectName(QStringLiteral("Editar número"));
        editarNumero_->setProperty("variant", "text");
        whats->layout()->addWidget(editarNumero_);
        whats->layout()->setAlignment(editarNumero_, Qt::AlignRight);
        // Stored as a member, so the click handler can use it long after the constructor's
        // argument is gone.
        abrirDadosEmpresa_ = std::move(abrirDadosEmpresa);
        connect(editarNumero_, &QPushButton::clicked, this, [this] {
            if (abrirDadosEmpresa_) abrirDadosEmpresa_();
        });
        adicionar(QStringLiteral("Notificação"), QStringLiteral("Receberá uma notificação quando um novo pedido for recebido do Catálogo Online."),
                  [c](bool v) { c->config->setNotificacaoHabilitada(v); });
        adicionar(QStringLiteral("Aviso sonoro"), QStringLiteral("Será emitido um aviso sonoro quando um novo pedido for recebido."),
                  [c](bool v) { c->config->setAvisoSonoro(v); });
        // Depends on "Aviso sonoro" above: indented here, and enabled or greyed by atualizar.
        CheckCatalogo* continuo =
            adicionar(QStringLiteral("Aviso sonoro contínuo"),
                      QStringLiteral("O aviso sonoro será contínuo até que o pedido do Catálogo Online seja alterado para \"Aberto\" ou excluído."),
                      [c](bool v) { c->config->setAvisoSonoroContinuo(v); });
        continuo->setEstiloIndentado();
    } else {
        adicionar(QStringLiteral("Aceitar pedidos"), QStringLiteral("O cliente fará pedidos para a mesa ou comanda através do Menu Digital."),
                  [c](bool v) { c->config->setPedidosMenuDigitalHabilitado(v); });
    }
    col->addWidget(divisorCatalogo());
    ListDevicesWidget::Options o;
    // Like the mode, this is read before the device list has been loaded.
    o.meuDispositivo = c_->meuDispositivo();
    o.onChanged = [this](const QString& id) {
        // An empty id is not a choice and must not overwrite the stored device or mark the page as
        // changed.
        if (id.isEmpty()) return;
        c_->config->setIdDispositivoPolling(id);
        c_->setChanged();
    };
    dispositivos_ = new ListDevicesWidget(std::move(o));
    col->addWidget(dispositivos_);
    // The current product is named first; the selected device receives the orders of both.
    const QString a = c_->catalogo() ? QStringLiteral("Catálogo Online") : QStringLiteral("Menu Digital");
    const QString b = c_->catalogo() ? QStringLiteral("Menu Digital") : QStringLiteral("Catálogo Online");
    info_ = caixaInformacao(QStringLiteral("O dispositivo selecionado receberá tanto os pedidos do ") + negrito(a) +
                            QStringLiteral(", quanto do ") + negrito(b) + QStringLiteral("."));
    info_->setObjectName(QStringLiteral("informacaoDispositivo"));
    col->addWidget(info_);
    reacao_ = std::make_unique<Reaction<int>>(
        [this, c] {
            (void)c->isLoading.value();
            (void)c->dispositivos.items();
            return ++versao_;
        },
        [this](const int&) { atualizar(); });
    std::shared_ptr<OpcoesPedidoController> dono = c_;
    // The copy is made before the first frame; the devices come after.
    detach([](std::shared_ptr<OpcoesPedidoController> c, CatalogoStorePtr s) -> QCoro::Task<void> {
        try {
            co_await c->load(std::move(s));
        } catch (...) {
            // A failed listing ends the loading view and keeps the list.
        }
    }(dono, std::move(store)));
    // The first fill of the checks; it must stay after the start of load, because it dereferences
    // the configuration.
    atualizar();
}

OpcoesPedidoPage::~OpcoesPedidoPage() = default;

// Finds a check by object name, so the text must match the title exactly. Null means that this
// mode has no such check.
CheckCatalogo* OpcoesPedidoPage::check(const QString& titulo) const
{
    for (CheckCatalogo* c : checks_)
        if (c->objectName() == titulo) return c;
    return nullptr;
}

// Serves both modes with one list of titles. The reaction calls it when loading ends or devices
// arrive, and the check handlers call it after each click.
void OpcoesPedidoPage::atualizar()
{
    setCarregando(c_->isLoading.peek());
    const ConfiguracaoCatalogoStore& s = *c_->config;
    auto por = [&](const QString& t, bool v) {
        // Titles of the other mode are not found and are skipped: with the menu, only "Aceitar
        // pedidos" gets a value.
        if (CheckCatalogo* c = check(t)) c->setValor(v);
    };
    por(QStringLiteral("Bloquear pedidos fora do horário"), s.bloquearPedidosForaDoHorario.peek());
    por(QStringLiteral("Envio pelo WhatsApp"), s.enviarPedidoPeloWhatsapp.peek());
    por(QStringLiteral("Notificação"), s.notificacaoHabilitada.peek());
    por(QStringLiteral("Aviso sonoro"), s.avisoSonoro.peek());
    por(QStringLiteral("Aviso sonoro contínuo"), s.avisoSonoroContinuo.peek());
    por(QStringLiteral("Aceitar pedidos"), s.pedidosMenuDigitalHabilitado.peek());
    // Only with the sound; its value is kept.
    if (CheckCatalogo* c = check(QStringLiteral("Aviso sonoro contínuo"))) c->setEnabled(s.avisoSonoro.peek());
    // Rebuilt in full on each refresh, together with the stored id, so the selection comes from
    // the configuration and not from what the widget last showed.
    std::vector<DispositivoOpcao> ops;
    for (const DispositivoClienteDto& d : c_->dispositivos.items()) ops.push_back({d.idDispositivo, d.nome});
    dispositivos_->setDispositivos(std::move(ops), s.idDispositivoPolling.peek());
}

bool OpcoesPedidoPage::alterado() const { return c_->changed.peek(); }

// Unlike the opening-hours page, the check for a closed shop has to be awaited here, so the page
// can disappear before the question is asked.
QCoro::Task<bool> OpcoesPedidoPage::confirmar()
{
    std::shared_ptr<OpcoesPedidoController> c = c_;
    QPointer<OpcoesPedidoPage> self(this);
    QCoro::Task<bool> checando = c->exibirMensagemLojaFechada();
    const bool perguntar = co_await std::move(checando);
    // Two cases end here without a question: nothing to ask with the page alive gives true, and a
    // page that is gone gives false whatever the check said.
    if (!perguntar || !self) co_return self != nullptr;
    QCoro::Task<bool> pergunta = ConfirmLojaFechadaDialog::show(this);
    co_return co_await std::move(pergunta);
}

QCoro::Task<void> OpcoesPedidoPage::gravar()
{
    // Lets the save finish on its own copy of the controller if the page closes.
    std::shared_ptr<OpcoesPedidoController> c = c_;
    co_await c->save();
}

// The same store the checks wrote to, shared with the receiver.
QVariant OpcoesPedidoPage::resultado() const { return QVariant::fromValue(c_->config); }
