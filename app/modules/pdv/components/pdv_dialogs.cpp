/*
 * Three modal dialogs ask for one value each: a quantity, a unit price and a note. Each is used
 * through its static show, which creates the dialog, waits for it to close and turns the QVariant
 * it gets back into an optional, empty when nothing was handed over. Quantity and note are read
 * from their text field on confirmation, while the price is written into the item key by key and
 * read back from there. A refused confirmation returns before closeWith, so the dialog stays open
 * with a message.
 */
#include "modules/pdv/components/pdv_dialogs.h"

#include <cmath>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "modules/pdv/components/pdv_resumo_widgets.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/keyboard/numeric_keyboard_widget.h"
#include "shared/components/ui_sound.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/exceptions/valor_maximo_exception.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"

namespace {

// Qt reports the numeric keypad's Enter as Key_Enter, so only the main Return key matches here.
bool teclaEnterPrincipal(const QKeyEvent* e) { return e->key() == Qt::Key_Return; }

}  // namespace

// ---- ConfirmarQuantidadeDialog ----

ConfirmarQuantidadeDialog::ConfirmarQuantidadeDialog(QWidget* context, int casasDecimais, double quantidade)
    : DefaultDialog(context, new QWidget,
                    [] {
                        // These options are built before this object exists, so the handler
                        // captures nothing and reaches confirmar through the dialog it is passed.
                        DefaultDialog::Options o;
                        o.textCancelButton = QStringLiteral("CANCELAR");
                        o.width = 380;
                        o.actions = {DialogAction::text(
                            QStringLiteral("CONFIRMAR"), [](DefaultDialog& d) { static_cast<ConfirmarQuantidadeDialog&>(d).confirmar(); },
                            QStringLiteral("Btn Confirmar"))};
                        return o;
                    }()),
      casas_(casasDecimais)
{
    setObjectName(QStringLiteral("ConfirmarQuantidadeDialog"));
    setBarrierDismissible(false);
    options_.onKey = [this](QKeyEvent* e) { onKey(e); };
    auto* col = new QVBoxLayout(content());
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(new QLabel(QStringLiteral("Confirme a quantidade do item")));
    auto* rotulo = new QLabel(QStringLiteral("* Quantidade do item"));
    rotulo->setProperty("role", "fieldLabel");
    col->addWidget(rotulo);
    campo_ = new QLineEdit;
    campo_->setObjectName(QStringLiteral("TextForm Qtd Item"));
    campo_->setText(DoubleExtension::numberFormat(quantidade, casas_));
    col->addWidget(campo_);
    erro_ = new QLabel;
    erro_->setStyleSheet(QStringLiteral("color: #d32f2f; font-size: 12px;"));
    erro_->hide();
    col->addWidget(erro_);
    // textEdited fires only for the user's own edits, so the setText inside formatar does not
    // trigger it again, as textChanged would.
    QObject::connect(campo_, &QLineEdit::textEdited, this, [this](const QString& t) { formatar(t); });
    campo_->setFocus();
}

// Reads the digits as a whole number and sets the decimal point casas_ places from the right. With
// casas_ at 3, the digits 1234 become 1234 / 1000 = 1.234, and one more 5 makes 12.345.
void ConfirmarQuantidadeDialog::formatar(const QString& texto)
{
    const QString digitos = StringExtension::extractNumbers(texto);
    if (digitos.isEmpty()) campo_->clear();
    else campo_->setText(DoubleExtension::numberFormat(digitos.toDouble() / std::pow(10.0, casas_), casas_));
    // The next digit has to enter at the right end for the shifting to work.
    campo_->setCursorPosition(campo_->text().size());
    if (validar_) {
        erro_->setVisible(campo_->text().isEmpty());
        erro_->setText(QStringLiteral("Campo obrigatório"));
    }
}

void ConfirmarQuantidadeDialog::onKey(QKeyEvent* e)
{
    // Enter never confirms here: a scanner's Enter must not pass a huge quantity by accident.
    if (teclaEnterPrincipal(e)) UiSound::beepError();
}

void ConfirmarQuantidadeDialog::confirmar()
{
    if (campo_->text().trimmed().isEmpty()) {
        // From this first refusal on, formatar hides the message while the field has text and
        // shows it again when it is emptied.
        validar_ = true;
        erro_->setText(QStringLiteral("Campo obrigatório"));
        erro_->show();
        return;
    }
    try {
        // The conversion runs before closeWith, so if it throws, the dialog stays open under the
        // error.
        closeWith(StringExtension::convertToDouble(campo_->text()));
    } catch (...) {
        detach(ErrorDialog::show(this, std::current_exception()));
    }
}

