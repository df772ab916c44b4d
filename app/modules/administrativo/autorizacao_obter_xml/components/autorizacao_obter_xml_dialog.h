#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "shared/components/dialogs/default_dialog.h"

class AutorizacaoObterXmlStore;
class CampoTextoFormField;
class FormGroup;
class NfeConfigController;
class QToolButton;

// "CPF/CNPJ autorizado": adds an entry to the settings' list or edits one. Editing works on a
// clone, so cancelling leaves the listed entry as it was. Tapping outside does not close it.
class AutorizacaoObterXmlDialog : public DefaultDialog {
    Q_OBJECT
public:
    AutorizacaoObterXmlDialog(QWidget* context, std::shared_ptr<NfeConfigController> controller,
                              std::shared_ptr<AutorizacaoObterXmlStore> store);
    // Completes when the dialog closes; without a store a new entry is made.
    static QCoro::Task<void> show(QWidget* context, std::shared_ptr<NfeConfigController> controller,
                                  std::shared_ptr<AutorizacaoObterXmlStore> store = nullptr);

    QCoro::Task<void> confirmar();
    CampoTextoFormField* cpfCnpjField() const { return campo_; }
    QToolButton* limparButton() const { return limpar_; }

private:
    void confirmarSemErro();

    std::shared_ptr<NfeConfigController> controller_;
    std::shared_ptr<AutorizacaoObterXmlStore> store_;
    FormGroup* form_;
    CampoTextoFormField* campo_;
    QToolButton* limpar_;
    bool confirmando_ = false;
};
