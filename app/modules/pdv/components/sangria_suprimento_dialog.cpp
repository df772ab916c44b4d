/*
 * Runs a cash withdrawal or deposit at the register from typed amount to saved movement. Keypad
 * input goes through tecla into digitos_, and atualizar redraws the amount and enables the confirm
 * button from it. confirmar then checks a withdrawal against the cash figure given at opening,
 * asks for a note, and hands the save, drawer and optional receipt to the stepper. tipo_ decides
 * the sign, the texts and which controller call is made, while salvando_ keeps a second
 * confirmation from starting during the first.
 */
#include "modules/pdv/components/sangria_suprimento_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "modules/pdv/pdv_controller.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/stepper_loading/step_store.h"
#include "shared/components/dialogs/stepper_loading/stepper_loading_dialog.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/extensions/double_extension.h"

namespace {
QString nomeTipoMovimento(SangriaSuprimentoType t) { return t == SangriaSuprimentoType::Sangria ? QStringLiteral("Sangria") : QStringLiteral("Suprimento"); }
}  // namespace

SangriaSuprimentoDialog::SangriaSuprimentoDialog(QWidget* context, std::shared_ptr<PdvController> controller, SangriaSuprimentoType tipo,
                                                 double disponivelEmCaixa)
    : DefaultDialog(context, new QWidget,
                    [] {
                        DefaultDialog::Options o;
                        o.textCancelButton = QStringLiteral("CANCELAR");
                        o.width = 400;
                        // The options are built before this object exists, so the callback can't
                        // capture it and downcasts the dialog it receives instead. The last string
                        // is the name botaoConfirmar searches for; change both together.
                        o.actions = {DialogAction::text(
                            QStringLiteral("CONFIRMAR"),
                            [](DefaultDialog& d) { detach(static_cast<SangriaSuprimentoDialog&>(d).confirmar()); },
                            QStringLiteral("Btn confirmar movimento"))};
                        return o;
                    }()),
      c_(std::move(controller)), tipo_(tipo), disponivel_(disponivelEmCaixa)
{
    setObjectName(QStringLiteral("SangriaSuprimentoDialog"));
    setBarrierDismissible(false);
    // Enter on the main keyboard or the numeric pad confirms without going through the button, so
    // its disabled state does not stop this path; confirmar repeats the zero check itself.
    options_.onKey = [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) detach(confirmar());
    };
    auto* col = new QVBoxLayout(content());
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* linha = new QHBoxLayout;
    auto* rotuloDisponivel = new QLabel(QStringLiteral("Disponível em caixa"));
    rotuloDisponivel->setStyleSheet(QStringLiteral("font-size: 14px; color: #616161;"));
    linha->addWidget(rotuloDisponivel);
    linha->addStretch(1);
    auto* disponivel = new QLabel(DoubleExtension::money(disponivel_));
    disponivel->setObjectName(QStringLiteral("disponivelEmCaixa"));
    disponivel->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600;"));
    linha->addWidget(disponivel);
    col->addLayout(linha);
    col->addSpacing(12);
    valor_ = adicionarTecladoCentavos(col, nomeTipoMovimento(tipo_), QStringLiteral("tipoMovimento"), QStringLiteral("valorMovimento"),
                                      QStringLiteral("tecladoMovimento"), [this](const std::optional<QString>& k) { tecla(k); });
    // Must come after valor_ is assigned, since atualizar writes to that label; it also sets the
    // button's initial state.
    atualizar();
}

QPushButton* SangriaSuprimentoDialog::botaoConfirmar() const
{
    return findChild<QPushButton*>(QStringLiteral("Btn confirmar movimento"));
}

double SangriaSuprimentoDialog::valorComSinal() const
{
    return tipo_ == SangriaSuprimentoType::Sangria ? -digitos_.valor() : digitos_.valor();
}

void SangriaSuprimentoDialog::validarSangria(double valor, double disponivelEmCaixa)
{
    // Both in whole cents: the cash available itself may be taken out, one cent more may not.
    if (std::llround(valor * 100) > std::llround(DoubleExtension::toRound(disponivelEmCaixa, 2) * 100))
        throw AppException(QStringLiteral("O valor da sangria não pode ultrapassar o valor disponível em caixa."));
}

void SangriaSuprimentoDialog::tecla(const std::optional<QString>& key)
{
    // A key that digitos_ refuses by throwing is reported here and goes no further; the display is
    // refreshed either way.
    try {
        digitos_.tecla(key);
    } catch (const std::exception&) {
        erroDeTecla_.mostrar(this, std::current_exception());
    }
    atualizar();
}