QCoro::Task<std::optional<double>> ConfirmarQuantidadeDialog::show(QWidget* context, int casasDecimais, double quantidade)
{
    auto* d = new ConfirmarQuantidadeDialog(context, casasDecimais, quantidade);
    const QVariant r = co_await d->showAndWait();
    // A confirmed 0 is not a null QVariant, so it comes back as 0 and not as a cancel.
    co_return r.isNull() ? std::nullopt : std::optional<double>(r.toDouble());
}

// ---- InformarPrecoVendaDialog ----

InformarPrecoVendaDialog::InformarPrecoVendaDialog(QWidget* context, VendaItemPtr item)
    : DefaultDialog(context, new QWidget,
                    [] {
                        DefaultDialog::Options o;
                        o.textCancelButton = QStringLiteral("CANCELAR");
                        o.width = 440;
                        o.actions = {DialogAction::text(
                            QStringLiteral("CONFIRMAR"), [](DefaultDialog& d) { static_cast<InformarPrecoVendaDialog&>(d).confirmar(); },
                            QStringLiteral("Btn Confirmar"))};
                        return o;
                    }()),
      item_(std::move(item))
{
    setObjectName(QStringLiteral("InformarPrecoVendaDialog"));
    setBarrierDismissible(false);
    options_.onKey = [this](QKeyEvent* e) { onKey(e); };

    auto* info = new QWidget;
    auto* infoCol = new QVBoxLayout(info);
    infoCol->setContentsMargins(0, 0, 0, 0);
    linha_ = new ResumoItemWidget(item_, {});
    linha_->setMinimumWidth(300);
    infoCol->addWidget(linha_);
    auto* legenda = new QLabel(QStringLiteral("Valor do produto"));
    legenda->setStyleSheet(QStringLiteral("font-size: 12px;"));
    infoCol->addWidget(legenda);
    valor_ = new QLabel;
    valor_->setObjectName(QStringLiteral("valorProduto"));
    valor_->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 700;"));
    infoCol->addWidget(valor_);
    infoCol->addStretch(1);

    // The portrait arrangement in every window, as the standard dialog shows it.
    auto* col = new QVBoxLayout(content());
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(15);
    col->addWidget(info);
    NumericKeyboardWidget::Options ko;
    ko.keySize = 30;
    ko.doubleZero = true;
    ko.requestFocus = true;
    // The keypad is wired to teclaMostrandoErro because tecla throws on a refused key, and the
    // exception must not leave this callback.
    auto* teclado = new NumericKeyboardWidget([this](const std::optional<QString>& k) { teclaMostrandoErro(k); }, ko);
    teclado->setObjectName(QStringLiteral("tecladoPreco"));
    col->addWidget(teclado);
    atualizar();
}

// digitos_ holds the price in cents as text: the keys 1, 2, 5 and "00" give 12500, that is 125.00.
// It starts empty, so the first key replaces the price the item came with: over 5.00, a 7 gives
// 0.07.
void InformarPrecoVendaDialog::tecla(const std::optional<QString>& key)
{
    if (!key) {
        // The last digit turns into 0 instead of vanishing, so the price falls to zero. A 5 typed
        // next makes "05", which still reads as 0.05.
        if (digitos_.size() < 2) digitos_ = QStringLiteral("0");
        else digitos_.chop(1);
    } else {
        // Tested before the key is appended, so a refused key leaves both digits and price as they
        // were. After twelve nines, any further digit passes the bound.
        if ((digitos_ + *key).toDouble() * 0.01 > kValorMaximo) throw utilvano::ValorMaximoException(kValorMaximo);
        digitos_ += *key;
    }
    // The item changes at every key, before any confirmation; atualizar and confirmar take the
    // price from it, not from digitos_.
    item_->setValorUnitario(digitos_.toDouble() / 100.0);
    atualizar();
}

void InformarPrecoVendaDialog::teclaMostrandoErro(const std::optional<QString>& key)
{
    try {
        tecla(key);
    } catch (const std::exception&) {
        // The text is taken inside the catch, where current_exception still holds the refusal.
        // While one error is open, further refusals are dropped instead of stacking dialogs.
        if (!erroAberto_) detach(mostrarErro(ErrorDialog::textOf(std::current_exception())));
    }
}

