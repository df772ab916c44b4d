#pragma once

#include <memory>

#include "modules/administrativo/nfe_config/components/campos_configuracao_nfe.h"
#include "shared/components/scaffolds/scaffold_form.h"

class NfeConfigController;
class NfeConfigFormController;
class QPushButton;

// "Nota fiscal": the form frame around the field panel. Saving checks the NFC-e series with the
// other devices first, then stores everything and closes.
class NfeConfigPage : public ScaffoldForm {
    Q_OBJECT
public:
    NfeConfigPage(std::shared_ptr<NfeConfigController> controller, NfeConfigAmbiente ambiente, QWidget* parent = nullptr);
    ~NfeConfigPage() override;
    // Made once the load has ended: every field starts from the loaded values.
    CamposConfiguracaoNfe* campos() const { return campos_; }
    NfeConfigController& nfeConfig() const { return *controller_; }

private:
    NfeConfigPage(std::shared_ptr<NfeConfigController> controller, std::shared_ptr<NfeConfigFormController> form,
                  NfeConfigAmbiente ambiente, QWidget* parent);
    QCoro::Task<void> salvar();

    std::shared_ptr<NfeConfigController> controller_;
    NfeConfigAmbiente ambiente_;
    CamposConfiguracaoNfe* campos_ = nullptr;
};

// "Configuração da nota fiscal", the first-run form: the same panel, built at once, "Continuar"
// saves and goes on to the company page, "PULAR" goes on without saving (asking first once a
// field was changed).
class NfeConfigPagePrimeirosPassos : public ScaffoldForm {
    Q_OBJECT
public:
    NfeConfigPagePrimeirosPassos(std::shared_ptr<NfeConfigController> controller, NfeConfigAmbiente ambiente,
                                 QWidget* parent = nullptr);
    ~NfeConfigPagePrimeirosPassos() override;

    CamposConfiguracaoNfe* campos() const { return campos_; }
    QPushButton* pularButton() const { return pular_; }
    NfeConfigController& nfeConfig() const { return *controller_; }
    // A form field was changed since the page opened.
    bool alterado() const;
    QCoro::Task<void> pular();

private:
    NfeConfigPagePrimeirosPassos(std::shared_ptr<NfeConfigController> controller, std::shared_ptr<NfeConfigFormController> form,
                                 QPushButton* pular, NfeConfigAmbiente ambiente, QWidget* parent);
    QCoro::Task<void> continuar();

    std::shared_ptr<NfeConfigController> controller_;
    std::shared_ptr<NfeConfigFormController> form_;
    QPushButton* pular_;
    CamposConfiguracaoNfe* campos_ = nullptr;
};
