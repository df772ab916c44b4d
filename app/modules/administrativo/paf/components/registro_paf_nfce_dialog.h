#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "shared/components/dialogs/default_dialog.h"
#include "shared/stores/observable.h"

class QLabel;
class QPushButton;
class QRadioButton;
class RegistroPAFNFCeController;
class SharePlugin;

// "Registros do PAF-NFC-e": the period, the stock option and, for a partial stock register, the
// chosen products; "GERAR ARQUIVO" writes the signed register files and shares them as one ZIP.
class RegistroPAFNFCeDialog : public DefaultDialog {
    Q_OBJECT
public:
    RegistroPAFNFCeDialog(QWidget* context, std::shared_ptr<RegistroPAFNFCeController> controller, SharePlugin* share = nullptr);
    ~RegistroPAFNFCeDialog() override;
    static QCoro::Task<void> show(QWidget* context, std::shared_ptr<RegistroPAFNFCeController> controller, SharePlugin* share = nullptr);

    QCoro::Task<void> gerarArquivo();
    QCoro::Task<void> selecionarProdutos();
    QRadioButton* estoqueTotal() const { return total_; }
    QRadioButton* estoqueParcial() const { return parcial_; }
    QWidget* linhaProdutos() const { return produtos_; }
    QLabel* contador() const { return contador_; }
    QPushButton* selecionar() const { return selecionar_; }

private:
    void atualizar();
    std::shared_ptr<RegistroPAFNFCeController> controller_;
    SharePlugin* share_;
    QRadioButton* total_;
    QRadioButton* parcial_;
    QWidget* produtos_;
    QLabel* contador_;
    QPushButton* selecionar_;
    bool gerando_ = false;
    std::unique_ptr<Reaction<int>> reacao_;
};
