#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/components/dialogs/default_dialog.h"

class QLabel;

// The company data that came with a restored backup.
struct BackupRestauradoDados {
    std::optional<QString> nome;
    std::optional<QString> cpfCnpj;
    std::optional<QString> razaoSocial;
    std::optional<QString> email;
    // The document is a CNPJ.
    bool isPessoaJuridica() const;
};

// "Backup restaurado com sucesso" with the restored company; "CONTINUAR" only once its data are
// complete, "EDITAR DADOS DA EMPRESA" runs the caller's edit and shows the data read again.
class BackupRestauradoSuccesssDialog : public DefaultDialog {
    Q_OBJECT
public:
    using Ler = std::function<BackupRestauradoDados()>;
    using Editar = std::function<QCoro::Task<void>(BackupRestauradoSuccesssDialog&)>;
    BackupRestauradoSuccesssDialog(QWidget* context, Ler ler, Editar editar);

    // Opens the dialog and completes when "CONTINUAR" closed it.
    static QCoro::Task<void> show(QWidget* context, Ler ler, Editar editar);
    // The first missing value's message, or empty; a value of blanks counts as given.
    static QString validar(const BackupRestauradoDados& dados);

    // Reads the data again and redraws them.
    void atualizar();
    const BackupRestauradoDados& dados() const { return dados_; }
    QCoro::Task<void> continuar();
    QCoro::Task<void> editar();

private:
    Ler ler_;
    Editar editar_;
    BackupRestauradoDados dados_;
    QLabel* nome_ = nullptr;
    QLabel* cpfCnpj_ = nullptr;
    QLabel* razao_ = nullptr;
    QLabel* email_ = nullptr;
    bool editando_ = false;
};
