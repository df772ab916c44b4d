/*
 * Draws the add-on groups of the product's subgroup as a row of chips, with the limits and items
 * of the selected group below, and opens the dialogs that add or change them. The controller holds
 * the data: clicks and confirmed dialogs call it, and the handlers leave the drawn widgets alone.
 * A reaction built in the constructor turns the drawn data into one string, and a change in that
 * string makes redesenhar() rebuild the area. The limit fields are the exception, writing straight
 * to the controller without a redraw. Dialogs and menus are coroutines, which check that the
 * widget still exists before they use it again.
 */
#include "modules/produto/pages/produto_complementos_widget.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/produto/components/button_add_item_widget.h"
#include "modules/produto/controllers/produto_cadastro_controller.h"
#include "modules/produto/pages/numero_form_field.h"
#include "modules/dashboard/components/expansion_tile_default.h"
#include "modules/produto/pages/produto_secao_textos.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/form/numeric_up_down_form_field_widget.h"
#include "shared/components/popup_menu/popup_menu.h"
#include "shared/components/widgets/app_icons.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/masked/input_masked.h"
#include "utilvano/validators/validator.h"

namespace {
// Shared ceiling for both limits and the item price: twelve nines, a whole number that a double
// holds exactly.
constexpr double kMaximoComplemento = 999999999999.0;

utilvano::InputValidator obrigatorioComplemento() { return utilvano::InputValidator({}, true); }

// The add-on dialogs grow when a field shows its message: they place their panel again.
class DialogoComplemento : public DefaultDialog {
public:
    using DefaultDialog::DefaultDialog;
    // Gives code outside the class, such as validarDialogo(), a way to lay the panel out again.
    void reposicionar() { layoutPanel(); }
    // Follows the messages of `form` as they come and go.
    void acompanhar(FormGroup* form)
    {
        // The zero timer moves the layout to the next turn of the event loop, after the handlers
        // of the current change have run. With the dialog as context object, a pending call is
        // dropped if the dialog is destroyed first.
        QObject::connect(form, &FormGroup::changed, this, [this] { QTimer::singleShot(0, this, [this] { reposicionar(); }); });
    }
};

// Returns true when the dialog may close. On failure it switches the form to automatic validation
// and places the panel again, leaving the dialog open. The cast is unchecked, so `dialog` must be
// a DialogoComplemento, as it is in both callers.
bool validarDialogo(DefaultDialog& dialog, FormGroup* form)
{
    if (form->validate()) return true;
    form->setAutovalidate(true);
    static_cast<DialogoComplemento&>(dialog).reposicionar();
    return false;
}
}  // namespace