void SangriaSuprimentoDialog::atualizar()
{
    const QString texto = DoubleExtension::money(digitos_.valor());
    valor_->setText(tipo_ == SangriaSuprimentoType::Sangria ? QStringLiteral("-") + texto : texto);
    if (QPushButton* b = botaoConfirmar()) b->setEnabled(digitos_.valor() != 0);
}

QCoro::Task<void> SangriaSuprimentoDialog::confirmar()
{
    if (salvando_ || closing() || digitos_.valor() == 0) co_return;
    const bool sangria = tipo_ == SangriaSuprimentoType::Sangria;
    // Signed for the save and the receipt: 50.00 typed for a withdrawal travels as -50.00, while
    // the limit check and the question use the positive 50.00.
    const double valor = valorComSinal();
    salvando_ = true;
    // The dialog may be destroyed during any wait below, so members are touched again only after
    // self is checked.
    QPointer<SangriaSuprimentoDialog> self(this);
    // The step lambdas hold this copy of the controller, not the dialog, so they don't depend on
    // its lifetime.
    auto c = c_;
    std::exception_ptr falha;
    try {
        // Thrown inside the try, a refusal reaches the error dialog below before any note is asked
        // for. Deposits have no upper limit here.
        if (sangria) validarSangria(digitos_.valor(), disponivel_);
        const QString nome = nomeTipoMovimento(tipo_);
        const QString movimento = sangria ? QStringLiteral("uma sangria") : QStringLiteral("um suprimento");
        // Shared with the callback, so the text stays valid whichever of the two finishes last.
        auto nota = std::make_shared<QString>();
        auto perguntando = ObservationDialog::show(
            this, QStringLiteral("Você está fazendo ") + movimento + QStringLiteral(" de ") + DoubleExtension::money(digitos_.valor()) + QStringLiteral("."),
            [nota](const QString& t) { *nota = t; }, nome);
        const std::optional<bool> confirmado = co_await std::move(perguntando);
        if (!self) co_return;
        // Both a false answer and no answer skip the save, leaving the typed amount in place.
        if (confirmado == true) {
            const std::optional<QString> observacao = nota->trimmed().isEmpty() ? std::nullopt : std::optional<QString>(nota->trimmed());
            auto salvar = std::make_shared<StepStore>(
                QStringLiteral("Confirmar ") + nome.toLower(), QStringLiteral("Confirmando ") + nome.toLower() + QStringLiteral("..."),
                [c, sangria, valor, observacao](StepStore&, bool) -> QCoro::Task<void> {
                    auto salvando = sangria ? c->realizarSangria(valor, observacao) : c->realizarSuprimento(valor, observacao);
                    // A false result becomes an exception, so the drawer opens only after a
                    // successful save.
                    if (!co_await std::move(salvando))
                        throw AppException(sangria ? QStringLiteral("Não foi possível salvar a sangria.")
                                                   : QStringLiteral("Não foi possível salvar o suprimento."));
                    auto gaveta = c->abrirGavetaDoCaixa();
                    co_await std::move(gaveta);
                },
                sangria ? QStringLiteral("Sangria confirmada") : QStringLiteral("Suprimento confirmado"));
            std::function<QCoro::Task<void>()> imprimir;
            if (c->imprimeComprovanteMovimento(tipo_))
                imprimir = [c, sangria, observacao, valor]() -> QCoro::Task<void> {
                    auto imprimindo = c->imprimirSangriaSuprimento(sangria, observacao, valor);
                    co_await std::move(imprimindo);
                };
            auto confirmando = confirmarMovimentoCaixa(this, std::move(salvar), std::move(imprimir));
            co_await std::move(confirmando);
        }
    } catch (...) {
        // co_await is not allowed inside a catch handler, so the exception is kept and shown
        // afterwards.
        falha = std::current_exception();
    }
    if (!self) co_return;
    if (falha) {
        auto erro = ErrorDialog::show(self, falha);
        co_await std::move(erro);
    }
    // Cleared only once the error dialog has finished, so Enter can't start another confirmation
    // meanwhile; self is checked again because that was one more wait.
    if (self) self->salvando_ = false;
}

QCoro::Task<void> SangriaSuprimentoDialog::show(QWidget* context, std::shared_ptr<PdvController> controller, SangriaSuprimentoType tipo,
                                                double disponivelEmCaixa)
{
    auto* d = new SangriaSuprimentoDialog(context, std::move(controller), tipo, disponivelEmCaixa);
    auto espera = d->showAndWait();
    co_await std::move(espera);
}
