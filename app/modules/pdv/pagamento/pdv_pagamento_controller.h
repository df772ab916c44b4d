#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/pdv/pagamento/pagamento_rateio.h"
#include "modules/pdv/submodules/venda/dtos/enum_forma_pagamento.h"
#include "shared/stores/observable.h"

class IPagamentoHost;
class QWidget;
class VendaFormaPagamentoStore;
class VendaStore;

// What the payment logic asks of its page: the dialogs and the short emphasis of the amounts.
class IPagamentoUi {
public:
    virtual ~IPagamentoUi() = default;
    // The amount dialog; 0 when it was closed without an amount.
    virtual QCoro::Task<double> informarValor(double restante, double proposto, bool dinheiro) = 0;
    // "Selecione o tipo do cartão"; none when closed without a choice.
    virtual QCoro::Task<std::optional<EnumFormaPagamento>> selecionarTipoCartao() = 0;
    virtual QCoro::Task<bool> confirmar(const QString& titulo, const QString& texto, const QString& botao) = 0;
    // "Cancelar pagamentos": true for "SIM".
    virtual QCoro::Task<bool> cancelarPagamentos(const QString& mensagem, std::optional<EnumFormaPagamento> forma) = 0;
    // The POS data dialog for one payment; false when cancelled.
    virtual QCoro::Task<bool> informarDadosPos(std::shared_ptr<VendaFormaPagamentoStore> pagamento) = 0;
    virtual QCoro::Task<void> showError(std::exception_ptr error) = 0;
    virtual QCoro::Task<void> inProgress(const QString& mensagem, std::function<QCoro::Task<void>()> operacao) = 0;
    virtual void destacar() = 0;
    virtual void rolarParaFim() = 0;
    virtual QWidget* context() = 0;
};

// The payment page's logic over the open sale of its host: adding, changing and removing
// payments, the re-spreading, the typed amount and the save-or-finish action.
class PdvPagamentoController {
public:
    PdvPagamentoController(IPagamentoHost& host, IPagamentoUi& ui, std::shared_ptr<VendaStore> vendaEntregue = nullptr,
                           bool popToPDV = false);

    std::shared_ptr<VendaStore> venda() const;
    bool vendaEntregue() const { return vendaEntregue_ != nullptr; }
    bool popToPDV() const { return popToPDV_; }

    // Keys and the finish action are taken only while ready.
    Observable<bool> pronto{false};
    void setPronto(bool v) { pronto = v; }
    ValorDigitado digitado;
    std::function<QDateTime()> agora = [] { return QDateTime::currentDateTime(); };

    // ---- payments ----
    QCoro::Task<void> adicionarFormaPagamento(EnumFormaPagamento forma);
    QCoro::Task<void> onCartaoPressed();
    bool dialogoCartaoAberto() const { return dialogoCartao_; }
    QCoro::Task<void> alterarValor(std::shared_ptr<VendaFormaPagamentoStore> pagamento);
    void alterarVencimento(const std::shared_ptr<VendaFormaPagamentoStore>& pagamento, const QDateTime& data);
    QCoro::Task<void> alterarInformacoesPos(std::shared_ptr<VendaFormaPagamentoStore> pagamento);
    QCoro::Task<void> removerPagamento(std::shared_ptr<VendaFormaPagamentoStore> pagamento);
    QCoro::Task<void> onDescontoPressed();
    QCoro::Task<void> onTaxaPressed();

    // ---- the digit keys on the last payment ----
    std::shared_ptr<VendaFormaPagamentoStore> ultimoPagamento() const;
    void digitar(QChar digito);
    void apagarDigito();
    void removerUltimo();

    // ---- finishing ----
    bool podeFinalizarPeloBotao() const;
    bool podeFinalizarPeloTeclado() const;
    // Answers true when the page was left (finished).
    QCoro::Task<bool> salvarOuFinalizar(bool finalizarVenda = true);
    // The leave handler: false while the page must stay.
    QCoro::Task<bool> podeSair();

    // Refusals checked by the page's buttons and keys.
    bool temItemAtivo() const;

private:
    QCoro::Task<void> incluir(EnumFormaPagamento forma, double valor, bool modificado, std::optional<QDateTime> vencimento);
    QCoro::Task<void> mostrarErroDigitado(std::exception_ptr erro);

    IPagamentoHost& host_;
    IPagamentoUi& ui_;
    std::shared_ptr<VendaStore> vendaEntregue_;
    bool popToPDV_;
    bool dialogoCartao_ = false;
    bool erroDigitadoAberto_ = false;
};
