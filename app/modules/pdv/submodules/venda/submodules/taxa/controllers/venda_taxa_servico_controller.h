#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QMetaType>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/operador/log_autenticacao/log_autenticacao_dto.h"
#include "shared/components/scaffolds/scaffold_form.h"
#include "shared/stores/observable.h"

class VendaTaxaServicoStore;

using VendaTaxaServicoPtr = std::shared_ptr<VendaTaxaServicoStore>;
// The sale's own list of fees: writing into it moves the sale's totals at once.
using ListaTaxasServicoVenda = std::shared_ptr<ObservableList<VendaTaxaServicoPtr>>;

// The fee page of an open sale: it edits clones and hands them back only on "Salvar".
class VendaTaxaServicoController : public IFormController {
public:
    struct Ambiente {
        // True when nobody is logged in or the operator is an administrator; empty reads as true.
        std::function<bool()> operadorAdmin;
        // An administrator's consent; empty refuses.
        std::function<QCoro::Task<bool>(QString detalhes, QString mensagem, EnumTipoAutenticacao tipo)> solicitarPermissaoAdmin;
    };

    explicit VendaTaxaServicoController(ListaTaxasServicoVenda origem = {}, Ambiente ambiente = {});

    Observable<std::vector<VendaTaxaServicoPtr>> taxas;

    // Keeps the caller's list and fills `taxas` with clones of its fees, in order.
    QCoro::Task<void> load(ListaTaxasServicoVenda lista);
    QCoro::Task<void> load() override;
    // Replaces the caller's fees by the edited ones; nothing is written to the database.
    QCoro::Task<void> save() override;
    QCoro::Task<void> deleteRecord() override;
    bool canDelete() const override { return false; }
    void setFormChanged() { formChanged = true; }

    // Checks or clears a fee; clearing a mandatory one as a non-administrator needs consent.
    // False when the consent was refused (the fee stays as it was).
    QCoro::Task<bool> alterarSelecao(VendaTaxaServicoPtr taxa, bool selecionada);

    // "10,00%" for a percentage, "R$ 5,00" for a fixed value.
    static QString valorDisplay(const VendaTaxaServicoStore& taxa);
    static QString detalhesPermissao(const VendaTaxaServicoStore& taxa);
    QString toString() const;

private:
    ListaTaxasServicoVenda origem_;
    Ambiente ambiente_;
};
