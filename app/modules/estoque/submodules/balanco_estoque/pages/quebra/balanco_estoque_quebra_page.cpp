/*
 * Lists the differences of a stock count and lets the user save or finalise it. The rows come from
 * the controller's itensAgrupados and are rebuilt as a whole by mostrar(), which runs once at
 * construction and again from the reaction. Both buttons start salvarOuFinalizar(), which runs the
 * controller's operation under a loading dialog and pops the route with the saved record. ocupado_
 * ties the two together: it turns away a second run, and it makes mostrar() build both buttons
 * without a callback while an operation is under way.
 */
#include "modules/estoque/submodules/balanco_estoque/pages/quebra/balanco_estoque_quebra_page.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "modules/estoque/submodules/balanco_estoque/pages/balanco_estoque_widgets.h"
#include "modules/estoque/submodules/balanco_estoque/pages/cadastro/balanco_estoque_cadastro_controller.h"
#include "modules/estoque/submodules/balanco_estoque/stores/balanco_estoque_store.h"
#include "modules/produto/stores/prod_grupo_store.h"
#include "modules/produto/stores/prod_unidade_store.h"
#include "modules/produto/stores/produto_store.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/module/router.h"
#include "utilvano/extensions/double_extension.h"

namespace {

using balanco_widgets::grupoSubgrupo;
using balanco_widgets::unidade;

// The values are read once, so a row does not follow later changes of its item; mostrar() has to
// replace it. The widget is returned without a parent.
QWidget* linhaQuebra(const BalancoEstoqueItemStore& i)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("linhaQuebra"));
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 8, 0, 8);
    g->setVerticalSpacing(2);
    // An item without a product still gets a row: empty texts, no unit and quantities formatted
    // with 0 decimal places.
    const auto& p = i.produto.peek();
    const int casas = p ? p->numeroCasasDecimaisEstoque.peek() : 0;
    const QString un = p ? unidade(*p) : QString();
    auto* descricao = new QLabel(p ? p->descricao.peek() : QString());
    descricao->setWordWrap(true);
    auto* grupo = new QLabel(p ? grupoSubgrupo(*p) : QString());
    grupo->setStyleSheet(QStringLiteral("font-size: 12px; color: #616161;"));
    // The sign of this raw value picks the colour, not the formatted text; exactly zero keeps the
    // default colour.
    const double q = i.quebraEstoque.peek();
    auto* quebra = new QLabel(DoubleExtension::numberFormat(q, casas) + QLatin1Char(' ') + un);
    quebra->setObjectName(QStringLiteral("quebra"));
    quebra->setAlignment(Qt::AlignRight);
    // Red for a loss, blue for a surplus.
    if (q < 0) quebra->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    else if (q > 0) quebra->setStyleSheet(QStringLiteral("color: #1565C0;"));
    // The stock before stands left of the arrow and the counted quantity right of it: an item that
    // had 10 and was counted at 7 shows the 10 first, then the 7.
    auto* estoque = new QLabel(QStringLiteral("Estoque:  ") + DoubleExtension::numberFormat(i.estoqueAnterior, casas) + QStringLiteral("  >  ") +
                               DoubleExtension::numberFormat(i.qtdEstoque.peek(), casas) + QLatin1Char(' ') + un);
    estoque->setObjectName(QStringLiteral("estoque"));
    estoque->setAlignment(Qt::AlignRight);
    estoque->setStyleSheet(QStringLiteral("font-size: 12px; color: #616161;"));
    g->addWidget(descricao, 0, 0);
    g->addWidget(grupo, 1, 0);
    g->addWidget(quebra, 0, 1);
    g->addWidget(estoque, 1, 1);
    // The text column takes the spare width, so a long description wraps there while the number
    // column keeps to the width of its contents.
    g->setColumnStretch(0, 1);
    return w;
}

}  // namespace

