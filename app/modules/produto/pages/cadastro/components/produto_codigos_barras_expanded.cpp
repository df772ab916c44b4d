/*
 * Draws a product's live barcodes as rows with change and remove buttons, and runs the dialogs
 * behind them. The dialogs only return an answer; the section's coroutines then write to the
 * controller's store and mark the form as changed. A reaction watching the product and its codes
 * calls redesenhar(), so the coroutines never touch the rows themselves. Dialogs are awaited, and
 * the section may be destroyed meanwhile, so each coroutine holds its own controller pointer and a
 * QPointer to the widget.
 */
#include "modules/produto/pages/cadastro/components/produto_codigos_barras_expanded.h"

#include <QKeyEvent>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/dashboard/components/expansion_tile_default.h"
#include "modules/produto/components/button_add_item_widget.h"
#include "modules/produto/components/input_codigo_barras_com_teclado.h"
#include "modules/produto/controllers/produto_cadastro_controller.h"
#include "modules/produto/pages/produto_secao_textos.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/keyboard/numeric_keyboard_widget.h"
#include "shared/components/widgets/app_icons.h"
#include "utilvano/validators/validator.h"

namespace {

// Counts whatever QChar::isSpace accepts, tabs and non-breaking spaces included. The field's
// handler relies on it to stop after one clean-up.
bool temEspaco(const QString& t)
{
    for (const QChar ch : t)
        if (ch.isSpace()) return true;
    return false;
}

// Drops inner spaces as well as outer ones: "12 3 4" becomes "1234". Also used on the text left of
// the cursor, to find where the cursor belongs afterwards.
QString semEspacos(const QString& t)
{
    QString out;
    out.reserve(t.size());
    for (const QChar ch : t)
        if (!ch.isSpace()) out += ch;
    return out;
}

// Asks for one code, to add or to replace `atual`. The answer goes out through a shared optional
// that the caller also holds, so it can still be read once the dialog is gone.
class DialogoCodigoBarras : public DefaultDialog {
public:
    // The base class is initialised before the members, so opcoes() reads `atual` before it is
    // moved into atual_. Swapping that dependency around would build the title from a moved-from
    // value.
    DialogoCodigoBarras(QWidget* context, std::shared_ptr<ProdutoCadastroController> c, std::optional<QString> atual,
                        std::shared_ptr<std::optional<QString>> resultado)
        : DefaultDialog(context, new QWidget, opcoes(atual)), c_(std::move(c)), atual_(std::move(atual)),
          resultado_(std::move(resultado))
    {
        setObjectName(QStringLiteral("AdicionarCodigoBarrasDialog"));
        setBarrierDismissible(false);
        form_ = new FormGroup(this);
        TextFormField::Options o;
        o.label = QStringLiteral("Código de barras");
        o.key = QStringLiteral("TextForm codigo barras");
        // The validator captures its own controller pointer and a lower-cased copy of the current
        // code, so it doesn't depend on `this`.
        auto c2 = c_;
        const QString atualMinusculo = atual_.value_or(QString()).toLower();
        o.validator = utilvano::InputValidator(
            {std::make_shared<utilvano::CustomValidator>(
                [c2, atualMinusculo](const utilvano::OptionalText& t) {
                    // Returning true means the code is a duplicate and shows the message. Case is
                    // ignored: with "ABC1" in the list, "abc1" is refused when adding, but
                    // accepted when "ABC1" itself is being changed, because the current code is
                    // let through before the list is searched.
                    const QString texto = t.value_or(QString()).trimmed().toLower();
                    if (!atualMinusculo.isEmpty() && texto == atualMinusculo) return false;
                    for (const auto& cb : c2->codigosBarrasVivos())
                        if (cb->codigoBarra.peek().value_or(QString()).toLower() == texto) return true;
                    return false;
                },
                QStringLiteral("Código de barras já adicionado"))},
            true);
        campo_ = new TextFormField(o);
        form_->add(campo_);
        // Spaces are removed as soon as they appear, whether typed or set by code. setText() emits
        // textChanged again, and that second call returns at once because no space is left.
        connect(campo_->edit(), &QLineEdit::textChanged, this, [this](const QString& t) {
            if (!temEspaco(t)) return;
            QLineEdit* e = campo_->edit();
            // Must be computed before setText(), which moves the cursor to the end. With "12 34"
            // and the cursor at 4, the left part "12 3" shrinks to "123", so the cursor returns to
            // 3.
            const int antes = int(semEspacos(t.left(e->cursorPosition())).size());
            e->setText(semEspacos(t));
            e->setCursorPosition(antes);
        });
        // Stays quiet until a confirmation has failed validation; from then on the message follows
        // the text as it changes.
        connect(campo_, &FormField::changed, this, [this] {
            if (form_->autovalidate()) campo_->validate();
        });
        connect(campo_->edit(), &QLineEdit::textEdited, this, [this] {
            if (form_->autovalidate()) campo_->validate();
        });
        connect(campo_->edit(), &QLineEdit::returnPressed, this, [this] { detach(confirmar()); });
        entrada_ = new InputCodigoBarrasComTeclado(campo_);
        auto* col = new QVBoxLayout(content());
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(entrada_);
        // Enter is handled here only while the field lacks focus, for instance after using the
        // keypad. With focus, returnPressed already confirms, and handling both would confirm
        // twice.
        options_.onKey = [this](QKeyEvent* e) {
            if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !campo_->edit()->hasFocus()) {
                entrada_->teclado()->clearFocus();
                detach(confirmar());
            } else if (e->key() == Qt::Key_Escape) {
                dismiss();
            }
        };
    }

