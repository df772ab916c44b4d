/*
 * Walks the user through products that have stock but were not counted. controller_ supplies the
 * list and cadastro_ receives the quantities: contar() adds one product to the count and takes it
 * off the list, zerarTodos() does so for all of them with quantity 0. Each change of the list, the
 * loading flag or the error reaches mostrar(), which picks the panel and decides whether the user
 * may skip or continue. proximoPasso() then opens the differences and, depending on what comes
 * back, closes this page too.
 */
#include "modules/estoque/submodules/balanco_estoque/pages/sem_contagem/balanco_estoque_sem_contagem_page.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "modules/estoque/submodules/balanco_estoque/pages/balanco_estoque_widgets.h"
#include "modules/estoque/submodules/balanco_estoque/pages/cadastro/balanco_estoque_cadastro_controller.h"
#include "modules/estoque/submodules/balanco_estoque/pages/sem_contagem/balanco_estoque_sem_contagem_controller.h"
#include "modules/estoque/submodules/balanco_estoque/stores/balanco_estoque_store.h"
#include "modules/produto/stores/prod_grupo_store.h"
#include "modules/produto/stores/prod_unidade_store.h"
#include "modules/produto/stores/produto_store.h"
#include "modules/coleta_dados/coleta_dados_util.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/informar_quantidade_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/snackbar/snack_bar_notification.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/module/router.h"
#include "utilvano/extensions/double_extension.h"

namespace {

using balanco_widgets::grupoSubgrupo;

// Used by the row and by the quantity dialog, so both show the stock in the same form.
QString estoqueTexto(const ProdutoStore& p)
{
    return DoubleExtension::formatted(p.qtdEstoque.peek()) + QLatin1Char(' ') + balanco_widgets::unidade(p);
}

// A product row that counts its product on a click or on Enter.
class LinhaSemContagem : public balanco_widgets::LinhaClicavel {
public:
    // The product is read during construction and not kept; a changed product needs a new row.
    LinhaSemContagem(const ProdutoStore& p, std::function<void()> contar)
        : LinhaClicavel(QStringLiteral("produtoSemContagem"), std::move(contar))
    {
        auto* g = new QGridLayout(this);
        g->setContentsMargins(16, 8, 16, 8);
        g->setVerticalSpacing(2);
        auto* d = new QLabel(p.descricao.peek());
        d->setWordWrap(true);
        auto* gs = new QLabel(grupoSubgrupo(p));
        gs->setStyleSheet(QStringLiteral("font-size: 12px; color: #616161;"));
        auto* e = new QLabel(estoqueTexto(p));
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->addWidget(d, 0, 0);
        g->addWidget(gs, 1, 0);
        // Spans both text rows, which centres the stock beside description and group.
        g->addWidget(e, 0, 1, 2, 1);
        g->setColumnStretch(0, 1);
    }
};

}  // namespace