// A QCoro task runs at once up to its first suspension, so erroAberto_ is already set when the
// call returns. mensagem is taken by value because the coroutine can outlive the caller's string.
QCoro::Task<void> InformarPrecoVendaDialog::mostrarErro(QString mensagem)
{
    erroAberto_ = true;
    // This dialog may be destroyed while the message is awaited; the flag is touched only if it
    // still exists.
    QPointer<InformarPrecoVendaDialog> self(this);
    auto erro = ErrorDialog::show(this, mensagem);
    co_await erro;
    if (self) self->erroAberto_ = false;
}

void InformarPrecoVendaDialog::onKey(QKeyEvent* e)
{
    if (teclaEnterPrincipal(e)) confirmar();
}

void InformarPrecoVendaDialog::confirmar()
{
    const double unitario = item_->valorUnitario.peek();
    // The check is on price times quantity: 0.01 at a quantity of 0.5 is 0.005 and refused, while
    // 0.02 gives 0.01 and passes. A price of zero also stops here.
    if (unitario * item_->qtd.peek() < 0.01) {
        if (!erroAberto_) detach(mostrarErro(QStringLiteral("Valor unitário deve ser maior que um centavo.")));
        return;
    }
    if (unitario > 0) {
        closeWith(unitario);
        return;
    }
    if (!erroAberto_) detach(mostrarErro(QStringLiteral("O valor do item deve ser maior que R$ 0,00.")));
}

// Reads from the item, so setValorUnitario has to come first. The constructor calls it too, to
// show the starting price before any key.
void InformarPrecoVendaDialog::atualizar()
{
    valor_->setText(DoubleExtension::money(item_->valorUnitario.peek()));
    linha_->atualizar();
}

QCoro::Task<std::optional<double>> InformarPrecoVendaDialog::show(QWidget* context, VendaItemPtr item)
{
    auto* d = new InformarPrecoVendaDialog(context, std::move(item));
    const QVariant r = co_await d->showAndWait();
    co_return r.isNull() ? std::nullopt : std::optional<double>(r.toDouble());
}

// ---- ObservacaoVendaDialog ----

ObservacaoVendaDialog::ObservacaoVendaDialog(QWidget* context, const QString& titulo, const std::optional<QString>& observacao)
    : DefaultDialog(context, new QWidget,
                    [&] {
                        DefaultDialog::Options o;
                        o.title = titulo;
                        o.width = 400;
                        o.textCancelButton = QStringLiteral("CANCELAR");
                        o.actions = {DialogAction::text(
                            QStringLiteral("CONFIRMAR"),
                            [](DefaultDialog& d) {
                                auto& self = static_cast<ObservacaoVendaDialog&>(d);
                                self.closeWith(self.campo()->toPlainText());
                            },
                            QStringLiteral("Btn confirmar"))};
                        return o;
                    }())
{
    setObjectName(QStringLiteral("ObservacaoVendaDialog"));
    setBarrierDismissible(false);
    auto* col = new QVBoxLayout(content());
    col->setContentsMargins(0, 0, 0, 0);
    auto* rotulo = new QLabel(QStringLiteral("Observação"));
    rotulo->setProperty("role", "fieldLabel");
    col->addWidget(rotulo);
    campo_ = new QPlainTextEdit;
    campo_->setObjectName(QStringLiteral("TextForm observação"));
    campo_->setPlainText(observacao.value_or(QString()));
    // Room for four lines of text in the field's font, plus 22 pixels; a longer note scrolls.
    campo_->setFixedHeight(campo_->fontMetrics().lineSpacing() * 4 + 22);
    col->addWidget(campo_);
    campo_->setFocus();
}

QCoro::Task<std::optional<QString>> ObservacaoVendaDialog::show(QWidget* context, const QString& titulo, const std::optional<QString>& observacao)
{
    auto* d = new ObservacaoVendaDialog(context, titulo, observacao);
    const QVariant r = co_await d->showAndWait();
    // isValid asks whether a value came back, not whether it has text, so a note confirmed empty
    // returns an empty string and can be told from a cancel.
    co_return r.isValid() ? std::optional<QString>(r.toString()) : std::nullopt;
}
