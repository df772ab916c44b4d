#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/components/dialogs/default_dialog.h"

class PdvController;
class QLabel;
class QVBoxLayout;

// The amount typed on the cash keypads: digits read as cents, never above 9.999.999.999,99.
class DigitosCentavos {
public:
    static constexpr double kValorMaximo = 9'999'999'999.99;
    // A digit or "00"; nothing is the backspace. A key that would pass the bound throws
    // ValorMaximoException naming it, and the digits stay as they were.
    void tecla(const std::optional<QString>& key);
    double valor() const;
    const QString& digitos() const { return digitos_; }

private:
    QString digitos_;
};

// The label over the amount, the amount in large type and the cents keypad of the cash dialogs,
// added to `col`; returns the amount's label. The label is named `nomeRotulo` when one is given.
QLabel* adicionarTecladoCentavos(QVBoxLayout* col, const QString& rotulo, const QString& nomeRotulo, const QString& nomeValor,
                                 const QString& nomeTeclado, std::function<void(const std::optional<QString>&)> tecla);
// The cents keypad alone (it takes the focus, so the physical digits reach it), added to `col`.
QWidget* adicionarSoTecladoCentavos(QVBoxLayout* col, const QString& nomeTeclado,
                                    std::function<void(const std::optional<QString>&)> tecla);

class StepStore;
// The confirmation of a cash dialog: its save step, then the receipt's when `imprimir` is given,
// under the stepper; `dialogo` closes with true once they ran.
QCoro::Task<void> confirmarMovimentoCaixa(DefaultDialog* dialogo, std::shared_ptr<StepStore> salvar,
                                          std::function<QCoro::Task<void>()> imprimir);

// The error of a refused key, shown once: keys refused while its dialog is open show nothing more.
class ErroDeTecla {
public:
    void mostrar(QWidget* dono, std::exception_ptr erro);

private:
    std::shared_ptr<bool> aberto_ = std::make_shared<bool>(false);
};

// "Abertura do Caixa": the opening float on the keypad, then "Confirmar suprimento" in the
// stepper. A zero float opens the register without a deposit.
class AberturaCaixaDialog : public DefaultDialog {
public:
    AberturaCaixaDialog(QWidget* context, std::shared_ptr<PdvController> controller, QString idDispositivo);
    // Shows the dialog over `context` for this device (or `idDispositivo`); completes when it closed.
    static QCoro::Task<void> show(QWidget* context, std::shared_ptr<PdvController> controller,
                                  std::optional<QString> idDispositivo = std::nullopt);

    void tecla(const std::optional<QString>& key);
    QCoro::Task<void> confirmar();
    double valor() const { return digitos_.valor(); }
    bool salvando() const { return salvando_; }
    QLabel* valorLabel() const { return valor_; }

private:
    void atualizar();
    std::shared_ptr<PdvController> c_;
    QString idDispositivo_;
    DigitosCentavos digitos_;
    bool salvando_ = false;
    ErroDeTecla erroDeTecla_;
    QLabel* valor_ = nullptr;
};
