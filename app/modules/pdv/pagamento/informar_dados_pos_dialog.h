#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/pdv/pagamento/controllers/i_pagamento_host.h"
#include "modules/pdv/submodules/venda/dtos/enum_forma_pagamento.h"
#include "shared/components/dialogs/default_dialog.h"

class InstituicaoFinanceiraStore;
class QComboBox;
class QLabel;
class QLineEdit;
class VendaFormaPagamentoStore;

// The brands sorted by their description, accents and case aside.
std::vector<EnumBandeiraCartao> bandeirasOrdenadas();

// "Informações POS": institution, brand and authorisation number of a card payment made on a
// terminal the system does not drive. Only "CONFIRMAR" writes them into the payment.
class InformarDadosPosDialog : public DefaultDialog {
    Q_OBJECT
public:
    InformarDadosPosDialog(QWidget* context, std::vector<std::shared_ptr<InstituicaoFinanceiraStore>> instituicoes,
                           std::optional<DadosPosConfig> config, std::shared_ptr<VendaFormaPagamentoStore> pagamento);
    // The payment after "CONFIRMAR"; null after "CANCELAR".
    static QCoro::Task<std::shared_ptr<VendaFormaPagamentoStore>> show(
        QWidget* context, std::vector<std::shared_ptr<InstituicaoFinanceiraStore>> instituicoes,
        std::optional<DadosPosConfig> config, std::shared_ptr<VendaFormaPagamentoStore> pagamento);

    bool obrigatorioInstituicao() const;
    bool obrigatorioBandeira() const;
    bool obrigatorioAutorizacao() const;
    QComboBox* instituicaoCombo() const { return instituicao_; }
    QComboBox* bandeiraCombo() const { return bandeira_; }
    QLineEdit* autorizacaoEdit() const { return autorizacao_; }
    // Validates and writes; false (with the messages shown) when a required field is empty.
    bool confirmar();

private:
    std::vector<std::shared_ptr<InstituicaoFinanceiraStore>> instituicoes_;
    std::optional<DadosPosConfig> config_;
    std::shared_ptr<VendaFormaPagamentoStore> pagamento_;
    QComboBox* instituicao_ = nullptr;
    QComboBox* bandeira_ = nullptr;
    QLineEdit* autorizacao_ = nullptr;
    QLabel* erroInstituicao_ = nullptr;
    QLabel* erroBandeira_ = nullptr;
    QLabel* erroAutorizacao_ = nullptr;
};
