/*
 * Builds one page for either channel and keeps it in step with the controller's observables. A
 * reaction watches the store, the loading flag and the products, and atualizar() copies their
 * state into the widgets. User actions run as detached coroutines that save through the controller
 * or open another route, and what they store comes back to the screen through the same reaction.
 * These coroutines can outlive the page, so they hold the controller by shared pointer and check
 * the page before using it after a wait.
 */
#include "modules/administrativo/catalogo_online/pages/canal_catalogo_page.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "modules/administrativo/catalogo_online/components/habilitar_base_dialog.h"
#include "modules/administrativo/catalogo_online/controllers/configuracao_catalogo_controllers.h"
#include "modules/produto/pages/busca/selecionar/produto_selecionar_dto.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"


// The base class is initialised before c_, so nome() is read while the parameter still owns the
// controller.
CanalCatalogoPage::CanalCatalogoPage(std::shared_ptr<CanalCatalogoController> controller, CatalogoPlataforma plataforma, QWidget* parent)
    : CatalogoPagina(controller->nome(), false, parent), c_(std::move(controller))
{
    setObjectName(c_->catalogo() ? QStringLiteral("CatalogoOnlinePage") : QStringLiteral("MenuDigitalPage"));
    QVBoxLayout* col = coluna();
    habilitar_ = new CheckCatalogo(QStringLiteral("Habilitar"),
                                   QStringLiteral("Você terá uma página na internet com os seus produtos e com a cara da sua loja."));
    col->addWidget(habilitar_);
    subdominio_ = new SubdominioWidget(c_->catalogo(), std::move(plataforma));
    col->addWidget(subdominio_);
    struct Linha {
        QString titulo;
        QString pagina;
    };
    // An empty route marks the products row, which opens the product selection instead of a detail
    // page. The catalogue ends up with six rows, the digital menu with three.
    std::vector<Linha> linhas{{QStringLiteral("Identificação"), QStringLiteral("identificacao")},
                              {QStringLiteral("Produtos"), QString()}};
    if (c_->catalogo()) {
        linhas.push_back({QStringLiteral("Horário de atendimento"), QStringLiteral("horario_atendimento")});
        linhas.push_back({QStringLiteral("Formas de pagamento"), QStringLiteral("formas_pagamento")});
        linhas.push_back({QStringLiteral("Opções de entrega"), QStringLiteral("opcoes_entrega")});
        linhas.push_back({QStringLiteral("Opções de pedido"), QStringLiteral("opcoes_pedido_catalogo")});
    } else {
        linhas.push_back({QStringLiteral("Opções de pedido"), QStringLiteral("opcoes_pedido_menu_digital")});
    }
    for (size_t i = 0; i < linhas.size(); ++i) {
        if (i > 0) col->addWidget(divisorCatalogo());
        auto* l = new LinhaCatalogo(linhas[i].titulo);
        col->addWidget(l);
        linhas_.push_back(l);
        // Copied because the click handler outlives the local list of rows.
        const QString pagina = linhas[i].pagina;
        connect(l, &LinhaCatalogo::acionada, this, [this, pagina] {
            QCoro::Task<void> t = pagina.isEmpty() ? selecionarProdutos() : abrir(pagina);
            detach(std::move(t));
        });
    }
    connect(habilitar_, &CheckCatalogo::alterado, this, [this](bool v) {
        // The switch shows the stored settings: it moves only after a save.
        habilitar_->setValor(c_->habilitado());
        QCoro::Task<void> t = habilitarChanged(v);
        detach(std::move(t));
    });
    CanalCatalogoController* c = c_.get();
    // The first function reads each observable to subscribe to it and discards the values. It
    // returns a new number every time, so the result never equals the previous one and the second
    // function has a change to react to.
    reacao_ = std::make_unique<Reaction<int>>(
        [this, c] {
            const CatalogoStorePtr& s = c->configuracaoCatalogo.value();
            (void)c->loading.value();
            (void)c->produtos.items();
            (void)s->subdominio.value();
            (void)s->horarioAtendimentoDisplay.value();
            return ++versao_;
        },
        [this](const int&) { atualizar(); });
    // Runs before load() has started, so the controller must already hold a non-null store here.
    atualizar();
    std::shared_ptr<CanalCatalogoController> dono = c_;
    // The controller goes in as a parameter, not a capture: the coroutine keeps its parameters,
    // while the lambda object is gone after this statement.
    detach([](std::shared_ptr<CanalCatalogoController> c) -> QCoro::Task<void> {
        try {
            co_await c->load();
        } catch (...) {
            // A failed load ends the loading view and is not shown here.
        }
    }(dono));
}

CanalCatalogoPage::~CanalCatalogoPage() = default;

// Finds a row by its exact title, or gives null. The titles used in atualizar() must match those
// of the constructor, otherwise the subtitle is silently left unset.
LinhaCatalogo* CanalCatalogoPage::linha(const QString& titulo) const
{
    for (LinhaCatalogo* l : linhas_)
        if (l->titulo() == titulo) return l;
    return nullptr;
}

