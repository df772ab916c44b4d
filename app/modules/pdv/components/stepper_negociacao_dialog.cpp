/*
 * Puts one extra closing button beside the generic stepper and keeps its text, visibility and
 * enabled state in line with the steps. A reaction watches the current step, the started and
 * finished flags and the status of each step; a change makes the button be worked out again
 * through a policy function. The finishing and the deleting variants differ in that policy and in
 * the object name. Their show functions build the dialog and wait until it closes.
 */
#include "modules/pdv/components/stepper_negociacao_dialog.h"

#include <typeinfo>

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

#include "modules/pdv/components/excluir_negociacao.h"
#include "modules/pdv/components/step_nota_fiscal.h"

namespace {
QList<DialogAction> acaoNegociacao()
{
    // The action hands back the wrapper widget, not the button, so the button can be hidden while
    // its wrapper stays in the action bar.
    return {DialogAction{[](DefaultDialog& d) -> QWidget* {
        auto* espaco = new QWidget;
        auto* linha = new QHBoxLayout(espaco);
        linha->setContentsMargins(0, 0, 0, 0);
        auto* b = new QPushButton(QStringLiteral("OK"), espaco);
        b->setObjectName(QStringLiteral("btn fechar step"));
        b->setProperty("variant", "text");
        b->setCursor(Qt::PointingHandCursor);
        linha->addWidget(b);
        // A hidden child takes no room in a layout, so the width measured here with the text "OK"
        // is what keeps the space open.
        espaco->setMinimumWidth(b->sizeHint().width());
        QObject::connect(b, &QPushButton::clicked, &d, [&d] { d.dismiss(); });
        // Stored as a plain QObject pointer because botao() reads the property back with that
        // exact type; a change of name or type on one side must be made on the other.
        espaco->setProperty("stepperNegociacaoBotao", QVariant::fromValue(static_cast<QObject*>(b)));
        return espaco;
    }}};
}
}  // namespace

// The steps go by copy both to the base and to the new controller, which therefore share the same
// step objects. Moving the vector into one of them could leave the other with an empty list.
StepperNegociacaoDialog::StepperNegociacaoDialog(QWidget* context, std::vector<std::shared_ptr<StepStore>> steps,
                                                 Politica politica)
    : StepperLoadingDialog(context, steps, acaoNegociacao(), std::make_shared<StepperLoadingController>(true, steps), true),
      politica_(std::move(politica))
{
    setObjectName(QStringLiteral("stepperNegociacaoDialog"));
    reacao_ = std::make_unique<Reaction<QString>>(
        [c = &controller()] {
            // The signature is one text, so a change in any part makes it differ. With the
            // operation not finished, the stepper started and two steps whose statuses have the
            // integer values 2 and 0, it ends in "0120".
            QString sig = QString::number(quintptr(c->stepCurrent())) + QString::number(c->operacaoFinalizada()) +
                          QString::number(c->iniciado());
            for (const auto& s : c->steps()) sig += QString::number(int(s->status()));
            return sig;
        },
        [this](const QString&) { atualizar(); });
    // Sets the button once directly, so its first state does not depend on a later change of the
    // signature.
    atualizar();
}

StepperNegociacaoDialog::~StepperNegociacaoDialog() = default;

QPushButton* StepperNegociacaoDialog::botao() const
{
    // Action widgets without the property give a null pointer and are passed over; the first one
    // that has it wins.
    for (QWidget* w : actionWidgets())
        if (QObject* b = w->property("stepperNegociacaoBotao").value<QObject*>()) return qobject_cast<QPushButton*>(b);
    return nullptr;
}

void StepperNegociacaoDialog::atualizar()
{
    // The current step, both flags and the step's status used below are also part of the signature
    // in the constructor. A new input for the button has to be added there too, or the button
    // would keep an old state.
    QPushButton* b = botao();
    if (!b) return;
    StepperLoadingController& c = controller();
    StepStore* atual = c.stepCurrent.peek();
    // The policy is also called when there is no current step, so it has to accept null. An empty
    // policy means the normal button.
    const Botao modo = politica_ ? politica_(atual) : Botao::normal;
    // A stepper that has not started yet counts as running, which keeps the button disabled before
    // the first step begins.
    const bool rodando = !c.iniciado.peek() || (atual && atual->status.peek() == EnumStepStatus::loading);
    b->setText(c.textButtonDisplay());
    // Hidden inside its space, so the bar keeps its layout while a note step is current.
    b->setVisible(modo != Botao::oculto);
    b->setEnabled(modo == Botao::normal && !rodando && !c.operacaoFinalizada.peek());
}

// The null test has to come first: typeid on a dereferenced null pointer throws std::bad_typeid.
StepperNegociacaoDialog::Botao StepperFinalizarNegociacaoDialog::politica(StepStore* atual)
{
    // The exact kind: a step derived from the note step is not one.
    if (atual && typeid(*atual) == typeid(StepNotaFiscal)) return StepperNegociacaoDialog::Botao::oculto;
    return StepperNegociacaoDialog::Botao::normal;
}

StepperNegociacaoDialog* StepperFinalizarNegociacaoDialog::criar(QWidget* context, std::vector<std::shared_ptr<StepStore>> steps)
{
    auto* d = new StepperNegociacaoDialog(context, std::move(steps), &StepperFinalizarNegociacaoDialog::politica);
    // Replaces the general object name given by the constructor, so the two variants can be told
    // apart.
    d->setObjectName(QStringLiteral("stepperFinalizarNegociacaoDialog"));
    return d;
}

QCoro::Task<void> StepperFinalizarNegociacaoDialog::show(QWidget* context, std::vector<std::shared_ptr<StepStore>> steps)
{
    auto* d = criar(context, std::move(steps));
    co_await d->showAndWait();
}

// Only the exact class matches here as well. The button stays visible but cannot be pressed,
// unlike the empty space of the finishing variant.
StepperNegociacaoDialog::Botao StepperExcluirNegociacaoDialog::politica(StepStore* atual)
{
    if (atual && typeid(*atual) == typeid(StepCancelarTransacaoPosStore)) return StepperNegociacaoDialog::Botao::desabilitado;
    return StepperNegociacaoDialog::Botao::normal;
}

StepperNegociacaoDialog* StepperExcluirNegociacaoDialog::criar(QWidget* context, std::vector<std::shared_ptr<StepStore>> steps)
{
    auto* d = new StepperNegociacaoDialog(context, std::move(steps), &StepperExcluirNegociacaoDialog::politica);
    d->setObjectName(QStringLiteral("stepperExcluirNegociacaoDialog"));
    return d;
}

QCoro::Task<void> StepperExcluirNegociacaoDialog::show(QWidget* context, std::vector<std::shared_ptr<StepStore>> steps)
{
    auto* d = criar(context, std::move(steps));
    co_await d->showAndWait();
}
