#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "modules/pdv/pagamento/pdv_pagamento_controller.h"
#include "shared/module/router.h"

class ButtonWidget;
class QGridLayout;
class QLabel;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class QHBoxLayout;
class QPushButton;
class AppBarWidget;
class OrdemPagamentoLoadWidget;
class PagamentoLinhaWidget;

struct PdvPagamentoPageOptions {
    // A sale handed to the page (the delivery desk); none for the sale screen's own sale.
    std::shared_ptr<VendaStore> venda;
    bool popToPDV = false;
    // Keys wait this long after opening.
    int atrasoPronto = 400;
    // Leaving the page: with a result after a handed sale was finished. The host's router by default.
    std::function<void(const QVariant& resultado, bool popToPDV)> sair;
};

// "Pagamento": the payments of the open sale, typed from the keyboard or tapped, and finishing.
class PdvPagamentoPage : public QWidget, public IPagamentoUi, public IPopGuard {
    Q_OBJECT
public:
    using Options = PdvPagamentoPageOptions;
    PdvPagamentoPage(IPagamentoHost& host, Options options, QWidget* parent = nullptr);
    ~PdvPagamentoPage() override;

    PdvPagamentoController& controller() { return *controller_; }
    bool destaque() const { return destaque_; }

    // ---- IPagamentoUi ----
    QCoro::Task<double> informarValor(double restante, double proposto, bool dinheiro) override;
    QCoro::Task<std::optional<EnumFormaPagamento>> selecionarTipoCartao() override;
    QCoro::Task<bool> confirmar(const QString& titulo, const QString& texto, const QString& botao) override;
    QCoro::Task<bool> cancelarPagamentos(const QString& mensagem, std::optional<EnumFormaPagamento> forma) override;
    QCoro::Task<bool> informarDadosPos(std::shared_ptr<VendaFormaPagamentoStore> pagamento) override;
    QCoro::Task<void> showError(std::exception_ptr error) override;
    QCoro::Task<void> inProgress(const QString& mensagem, std::function<QCoro::Task<void>()> operacao) override;
    void destacar() override;
    void rolarParaFim() override;
    QWidget* context() override { return this; }

    // ---- IPopGuard: leaving runs the leave handler instead ----
    bool podeSair() override;
    QCoro::Task<void> sair();

    // Every redraw of the payments, for the tests and the timing bench.
    int redesenhos() const { return redesenhos_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void montar();
    void arrumarFormas(int porLinha);
    void redesenhar();
    void redesenharItens();
    void abrirAlteracao(const std::shared_ptr<VendaFormaPagamentoStore>& pagamento, QPoint posicao);
    void iniciarFinalizacao(bool finalizarVenda);
    QCoro::Task<void> finalizar(bool finalizarVenda);
    QString assinatura() const;

    IPagamentoHost& host_;
    Options options_;
    std::unique_ptr<PdvPagamentoController> controller_;
    std::unique_ptr<Reaction<QString>> reacao_;
    bool destaque_ = false;
    bool saindo_ = false;
    int redesenhos_ = 0;

    AppBarWidget* appBar_ = nullptr;
    QWidget* barraRetrato_ = nullptr;
    QWidget* cardItens_ = nullptr;
    QVBoxLayout* itensLayout_ = nullptr;
    QLabel* totaisEsquerda_ = nullptr;
    QLabel* totaisRetrato_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* linhasLayout_ = nullptr;
    QLabel* totalRetratoLinha_ = nullptr;
    QLabel* nenhuma_ = nullptr;
    std::vector<PagamentoLinhaWidget*> linhas_;
    QString assinaturaItens_;
    QLabel* totalPago_ = nullptr;
    QLabel* rotuloRestante_ = nullptr;
    QLabel* valorRestante_ = nullptr;
    QPushButton* btnCrediario_ = nullptr;
    QHBoxLayout* linhaFinal_ = nullptr;
    ButtonWidget* btnFinalizar_ = nullptr;
    ButtonWidget* btnSalvar_ = nullptr;
    QWidget* caixaFechado_ = nullptr;
    QList<QPushButton*> botoesTopo_;
    // The top buttons, together: in the app bar in landscape, in the portrait bar otherwise.
    QWidget* topo_ = nullptr;
    QWidget* topoNaBarra_ = nullptr;
    QList<QPushButton*> formas_;
    QGridLayout* formasLayout_ = nullptr;
    int formasPorLinha_ = 0;
    QPushButton* btnFecharConta_ = nullptr;
    QPushButton* btnTaxas_ = nullptr;
    QPushButton* btnDesconto_ = nullptr;
    OrdemPagamentoLoadWidget* ordemPagamento_ = nullptr;
};
