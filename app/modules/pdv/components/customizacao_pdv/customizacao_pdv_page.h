#pragma once

#include <functional>
#include <memory>

#include <QVariant>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/module/router.h"
#include "shared/stores/observable.h"

class CheckboxFormField;
class CustomizacaoPdvController;
class FormGroup;
class NumeroFormField;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class SwitchLinhaWidget;

// "Customização PDV": the stock and CPF/CNPJ options of the sale screen on this device. Closes
// with the saved record after a save with its check button, with nothing otherwise.
class CustomizacaoPDVPage : public QWidget, public IPopGuard {
    Q_OBJECT
public:
    struct Options {
        // The "Fiscal" group is shown only while NFC-e issuing is on.
        bool notaFiscalHabilitada = false;
        bool baseCentralizadaAtiva = false;
        // Closing with the result; by default the page pops itself off `router`.
        std::function<void(const QVariant&)> fechar;
        std::weak_ptr<Router> router;
    };
    CustomizacaoPDVPage(std::shared_ptr<CustomizacaoPdvController> controller, Options options, QWidget* parent = nullptr);
    ~CustomizacaoPDVPage() override;

    CustomizacaoPdvController& controller() { return *controller_; }
    QToolButton* salvarButton() const { return salvar_; }
    SwitchLinhaWidget* apenasComEstoque() const { return apenasComEstoque_; }
    SwitchLinhaWidget* exibirEstoque() const { return exibirEstoque_; }
    SwitchLinhaWidget* solicitarCpf() const { return solicitarCpf_; }
    CheckboxFormField* definirLimite() const { return definirLimite_; }
    NumeroFormField* limite() const { return limite_; }
    QWidget* grupoFiscal() const { return fiscal_; }

    bool podeSair() override;
    // The check button: validates, saves behind its progress dialog and closes with the record.
    QCoro::Task<void> salvar();
    QCoro::Task<void> sair();

private:
    void preencher();
    void habilitarCampos();
    void fechar(const QVariant& resultado);

    std::shared_ptr<CustomizacaoPdvController> controller_;
    Options options_;
    FormGroup* form_ = nullptr;
    QStackedWidget* corpo_ = nullptr;
    QToolButton* salvar_ = nullptr;
    SwitchLinhaWidget* apenasComEstoque_ = nullptr;
    SwitchLinhaWidget* exibirEstoque_ = nullptr;
    SwitchLinhaWidget* solicitarCpf_ = nullptr;
    CheckboxFormField* definirLimite_ = nullptr;
    NumeroFormField* limite_ = nullptr;
    QWidget* fiscal_ = nullptr;
    QVBoxLayout* fiscalLayout_ = nullptr;
    std::unique_ptr<Reaction<bool>> carregando_;
    std::unique_ptr<Reaction<QString>> habilitados_;
    bool saindo_ = false;
    bool ocupado_ = false;
};