    TextFormField* campo() const { return campo_; }

    // Runs the controller's asynchronous check first, then the form's duplicate check, and closes
    // with the trimmed code only if both pass. Reached from the field's Enter, the key listener
    // and the action button.
    QCoro::Task<void> confirmar()
    {
        // A second Enter or click during the awaited check is ignored, so two confirmations can't
        // overlap.
        if (confirmando_ || isClosed()) co_return;
        confirmando_ = true;
        QPointer<DialogoCodigoBarras> self(this);
        const QString texto = campo_->text();
        auto c = c_;
        // The exception is stored because co_await isn't allowed inside a catch block, and the
        // error dialog has to be awaited.
        std::exception_ptr erro;
        try {
            co_await c->validarCodigoBarras(texto.trimmed());
        } catch (...) {
            erro = std::current_exception();
        }
        // The dialog may have been destroyed during the check; no member may be read before this
        // test.
        if (!self) co_return;
        if (erro) {
            if (QWidget* f = focusWidget()) f->clearFocus();
            // confirmando_ stays true while the error is on screen, so the code can't be confirmed
            // again behind it. The dialog can also vanish during this wait, hence the second test
            // of self.
            co_await ErrorDialog::show(this, erro);
            if (self) confirmando_ = false;
            co_return;
        }
        // Released before validating, so that a refused code can be corrected and confirmed again.
        confirmando_ = false;
        if (!form_->validate()) {
            form_->setAutovalidate(true);
            co_return;
        }
        *resultado_ = texto.trimmed();
        closeWith(true);
    }

private:
    static DefaultDialog::Options opcoes(const std::optional<QString>& atual)
    {
        // A missing or blank current code counts as adding: "  " gives the title "Adicionar código
        // de barras" and the button "ADICIONAR".
        const bool alterar = atual && !atual->trimmed().isEmpty();
        DefaultDialog::Options o;
        o.title = alterar ? QStringLiteral("Alterar código de barras") : QStringLiteral("Adicionar código de barras");
        o.key = QStringLiteral("AdicionarCodigoBarrasDialog");
        o.width = 380;
        const QString botao = alterar ? QStringLiteral("ALTERAR") : QStringLiteral("ADICIONAR");
        // The cast holds because these options are built only by this class's constructor, so the
        // dialog passed to the action is a DialogoCodigoBarras.
        o.actions = {DialogAction::text(
            botao, [](DefaultDialog& d) { detach(static_cast<DialogoCodigoBarras&>(d).confirmar()); }, botao)};
        // Set once the dialog exists: the listener needs its field.
        o.onKey = [](QKeyEvent*) {};
        return o;
    }

    std::shared_ptr<ProdutoCadastroController> c_;
    std::optional<QString> atual_;
    // Written just before closing with success; left empty on any other way out, which the caller
    // reads as cancelled.
    std::shared_ptr<std::optional<QString>> resultado_;
    FormGroup* form_ = nullptr;
    TextFormField* campo_ = nullptr;
    InputCodigoBarrasComTeclado* entrada_ = nullptr;
    bool confirmando_ = false;
};

}  // namespace

