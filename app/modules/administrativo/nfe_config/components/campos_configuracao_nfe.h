#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/nfe_config/nfe_config_dto.h"
#include "shared/stores/observable.h"

class AutorizacaoObterXmlExpanded;
class CampoTextoFormField;
class CheckboxFormField;
class DropDownButtonWidget;
class FormGroup;
class ICertificadoUi;
class InstituicaoFinanceiraPOSExpanded;
class NfeConfigController;
class NfeConfigStore;
class NumericUpDownFormFieldWidget;
class QCheckBox;
class QLabel;

// What the settings screens read of the global state: the settings in force and the
// homologation mode.
struct NfeConfigAmbiente {
    std::function<std::optional<NfeConfigDto>()> configEmVigor;
    std::function<void(bool)> setModoHomologacao;
};

// The body of both "Nota fiscal" pages: every control of the settings store, in one centred
// column, then the XML-download and POS panels. Its fields join the page's form; nearly all are
// enabled only while issuing is on.
class CamposConfiguracaoNfe : public QWidget {
    Q_OBJECT
public:
    CamposConfiguracaoNfe(std::shared_ptr<NfeConfigController> controller, NfeConfigAmbiente ambiente, FormGroup& form,
                          QWidget* parent = nullptr);
    ~CamposConfiguracaoNfe() override;

    // The certificate, CSC id and CSC texts from the store (the controller's when none is given).
    void setCertificateCallback(NfeConfigStore* store = nullptr);
    // The dialogs of the certificate choice (the desktop ones unless a test gives its own).
    void setCertificadoUi(std::shared_ptr<ICertificadoUi> ui) { certificadoUi_ = std::move(ui); }

    QCoro::Task<void> alternarEmissao();
    QCoro::Task<void> escolherCertificado();
    QCoro::Task<void> verificarNovoCertificado();

    QCheckBox* emissaoSwitch() const { return emissao_; }
    CampoTextoFormField* certificadoField() const { return certificado_; }
    QLabel* vencimentoLabel() const { return vencimento_; }
    DropDownButtonWidget* qrCodeField() const { return qrCode_; }
    QWidget* cscRow() const { return cscRow_; }
    CampoTextoFormField* idCscField() const { return idCsc_; }
    CampoTextoFormField* cscField() const { return csc_; }
    NumericUpDownFormFieldWidget* serieNfceField() const { return serieNfce_; }
    NumericUpDownFormFieldWidget* ultimoNumeroNfceField() const { return ultimoNfce_; }
    NumericUpDownFormFieldWidget* serieNfeField() const { return serieNfe_; }
    NumericUpDownFormFieldWidget* ultimoNumeroNfeField() const { return ultimoNfe_; }
    DropDownButtonWidget* regimeField() const { return regime_; }
    CheckboxFormField* homologacaoField() const { return homologacao_; }
    CheckboxFormField* comprovanteField() const { return comprovante_; }
    CheckboxFormField* emitirAutomaticoField() const { return emitirAutomatico_; }
    CampoTextoFormField* motivoField() const { return motivo_; }
    CampoTextoFormField* informacoesField() const { return informacoes_; }
    AutorizacaoObterXmlExpanded* autorizacoes() const { return autorizacoes_; }
    InstituicaoFinanceiraPOSExpanded* pos() const { return pos_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void atualizar();
    void atualizarVencimento();
    bool habilitada() const;

    std::shared_ptr<NfeConfigController> controller_;
    NfeConfigAmbiente ambiente_;
    std::shared_ptr<ICertificadoUi> certificadoUi_;
    QCheckBox* emissao_;
    CampoTextoFormField* certificado_;
    QLabel* vencimento_;
    DropDownButtonWidget* qrCode_;
    QWidget* cscRow_;
    CampoTextoFormField* idCsc_;
    CampoTextoFormField* csc_;
    QList<QLabel*> titulos_;
    NumericUpDownFormFieldWidget* serieNfce_;
    NumericUpDownFormFieldWidget* ultimoNfce_;
    NumericUpDownFormFieldWidget* serieNfe_;
    NumericUpDownFormFieldWidget* ultimoNfe_;
    DropDownButtonWidget* regime_;
    CheckboxFormField* homologacao_;
    CheckboxFormField* comprovante_;
    CheckboxFormField* emitirAutomatico_;
    CampoTextoFormField* motivo_;
    CampoTextoFormField* informacoes_;
    AutorizacaoObterXmlExpanded* autorizacoes_;
    InstituicaoFinanceiraPOSExpanded* pos_;
    bool escolhendo_ = false;
    std::unique_ptr<Reaction<QString>> reacao_;
};