// Builds the lasting frame once: the area that redesenhar() empties and refills, the note below it
// and the expandable section around both. `form` is kept as a plain pointer and receives new limit
// fields on redraws, so it has to remain valid for as long as those can happen.
ProdutoComplementosWidget::ProdutoComplementosWidget(std::shared_ptr<ProdutoCadastroController> controller, FormGroup* form,
                                                     QWidget* parent)
    : QWidget(parent), c_(std::move(controller)), form_(form)
{
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    auto* conteudo = new QWidget;
    auto* col = new QVBoxLayout(conteudo);
    col->setContentsMargins(0, 0, 0, 0);
    area_ = new QWidget;
    areaLayout_ = new QVBoxLayout(area_);
    areaLayout_->setContentsMargins(0, 0, 0, 0);
    areaLayout_->setSpacing(8);
    col->addWidget(area_);
    nota_ = textoPequenoSecaoProduto(QString());
    nota_->setObjectName(QStringLiteral("Nota complementos"));
    col->addWidget(nota_);
    secao_ = new ExpansionTileDefault(QStringLiteral("Complementos do subgrupo"), {conteudo}, false);
    secao_->setObjectName(QStringLiteral("Complementos do subgrupo"));
    fora->addWidget(secao_);

    // A plain pointer is enough for the lambdas, since c_ keeps the controller alive while this
    // widget exists.
    ProdutoCadastroController* c = c_.get();
    QPointer<ProdutoComplementosWidget> self(this);
    // Everything the section draws; the limits are left out, so typing in them redraws nothing.
    reacao_ = std::make_unique<Reaction<QString>>(
        [c] {
            // Whatever else redesenhar() comes to draw must also enter this string; otherwise a
            // change to it alone leaves the old drawing on screen.
            auto p = c->produto();
            // The control characters 1 to 4 mark where the parts begin. A subgroup "Pizza" without
            // multi-flavour starts as "Pizza", character 1, "0"; each group then adds character 2,
            // its id, character 3, its name, its type and two flags.
            QString assinatura = p->prodSubgrupo()->descricao().value_or(QString()) + QChar(1) +
                                 QString::number(p->multissaborHabilitado() ? 1 : 0);
            for (const auto& k : c->complementos.items()) {
                // The last two digits are selected and deleted: "10" is a selected, live group and
                // "01" a deleted one that is not selected. Tapping another chip therefore changes
                // the string too.
                assinatura += QChar(2) + k->base.id.value_or(QString()) + QChar(3) + k->nome().value_or(QString()) +
                              QString::number(int(k->tipoComplemento())) + QString::number(k->selecionado() ? 1 : 0) +
                              QString::number(k->base.dataHoraDeletado ? 1 : 0);
                for (const auto& i : k->itens.items())
                    assinatura += QChar(4) + i->descricao().value_or(QString()) + QString::number(i->preco().value_or(0)) +
                                  QString::number(i->base.dataHoraDeletado ? 1 : 0);
            }
            return assinatura;
        },
        [self](const QString&) {
            // The QPointer turns null when the widget is destroyed, so a late notification does
            // nothing.
            if (self) self->redesenhar();
        });
    // Draws the starting state directly, without depending on whether the reaction runs its effect
    // on creation.
    redesenhar();
}

ProdutoComplementosWidget::~ProdutoComplementosWidget() = default;

