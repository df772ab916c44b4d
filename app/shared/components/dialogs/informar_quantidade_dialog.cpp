/*
 * Lets the user set a quantity by keypad, step buttons or keyboard, and closes with it as a
 * double. Keypad digits are kept as text and turned into a number; that and the steps go through
 * setQuantidade, which redraws and reports the change. Confirming runs the caller's check, asks
 * again for large amounts and then closes, or shows the error and stays open. While that runs,
 * salvando_ makes keys and further confirmations do nothing, and each wait is followed by a check
 * that the dialog still exists.
 */
#include "shared/components/dialogs/informar_quantidade_dialog.h"

#include <cmath>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/components/app_theme.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/keyboard/numeric_keyboard_widget.h"
#include "shared/components/widgets/app_icons.h"
#include "utilvano/extensions/double_extension.h"
#include "shared/stores/observable.h"
#include "utilvano/exceptions/valor_maximo_exception.h"

namespace {
constexpr int kGap = 15;
constexpr int kWidth = 350;

// The caller's button text is shown in capitals, with "CONFIRMAR" when it is empty. confirmar is a
// coroutine, so the click handler detaches it instead of waiting.
DefaultDialog::Options frameOptions(const InformarQuantidadeOptions& o)
{
    DefaultDialog::Options f;
    f.textCancelButton = QStringLiteral("CANCELAR");
    f.requestFocus = true;
    const QString label = o.confirmText.isEmpty() ? QStringLiteral("CONFIRMAR") : o.confirmText.toUpper();
    f.actions = {DialogAction::text(
        label, [](DefaultDialog& d) { detach(static_cast<InformarQuantidadeDialog&>(d).confirmar()); },
        QStringLiteral("Btn Confirmar"))};
    return f;
}

QToolButton* stepButton(const QIcon& icon, const QString& key, const QString& name)
{
    auto* b = new QToolButton;
    b->setObjectName(key);
    b->setAccessibleName(name);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(icon);
    b->setIconSize({28, 28});
    return b;
}

// The question used when the caller supplies none. It returns the same quantity on yes and nullopt
// on no.
QCoro::Task<std::optional<double>> askAgain(QWidget* context, int casasDecimais, double quantidade)
{
    const bool ok = co_await ConfirmDialog::confirm(
        context, QStringLiteral("Confirme a quantidade do item"),
        QStringLiteral("Quantidade do item: ") + DoubleExtension::numberFormat(quantidade, casasDecimais));
    co_return ok ? std::optional<double>(quantidade) : std::nullopt;
}
}  // namespace

// frameOptions reads options in the base initialiser, before the move into o_. quantidade_ is
// taken from o_, so o_ must be declared ahead of it in the class.
InformarQuantidadeDialog::InformarQuantidadeDialog(QWidget* context, Options options)
    : DefaultDialog(context, new QWidget, frameOptions(options)), o_(std::move(options)),
      quantidade_(o_.quantidadeInicial)
{
    setObjectName(QStringLiteral("informar quantidade"));
    setBarrierDismissible(false);
    options_.onKey = [this](QKeyEvent* e) { onKey(e); };

    QWidget* col = content();
    col->setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(col);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (o_.child) {
        layout->addWidget(o_.child);
        layout->addSpacing(kGap);
    }
    auto* caption = new QLabel(QStringLiteral("Quantidade"));
    caption->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(AppTheme::font().name()));
    layout->addWidget(caption, 0, Qt::AlignHCenter);

    auto* row = new QHBoxLayout;
    row->setSpacing(kGap);
    remove_ = stepButton(AppIcons::icon(AppIcons::Kind::minus, AppTheme::primary(), 28), QStringLiteral("Btn remove"), QStringLiteral("Diminuir"));
    add_ = stepButton(AppIcons::icon(AppIcons::Kind::add, AppTheme::primary(), 28), QStringLiteral("Btn add"), QStringLiteral("Aumentar"));
    valor_ = new QLabel;
    valor_->setObjectName(QStringLiteral("quantidade"));
    valor_->setAlignment(Qt::AlignCenter);
    valor_->setMaximumWidth(150);
    valor_->setStyleSheet(QStringLiteral("font-size: 25px; font-weight: bold; color: %1;").arg(AppTheme::font().name()));
    row->addStretch();
    row->addWidget(remove_);
    row->addWidget(valor_);
    row->addWidget(add_);
    row->addStretch();
    layout->addLayout(row);
    connect(remove_, &QToolButton::clicked, this, [this] { subtrair(); });
    connect(add_, &QToolButton::clicked, this, [this] { somar(); });

    layout->addSpacing(kGap);
    NumericKeyboardOptions k;
    k.keySize = 25;
    k.doubleZero = true;
    k.requestFocus = true;
    keyboard_ = new NumericKeyboardWidget([this](const std::optional<QString>& key) { tecla(key); }, k);
    layout->addWidget(keyboard_);
    // This comes last because refresh uses the label, the remove button and the keypad created
    // above.
    refresh();
}

QCoro::Task<std::optional<double>> InformarQuantidadeDialog::show(QWidget* context, Options options)
{
    auto* d = new InformarQuantidadeDialog(context, std::move(options));
    const QVariant r = co_await d->showAndWait();
    co_return r.isNull() ? std::nullopt : std::optional<double>(r.toDouble());
}

