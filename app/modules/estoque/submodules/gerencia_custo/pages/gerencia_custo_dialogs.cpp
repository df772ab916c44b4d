/*
 * Formats a row's cost as rich text and implements two dialogs: one to type a sale price or a
 * margin, the other to explain repeated costs. In the first, each key changes a digit buffer, the
 * buffer sets the price or the margin of a copied product, the product recalculates the other
 * value, and refresh shows both. Saving closes the dialog with the price alone, which show returns
 * to the caller. The coroutines check that the dialog still exists after each wait before they
 * touch it again.
 */
#include "modules/estoque/submodules/gerencia_custo/pages/gerencia_custo_dialogs.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "modules/estoque/submodules/gerencia_custo/stores/gerencia_custo_store.h"
#include "modules/produto/dtos/enum_tipo_produto_composicao.h"
#include "modules/produto/stores/produto_store.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/keyboard/numeric_keyboard_widget.h"
#include "shared/components/widgets/basic_widgets.h"
#include "utilvano/exceptions/valor_maximo_exception.h"
#include "utilvano/extensions/double_extension.h"

namespace {

constexpr double kValorMaximo = 999'999'999'999.0;

DefaultDialog::Options opcoesTeclado()
{
    DefaultDialog::Options o;
    o.requestFocus = true;
    o.actions = {DialogAction::text(
        QStringLiteral("CONFIRMAR"), [](DefaultDialog& d) { detach(static_cast<GerenciaCustoInformarPrecoVendaDialog&>(d).save()); },
        QStringLiteral("Btn Confirmar"))};
    return o;
}

DefaultDialog::Options opcoesIguais()
{
    DefaultDialog::Options o;
    o.title = QStringLiteral("Diferença nos Preços de Custo");
    o.width = 500;
    o.textCancelButton = QStringLiteral("VOLTAR");
    return o;
}

// The amounts go into labels that read rich text, so any markup character in them has to be
// escaped.
QString html(const QString& t) { return t.toHtmlEscaped(); }

}  // namespace

QString GerenciaCustoDisplay::custoDisplay(const GerenciaCustoStore& linha)
{
    const QString novo = html(DoubleExtension::money(linha.precoCusto.peek()));
    if (!linha.temAlteracaoPrecoCusto.peek()) return novo;
    const QString cor = linha.aumentouPrecoCusto.peek() ? QStringLiteral("#F44336") : QStringLiteral("#1565C0");
    // The three values are replaced in a single pass, so a percent sign inside one of them is not
    // taken for another marker. The old cost comes from the row's product and the new one from the
    // row itself: from 10 to 12, the 10 is struck through and the 12 is red.
    return QStringLiteral("<s>%1</s> &gt; <span style=\"color:%2\">%3</span>")
        .arg(html(DoubleExtension::money(linha.produto.peek()->precoCusto.peek())), cor, novo);
}

GerenciaCustoInformarPrecoVendaDialog::GerenciaCustoInformarPrecoVendaDialog(QWidget* context, const GerenciaCustoStore& linha)
    : DefaultDialog(context, new QWidget, opcoesTeclado()), copia_(linha.clone())
{
    setObjectName(QStringLiteral("informar preco venda"));
    // Set here and not in opcoesTeclado because the handler needs this dialog's pointer.
    options_.onKey = [this](QKeyEvent* e) { onKey(e); };
    item_ = copia_->produto.peek();
    // The product inside the row can still hold its earlier values, so those of the row are
    // written over it. The calculation then starts from the price, so the dialog opens with the
    // row's price and the margin that goes with it.
    item_->precoVenda = copia_->precoVenda.peek();
    item_->margem = copia_->margem.peek();
    item_->precoCusto = copia_->precoCusto.peek();
    item_->outrosCustos = copia_->outrosCustos.peek();
    item_->calcularPrecoVenda(EnumOrigemCalculoPrecoVenda::PrecoVenda);

    QWidget* col = content();
    col->setMinimumWidth(300);
    auto* l = new QVBoxLayout(col);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    auto* descricao = new QLabel(item_->descricao.peek());
    descricao->setWordWrap(true);
    descricao->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    l->addWidget(descricao);
    // Uses the caller's row and not copia_: the product of copia_ has just received the new cost,
    // so the old one could no longer be shown from it.
    auto* custo = new QLabel(QStringLiteral("P. custo: ") + GerenciaCustoDisplay::custoDisplay(linha));
    custo->setObjectName(QStringLiteral("custo"));
    custo->setTextFormat(Qt::RichText);
    l->addWidget(custo);

    auto* grupo = new QButtonGroup(this);
    // The two options side by side: the keypad keeps its height on a small screen.
    auto* opcoes = new QHBoxLayout;
    opcoes->setSpacing(12);
    l->addLayout(opcoes);
    // Fills the member pointers passed by reference. The ids 1 and 2 are the values of opcao_,
    // which is why a click can go straight to setOpcao.
    const auto opcao = [&](const ShortcutText& titulo, QRadioButton*& radio, QLabel*& valor, int id) {
        auto* c = new QVBoxLayout;
        c->setSpacing(0);
        radio = new QRadioButton(titulo.value());
        // The radio buttons do not take focus, so a click on them leaves the keyboard input where
        // it was.
        radio->setFocusPolicy(Qt::NoFocus);
        grupo->addButton(radio, id);
        valor = new QLabel;
        valor->setContentsMargins(26, 0, 0, 0);
        c->addWidget(radio);
        c->addWidget(valor);
        opcoes->addLayout(c, 1);
    };
    opcao({QStringLiteral("Preço de venda"), QStringLiteral("P")}, opcaoPreco_, valorPreco_, 1);
    opcao({QStringLiteral("Margem"), QStringLiteral("M")}, opcaoMargem_, valorMargem_, 2);
    valorPreco_->setObjectName(QStringLiteral("precoVenda"));
    valorMargem_->setObjectName(QStringLiteral("margem"));
    // idClicked answers to clicks and not to setChecked, so refresh can set the radio buttons
    // without calling setOpcao again.
    connect(grupo, &QButtonGroup::idClicked, this, [this](int id) { setOpcao(id); });

    NumericKeyboardOptions k;
    k.keySize = 25;
    k.doubleZero = true;
    k.requestFocus = true;
    teclado_ = new NumericKeyboardWidget([this](const std::optional<QString>& key) { setQuantidade(key); }, k);
    l->addSpacing(4);
    l->addWidget(teclado_);
    refresh();
}

