/*
 * Builds the form section for a product sold as several flavours and keeps its controls in step
 * with the controller's product store. Clicks change the store, directly or through the
 * controller, and then call atualizar(), which reads the store back and resets the checks, enabled
 * states, limit and flavour rows. A Reaction runs the same refresh when the enabled flag changes
 * elsewhere. The limit number takes another path: it reaches the store through the field's onSaved
 * callback. Adding a flavour is a coroutine that may outlive the widget, so it checks for that
 * before touching any member.
 */
#include "modules/produto/pages/produto_multissabor_widget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/produto/components/button_add_item_widget.h"
#include "modules/produto/controllers/produto_cadastro_controller.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "modules/dashboard/components/expansion_tile_default.h"
#include "shared/components/menu/menu_widgets.h"
#include "modules/produto/pages/produto_secao_textos.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/form/numeric_up_down_form_field_widget.h"
#include "shared/components/widgets/app_icons.h"
#include "utilvano/extensions/double_extension.h"

namespace {
QLabel* tituloSabor(const QString& texto)
{
    auto* l = new QLabel(texto);
    QFont f = l->font();
    f.setWeight(QFont::DemiBold);
    l->setFont(f);
    return l;
}

// Puts the radio button in a wrapper with its note below, the note indented 26 px to sit under the
// button's text. Each radio thus has a different parent, so Qt's automatic exclusivity between
// siblings does not apply to them.
QWidget* opcaoComLinha(QRadioButton* botao, const QString& linha)
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(botao);
    auto* l = textoPequenoSecaoProduto(linha);
    l->setContentsMargins(26, 0, 0, 0);
    col->addWidget(l);
    return w;
}
}  // namespace

