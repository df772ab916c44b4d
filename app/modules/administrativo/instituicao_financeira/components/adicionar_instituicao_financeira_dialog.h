#pragma once

#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "shared/components/dialogs/default_dialog.h"

class CheckboxFormField;
class FormGroup;
class InstituicaoFinanceiraStore;
class TextFormField;

// The list of institutions the dialog edits (the NF-e settings keep it and save it with them).
class IInstituicaoFinanceiraLista {
public:
    virtual ~IInstituicaoFinanceiraLista() = default;
    // The live entries.
    virtual std::vector<std::shared_ptr<InstituicaoFinanceiraStore>> instituicoesFinanceiras() const = 0;
    // Both make the entry the only default when its flag is set, and mark the settings changed.
    virtual void adicionarInstituicaoFinanceira(std::shared_ptr<InstituicaoFinanceiraStore> store) = 0;
    virtual void alterarInstituicaoFinanceira(const InstituicaoFinanceiraStore& store) = 0;
};

// "Instituição financeira": adds one institution to the list or edits one. Editing works on a
// clone, so cancelling leaves the listed entry as it was.
class AdicionarInstituicaoFinanceiraDialog : public DefaultDialog {
    Q_OBJECT
public:
    AdicionarInstituicaoFinanceiraDialog(QWidget* context, std::shared_ptr<IInstituicaoFinanceiraLista> lista,
                                         std::shared_ptr<InstituicaoFinanceiraStore> store);

    // Completes when the dialog closes; without a store a new institution is made.
    static QCoro::Task<void> show(QWidget* context, std::shared_ptr<IInstituicaoFinanceiraLista> lista,
                                  std::shared_ptr<InstituicaoFinanceiraStore> store = nullptr);

    QCoro::Task<void> confirmar();
    TextFormField* nomeField() const { return nome_; }
    TextFormField* cnpjField() const { return cnpj_; }
    CheckboxFormField* padraoField() const { return padrao_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The message of the first duplicate in the list, if any.
    QString duplicado() const;

    std::shared_ptr<IInstituicaoFinanceiraLista> lista_;
    std::shared_ptr<InstituicaoFinanceiraStore> store_;
    FormGroup* form_;
    TextFormField* nome_;
    TextFormField* cnpj_;
    CheckboxFormField* padrao_;
    bool confirmando_ = false;
    int alturaConteudo_ = -1;
};
