/*
 * Takes the opening amount of a cash register from a numeric keypad and opens the register with
 * it. Keys build a string of digits read as cents, which is checked against a maximum and shown as
 * money after each key. Confirming runs the opening, and the receipt when one is due, as steps of
 * a stepper dialog, then closes this one. The keypad builders, the key error display and
 * confirmarMovimentoCaixa get their widgets and actions as parameters and do not depend on the
 * opening dialog.
 */
#include "modules/pdv/components/abertura_caixa_dialog.h"

#include <cmath>

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "modules/pdv/pdv_controller.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/stepper_loading/step_store.h"
#include "shared/components/dialogs/stepper_loading/stepper_loading_dialog.h"
#include "shared/components/keyboard/numeric_keyboard_widget.h"
#include "shared/repositories/base_centralizada_context.h"
#include "utilvano/exceptions/valor_maximo_exception.h"
#include "utilvano/extensions/double_extension.h"

// ---- DigitosCentavos ----

void DigitosCentavos::tecla(const std::optional<QString>& key)
{
    // No value means erase the last digit; with nothing typed it has no effect.
    if (!key) {
        if (!digitos_.isEmpty()) digitos_.chop(1);
        return;
    }
    // Checked before it is stored, so a refused key leaves the amount as it was. A key may bring
    // more than one digit: 15 followed by 00 gives 1500, which is 15.00.
    const QString candidato = digitos_ + *key;
    // Compared in whole cents, so the bound itself is accepted and one cent more is not.
    if (candidato.toDouble() > std::round(kValorMaximo * 100)) throw utilvano::ValorMaximoException(kValorMaximo);
    // Leading zeros are kept: 0, 0, 5 is worth 0.05 and takes three erasures to clear.
    digitos_ = candidato;
}

// Returns the value label still empty; the caller keeps it and sets its text after each key, since
// the keypad only reports keys to the callback.
QLabel* adicionarTecladoCentavos(QVBoxLayout* col, const QString& rotulo, const QString& nomeRotulo, const QString& nomeValor,
                                 const QString& nomeTeclado, std::function<void(const std::optional<QString>&)> tecla)
{
    auto* titulo = new QLabel(rotulo);
    if (!nomeRotulo.isEmpty()) titulo->setObjectName(nomeRotulo);
    titulo->setStyleSheet(QStringLiteral("font-size: 12px; color: #616161;"));
    col->addWidget(titulo);
    auto* valor = new QLabel;
    valor->setObjectName(nomeValor);
    valor->setStyleSheet(QStringLiteral("font-size: 32px; font-weight: 700;"));
    col->addWidget(valor);
    col->addSpacing(12);
    adicionarSoTecladoCentavos(col, nomeTeclado, std::move(tecla));
    return valor;
}

QWidget* adicionarSoTecladoCentavos(QVBoxLayout* col, const QString& nomeTeclado, std::function<void(const std::optional<QString>&)> tecla)
{
    NumericKeyboardWidget::Options ko;
    ko.keySize = 30;
    ko.doubleZero = true;
    ko.requestFocus = true;
    auto* teclado = new NumericKeyboardWidget(std::move(tecla), ko);
    teclado->setObjectName(nomeTeclado);
    col->addWidget(teclado);
    return teclado;
}

void ErroDeTecla::mostrar(QWidget* dono, std::exception_ptr erro)
{
    // Further errors are dropped while one is on screen, so repeated keys past the limit do not
    // stack dialogs.
    if (*aberto_) return;
    *aberto_ = true;
    // The coroutine captures nothing and shares ownership of the flag, so it can still clear it if
    // the ErroDeTecla is destroyed while the message is open.
    detach([](QWidget* dono, QString texto, std::shared_ptr<bool> aberto) -> QCoro::Task<void> {
        auto dialogo = ErrorDialog::show(dono, texto);
        co_await std::move(dialogo);
        *aberto = false;
    }(dono, ErrorDialog::textOf(erro), aberto_));
}

double DigitosCentavos::valor() const
{
    if (digitos_.isEmpty()) return 0.0;
    // Digits 1234 become 12.34; rounding removes the binary residue that multiplying by 0.01 can
    // leave.
    return DoubleExtension::toRound(digitos_.toDouble() * 0.01, 2);
}

// ---- AberturaCaixaDialog ----