// Builds the fixed frame once; rows and buttons are left to mostrar(). itens_ gets no other
// assignment in this class, so listaRolavel() has to set it before the mostrar() call at the end.
BalancoEstoqueQuebraPage::BalancoEstoqueQuebraPage(std::shared_ptr<BalancoEstoqueCadastroController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller))
{
    setObjectName(QStringLiteral("balancoEstoqueQuebraPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new AppBarWidget(QStringLiteral("Resumo do balanço")));

    auto* conteudo = new QWidget;
    auto* c = new QVBoxLayout(conteudo);
    c->setContentsMargins(16, 15, 16, 15);
    c->setSpacing(0);
    cabecalho_ = new QWidget;
    auto* h = new QHBoxLayout(cabecalho_);
    h->setContentsMargins(0, 0, 0, 6);
    auto* produtos = new QLabel(QStringLiteral("Produtos"));
    auto* diferenca = new QLabel(QStringLiteral("Diferença"));
    for (QLabel* l : {produtos, diferenca}) l->setStyleSheet(QStringLiteral("font-weight: 600;"));
    h->addWidget(produtos);
    h->addStretch();
    h->addWidget(diferenca);
    c->addWidget(cabecalho_);

    corpo_ = new QStackedWidget;
    // The order of these two calls fixes the indexes that mostrar() and linhas() use: 0 is the
    // empty notice, 1 the list.
    corpo_->addWidget(new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty, QStringLiteral("Nenhum produto com quebra de estoque.")));
    corpo_->addWidget(balanco_widgets::listaRolavel(itens_));
    c->addWidget(corpo_, 1);
    c->addSpacing(15);

    botoes_ = new QWidget;
    auto* b = new QHBoxLayout(botoes_);
    b->setContentsMargins(0, 0, 0, 0);
    b->setSpacing(8);
    c->addWidget(botoes_);
    col->addWidget(conteudo, 1);

    // The first function lists what the page reacts to: the status, then id and quantity of each
    // item. Status 1 with product A at 2 and B at 5 gives "1", "A:2", "B:5". The second one
    // ignores that list and reads the controller again.
    reacao_ = std::make_unique<Reaction<QStringList>>(
        [this] {
            QStringList r;
            r << QString::number(int(controller_->balanco()->status()));
            for (const auto& i : controller_->itensAgrupados()) r << i->idProduto() + QLatin1Char(':') + QString::number(i->qtdEstoque());
            return r;
        },
        [this](const QStringList&) { mostrar(); });
    mostrar();
}

// Defaulted here because the header just forward-declares Reaction, and unique_ptr needs the
// complete type to delete it.
BalancoEstoqueQuebraPage::~BalancoEstoqueQuebraPage() = default;

// Counts the controller's items, not widgets, and gives 0 while the empty notice is showing.
int BalancoEstoqueQuebraPage::linhas() const { return corpo_->currentIndex() == 1 ? int(controller_->itensAgrupados.peek().size()) : 0; }

void BalancoEstoqueQuebraPage::mostrar()
{
    balanco_widgets::limparLinhas(itens_);
    // A copy of the list, so the loop keeps its own hold on the items while it builds the rows.
    const auto itens = controller_->itensAgrupados.peek();
    for (size_t k = 0; k < itens.size(); ++k) {
        balanco_widgets::adicionarLinha(itens_, linhaQuebra(*itens[k]));
    }
    cabecalho_->setVisible(!itens.empty());
    corpo_->setCurrentIndex(itens.empty() ? 0 : 1);

    // The buttons are made again: a disabled ButtonWidget is one without a callback.
    const bool pendente = controller_->balancoAguardandoFinalizacao.peek() && !ocupado_;
    // Both buttons lose their callback together, when the count is not awaiting finalisation or
    // while ocupado_ is set. The returned pointer must be stored, as the button passed in is
    // replaced.
    salvar_ = balanco_widgets::trocarBotao(salvar_, botoes_, QStringLiteral("Salvar"), QStringLiteral("salvar"),
                                           pendente ? std::function<void()>([this] { detach(salvarOuFinalizar(false)); }) : nullptr,
                                           int(ButtonDefaultStyle::secondary));
    finalizar_ = balanco_widgets::trocarBotao(finalizar_, botoes_, QStringLiteral("Finalizar"), QStringLiteral("finalizar"),
                                              pendente ? std::function<void()>([this] { detach(salvarOuFinalizar(true)); }) : nullptr,
                                              int(ButtonDefaultStyle::primary));
}

// The page can be closed during any co_await, so self is checked before members are used again.
// The exception is carried out of the handler in erro because co_await is not allowed inside a
// catch block.
QCoro::Task<void> BalancoEstoqueQuebraPage::salvarOuFinalizar(bool finalizar)
{
    if (ocupado_) co_return;
    QPointer<BalancoEstoqueQuebraPage> self(this);
    auto controller = controller_;
    std::exception_ptr erro;
    try {
        if (finalizar) {
            // Asked before ocupado_ is set, so a refusal returns with no state to restore.
            const bool sim = co_await ConfirmDialog::confirm(this, QStringLiteral("Finalizar balanço de estoque"),
                                                             QStringLiteral("Ao finalizar, os valores de estoque serão substituídos e a edição "
                                                                            "será bloqueada.\nNão será possível editar/excluir itens, nem o "
                                                                            "balanço de estoque."),
                                                             QStringLiteral("FINALIZAR"));
            if (!sim || !self) co_return;
        }
        // Set without a rebuild here, but if the operation changes the status or an item, the
        // mostrar() that follows already builds the buttons disabled.
        ocupado_ = true;
        // Captures the controller by value and not the page, so the operation does not depend on
        // the page staying open. A coroutine lambda reads its captures from the closure object,
        // which is why op is a named local that lives across the await.
        std::function<QCoro::Task<BalancoEstoqueDto>(LoadingDialogController&)> op =
            [controller, finalizar](LoadingDialogController&) -> QCoro::Task<BalancoEstoqueDto> {
            QCoro::Task<BalancoEstoqueDto> salvando = controller->salvarOuFinalizar(finalizar);
            co_return co_await std::move(salvando);
        };
        const QString texto = (finalizar ? QStringLiteral("Finalizando") : QStringLiteral("Salvando")) + QStringLiteral(" balanço de estoque...");
        QCoro::Task<BalancoEstoqueDto> rodando = LoadingDialog::inProgress<BalancoEstoqueDto>(this, texto, op);
        const BalancoEstoqueDto salvo = co_await std::move(rodando);
        if (!self) co_return;
        // ocupado_ is still true while this dialog is open, so neither button can start a second
        // save of the same count.
        co_await SuccessDialog::ok(this, QStringLiteral("Balanço de estoque ") +
                                             (finalizar ? QStringLiteral("finalizado com sucesso!") : QStringLiteral("salvo neste dispositivo!")));
        if (!self) co_return;
        ocupado_ = false;
        if (Router* r = Router::of(this)) r->pop(QVariant::fromValue(salvo));
        co_return;
    } catch (...) {
        erro = std::current_exception();
    }
    if (!self) co_return;
    // Must be cleared before mostrar(), which reads it: the other way round both buttons would
    // stay disabled after a failure and the user could not try again.
    ocupado_ = false;
    mostrar();
    co_await ErrorDialog::show(this, erro);
}