// Rebuilds the area from the current data, with three outcomes: no subgroup shows one note, a
// multi-flavour product shows another, and the remaining case shows chips, limits and items. When
// both note conditions hold, the subgroup note wins because it is tested first.
void ProdutoComplementosWidget::redesenhar()
{
    // takeAt() hands over the layout item but not its widget, so each is disposed of separately.
    while (QLayoutItem* item = areaLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Deletion waits for the event loop because a redraw can start inside a click on one
            // of these very buttons, and deleting the sender during its own signal would crash.
            // Hiding it first keeps the old row from showing until then.
            w->hide();
            w->deleteLater();
        }
        // Spacing entries have no widget, so this delete is all they need.
        delete item;
    }
    const auto& p = *c_->produto.peek();
    // A description made only of spaces counts as no subgroup.
    const bool semSubgrupo = p.prodSubgrupo.peek()->descricao.peek().value_or(QString()).trimmed().isEmpty();
    const bool multi = p.multissaborHabilitado.peek();
    if (semSubgrupo)
        nota_->setText(QStringLiteral("Selecione um subgrupo antes de adicionar complementos ao produto."));
    else if (multi)
        nota_->setText(QStringLiteral("Ao selecionar os sabores para compor um produto multissabor, os complementos "
                                      "utilizados no Caixa serão dos sabores individuais e não do produto multissabor em si."));
    nota_->setVisible(semSubgrupo || multi);
    area_->setVisible(!semSubgrupo && !multi);
    // The area was emptied above and is now hidden, so nothing is built for these two cases.
    if (semSubgrupo || multi) return;

    areaLayout_->addWidget(
        textoPequenoSecaoProduto(QStringLiteral("As mudanças realizadas irão afetar todos os produtos que utilizam este subgrupo.")));

    // The chips, then "+", in a row that scrolls sideways.
    auto* chips = new QWidget;
    auto* linha = new QHBoxLayout(chips);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(8);
    const CustomizacaoApp& cores = AppTheme::current();
    for (const auto& k : c_->complementos.items()) {
        // A group with a deletion time remains in the list but gets no chip.
        if (k->base.dataHoraDeletado) continue;
        auto* chip = new QPushButton(k->nome.peek().value_or(QString()));
        chip->setObjectName(QStringLiteral("Complemento ") + k->nome.peek().value_or(QString()));
        chip->setMinimumWidth(70);
        chip->setCursor(Qt::PointingHandCursor);
        const bool sel = k->selecionado.peek();
        chip->setStyleSheet(sel ? QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %1; "
                                                 "border-radius: 16px; padding: 6px 14px; }")
                                      .arg(QColor::fromRgba(cores.primaryColor).name(), QColor::fromRgba(cores.fontInPrimaryColor).name())
                                : QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid #BDBDBD; "
                                                 "border-radius: 16px; padding: 6px 14px; }")
                                      .arg(QColor::fromRgba(cores.fontColor).name()));
        // The lambda holds its own reference to the group. The screen position is worked out
        // before the coroutine starts, because selecting a group triggers a redraw that discards
        // this chip.
        connect(chip, &QPushButton::clicked, this, [this, k, chip] {
            detach(tocarChip(k, chip->mapToGlobal(chip->rect().center())));
        });
        linha->addWidget(chip);
    }
    auto* mais = new QToolButton;
    mais->setObjectName(QStringLiteral("Adicionar complemento"));
    mais->setToolTip(QStringLiteral("Adicionar complemento"));
    mais->setIcon(AppIcons::icon(AppIcons::Kind::add, QColor::fromRgba(cores.fontInPrimaryColor), 20));
    mais->setIconSize(QSize(20, 20));
    mais->setCursor(Qt::PointingHandCursor);
    mais->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 16px; padding: 6px; }")
                            .arg(QColor::fromRgba(cores.primaryColor).name()));
    connect(mais, &QToolButton::clicked, this, [this] { detach(abrirComplemento(false)); });
    linha->addWidget(mais);
    linha->addStretch(1);
    auto* rolagem = new QScrollArea;
    rolagem->setWidget(chips);
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Measured after the chips and "+" are in the row, since the hint depends on them. The
    // vertical bar is off, so the height must hold the whole row: a hint of 34 gives 46 pixels.
    rolagem->setFixedHeight(chips->sizeHint().height() + 12);
    rolagem->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"));
    areaLayout_->addWidget(rolagem);

    // Without a selected group the section ends at the chips.
    auto selecionado = c_->complementoSelecionado();
    if (!selecionado) return;

    // The limits of the selected group: new fields for each group, with its values.
    auto* limites = new QWidget;
    auto* ll = new QHBoxLayout(limites);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(15);
    const QString nome = selecionado->nome.peek().value_or(QString());
    // Builds one limit field and adds it to the page's form, so validating that form covers it.
    // Typing and saving use the same setter. Capturing `nome` by reference works only because the
    // lambda is called inside this function and not stored.
    auto limite = [this, &nome](const QString& rotulo, double inicial, std::function<void(double)> gravar) {
        NumericUpDownFormFieldWidget::Options o;
        o.label = rotulo;
        o.initialValue = inicial;
        o.minimo = 0;
        o.step = 1;
        // Held by shared_ptr because copying the validator function copies its captures; the
        // copies then share one object.
        auto maximo = std::make_shared<utilvano::ValorMaximoValidator>(kMaximoComplemento);
        o.validator = [maximo](const QString& t) -> std::optional<QString> {
            if (maximo->hasError(t)) return maximo->getMessage();
            return std::nullopt;
        };
        o.onChanged = gravar;
        o.onSaved = gravar;
        auto* f = new NumericUpDownFormFieldWidget(o);
        f->setObjectName(rotulo + QStringLiteral(" ") + nome);
        form_->add(f);
        return f;
    };
    ProdutoCadastroController* c = c_.get();
    // The setters name no group. The selected flag in the reaction's string is what gets these
    // fields rebuilt, with fresh values, when another chip is chosen.
    ll->addWidget(limite(QStringLiteral("Limite mínimo"), c_->limiteMinimo(), [c](double v) { c->setLimiteMinimo(v); }), 1);
    ll->addWidget(limite(QStringLiteral("Limite máximo"), c_->limiteMaximo(), [c](double v) { c->setLimiteMaximo(v); }), 1);
    areaLayout_->addWidget(limites);
    areaLayout_->addWidget(textoPequenoSecaoProduto(
        QStringLiteral("Adicione limites para obrigar selecionar um número mínimo e/ou máximo de complementos na venda.")));

    auto* itensTitulo = new QLabel(QStringLiteral("Itens:"));
    QFont negrito = itensTitulo->font();
    negrito.setWeight(QFont::DemiBold);
    itensTitulo->setFont(negrito);
    areaLayout_->addWidget(itensTitulo);
    const auto& itens = selecionado->itens.items();
    // `pos` counts deleted items as well, because the controller is given a position in the full
    // list. With A, a deleted B and C, the second visible row is C and carries position 2, not 1.
    for (size_t pos = 0; pos < itens.size(); ++pos) {
        auto item = itens[pos];
        if (item->base.dataHoraDeletado) continue;
        auto* row = new QFrame;
        row->setObjectName(QStringLiteral("Item ") + item->descricao.peek().value_or(QString()));
        // The style selects by this property because QLabel is also a QFrame: a bare QFrame rule
        // would paint the price label as a separate box.
        row->setProperty("linhaItem", true);
        row->setStyleSheet(QStringLiteral("QFrame[linhaItem=\"true\"] { background: #E0E0E0; border-radius: 6px; }"));
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(12, 4, 4, 4);
        auto* descricao = new QPushButton(item->descricao.peek().value_or(QString()));
        descricao->setObjectName(QStringLiteral("Alterar item ") + item->descricao.peek().value_or(QString()));
        descricao->setFlat(true);
        descricao->setCursor(Qt::PointingHandCursor);
        descricao->setStyleSheet(QStringLiteral("QPushButton { text-align: left; background: transparent; border: none; "
                                                "color: %1; padding: 6px 0; font-weight: 400; }")
                                     .arg(QColor::fromRgba(cores.fontColor).name()));
        auto* preco = new QLabel(DoubleExtension::money(item->preco.peek().value_or(0)));
        auto* excluir = AppBarWidget::action(int(AppIcons::Kind::remove), QStringLiteral("Excluir item do complemento"),
                                             QStringLiteral("Excluir item ") + item->descricao.peek().value_or(QString()));
        rl->addWidget(descricao, 1);
        rl->addWidget(preco);
        rl->addSpacing(8);
        rl->addWidget(excluir);
        // Deletes without asking. The row itself is not touched here; it disappears with the
        // redraw that follows the change in the list.
        connect(excluir, &QToolButton::clicked, this, [c, pos] { c->removeItem(pos); });
        connect(descricao, &QPushButton::clicked, this, [this, c, pos, item] {
            // Set before the dialog opens, since abrirItem() receives the item but not its
            // position.
            c->posicaoComplementoItemSelecionado = int(pos);
            detach(abrirItem(item));
        });
        areaLayout_->addWidget(row);
    }
    // The extra space adds to the layout's own spacing: 15 - 8 = 7, and 7 + 8 leaves 15 pixels
    // above the button.
    areaLayout_->addSpacing(15 - areaLayout_->spacing());
    // A null item makes abrirItem() start with blank values for a new one.
    auto* adicionar = new ButtonAddItemWidget(QStringLiteral("Adicionar item ao complemento"), [this] { detach(abrirItem(nullptr)); });
    auto* linhaBotao = new QWidget;
    auto* lb = new QHBoxLayout(linhaBotao);
    lb->setContentsMargins(0, 0, 0, 0);
    lb->addWidget(adicionar);
    lb->addStretch(1);
    areaLayout_->addWidget(linhaBotao);
}