// Waits for the dialog to close and returns the shared optional, ignoring the close value: an
// empty optional already says that nothing was confirmed.
QCoro::Task<std::optional<QString>> AdicionarCodigoBarrasDialog::show(QWidget* context,
                                                                     std::shared_ptr<ProdutoCadastroController> controller,
                                                                     std::optional<QString> atual)
{
    auto resultado = std::make_shared<std::optional<QString>>();
    auto* d = new DialogoCodigoBarras(context, std::move(controller), std::move(atual), resultado);
    co_await d->showAndWait();
    co_return *resultado;
}

QCoro::Task<bool> DeletarCodigoBarrasDialog::show(QWidget* context, const QString& codigo)
{
    auto* texto = new QLabel(QStringLiteral("Deletar código de barras '%1'?").arg(codigo));
    texto->setWordWrap(true);
    DefaultDialog::Options o;
    o.key = QStringLiteral("DeletarCodigoBarrasDialog");
    o.actions = {DialogAction::text(QStringLiteral("DELETAR"), [](DefaultDialog& d) { d.closeWith(true); }, QStringLiteral("DELETAR"))};
    auto* d = new DefaultDialog(context, texto, o);
    d->setObjectName(QStringLiteral("DeletarCodigoBarrasDialog"));
    const QVariant r = co_await d->showAndWait();
    // Closing without a value gives false, so an invalid variant is never taken as consent to
    // delete.
    co_return r.isValid() && r.toBool();
}

// Builds the fixed frame once: intro text, row container and add button inside the expansion tile.
// Only the row container is refilled later.
ProdutoCodigosBarrasExpanded::ProdutoCodigosBarrasExpanded(std::shared_ptr<ProdutoCadastroController> controller, QWidget* parent)
    : QWidget(parent), c_(std::move(controller))
{
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    auto* conteudo = new QWidget;
    auto* col = new QVBoxLayout(conteudo);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(textoPequenoSecaoProduto(QStringLiteral(
        "Adicione códigos de barras ao produto, para facilitar a sua inserção no Caixa utilizando um leitor de código de "
        "barras ou digitando no campo de busca.")));
    auto* lista = new QWidget;
    linhas_ = new QVBoxLayout(lista);
    linhas_->setContentsMargins(0, 0, 0, 0);
    linhas_->setSpacing(8);
    col->addWidget(lista);
    adicionar_ = new ButtonAddItemWidget(QStringLiteral("Adicionar código de barras"), [this] { detach(adicionar()); });
    col->addWidget(adicionar_);
    ExpansionTileDefaultOptions o;
    auto* titulo = new QLabel(QStringLiteral("Códigos de barras"));
    titulo->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 500;"));
    o.title = titulo;
    o.children = {conteudo};
    o.key = QStringLiteral("Códigos de barras");
    secao_ = new ExpansionTileDefault(std::move(o));
    secao_->setObjectName(QStringLiteral("Códigos de barras"));
    fora->addWidget(secao_);

    // A raw pointer is enough for the reaction: c_ is declared before reacao_, so the reaction is
    // destroyed first.
    ProdutoCadastroController* c = c_.get();
    QPointer<ProdutoCodigosBarrasExpanded> self(this);
    reacao_ = std::make_unique<Reaction<QString>>(
        [c] {
            // The product's address starts the key, so loading another product redraws even if its
            // codes are the same. Live codes "789" and "123" give the address, then "789" and
            // "123" on separate lines; deleting the first shortens the key and triggers a redraw.
            QString chave = QString::number(quintptr(c->produto().get()));
            for (const auto& cb : c->produto()->codigosBarras->items())
                if (!cb->base.dataHoraDeletado) chave += QLatin1Char('\n') + cb->codigoBarra().value_or(QString());
            return chave;
        },
        [self](const QString&) {
            if (self) self->redesenhar();
        });
    // Draws the first rows directly, without waiting for a change.
    redesenhar();
}

ProdutoCodigosBarrasExpanded::~ProdutoCodigosBarrasExpanded() = default;

