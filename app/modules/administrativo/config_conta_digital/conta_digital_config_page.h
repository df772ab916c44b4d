#pragma once

#include <memory>

#include <QWidget>

#include "shared/module/router.h"

class ContaDigitalConfigController;
class IUrlOpener;
class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

// "Conta Digital": the online payment account of the catalogue. Opened with the caller's account
// and PIX stores ("contaDigital", "pixConfig"); closes returning the saved account store.
class ContaDigitalConfigPage : public QWidget, public IPopGuard {
    Q_OBJECT
public:
    ContaDigitalConfigPage(std::shared_ptr<ContaDigitalConfigController> controller, IUrlOpener* urls = nullptr, QWidget* parent = nullptr);
    ~ContaDigitalConfigPage() override;

    bool podeSair() override;
    QCoro::Task<void> salvar();
    QCoro::Task<void> alterarHabilitado(bool valor);
    // "Ativar Conta Digital"; true when a token came.
    QCoro::Task<void> ativar();

    ContaDigitalConfigController& controller() const { return *controller_; }
    QCheckBox* habilitar() const { return habilitar_; }
    QCheckBox* cartao() const { return cartao_; }
    QCheckBox* pix() const { return pix_; }
    QPushButton* acessar() const { return acessar_; }
    QToolButton* salvarButton() const { return salvarBtn_; }

private:
    void preencher();
    QCoro::Task<void> sair();
    QCoro::Task<void> abrirDadosEmpresa();

    std::shared_ptr<ContaDigitalConfigController> controller_;
    IUrlOpener* urls_;
    std::unique_ptr<IUrlOpener> ownUrls_;
    QCheckBox* habilitar_ = nullptr;
    QPushButton* acessar_ = nullptr;
    QLabel* formasTitulo_ = nullptr;
    QCheckBox* cartao_ = nullptr;
    QCheckBox* pix_ = nullptr;
    QToolButton* salvarBtn_ = nullptr;
    bool preenchendo_ = false;
    bool saindo_ = false;
};