// A tap on an unselected chip only selects it; a tap on the selected chip opens a menu to change
// or delete it. The menu actions can thus work on the controller's selection without naming the
// group. The parameters are taken by value because a coroutine may outlive its caller's variables.
QCoro::Task<void> ProdutoComplementosWidget::tocarChip(std::shared_ptr<ProdComplementoStore> complemento, QPoint onde)
{
    QPointer<ProdutoComplementosWidget> self(this);
    // Compares object identity, so two groups with the same name remain distinct.
    if (c_->complementoSelecionado() != complemento) {
        c_->selecionarComplemento(complemento);
        co_return;
    }
    QList<DefaultPopupMenuItem> itens;
    DefaultPopupMenuItem alterar;
    alterar.text = QStringLiteral("Alterar");
    alterar.key = QStringLiteral("menu Alterar");
    // The dialog is started detached, so the menu's action finishes at once instead of waiting for
    // the dialog to close.
    alterar.onTap = [self]() -> QCoro::Task<QVariant> {
        if (self) detach(self->abrirComplemento(true));
        co_return QVariant();
    };
    itens << alterar;
    DefaultPopupMenuItem deletar;
    deletar.text = QStringLiteral("Deletar");
    deletar.key = QStringLiteral("menu Deletar");
    auto* vermelho = new QLabel(QStringLiteral("Deletar"));
    vermelho->setStyleSheet(QStringLiteral("color: #d32f2f;"));
    deletar.content = vermelho;
    // Deleting needs just the controller, so the action holds a reference to it and works even if
    // this widget has gone.
    std::shared_ptr<ProdutoCadastroController> c = c_;
    deletar.onTap = [c]() -> QCoro::Task<QVariant> {
        c->removerComplemento();
        co_return QVariant();
    };
    itens << deletar;
    // C++ does not allow co_await inside a catch block, so the exception is stored and shown after
    // it. The other two coroutines do the same.
    std::exception_ptr erro;
    try {
        QCoro::Task<QVariant> menu = showPopupMenu(this, itens, onde);
        co_await std::move(menu);
    } catch (...) {
        erro = std::current_exception();
    }
    // The menu may have outlived the widget, and the error dialog needs it as parent.
    if (erro && self) co_await ErrorDialog::show(this, erro);
}

