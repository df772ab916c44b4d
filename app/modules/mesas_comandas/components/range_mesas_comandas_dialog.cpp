/*
 * Lets the user choose a first and a last number in two numeric fields and hands them back as a
 * pair. Edits pass through each field's callback into `valorInicial_` and `valorFinal_`, truncated
 * to whole numbers. confirmar() validates both fields, checks their order and closes with a
 * two-element list, which show() turns into the result.
 */
#include "modules/mesas_comandas/components/range_mesas_comandas_dialog.h"

#include <algorithm>
#include <cmath>

#include <QLineEdit>
#include <QVBoxLayout>

#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/numeric_up_down_form_field_widget.h"
#include "shared/stores/observable.h"

namespace {

constexpr int kEspaco = 15;

DefaultDialog::Options opcoes(const QString& textButton, const QString& title)
{
    DefaultDialog::Options o;
    o.title = title;
    o.width = RangeMesasComandasDialog::kLargura;
    // The action receives the base dialog type, so the cast relies on these options being used for
    // a RangeMesasComandasDialog alone.
    o.actions = {DialogAction::text(
        textButton, [](DefaultDialog& d) { static_cast<RangeMesasComandasDialog&>(d).confirmar(); },
        QStringLiteral("Btn Confirmar"))};
    return o;
}

NumericUpDownFormFieldWidget* campo(const QString& label, bool required, double valor, std::function<void(double)> onChanged,
                                    std::function<void()> onSubmitted)
{
    NumericUpDownFormFieldWidget::Options o;
    o.label = label;
    o.required = required;
    o.initialValue = valor;
    o.minimo = RangeMesasComandasDialog::kMinimo;
    o.maximo = RangeMesasComandasDialog::kMaximo;
    o.step = 1;
    o.onChanged = std::move(onChanged);
    o.onSubmitted = std::move(onSubmitted);
    auto* f = new NumericUpDownFormFieldWidget(std::move(o));
    f->setObjectName(QStringLiteral("Input ") + label);
    return f;
}

}  // namespace

RangeMesasComandasDialog::RangeMesasComandasDialog(QWidget* context, const QString& textButton, const QString& title,
                                                   qint64 valorFinal, qint64 valorInicial, QWidget* subtitle,
                                                   bool valorInicialRequired)
    : DefaultDialog(context, new QWidget, opcoes(textButton, title))
{
    setObjectName(QStringLiteral("range mesas comandas"));
    // The first value first: it may raise the last one, which is then set as given.
    valorInicial_ = std::clamp(valorInicial, qint64(kMinimo), qint64(kMaximo));
    if (valorFinal_ < valorInicial_) valorFinal_ = valorInicial_;
    // Both values are held within the limits, so 0 becomes 1, but their order is not forced here:
    // 10 and 5 open as given, and confirmar() refuses them until one changes.
    valorFinal_ = std::clamp(valorFinal, qint64(kMinimo), qint64(kMaximo));

    QWidget* col = content();
    auto* layout = new QVBoxLayout(col);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (subtitle) {
        layout->addWidget(subtitle);
        layout->addSpacing(kEspaco);
    }
    // Submitting the first field moves on to the last. `final_` is read through `this` when the
    // lambda runs, so it may be created after it.
    inicial_ = campo(QStringLiteral("Inicial"), valorInicialRequired, double(valorInicial_),
                     [this](double v) { setValorInicial(v); }, [this] { final_->edit()->setFocus(); });
    final_ = campo(QStringLiteral("Final"), true, double(valorFinal_), [this](double v) { valorFinal_ = qint64(std::trunc(v)); },
                   [this] { confirmar(); });
    layout->addWidget(inicial_);
    layout->addSpacing(kEspaco);
    layout->addWidget(final_);
}

void RangeMesasComandasDialog::setValorInicial(double valor)
{
    valorInicial_ = qint64(std::trunc(valor));
    // With 1 to 5 on screen, a first value of 8 gives 8 to 8; going back to 3 then gives 3 to 8.
    if (valorFinal_ < valorInicial_) {
        valorFinal_ = valorInicial_;
        final_->setValue(double(valorFinal_));
    }
}

void RangeMesasComandasDialog::showEvent(QShowEvent* event)
{
    DefaultDialog::showEvent(event);
    // Only the first show moves the focus and selects the text; later show events leave the cursor
    // where the user put it.
    if (!focado_) {
        focado_ = true;
        inicial_->edit()->setFocus();
        inicial_->edit()->selectAll();
    }
}

void RangeMesasComandasDialog::confirmar()
{
    // Both results are taken before the test, so the second field is validated even when the first
    // one fails.
    const bool inicialOk = inicial_->validate();
    const bool finalOk = final_->validate();
    if (!inicialOk || !finalOk) return;
    if (valorFinal_ < valorInicial_) {
        detach(ErrorDialog::show(this, QStringLiteral("A numeração final deve ser maior ou igual a numeração inicial.")));
        return;
    }
    closeWith(QVariant::fromValue(QList<qint64>{valorInicial_, valorFinal_}));
}

QCoro::Task<std::optional<RangeMesasComandasResult>> RangeMesasComandasDialog::show(QWidget* context, QString textButton,
                                                                                   QString title, qint64 valorFinal,
                                                                                   qint64 valorInicial, QWidget* subtitle,
                                                                                   bool valorInicialRequired)
{
    auto* d = new RangeMesasComandasDialog(context, textButton, title, valorFinal, valorInicial, subtitle, valorInicialRequired);
    const QVariant r = co_await d->showAndWait();
    const auto par = r.value<QList<qint64>>();
    // The size test has to come before the list is indexed.
    if (r.isNull() || par.size() != 2) co_return std::nullopt;
    co_return RangeMesasComandasResult{par[0], par[1]};
}
