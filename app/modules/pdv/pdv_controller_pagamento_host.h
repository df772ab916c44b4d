#pragma once

#include <functional>
#include <memory>

#include <QColor>

#include "modules/pdv/pagamento/controllers/i_pagamento_host.h"

class IInstituicaoFinanceiraService;
class PdvController;

// The payment pages' view of the sale screen's controller: one per module, over the one shared
// controller.
class PdvPagamentoHost : public IPagamentoHost {
public:
    struct Ambiente {
        std::shared_ptr<IInstituicaoFinanceiraService> instituicoes;
        PermissoesOperadorFonte permissoes;
        std::shared_ptr<ISolicitarPermissaoAdmin> supervisor;
        // The application's primary colour (the discount dialog marks the chosen kind with it).
        std::function<QColor()> corDestaque;
        // Back to the sale screen after the page finished its own sale.
        std::function<void()> voltarAoCaixa;
        // Leaves the sale screen after an attendance was finished.
        std::function<void()> voltarAosAtendimentos;
        // Reverses one payment's card transaction on the terminal that charged it; without it an
        // active transaction cannot be reversed from here.
        std::function<QCoro::Task<void>(QWidget* context, std::shared_ptr<VendaFormaPagamentoStore> pagamento)> cancelarTransacaoPos;
        // The static PIX code of the sale's unsaved PIX payments; without it finishing goes on.
        std::function<QCoro::Task<bool>(QWidget* context, std::shared_ptr<VendaStore> venda)> qrCodePix;
        // The sale's payment orders followed on the service; without it the page shows none.
        std::shared_ptr<OrdemPagamentoLoadController> ordensPagamento;
    };

    PdvPagamentoHost(std::shared_ptr<PdvController> controller, Ambiente ambiente);

    std::shared_ptr<VendaStore> venda() const override;
    void setVenda(std::shared_ptr<VendaStore> venda) override;
    QString idDispositivo() const override;
    QCoro::Task<void> validarCaixaAberto() override;
    void verificarCaixaAberto() override;
    QCoro::Task<void> carregarNfeConfig() override;
    std::optional<DadosPosConfig> dadosPosConfig() const override;
    bool verificaInformacoesPosHabilitado() const override;
    std::vector<std::shared_ptr<InstituicaoFinanceiraStore>> getInstituicoesFinanceiras() override;
    bool atendimentoComCaixaAberto() const override;
    bool visibleCaixaFechadoMesasDelivery() const override;
    QCoro::Task<void> abrirCaixaDialog(QWidget* context) override;
    QCoro::Task<void> fecharContaOptionMenu(QWidget* context) override;
    QCoro::Task<void> taxasServicoOptionMenu(QWidget* context) override;
    QCoro::Task<bool> alterarDescontoVenda(QWidget* context) override;
    QCoro::Task<void> cancelarTransacoesPOS(QWidget* context, std::shared_ptr<VendaFormaPagamentoStore> pagamento) override;
    QCoro::Task<bool> showDialogQrCodePix(QWidget* context) override;
    QCoro::Task<void> validarVendaComCloud(QWidget* context, std::shared_ptr<VendaStore> venda) override;
    QCoro::Task<bool> finalizarVenda(QWidget* context, bool finalizar) override;
    void setAnimacaoUltimaVenda() override;
    std::shared_ptr<VendaStore> ultimaVenda() const override;
    void resetUltimaVenda() override;
    QCoro::Task<void> aposFinalizar(QWidget* context) override;
    PermissoesOperadorFonte permissoes() const override { return amb_.permissoes; }
    ISolicitarPermissaoAdmin& permissaoAdmin() override;
    std::shared_ptr<OrdemPagamentoLoadController> ordemPagamentoLoadController() override { return amb_.ordensPagamento; }

private:
    std::shared_ptr<PdvController> c_;
    Ambiente amb_;
};