// Asks for a group's name and type, then adds it or changes the selected one. If `alterar` is true
// but nothing is selected, `atual` is null and the call ends up adding.
QCoro::Task<void> ProdutoComplementosWidget::abrirComplemento(bool alterar)
{
    QPointer<ProdutoComplementosWidget> self(this);
    auto atual = alterar ? c_->complementoSelecionado() : nullptr;
    auto* corpo = new QWidget;
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(0, 0, 0, 0);
    TextFormField::Options o;
    o.label = QStringLiteral("Descrição");
    o.key = QStringLiteral("TextForm descricao complemento");
    o.initialValue = atual ? atual->nome.peek().value_or(QString()) : QString();
    o.validator = obrigatorioComplemento();
    auto* nome = new TextFormField(o);
    // The dialog has its own form, apart from form_, so its field is not part of the page's
    // validation. `corpo` as parent ties its life to the dialog's content.
    auto* form = new FormGroup(corpo);
    form->add(nome);
    col->addWidget(nome);
    col->addWidget(new QLabel(QStringLiteral("Este complemento é um(a):")));
    auto* tipos = new QButtonGroup(corpo);
    auto* linha = new QHBoxLayout;
    const EnumTipoComplemento inicial = atual ? atual->tipoComplemento.peek() : EnumTipoComplemento::outro;
    for (EnumTipoComplemento t : {EnumTipoComplemento::outro, EnumTipoComplemento::borda, EnumTipoComplemento::massa}) {
        auto* r = new QRadioButton(descricaoTipoComplemento(t));
        r->setObjectName(QStringLiteral("Tipo ") + descricaoTipoComplemento(t));
        r->setChecked(t == inicial);
        // The enum value serves as button id, so checkedId() can be cast straight back to the type
        // once the dialog closes. A new group starts on `outro`.
        tipos->addButton(r, int(t));
        linha->addWidget(r);
    }
    linha->addStretch(1);
    col->addLayout(linha);

    DefaultDialogOptions d;
    d.title = QStringLiteral("Complemento");
    d.key = QStringLiteral("Complemento");
    d.width = 440;
    d.scrollable = false;
    // Shared by the button and the Enter key. The list order, name then type id, is what the code
    // after the wait reads back by index.
    auto confirmar = [nome, form, tipos](DefaultDialog& dialog) {
        if (!validarDialogo(dialog, form)) return;
        dialog.closeWith(QVariantList{nome->text(), tipos->checkedId()});
    };
    d.actions << DialogAction::text(QStringLiteral("CONFIRMAR"), confirmar, QStringLiteral("CONFIRMAR"));
    // Its parent is the section and not the redrawn area, so a redraw while it is open does not
    // delete it.
    auto* dialog = new DialogoComplemento(this, corpo, d);
    dialog->acompanhar(form);
    QObject::connect(nome->edit(), &QLineEdit::returnPressed, dialog, [dialog, confirmar] { confirmar(*dialog); });
    nome->edit()->setFocus();
    const QVariant r = co_await dialog->showAndWait();
    // Only `confirmar` closes with a list, so any other way of closing changes nothing. The widget
    // is checked first because it may have been destroyed during the wait.
    if (!self || r.typeId() != QMetaType::QVariantList) co_return;
    const QVariantList escolha = r.toList();
    const QString texto = escolha.value(0).toString();
    const auto tipo = static_cast<EnumTipoComplemento>(escolha.value(1).toInt());
    std::exception_ptr erro;
    try {
        // Here `atual` merely chooses the branch: the change call passes no group and relies on
        // the controller's selection.
        if (atual) c_->alterarComplemento(texto, tipo);
        else c_->adicionarComplemento(texto, tipo);
    } catch (...) {
        erro = std::current_exception();
    }
    // Nothing has suspended since `self` was checked, so `this` can still be used as parent.
    if (erro) co_await ErrorDialog::show(this, erro);
}

