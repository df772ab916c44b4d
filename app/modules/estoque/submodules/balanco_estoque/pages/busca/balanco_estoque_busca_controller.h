#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include "modules/estoque/submodules/balanco_estoque/dto/balanco_estoque_dto.h"
#include "shared/stores/observable.h"

class BalancoEstoqueStore;
class IBalancoEstoqueService;

// The list of counts: loads a period in some states and follows what the editor returns.
class BalancoEstoqueBuscaController {
public:
    // Opens a page of the module by its relative path and completes with what it closes with.
    using AbrirPagina = std::function<QCoro::Task<QVariant>(const QString& rota, const QVariantMap& args)>;

    BalancoEstoqueBuscaController(std::shared_ptr<IBalancoEstoqueService> service, AbrirPagina abrir);
    ~BalancoEstoqueBuscaController();

    ObservableList<std::shared_ptr<BalancoEstoqueStore>> balancos;
    Computed<bool> loading;

    // The read runs on a worker; a failure is passed on, `loading` cleared either way.
    QCoro::Task<void> load(std::optional<QDateTime> fim, std::optional<QDateTime> inicio, std::vector<EnumStatusBalancoEstoque> status);
    // Opens the editor (new count without a store) and follows its answer: a new count goes on
    // top whatever the filter, a saved one is refreshed in place, a deleted one leaves the list.
    QCoro::Task<void> adicionarOuAtualizar(std::shared_ptr<BalancoEstoqueStore> store);
    QString toString() const;

private:
    std::shared_ptr<IBalancoEstoqueService> service_;
    AbrirPagina abrir_;
    Observable<bool> loading_{false};
};