AberturaCaixaDialog::AberturaCaixaDialog(QWidget* context, std::shared_ptr<PdvController> controller, QString idDispositivo)
    : DefaultDialog(context, new QWidget,
                    [] {
                        DefaultDialog::Options o;
                        o.title = QStringLiteral("Abertura do Caixa");
                        o.textCancelButton = QStringLiteral("CANCELAR");
                        o.width = 400;
                        // The options are built before this object's own members, so the action
                        // gets its dialog as an argument when pressed, by which time the cast is
                        // valid.
                        o.actions = {DialogAction::text(
                            QStringLiteral("ABRIR CAIXA"),
                            [](DefaultDialog& d) { detach(static_cast<AberturaCaixaDialog&>(d).confirmar()); },
                            QStringLiteral("Btn abrir caixa"))};
                        return o;
                    }()),
      c_(std::move(controller)), idDispositivo_(std::move(idDispositivo))
{
    setObjectName(QStringLiteral("AberturaCaixaDialog"));
    setBarrierDismissible(false);
    // Enter does the same as the button; repeats during a save are stopped by salvando_ in
    // confirmar.
    options_.onKey = [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) detach(confirmar());
    };
    auto* col = new QVBoxLayout(content());
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    valor_ = adicionarTecladoCentavos(col, QStringLiteral("Suprimento"), QString(), QStringLiteral("valorAbertura"),
                                      QStringLiteral("tecladoAbertura"), [this](const std::optional<QString>& k) { tecla(k); });
    atualizar();
}

void AberturaCaixaDialog::tecla(const std::optional<QString>& key)
{
    // Qt does not support exceptions leaving an event handler, so a key over the maximum ends here
    // as a message.
    try {
        digitos_.tecla(key);
    } catch (const std::exception&) {
        erroDeTecla_.mostrar(this, std::current_exception());
    }
    atualizar();
}

void AberturaCaixaDialog::atualizar() { valor_->setText(DoubleExtension::money(digitos_.valor())); }

QCoro::Task<void> AberturaCaixaDialog::confirmar()
{
    // Keeps a second press from opening the register twice. The flag is released at the end, so
    // the user can try again after a failure.
    if (salvando_ || closing()) co_return;
    salvando_ = true;
    // The dialog may be destroyed during a wait. What the steps need is copied out of it first,
    // and self is tested after each wait before the dialog is touched.
    QPointer<AberturaCaixaDialog> self(this);
    auto c = c_;
    const QString id = idDispositivo_;
    const double valor = digitos_.valor();
    std::exception_ptr falha;
    try {
        const QString tipo = QStringLiteral("Suprimento");
        auto salvar = std::make_shared<StepStore>(
            QStringLiteral("Confirmar suprimento"), QStringLiteral("Confirmando ") + tipo.toLower() + QStringLiteral("..."),
            [c, id, valor](StepStore&, bool) -> QCoro::Task<void> {
                auto abrindo = c->abrirCaixa(id, valor, QDateTime::currentDateTime());
                co_await std::move(abrindo);
            },
            valor != 0 ? QStringLiteral("Suprimento confirmado") : QStringLiteral("Caixa aberto sem suprimento."));
        std::function<QCoro::Task<void>()> imprimir;
        // With an amount of 0, or with the receipt turned off, imprimir stays empty and the saving
        // step runs alone.
        if (valor > 0 && c->imprimeComprovanteMovimento(SangriaSuprimentoType::Suprimento))
            imprimir = [c, valor]() -> QCoro::Task<void> {
                auto imprimindo = c->imprimirSangriaSuprimento(false, std::nullopt, valor);
                co_await std::move(imprimindo);
            };
        auto confirmando = confirmarMovimentoCaixa(this, std::move(salvar), std::move(imprimir));
        co_await std::move(confirmando);
    } catch (...) {
        // A handler cannot contain co_await, so the exception is kept and shown after it.
        falha = std::current_exception();
    }
    if (!self) co_return;
    if (falha) {
        auto erro = ErrorDialog::show(self, falha);
        co_await std::move(erro);
    }
    if (self) self->salvando_ = false;
}

// Saving comes before printing, so the receipt step follows the movement it records. An exception
// from the stepper goes to the caller and skips the close, which leaves the dialog open for
// another attempt.
QCoro::Task<void> confirmarMovimentoCaixa(DefaultDialog* dialogo, std::shared_ptr<StepStore> salvar,
                                          std::function<QCoro::Task<void>()> imprimir)
{
    QPointer<DefaultDialog> self(dialogo);
    std::vector<std::shared_ptr<StepStore>> passos{std::move(salvar)};
    if (imprimir) passos.push_back(std::make_shared<StepImpressora>(std::move(imprimir)));
    auto stepper = StepperLoadingDialog::show(dialogo, std::move(passos), {}, false);
    co_await std::move(stepper);
    if (self) self->closeWith(true);
}

QCoro::Task<void> AberturaCaixaDialog::show(QWidget* context, std::shared_ptr<PdvController> controller, std::optional<QString> idDispositivo)
{
    // Without an id, the device of the current context is used. The caller resumes once the wait
    // on the dialog ends and is not told whether the register was opened.
    auto* d = new AberturaCaixaDialog(context, std::move(controller), idDispositivo.value_or(BaseCentralizadaContext::idDispositivo()));
    auto espera = d->showAndWait();
    co_await std::move(espera);
}