// Edits the given item, or collects a new one when `item` is null. The shared_ptr parameter keeps
// the item alive while the dialog is open, even if the list drops it meanwhile.
QCoro::Task<void> ProdutoComplementosWidget::abrirItem(std::shared_ptr<ProdComplementoItemStore> item)
{
    QPointer<ProdutoComplementosWidget> self(this);
    auto* corpo = new QWidget;
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(0, 0, 0, 0);
    TextFormField::Options o;
    o.label = QStringLiteral("Descrição");
    o.key = QStringLiteral("TextForm descricao item complemento");
    o.initialValue = item ? item->descricao.peek().value_or(QString()) : QString();
    o.validator = obrigatorioComplemento();
    auto* descricao = new TextFormField(o);
    NumeroFormField::Options po;
    po.label = QStringLiteral("* Preço");
    po.key = QStringLiteral("TextForm preco item complemento");
    po.prefix = QStringLiteral("R$");
    // Digits and the decimal comma; the list has no minus sign.
    po.permitidos = QStringLiteral(",0123456789");
    po.mascara = {utilvano::InputMasked::currency()};
    po.validator = utilvano::InputValidator({std::make_shared<utilvano::ValorMaximoValidator>(kMaximoComplemento)}, true);
    auto* preco = new NumeroFormField(po);
    // A new item and an item without a price both start from 0, shown in money format without the
    // symbol.
    preco->setTextoSemEditar(DoubleExtension::moneyWithoutSymbol(item ? item->preco.peek().value_or(0) : 0).trimmed());
    auto* form = new FormGroup(corpo);
    form->add(descricao);
    form->add(preco);
    col->addWidget(descricao);
    col->addWidget(preco);

    DefaultDialogOptions d;
    d.title = QStringLiteral("Item complemento");
    d.key = QStringLiteral("Item complemento");
    d.width = 440;
    d.scrollable = false;
    auto confirmar = [descricao, preco, form](DefaultDialog& dialog) {
        if (!validarDialogo(dialog, form)) return;
        // The price travels as the text in the field, not as a number; the controller receives it
        // in that form.
        dialog.closeWith(QVariantList{descricao->text(), preco->text()});
    };
    d.actions << DialogAction::text(QStringLiteral("CONFIRMAR"), confirmar, QStringLiteral("CONFIRMAR"));
    auto* dialog = new DialogoComplemento(this, corpo, d);
    dialog->acompanhar(form);
    // Enter confirms from either field and passes through the same validation as the button.
    QObject::connect(descricao->edit(), &QLineEdit::returnPressed, dialog, [dialog, confirmar] { confirmar(*dialog); });
    QObject::connect(preco->edit(), &QLineEdit::returnPressed, dialog, [dialog, confirmar] { confirmar(*dialog); });
    descricao->edit()->setFocus();
    const QVariant r = co_await dialog->showAndWait();
    if (!self || r.typeId() != QMetaType::QVariantList) co_return;
    const QVariantList valores = r.toList();
    std::exception_ptr erro;
    try {
        // A null `item` is passed on as it is, which lets the controller tell a new item from an
        // edited one. If it throws, the dialog has already closed, and the error is shown over the
        // page.
        c_->salvarItemComplemento(item, valores.value(0).toString(), valores.value(1).toString());
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro) co_await ErrorDialog::show(this, erro);
}
