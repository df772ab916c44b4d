#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/pdv/components/abertura_caixa_dialog.h"
#include "modules/pdv/pdv_caixa_tipos.h"

class QPushButton;

// A withdrawal ("Sangria") or a deposit ("Suprimento") of cash: the amount on the keypad, the
// note, then the save and the drawer in the stepper. A withdrawal never passes the cash
// available in the register.
class SangriaSuprimentoDialog : public DefaultDialog {
public:
    SangriaSuprimentoDialog(QWidget* context, std::shared_ptr<PdvController> controller, SangriaSuprimentoType tipo,
                            double disponivelEmCaixa);
    static QCoro::Task<void> show(QWidget* context, std::shared_ptr<PdvController> controller, SangriaSuprimentoType tipo,
                                  double disponivelEmCaixa);

    void tecla(const std::optional<QString>& key);
    QCoro::Task<void> confirmar();
    double valor() const { return digitos_.valor(); }
    // The amount as stored: negative for a withdrawal.
    double valorComSinal() const;
    bool salvando() const { return salvando_; }
    QPushButton* botaoConfirmar() const;
    // Throws the refusal of a withdrawal above the cash available.
    static void validarSangria(double valor, double disponivelEmCaixa);

private:
    void atualizar();
    std::shared_ptr<PdvController> c_;
    SangriaSuprimentoType tipo_;
    double disponivel_;
    DigitosCentavos digitos_;
    bool salvando_ = false;
    ErroDeTecla erroDeTecla_;
    QLabel* valor_ = nullptr;
};
