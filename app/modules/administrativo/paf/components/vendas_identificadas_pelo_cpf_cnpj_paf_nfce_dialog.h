#pragma once

#include <memory>

#include <QDate>
#include <qcoro/qcorotask.h>

#include "shared/components/dialogs/default_dialog.h"

class QComboBox;
class QLineEdit;
class SharePlugin;
class VendasIdentificadasPeloCpfCnpjPAFNFCeController;

// "Saídas identificadas pelo CPF/CNPJ do PAF-NFC-e": month and year (the previous month at
// first) and an optional CPF/CNPJ; "GERAR ARQUIVO" shares the signed files as one ZIP.
class VendasIdentificadasPeloCpfCnpjPAFNFCeDialog : public DefaultDialog {
    Q_OBJECT
public:
    VendasIdentificadasPeloCpfCnpjPAFNFCeDialog(QWidget* context, std::shared_ptr<VendasIdentificadasPeloCpfCnpjPAFNFCeController> controller,
                                                SharePlugin* share = nullptr, QDate hoje = QDate::currentDate());
    static QCoro::Task<void> show(QWidget* context, std::shared_ptr<VendasIdentificadasPeloCpfCnpjPAFNFCeController> controller,
                                  SharePlugin* share = nullptr);

    QCoro::Task<void> gerarArquivo();
    QComboBox* mes() const { return mes_; }
    QComboBox* ano() const { return ano_; }
    QLineEdit* cpfCnpj() const { return cpfCnpj_; }

private:
    std::shared_ptr<VendasIdentificadasPeloCpfCnpjPAFNFCeController> controller_;
    SharePlugin* share_;
    QComboBox* mes_;
    QComboBox* ano_;
    QLineEdit* cpfCnpj_;
    bool gerando_ = false;
};
