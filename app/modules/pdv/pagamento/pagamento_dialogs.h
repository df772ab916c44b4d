#pragma once

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/pdv/submodules/venda/dtos/enum_forma_pagamento.h"
#include "shared/components/dialogs/default_dialog.h"

class QLabel;
class NumericKeyboardWidget;

// The amount typed in the amount dialog: cents from the right; the first key after opening
// replaces the proposed amount.
class ValorFormaPagamentoDigitado {
public:
    static constexpr double kValorMaximo = 9'999'999'999.99;
    explicit ValorFormaPagamentoDigitado(double proposto);
    // A digit or "00"; above the maximum throws "O valor máximo é 9.999.999.999,99" and keeps the amount.
    void digito(const QString& d);
    void apagar();
    void somarCedula(double cedula);
    // The same check as a digit, on the amount as it stands.
    void validarTotal(const QString& sufixo = QString()) const;
    double valor() const;
    const QString& texto() const { return texto_; }

private:
    QString texto_;
    bool editado_ = false;
};

// Asks the amount of one payment on a keypad, with banknote buttons for cash.
class InformarValorFormaPagamentoDialog : public DefaultDialog {
    Q_OBJECT
public:
    InformarValorFormaPagamentoDialog(QWidget* context, double restante, double proposto, bool valoresRapidos);
    // The confirmed amount (above 0), or nothing when cancelled.
    static QCoro::Task<std::optional<double>> show(QWidget* context, double restante, double proposto, bool valoresRapidos);

    double valor() const { return valor_.valor(); }
    void tecla(const std::optional<QString>& key);
    void cedula(double v);
    void confirmar();

protected:
    void showEvent(QShowEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void refresh();
    QCoro::Task<void> mostrarErro(QString message, bool doTeclado);

    ValorFormaPagamentoDigitado valor_;
    bool erroAberto_ = false;
    QLabel* total_ = nullptr;
    NumericKeyboardWidget* keyboard_ = nullptr;
};

// "Selecione o tipo do cartão": C, D, A or R (or a tap); none when closed otherwise.
class SelecionarTipoCartaoDialog : public DefaultDialog {
    Q_OBJECT
public:
    explicit SelecionarTipoCartaoDialog(QWidget* context);
    static QCoro::Task<std::optional<EnumFormaPagamento>> show(QWidget* context);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void escolher(EnumFormaPagamento forma);
    bool escolhido_ = false;
};

// "Cancelar pagamentos": true for "SIM", false for "NÃO" or any other closing.
class CancelarPagamentosDialog : public DefaultDialog {
    Q_OBJECT
public:
    static QString mensagemPadrao();
    CancelarPagamentosDialog(QWidget* context, const QString& mensagem, std::optional<EnumFormaPagamento> forma);
    static QCoro::Task<bool> show(QWidget* context, const QString& mensagem = QString(),
                                  std::optional<EnumFormaPagamento> forma = std::nullopt);
};