// Sets up the four panels and the shell around them. continuar_ is still null at this point and is
// first made by the closing mostrar() call, which therefore needs rodape_ and every panel in
// place.
BalancoEstoqueSemContagemPage::BalancoEstoqueSemContagemPage(std::shared_ptr<BalancoEstoqueSemContagemController> controller,
                                                             std::shared_ptr<BalancoEstoqueCadastroController> cadastro, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), cadastro_(std::move(cadastro))
{
    setObjectName(QStringLiteral("balancoEstoqueSemContagemPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    pular_ = new QToolButton;
    pular_->setObjectName(QStringLiteral("pular"));
    pular_->setText(QStringLiteral("PULAR"));
    pular_->setStyleSheet(QStringLiteral("QToolButton { font-weight: 600; padding: 6px 12px; }"));
    // Skipping and continuing take the same route; the flag changes what is reported, not where
    // the user goes.
    connect(pular_, &QToolButton::clicked, this, [this] { detach(proximoPasso(true)); });
    col->addWidget(new AppBarWidget(QStringLiteral("Produtos sem contagem"), {{pular_}, nullptr, nullptr, true}));

    corpo_ = new QStackedWidget;
    // 0: loading; 1: the list; 2: all counted; 3: the load failed.
    corpo_->addWidget(new LoadWidget(true, QString(), true));

    auto* lista = new QWidget;
    auto* l = new QVBoxLayout(lista);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto* aviso = new QFrame;
    aviso->setObjectName(QStringLiteral("aviso"));
    aviso->setStyleSheet(QStringLiteral("#aviso { background: #FFF8E1; border-radius: 8px; }"));
    auto* a = new QVBoxLayout(aviso);
    a->setContentsMargins(12, 12, 12, 12);
    auto* texto = new QLabel(QStringLiteral("Os produtos listados abaixo possuem estoque no sistema, porém, não foram adicionados na "
                                            "contagem.\nEdite o estoque dos itens ou zere todos clicando abaixo."));
    texto->setWordWrap(true);
    grupos_ = new QLabel;
    grupos_->setWordWrap(true);
    grupos_->setStyleSheet(QStringLiteral("font-size: 12px;"));
    // Room for two lines plus 2 pixels: a line spacing of 15 gives 32. A longer list of groups is
    // cut off instead of pushing the products down.
    grupos_->setMaximumHeight(grupos_->fontMetrics().lineSpacing() * 2 + 2);
    ButtonWidget::Options secundario;
    secundario.style = ButtonDefaultStyle::secondary;
    secundario.key = QStringLiteral("zerarTodos");
    auto* zerar = new ButtonWidget([this] { detach(zerarTodos()); }, QStringLiteral("Zerar todos"), secundario);
    a->addWidget(texto);
    a->addWidget(grupos_);
    a->addWidget(zerar);
    auto* margem = new QWidget;
    auto* m = new QVBoxLayout(margem);
    m->setContentsMargins(16, 12, 16, 8);
    m->addWidget(aviso);
    l->addWidget(margem);
    auto* cab = new QWidget;
    auto* h = new QHBoxLayout(cab);
    h->setContentsMargins(16, 4, 16, 4);
    auto* p = new QLabel(QStringLiteral("Produtos"));
    auto* e = new QLabel(QStringLiteral("Estoque"));
    for (QLabel* x : {p, e}) x->setStyleSheet(QStringLiteral("font-weight: 600;"));
    h->addWidget(p);
    h->addStretch();
    h->addWidget(e);
    l->addWidget(cab);
    l->addWidget(balanco_widgets::listaRolavel(itens_), 1);
    corpo_->addWidget(lista);

    auto* vazio = new QWidget;
    auto* v = new QVBoxLayout(vazio);
    v->addStretch();
    auto* check = new QLabel(QStringLiteral("\u2714"));
    check->setAlignment(Qt::AlignCenter);
    check->setStyleSheet(QStringLiteral("font-size: 72px; color: #2E7D32;"));
    auto* todos = new QLabel(QStringLiteral("Todos os produtos foram contabilizados."));
    todos->setObjectName(QStringLiteral("todosContabilizados"));
    todos->setAlignment(Qt::AlignCenter);
    todos->setWordWrap(true);
    v->addWidget(check);
    v->addWidget(todos);
    v->addStretch();
    corpo_->addWidget(vazio);

    // A failed load is no empty list: it says so and offers to read again.
    auto* falha = new QWidget;
    auto* f = new QVBoxLayout(falha);
    f->setContentsMargins(24, 24, 24, 24);
    f->addStretch();
    erro_ = new QLabel;
    erro_->setObjectName(QStringLiteral("erroCarregar"));
    erro_->setAlignment(Qt::AlignCenter);
    erro_->setWordWrap(true);
    erro_->setStyleSheet(QStringLiteral("color: #C62828;"));
    ButtonWidget::Options tentar;
    tentar.style = ButtonDefaultStyle::secondary;
    tentar.key = QStringLiteral("tentarNovamente");
    f->addWidget(erro_);
    f->addSpacing(12);
    // Calls carregar() directly, since aberta_ blocks just the automatic load in showEvent() and
    // not a repeated one.
    f->addWidget(new ButtonWidget([this] { detach(carregar()); }, QStringLiteral("Tentar novamente"), tentar));
    f->addStretch();
    corpo_->addWidget(falha);
    col->addWidget(corpo_, 1);

    rodape_ = new QWidget;
    auto* r = new QVBoxLayout(rodape_);
    r->setContentsMargins(16, 8, 16, 15);
    col->addWidget(rodape_);

    // The watched list holds the loading flag, the error text and the product ids. Idle, without
    // an error and with products 7 and 9 it is "0", "", "7", "9"; counting product 7 shortens it
    // to "0", "", "9", and the rows are built anew.
    reacao_ = std::make_unique<Reaction<QStringList>>(
        [this] {
            QStringList s;
            s << QString::number(controller_->loading()) << controller_->erro().value_or(QString());
            for (const auto& p : controller_->produtos.items()) s << p->base.id.value_or(QString());
            return s;
        },
        [this](const QStringList&) { mostrar(); });
    mostrar();
}

// Needs the complete Reaction type, which the header of a page does not have to include.
BalancoEstoqueSemContagemPage::~BalancoEstoqueSemContagemPage() = default;

// A widget gets a show event each time it becomes visible again. aberta_ keeps the load to the
// first one, so coming back to the page does not read the list again and bring back products
// already dealt with.
void BalancoEstoqueSemContagemPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (aberta_) return;
    aberta_ = true;
    QPointer<BalancoEstoqueSemContagemPage> self(this);
    // A zero timer runs once control is back in the event loop, so loading starts after the show
    // event has been handled.
    QTimer::singleShot(0, this, [self] {
        if (self) detach(self->carregar());
    });
}

// Runs a load and shows its outcome. The controller stores the failure and throws it as well, so
// the user gets the dialog and, behind it, the panel with the retry button.
QCoro::Task<void> BalancoEstoqueSemContagemPage::carregar()
{
    QPointer<BalancoEstoqueSemContagemPage> self(this);
    auto controller = controller_;
    std::exception_ptr erro;
    try {
        // The current count is taken at each call, so a retry excludes what has been counted by
        // then.
        QCoro::Task<void> lendo = controller->load(cadastro_->balanco.peek());
        co_await std::move(lendo);
    } catch (...) {
        erro = std::current_exception();
    }
    if (!self) co_return;
    mostrar();
    if (erro) co_await ErrorDialog::show(this, erro);
}

// Gives 0 on every panel but the list, even when the controller still holds products from before a
// failed reload.
int BalancoEstoqueSemContagemPage::linhas() const { return corpo_->currentIndex() == 1 ? int(controller_->produtos.size()) : 0; }

// Rebuilds everything that depends on the controller's state. It may be called at any time, as it
// derives all of it afresh and keeps nothing from the last call except the button to be replaced.
void BalancoEstoqueSemContagemPage::mostrar()
{
    const bool carregando = controller_->loading.peek();
    const bool falhou = controller_->erro.peek().has_value();
    const auto& produtos = controller_->produtos.items();
    balanco_widgets::limparLinhas(itens_);
    for (size_t k = 0; k < produtos.size(); ++k) {
        // The row remembers its position, which holds because a change of the list replaces all
        // rows; contar() checks the range all the same.
        const int linha = int(k);
        balanco_widgets::adicionarLinha(itens_, new LinhaSemContagem(*produtos[k], [this, linha] { detach(contar(linha)); }));
    }
    grupos_->setText(QStringLiteral("Grupos: ") + cadastro_->gruposDisplay.peek() + QLatin1Char('.'));
    erro_->setText(controller_->erro.peek().value_or(QString()));
    // The order of the tests matters: loading comes before failure, and failure before the list. A
    // failed reload that left 3 old products shows panel 3, not the list.
    corpo_->setCurrentIndex(carregando ? 0 : falhou ? 3 : produtos.empty() ? 2 : 1);
    // Skipping and continuing exclude each other: with 4 products listed "PULAR" is visible and
    // "Continuar" disabled, with none it is the reverse, and during a load or after a failure
    // neither is offered.
    pular_->setVisible(!carregando && !falhou && !produtos.empty());
    // "Continuar" only once every listed product was dealt with, never after a failed load.
    const bool pode = !carregando && !falhou && produtos.empty();
    continuar_ = balanco_widgets::trocarBotao(continuar_, rodape_, QStringLiteral("Continuar"), QStringLiteral("continuar"),
                                              pode ? std::function<void()>([this] { detach(proximoPasso(false)); }) : nullptr,
                                              int(ButtonDefaultStyle::primary));
}

// Asks for the quantity of one product and moves it from this list into the count. An index
// outside the list is ignored.
QCoro::Task<void> BalancoEstoqueSemContagemPage::contar(int linha)
{
    QPointer<BalancoEstoqueSemContagemPage> self(this);
    const auto lista = controller_->produtos.items();
    if (linha < 0 || linha >= int(lista.size())) co_return;
    // Holds the product itself across the dialog, because the index could point to another one if
    // the list changed meanwhile.
    const std::shared_ptr<ProdutoStore> produto = lista[size_t(linha)];
    std::exception_ptr erro;
    try {
        InformarQuantidadeDialog::Options o;
        // Zero is both the start and the minimum, and it is a real answer: confirming 0 gives an
        // optional that holds 0 and counts the product, while an empty optional ends without a
        // change.
        o.quantidadeInicial = 0;
        o.quantidadeMinima = 0;
        o.casasDecimaisUnidade = produto->numeroCasasDecimaisEstoque.peek();
        o.confirmText = QStringLiteral("ADICIONAR");
        auto* tile = new QWidget;
        auto* t = new QVBoxLayout(tile);
        t->setContentsMargins(0, 0, 0, 0);
        auto* d = new QLabel(produto->descricao.peek());
        d->setStyleSheet(QStringLiteral("font-weight: 600;"));
        d->setWordWrap(true);
        auto* info = new QLabel(grupoSubgrupo(*produto) + QStringLiteral("\nEstoque: ") + estoqueTexto(*produto));
        info->setStyleSheet(QStringLiteral("font-size: 12px; color: #616161;"));
        t->addWidget(d);
        t->addWidget(info);
        o.child = tile;
        const std::optional<double> q = co_await InformarQuantidadeDialog::show(this, o);
        if (!self || !q) co_return;
        // Added to the count first, removed from the list second: if adding throws, the product
        // stays listed and can be tried again.
        cadastro_->adicionarProduto(produto, *q);
        // Compares shared pointers, so exactly this product object is removed, wherever it now
        // stands.
        controller_->produtos.modify([&](auto& v) { std::erase(v, produto); });
        // Of two products, counting the first sets editouAlgumItem_ and shows the notice; counting
        // the second sets editouTodosItensManualmente_ without one, as the list gives way to the
        // panel saying that all are counted. Neither flag is reset, so both are then true.
        if (!controller_->produtos.items().empty()) {
            SnackBarNotification::showSnackBar(QStringLiteral("\u2714 Produto adicionado na contagem!"), 3000, {}, QString(), window());
            editouAlgumItem_ = true;
        } else {
            editouTodosItensManualmente_ = true;
        }
        co_return;
    } catch (...) {
        erro = std::current_exception();
    }
    if (self) co_await ErrorDialog::show(this, erro);
}

// Puts every product still listed into the count with quantity 0, after a confirmation.
QCoro::Task<void> BalancoEstoqueSemContagemPage::zerarTodos()
{
    QPointer<BalancoEstoqueSemContagemPage> self(this);
    const bool sim = co_await ConfirmDialog::confirm(this, QString(), QStringLiteral("Deseja zerar o estoque dos produtos listados?"),
                                                     QStringLiteral("ZERAR"));
    if (!self || !sim) co_return;
    // Read after the confirmation, so it covers the list as it stands then. Being a copy, it still
    // has its size for the report after the list is emptied: 5 products zeroed are reported as 5.
    const auto lista = controller_->produtos.items();
    for (const auto& p : lista) cadastro_->adicionarProduto(p, 0);
    controller_->produtos.set({});
    zerouTodos_ = true;
    ColetaDadosUtil::balancoEstoqueZerarTodos(cadastro_->gruposDisplay.peek(), int(lista.size()));
}

// Opens the differences page and waits until it closes. Without a router it does nothing.
QCoro::Task<void> BalancoEstoqueSemContagemPage::proximoPasso(bool pular)
{
    QPointer<BalancoEstoqueSemContagemPage> self(this);
    std::exception_ptr erro;
    try {
        Router* router = Router::of(this);
        if (!router) co_return;
        QCoro::Task<QVariant> aberta = router->push(QStringLiteral("./balanco_estoque_quebra_estoque"));
        const QVariant resultado = co_await std::move(aberta);
        if (!self) co_return;
        // Reported on return from the next page, whatever the result, with the flags gathered by
        // contar() and zerarTodos().
        ColetaDadosUtil::balancoEstoqueSemContagemPularOuContinuar(editouAlgumItem_, editouTodosItensManualmente_, pular,
                                                                   zerouTodos_);
        // A valid result is handed on, closing this page as well. Without one the page closes if
        // nothing is left to count, but stays if products remain: whoever skipped 3 products and
        // came back can still count them.
        if (resultado.isValid()) router->pop(resultado);
        else if (controller_->produtos.items().empty()) router->pop();
        co_return;
    } catch (...) {
        erro = std::current_exception();
    }
    if (self) co_await ErrorDialog::show(this, erro);
}
