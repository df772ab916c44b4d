#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "shared/components/dialogs/default_dialog.h"
#include "shared/stores/observable.h"

class IdentificacaoPAFNFCeController;
class QLabel;
class QStackedWidget;

// "Identificação do PAF-NFC-e": the developer and the application, as the registers carry them.
class IdentificacaoPAFNFCeDialog : public DefaultDialog {
    Q_OBJECT
public:
    IdentificacaoPAFNFCeDialog(QWidget* context, std::shared_ptr<IdentificacaoPAFNFCeController> controller);
    ~IdentificacaoPAFNFCeDialog() override;
    static QCoro::Task<void> show(QWidget* context, std::shared_ptr<IdentificacaoPAFNFCeController> controller);
    // The lines as shown, label and value.
    QStringList linhas() const;

private:
    void atualizar();
    std::shared_ptr<IdentificacaoPAFNFCeController> controller_;
    QStackedWidget* corpo_;
    QList<QLabel*> valores_;
    std::unique_ptr<Reaction<int>> reacao_;
};