// The digits are shifted by the unit's decimals: "125" means 1.25 with two decimals and 0.125 with
// three. Backspace never leaves the text empty; the last digit becomes "0".
void InformarQuantidadeDialog::tecla(const std::optional<QString>& key)
{
    if (salvando_) return;
    if (!key) {
        if (digitos_.size() > 1) digitos_.chop(1);
        else digitos_ = QStringLiteral("0");
    } else {
        const double typed = (digitos_ + *key).toDouble();
        // Twelve nines divided by 100 equal the limit and pass; a larger number is refused and
        // digitos_ stays as it was.
        if (typed / 100.0 > 9'999'999'999.99) {
            // errorShown_ keeps repeated keys from stacking up error dialogs while one is open.
            if (!errorShown_) detach(showKeypadError(utilvano::ValorMaximoException(kValorMaximo).message()));
        } else {
            digitos_ += *key;
        }
    }
    setQuantidade(digitos_.toDouble() / std::pow(10.0, o_.casasDecimaisUnidade));
}

// message is taken by value because the coroutine goes on after the caller's temporary string is
// gone.
QCoro::Task<void> InformarQuantidadeDialog::showKeypadError(QString message)
{
    errorShown_ = true;
    QPointer<InformarQuantidadeDialog> self(this);
    co_await ErrorDialog::show(this, message);
    if (self) self->errorShown_ = false;
}

void InformarQuantidadeDialog::somar() { setQuantidade(quantidade_ + 1); }

void InformarQuantidadeDialog::subtrair()
{
    // A step that would go below zero is ignored: 1 becomes 0, but 0.5 stays 0.5.
    if (quantidade_ - 1 >= 0) setQuantidade(quantidade_ - 1);
}

// The display is refreshed before onChanged runs, so the callback finds the dialog up to date.
// Setting the same value again redraws but does not notify.
void InformarQuantidadeDialog::setQuantidade(double value)
{
    const bool changed = value != quantidade_;
    quantidade_ = value;
    refresh();
    if (changed && o_.onChanged) o_.onChanged(value);
}

void InformarQuantidadeDialog::refresh()
{
    const QString text = DoubleExtension::numberFormat(quantidade_, o_.casasDecimaisUnidade);
    valor_->setToolTip(text);
    // The text is measured with the size and weight that the style sheet sets, so that the cut
    // fits the label's 150 pixels. The tooltip keeps the full number.
    QFont shownFont = valor_->font();
    shownFont.setPixelSize(25);
    shownFont.setBold(true);
    valor_->setText(QFontMetrics(shownFont).elidedText(text, Qt::ElideRight, 150));
    // With a minimum of 1, the remove button is off at 1 and on at 2.
    remove_->setEnabled(quantidade_ > o_.quantidadeMinima);
    // The confirm button is compared with one less than the minimum: for a minimum of 1 it is off
    // at 0 and on at 0.5. back() needs an element, hence the test for an empty list.
    if (!actionWidgets().isEmpty()) actionWidgets().back()->setEnabled(quantidade_ > o_.quantidadeMinima - 1);
    keyboard_->redraw();
}

void InformarQuantidadeDialog::onKey(QKeyEvent* event)
{
    // Auto-repeat is dropped, so holding "+" adds one and holding Enter confirms once.
    if (salvando_ || event->isAutoRepeat()) return;
    const int k = event->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        if (quantidade_ > 0) detach(confirmar());
    } else if (event->text() == QLatin1String("+")) {
        somar();
    } else if (event->text() == QLatin1String("-")) {
        subtrair();
    } else if (k == Qt::Key_Escape) {
        ModalRoute::keyPressEvent(event);
    }
}

// Validates, asks and closes, in that order. On a refusal or an error the dialog stays open and
// salvando_ is cleared, so that the user can correct the quantity.
QCoro::Task<void> InformarQuantidadeDialog::confirmar()
{
    if (salvando_) co_return;
    salvando_ = true;
    QPointer<InformarQuantidadeDialog> self(this);
    double value = quantidade_;
    // The exception is stored because C++ does not allow co_await inside a catch block; the error
    // dialog is awaited further down.
    std::exception_ptr failure;
    try {
        if (o_.onValidate) o_.onValidate(value);
    } catch (...) {
        failure = std::current_exception();
    }
    // Exactly 999 closes without a question, while 1000 asks. A failed validation skips the
    // question.
    if (!failure && value > 999) {
        try {
            auto ask = o_.confirmarQuantidade ? o_.confirmarQuantidade : askAgain;
            const std::optional<double> confirmed = co_await ask(this, o_.casasDecimaisUnidade, value);
            // Once the dialog is gone no member may be touched, not even salvando_.
            if (!self) co_return;
            if (!confirmed) {
                salvando_ = false;
                co_return;
            }
            // A question supplied by the caller may return another quantity, and that one becomes
            // the result.
            value = *confirmed;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // This also covers a question that threw after the dialog was destroyed.
    if (!self) co_return;
    if (failure) {
        co_await ErrorDialog::show(this, failure);
        if (self) self->salvando_ = false;
        co_return;
    }
    quantidade_ = value;
    closeWith(value);
    salvando_ = false;
}
