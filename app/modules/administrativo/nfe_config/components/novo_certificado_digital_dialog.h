#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "shared/components/dialogs/default_dialog.h"

class NfeConfigController;

// "Certificado Digital": offers the company's newer certificate from the cloud. "ATUALIZAR"
// takes it into the settings being edited (a failure is shown and the dialog stays).
class NovoCertificadoDigitalDialog : public DefaultDialog {
    Q_OBJECT
public:
    NovoCertificadoDigitalDialog(QWidget* context, std::shared_ptr<NfeConfigController> controller);
    // True once the certificate was taken.
    static QCoro::Task<bool> show(QWidget* context, std::shared_ptr<NfeConfigController> controller);
    QCoro::Task<void> atualizar();

private:
    std::shared_ptr<NfeConfigController> controller_;
    bool atualizando_ = false;
};