GerenciaCustoInformarPrecoVendaDialog::~GerenciaCustoInformarPrecoVendaDialog() = default;

QCoro::Task<std::optional<double>> GerenciaCustoInformarPrecoVendaDialog::show(QWidget* context, const GerenciaCustoStore& linha)
{
    auto* d = new GerenciaCustoInformarPrecoVendaDialog(context, linha);
    const QVariant r = co_await d->showAndWait();
    // A null result means no price was given. A confirmed price of 0 comes back as 0, so callers
    // must test for a value and not for zero.
    co_return r.isNull() ? std::nullopt : std::optional<double>(r.toDouble());
}

double GerenciaCustoInformarPrecoVendaDialog::precoVenda() const { return item_->precoVenda.peek(); }
double GerenciaCustoInformarPrecoVendaDialog::margem() const { return item_->margem.peek(); }

void GerenciaCustoInformarPrecoVendaDialog::setOpcao(int opcao)
{
    // Anything other than 2 selects the price. The two digit buffers are left alone, so each
    // option goes on from its own digits when it is selected again.
    opcao_ = opcao == 2 ? 2 : 1;
    refresh();
}

void GerenciaCustoInformarPrecoVendaDialog::setQuantidade(const std::optional<QString>& key)
{
    // The digits are read as hundredths: "1", "12", "125" give 0.01, 0.12 and 1.25. Both buffers
    // start empty, so the first key replaces the value shown instead of adding to it.
    QString& buffer = opcao_ == 1 ? bufferPreco_ : bufferMargem_;
    if (!key) {
        // Backspace turns "125" into "12". With one digit or none the buffer becomes "0", so it is
        // not left empty and the value goes to zero.
        if (buffer.size() < 2) buffer = QStringLiteral("0");
        else buffer.chop(1);
    } else {
        // Tested before the key is added, so a refused key leaves the buffer and the price as they
        // were. Twelve nines give 9,999,999,999.99 and pass; a thirteenth digit is refused.
        if (opcao_ == 1 && (buffer + *key).toDouble() / 100 > 9'999'999'999.99) {
            // Further refused keys do not stack a second error dialog over the one already open.
            if (!erroAberto_) detach(mostrarErro(utilvano::ValorMaximoException(kValorMaximo).message()));
            return;
        }
        buffer += *key;
    }
    if (opcao_ == 1) {
        item_->precoVenda = buffer.toDouble() / 100;
        item_->calcularPrecoVenda(EnumOrigemCalculoPrecoVenda::PrecoVenda);
    } else {
        item_->margem = buffer.toDouble() / 100;
        item_->calcularPrecoVenda(EnumOrigemCalculoPrecoVenda::Margem);
    }
    refresh();
}

// The message is taken by value because the call is detached: the coroutine goes on after the
// caller's temporary text is gone.
QCoro::Task<void> GerenciaCustoInformarPrecoVendaDialog::mostrarErro(QString message)
{
    erroAberto_ = true;
    QPointer<GerenciaCustoInformarPrecoVendaDialog> self(this);
    co_await ErrorDialog::show(this, message);
    if (self) self->erroAberto_ = false;
}

