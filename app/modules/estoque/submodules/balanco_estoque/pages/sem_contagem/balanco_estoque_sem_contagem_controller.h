#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class BalancoEstoqueStore;
class IBalancoEstoqueService;
class ProdutoStore;

// The products with stock that a count left out, from the list the editor loaded.
class BalancoEstoqueSemContagemController {
public:
    explicit BalancoEstoqueSemContagemController(std::shared_ptr<IBalancoEstoqueService> service);
    ~BalancoEstoqueSemContagemController();

    ObservableList<std::shared_ptr<ProdutoStore>> produtos;
    Computed<bool> loading;
    // The last load's failure; while set the list is unknown, not empty.
    Observable<std::optional<QString>> erro;

    // A failure is kept in `erro` and passed on.
    QCoro::Task<void> load(std::shared_ptr<BalancoEstoqueStore> balanco);
    QString toString() const;

private:
    std::shared_ptr<IBalancoEstoqueService> service_;
    Observable<bool> loading_{false};
};