void CanalCatalogoPage::atualizar()
{
    setCarregando(c_->loading.peek());
    const CatalogoStorePtr& s = c_->configuracaoCatalogo.peek();
    habilitar_->setValor(c_->habilitado());
    const QString sub = s->subdominio.peek().value_or(QString());
    // Without a subdomain there is no address to show, so the whole widget is hidden.
    subdominio_->setVisible(!sub.isEmpty());
    subdominio_->setSubdominio(sub);
    if (auto* l = linha(QStringLiteral("Identificação"))) l->setSubtitulo(sub);
    if (auto* l = linha(QStringLiteral("Produtos"))) l->setSubtitulo(CanalCatalogoController::textoProdutos(c_->produtos.size()));
    // The digital menu has no such row, so the null check skips it there.
    if (auto* l = linha(QStringLiteral("Horário de atendimento"))) l->setSubtitulo(s->horarioAtendimentoDisplay.peek().value_or(QString()));
}

QCoro::Task<void> CanalCatalogoPage::habilitarChanged(bool valor)
{
    QPointer<CanalCatalogoPage> self(this);
    std::shared_ptr<CanalCatalogoController> c = c_;
    // With the centralised base off nothing is saved: the dialog offers to turn it on, and success
    // only reloads the settings. The requested value is dropped, so the user has to use the switch
    // again.
    if (!c->baseCentralizadaAtivada()) {
        QCoro::Task<bool> dialogo = HabilitarBaseDialog::show(this, c->nome());
        const bool ativou = co_await std::move(dialogo);
        if (ativou) {
            try {
                co_await c->load();
            } catch (...) {
            }
        }
        co_return;
    }
    // An exception is kept for later because co_await is not allowed inside a catch block.
    std::exception_ptr erro;
    try {
        // Throws when switching on without a subdomain, which ends in the error dialog below
        // before any question or save.
        const ConfiguracaoCatalogoDto dto = c->registroParaHabilitar(valor);
        if (c->exibirMensagemLojaFechada(dto)) {
            QCoro::Task<bool> pergunta = ConfirmLojaFechadaDialog::show(this);
            const bool sim = co_await std::move(pergunta);
            // The page may have been closed while the question was open; it is checked before it
            // becomes the parent of the loading dialog.
            if (!self || !sim) co_return;
        }
        std::function<QCoro::Task<void>(LoadingDialogController&)> op = [c, dto](LoadingDialogController&) { return c->save(dto); };
        QCoro::Task<void> t =
            LoadingDialog::inProgress<void>(this, valor ? QStringLiteral("Habilitando...") : QStringLiteral("Desabilitando..."), op);
        co_await std::move(t);
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro && self) {
        QCoro::Task<void> e = ErrorDialog::show(this, erro);
        co_await std::move(e);
    }
}

QCoro::Task<void> CanalCatalogoPage::abrir(QString pagina)
{
    QPointer<CanalCatalogoPage> self(this);
    std::shared_ptr<CanalCatalogoController> c = c_;
    Router* router = Router::of(this);
    if (!router) co_return;
    // The store is taken before navigating, so the detail page starts from what is shown now.
    const CatalogoStorePtr atual = c->configuracaoCatalogo.peek();
    // Identification and hours edit a copy; the others copy it themselves.
    const bool copia = pagina == QStringLiteral("identificacao") || pagina == QStringLiteral("horario_atendimento");
    QVariantMap args{{QStringLiteral("store"), QVariant::fromValue(copia ? CatalogoStorePtr(atual->clone()) : atual)},
                     {QStringLiteral("catalogo"), c->catalogo()}};
    const QString rota = router->absolute(QStringLiteral("./") + pagina);
    QCoro::Task<QVariant> aberta = router->push(rota, args);
    const QVariant r = co_await std::move(aberta);
    // A page that returns another type, or a null store, leaves the current one in place.
    // Assigning a returned store notifies the reaction, which refreshes the rows.
    if (r.metaType() == QMetaType::fromType<CatalogoStorePtr>()) {
        if (CatalogoStorePtr salvo = r.value<CatalogoStorePtr>()) c->configuracaoCatalogo = salvo;
    }
}

QCoro::Task<void> CanalCatalogoPage::selecionarProdutos()
{
    std::shared_ptr<CanalCatalogoController> c = c_;
    Router* router = Router::of(this);
    if (!router) co_return;
    // Captures the controller and not the page, so the selection can still save if this page has
    // been destroyed.
    ProdutoSelecionarOnSave onSave = [c](ProdutoSelecionarLista linhas) { return c->salvarSelecao(std::move(linhas)); };
    const QVariantMap args{{QStringLiteral("dto"), QVariant::fromValue(c->selecao())}, {QStringLiteral("onSave"), QVariant::fromValue(onSave)}};
    QCoro::Task<QVariant> aberta = router->push(QStringLiteral("/produto/selecionar"), args);
    co_await std::move(aberta);
}