void GerenciaCustoInformarPrecoVendaDialog::refresh()
{
    const QString destaque = QStringLiteral("font-size: 18px; font-weight: bold; color: %1;").arg(AppTheme::primary().name());
    const QString normal = QStringLiteral("font-size: 18px; color: #424242;");
    valorPreco_->setText(DoubleExtension::money(item_->precoVenda.peek()));
    valorMargem_->setText(DoubleExtension::percent(item_->margem.peek()));
    valorPreco_->setStyleSheet(opcao_ == 1 ? destaque : normal);
    valorMargem_->setStyleSheet(opcao_ == 2 ? destaque : normal);
    // The checked button of an exclusive group ignores setChecked(false); it is cleared when the
    // other one is checked. Both calls are needed so that one of them does the switch in either
    // direction.
    opcaoPreco_->setChecked(opcao_ == 1);
    opcaoMargem_->setChecked(opcao_ == 2);
}

// Enter does the same as CONFIRMAR, and P and M match the letters of the two options. Escape goes
// to the base route's handler, and other keys are ignored here.
void GerenciaCustoInformarPrecoVendaDialog::onKey(QKeyEvent* event)
{
    const int k = event->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) detach(save());
    else if (k == Qt::Key_P) setOpcao(1);
    else if (k == Qt::Key_M) setOpcao(2);
    else if (k == Qt::Key_Escape) ModalRoute::keyPressEvent(event);
}

QCoro::Task<void> GerenciaCustoInformarPrecoVendaDialog::save()
{
    // Enter and the button both lead here, so a second call during the confirmation ends at once.
    // After closeWith the flag stays set, and the dialog is not closed twice.
    if (salvando_) co_return;
    salvando_ = true;
    QPointer<GerenciaCustoInformarPrecoVendaDialog> self(this);
    std::exception_ptr erro;
    try {
        // Read once before the question, so the price that was confirmed is the price returned.
        const double preco = item_->precoVenda.peek();
        bool continuar = true;
        if (preco <= 0)
            continuar = co_await ConfirmDialog::confirm(this, QStringLiteral("Item com valor zerado"),
                                                        QStringLiteral("O item está com o preço de venda zerado.\nDeseja continuar?"),
                                                        QStringLiteral("CONTINUAR"), QStringLiteral("VOLTAR"));
        if (!self) co_return;
        if (continuar) {
            closeWith(preco);
            co_return;
        }
    } catch (...) {
        // co_await is not allowed inside a catch block, so the exception is kept and shown after
        // it.
        erro = std::current_exception();
    }
    if (!self) co_return;
    // Reached when the user chose VOLTAR or something failed: the dialog stays open and can be
    // saved again.
    salvando_ = false;
    if (erro) co_await ErrorDialog::show(self, erro);
}

ProdutosIguaisGerenciaCustoDialog::ProdutosIguaisGerenciaCustoDialog(QWidget* context,
                                                                     const std::vector<std::shared_ptr<GerenciaCustoStore>>& linhas)
    : DefaultDialog(context, new QWidget, opcoesIguais())
{
    setObjectName(QStringLiteral("produtos iguais"));
    auto* l = new QVBoxLayout(content());
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    // The row whose cost is used: the highest, the later one on equal costs.
    std::shared_ptr<GerenciaCustoStore> utilizado;
    // The same rule by which GerenciaCustoController::load picks the row's item; the two must
    // change together or the dialog would mark another cost.
    for (const auto& g : linhas)
        if (!utilizado || !(utilizado->precoCusto.peek() > g->precoCusto.peek())) utilizado = g;
    const QString descricao = linhas.empty() ? QString() : linhas.front()->produto.peek()->descricao.peek();
    auto* aviso = new QLabel(QStringLiteral("O produto \"") + descricao +
                             QStringLiteral("\" aparece mais de uma vez com preços de custo distintos.\n"
                                            "O sistema utiliza automaticamente o preço de custo mais alto para o cálculo do preço de venda."));
    aviso->setObjectName(QStringLiteral("aviso"));
    aviso->setWordWrap(true);
    aviso->setStyleSheet(QStringLiteral("font-size: 13px; color: #616161;"));
    l->addWidget(aviso);
    auto* titulo = new QLabel(QStringLiteral("Preços de custo:"));
    titulo->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    l->addWidget(titulo);
    for (const auto& g : linhas) {
        QString texto = DoubleExtension::money(g->precoCusto.peek());
        // The mark follows the cost and not the row: with 8, 10, 12 only the 12 has it, and two
        // rows at 12 would both have it.
        if (utilizado && g->precoCusto.peek() == utilizado->precoCusto.peek()) texto += QStringLiteral(" (Utilizado)");
        auto* linha = new QLabel(texto);
        linha->setObjectName(QStringLiteral("preco custo"));
        l->addWidget(linha);
    }
    l->addStretch(1);
}

QCoro::Task<void> ProdutosIguaisGerenciaCustoDialog::show(QWidget* context, const std::vector<std::shared_ptr<GerenciaCustoStore>>& linhas)
{
    auto* d = new ProdutosIguaisGerenciaCustoDialog(context, linhas);
    co_await d->showAndWait();
}