ProdutoMultissaborWidget::ProdutoMultissaborWidget(std::shared_ptr<ProdutoCadastroController> controller, FormGroup* form,
                                                   QWidget* parent)
    : QWidget(parent), c_(std::move(controller))
{
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    auto* conteudo = new QWidget;
    auto* col = new QVBoxLayout(conteudo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(textoPequenoSecaoProduto(QStringLiteral("O recurso \"Multissabor\" permite a criação de um produto composto por "
                                                    "vários outros produtos com sabores diferentes.")));
    ProdutoCadastroController* c = c_.get();

    habilitar_ = new QCheckBox(QStringLiteral("Habilitar"));
    habilitar_->setObjectName(QStringLiteral("Habilitar multissabor"));
    // clicked fires for the user's action and not for setChecked(), so the setChecked() calls in
    // atualizar() do not come back into these handlers.
    connect(habilitar_, &QCheckBox::clicked, this, [this, c](bool v) {
        c->setMultissaborHabilitado(v);
        atualizar();
    });
    col->addWidget(habilitar_);

    limitar_ = new QCheckBox(QStringLiteral("Limitar quantidade de sabores"));
    limitar_->setObjectName(QStringLiteral("Limitar quantidade de sabores"));
    connect(limitar_, &QCheckBox::clicked, this, [this, c](bool v) {
        c->formChanged = true;
        // Unticking must drop the stored limit at once: with a limit of 3 still in the record,
        // atualizar() would tick the box again. Ticking writes no number here; that waits for
        // onSaved.
        if (auto m = c->produto.peek()->multissabor.peek(); m && !v) m->limiteSabores = std::nullopt;
        atualizar();
    });
    col->addWidget(limitar_);

    NumericUpDownFormFieldWidget::Options o;
    o.label = QStringLiteral("Limite máximo");
    o.initialValue = 2;
    o.minimo = 0;
    o.step = 1;
    // The field's callbacks hold the checkbox through a QPointer, which turns null if the checkbox
    // is destroyed before them.
    QPointer<QCheckBox> limitar(limitar_);
    o.validator = [limitar](const QString& t) -> std::optional<QString> {
        if (limitar && limitar->isChecked() && t.trimmed().isEmpty()) return QStringLiteral("Campo obrigatório");
        return std::nullopt;
    };
    // The checkbox decides, not the number shown: 4 with the box ticked stores 4, while 4 with the
    // box clear stores no limit. Without a multi-flavour record there is nowhere to store it.
    o.onSaved = [c, limitar](double v) {
        auto m = c->produto.peek()->multissabor.peek();
        if (!m) return;
        if (limitar && limitar->isChecked()) m->limiteSabores = int(v);
        else m->limiteSabores = std::nullopt;
    };
    limite_ = new NumericUpDownFormFieldWidget(o);
    limite_->setObjectName(QStringLiteral("Limite máximo sabores"));
    form->add(limite_);
    col->addWidget(limite_);
    col->addWidget(textoPequenoSecaoProduto(QStringLiteral("Informe o número máximo de sabores que pode ser selecionado para este produto.")));

    col->addWidget(tituloSabor(QStringLiteral("Forma de cálculo do preço de venda:")));
    proporcional_ = new QRadioButton(QStringLiteral("Proporcional"));
    proporcional_->setObjectName(QStringLiteral("Proporcional"));
    maiorPreco_ = new QRadioButton(QStringLiteral("Maior preço"));
    maiorPreco_->setObjectName(QStringLiteral("Maior preço"));
    // Neither is marked without a multi-flavour record.
    auto* grupo = new QButtonGroup(this);
    // An exclusive group would not let its checked button be cleared, so atualizar() could not
    // leave both unmarked. With exclusivity off, clicking one radio does not clear the other, and
    // clicking the marked one toggles it off; the atualizar() call in escolher puts both right
    // from the store.
    grupo->setExclusive(false);
    grupo->addButton(proporcional_);
    grupo->addButton(maiorPreco_);
    auto escolher = [this, c](EnumFormaCalculoMultissabor forma) {
        if (auto m = c->produto.peek()->multissabor.peek()) m->formaCalculoMultissabor = forma;
        c->formChanged = true;
        atualizar();
    };
    connect(proporcional_, &QRadioButton::clicked, this, [escolher] { escolher(EnumFormaCalculoMultissabor::proporcional); });
    connect(maiorPreco_, &QRadioButton::clicked, this, [escolher] { escolher(EnumFormaCalculoMultissabor::maiorPreco); });
    col->addWidget(opcaoComLinha(proporcional_, QStringLiteral("Divide o valor dos sabores selecionados.")));
    col->addWidget(opcaoComLinha(maiorPreco_, QStringLiteral("Utiliza o maior valor dos sabores selecionados.")));

    col->addWidget(tituloSabor(QStringLiteral("Sabores:")));
    auto* lista = new QWidget;
    sabores_ = new QVBoxLayout(lista);
    sabores_->setContentsMargins(0, 0, 0, 0);
    sabores_->setSpacing(8);
    col->addWidget(lista);

    adicionar_ = new ButtonAddItemWidget(QStringLiteral("Adicionar sabor"), [this] { detach(adicionarSabor()); });
    col->addWidget(adicionar_);

    auto* titulo = new QWidget;
    auto* cab = new QHBoxLayout(titulo);
    cab->setContentsMargins(0, 0, 0, 0);
    auto* rotulo = new QLabel(QStringLiteral("Multissabor"), titulo);
    rotulo->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 500;"));
    cab->addWidget(rotulo);
    cab->addStretch(1);
    tag_ = new MenuItemHabilitadoWidget(titulo);
    tag_->setObjectName(QStringLiteral("Multissabor habilitado"));
    cab->addWidget(tag_);
    ExpansionTileDefaultOptions opcoesSecao;
    opcoesSecao.title = titulo;
    opcoesSecao.children = {conteudo};
    opcoesSecao.key = QStringLiteral("Multissabor");
    secao_ = new ExpansionTileDefault(std::move(opcoesSecao));
    secao_->setObjectName(QStringLiteral("Multissabor"));
    fora->addWidget(secao_);

    QPointer<ProdutoMultissaborWidget> self(this);
    // The watched expression calls produto() and multissaborHabilitado() instead of peek(), so it
    // follows both a replacement of the product store and a change of its flag.
    reacao_ = std::make_unique<Reaction<bool>>([c] { return c->produto()->multissaborHabilitado(); },
                                               [self](const bool&) {
                                                   if (self) self->atualizar();
                                               });
    // The first fill comes last because atualizar() uses the controls created above without null
    // checks.
    atualizar();
}

ProdutoMultissaborWidget::~ProdutoMultissaborWidget() = default;

QCoro::Task<void> ProdutoMultissaborWidget::adicionarSabor()
{
    QPointer<ProdutoMultissaborWidget> self(this);
    // This copy lives in the coroutine frame and keeps the controller alive during the wait, even
    // if the widget and its c_ are gone.
    auto c = c_;
    // C++ does not allow co_await inside a catch block, so the exception is kept here and shown
    // after it.
    std::exception_ptr erro;
    try {
        co_await c->selecionarProdutosMultissabor();
    } catch (...) {
        erro = std::current_exception();
    }
    // The widget may have been destroyed during the wait. From here on members are used, so the
    // coroutine stops, and an error caught above then goes unshown.
    if (!self) co_return;
    // Redrawn before the error dialog, so the list already matches the store while the message is
    // open.
    redesenharSabores();
    if (erro) co_await ErrorDialog::show(this, erro);
}

void ProdutoMultissaborWidget::atualizar()
{
    const ProdutoStore& p = *c_->produto.peek();
    const bool multi = p.multissaborHabilitado.peek();
    const auto m = p.multissabor.peek();
    habilitar_->setChecked(multi);
    tag_->setVisible(multi);
    // A stored limit ticks the box; the box alone (limit still unset) stays ticked too.
    const bool limitado = m && (limitar_->isChecked() || (m->limiteSabores && *m->limiteSabores > 0));
    // A record with limit 3 gives a ticked box and an editable number. A record with no limit
    // keeps the box as the user left it. Without a record the box is cleared, even if it was just
    // ticked.
    limitar_->setChecked(limitado);
    limitar_->setEnabled(multi);
    // The 2 is only what the field displays when no limit is stored; the record is left unset.
    limite_->setValue(m && m->limiteSabores ? *m->limiteSabores : 2);
    limite_->edit()->setEnabled(limitado);
    proporcional_->setEnabled(multi);
    maiorPreco_->setEnabled(multi);
    proporcional_->setChecked(m && m->formaCalculoMultissabor == EnumFormaCalculoMultissabor::proporcional);
    maiorPreco_->setChecked(m && m->formaCalculoMultissabor == EnumFormaCalculoMultissabor::maiorPreco);
    adicionar_->setEnabled(multi);
    redesenharSabores();
}

void ProdutoMultissaborWidget::redesenharSabores()
{
    // takeAt() hands over the layout item but not its widget, so the two are disposed of
    // separately. The widget is hidden now because deleteLater() waits for the event loop, and it
    // has to wait: the redraw may have been started by the click of a button inside that very row.
    while (QLayoutItem* item = sabores_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const auto m = c_->produto.peek()->multissabor.peek();
    if (!m) return;
    const auto& linhas = m->produtosComposicao.items();
    // Each remove button keeps its row's position, so the rows are rebuilt after every removal.
    // With flavours 0, 1 and 2, removing 1 moves the last one to position 1, while its old button
    // would still send 2.
    for (size_t pos = 0; pos < linhas.size(); ++pos) {
        const ProdComposicaoItemDto& l = linhas[pos];
        // A line without its product still gets a row, with an empty name and a price of 0, so
        // positions stay aligned with the list.
        const QString nome = l.produtoItem ? l.produtoItem->descricao.value_or(QString()) : QString();
        auto* row = new QFrame;
        row->setObjectName(QStringLiteral("Sabor %1").arg(pos));
        // QLabel derives from QFrame, so a plain QFrame selector would also paint the labels
        // inside the row. The property limits the style to the row itself and is set before the
        // style sheet that tests it.
        row->setProperty("linhaSabor", true);
        row->setStyleSheet(QStringLiteral("QFrame[linhaSabor=\"true\"] { background: #E0E0E0; border-radius: 6px; }"));
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(12, 4, 4, 4);
        rl->addWidget(new QLabel(nome), 1);
        rl->addWidget(new QLabel(DoubleExtension::money(l.produtoItem ? l.produtoItem->precoVenda : 0)));
        auto* remover = AppBarWidget::action(int(AppIcons::Kind::remove), QStringLiteral("Remover"), QStringLiteral("Remover ") + nome);
        ProdutoCadastroController* c = c_.get();
        QPointer<ProdutoMultissaborWidget> self(this);
        connect(remover, &QToolButton::clicked, this, [c, pos, self] {
            c->removerSabor(pos);
            if (self) self->redesenharSabores();
        });
        rl->addWidget(remover);
        sabores_->addWidget(row);
    }
}