void ProdutoCodigosBarrasExpanded::redesenhar()
{
    // takeAt() hands over the layout item but not the row widget, so each is released separately.
    // deleteLater() keeps a row valid if the redraw was started by one of its own buttons, and
    // hide() takes it off the screen until then.
    while (QLayoutItem* item = linhas_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (const auto& cb : c_->codigosBarrasVivos()) {
        auto* linha = new QWidget;
        linha->setObjectName(QStringLiteral("Linha codigo barras"));
        linha->setAttribute(Qt::WA_StyledBackground);
        linha->setStyleSheet(QStringLiteral("QWidget#%1 { background: #E0E0E0; border-radius: 6px; }").arg(linha->objectName()));
        auto* l = new QHBoxLayout(linha);
        l->setContentsMargins(12, 2, 4, 2);
        auto* codigo = new QPushButton(cb->codigoBarra.peek().value_or(QString()));
        codigo->setObjectName(QStringLiteral("Codigo barras ") + cb->codigoBarra.peek().value_or(QString()));
        codigo->setFlat(true);
        codigo->setCursor(Qt::PointingHandCursor);
        // The text colour is the page's: the application's buttons write white, unseen on the grey row.
        codigo->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 8px 0; background: transparent; color: %1; }"
                                             "QPushButton:hover { background: transparent; }")
                                  .arg(AppTheme::font().name()));
        // The lambda holds the store by shared pointer, so the code it acts on doesn't depend on
        // its position in the list.
        connect(codigo, &QPushButton::clicked, this, [this, cb] { detach(alterar(cb)); });
        l->addWidget(codigo, 1);
        auto* remover = new QToolButton;
        remover->setObjectName(QStringLiteral("Remover"));
        remover->setToolTip(QStringLiteral("Remover"));
        remover->setIcon(AppIcons::icon(AppIcons::Kind::close, AppTheme::font(), 20));
        remover->setAutoRaise(true);
        // `this->` is required: the local button named remover hides the method of the same name.
        connect(remover, &QToolButton::clicked, this, [this, cb] { detach(this->remover(cb)); });
        l->addWidget(remover);
        linhas_->addWidget(linha);
    }
}

// Adds to the store only when the dialog returns a code; cancelling leaves formChanged as it was.
// The new code still reaches the store if this widget is destroyed meanwhile, since `c` keeps the
// controller alive; only the error message needs the widget.
QCoro::Task<void> ProdutoCodigosBarrasExpanded::adicionar()
{
    QPointer<ProdutoCodigosBarrasExpanded> self(this);
    auto c = c_;
    std::exception_ptr erro;
    try {
        const std::optional<QString> codigo = co_await AdicionarCodigoBarrasDialog::show(this, c);
        if (codigo) {
            c->adicionarCodigoBarras(*codigo);
            c->formChanged = true;
        }
    } catch (...) {
        erro = std::current_exception();
    }
    if (self && erro) co_await ErrorDialog::show(this, erro);
}

// Writes the new text into the same store object instead of replacing it, and the key's changed
// text brings the redraw. The pointer is taken by value so that the coroutine keeps the store
// alive after its row is deleted. Confirming the same code again also marks the form as changed.
QCoro::Task<void> ProdutoCodigosBarrasExpanded::alterar(std::shared_ptr<ProdCodBarrasStore> codigo)
{
    QPointer<ProdutoCodigosBarrasExpanded> self(this);
    auto c = c_;
    std::exception_ptr erro;
    try {
        const std::optional<QString> novo = co_await AdicionarCodigoBarrasDialog::show(this, c, codigo->codigoBarra.peek());
        if (novo) {
            codigo->codigoBarra = *novo;
            c->formChanged = true;
        }
    } catch (...) {
        erro = std::current_exception();
    }
    if (self && erro) co_await ErrorDialog::show(this, erro);
}

// Leaves the removal to the controller, once "DELETAR" was chosen. A store without a code is shown
// as '' in the question.
QCoro::Task<void> ProdutoCodigosBarrasExpanded::remover(std::shared_ptr<ProdCodBarrasStore> codigo)
{
    QPointer<ProdutoCodigosBarrasExpanded> self(this);
    auto c = c_;
    std::exception_ptr erro;
    try {
        const bool deletar = co_await DeletarCodigoBarrasDialog::show(this, codigo->codigoBarra.peek().value_or(QString()));
        if (deletar) {
            c->removerProdCodBarras(codigo);
            c->formChanged = true;
        }
    } catch (...) {
        erro = std::current_exception();
    }
    if (self && erro) co_await ErrorDialog::show(this, erro);
}
