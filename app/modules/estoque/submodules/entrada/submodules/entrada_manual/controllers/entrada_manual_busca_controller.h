#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <qcoro/qcorotask.h>

#include "modules/estoque/submodules/entrada/dtos/entrada_dto.h"
#include "shared/stores/observable.h"

class EntradaStore;
class IEntradaManualService;
struct FornecedorDto;

// "Entradas manuais": the rows of the last load, kept current by the registration page without
// reading the database again.
class EntradaManualBuscaController {
public:
    explicit EntradaManualBuscaController(std::shared_ptr<IEntradaManualService> service);
    ~EntradaManualBuscaController();

    Observable<bool> loading{true};
    ObservableList<EntradaSimpleDto> entradas;

    void setLoading(bool value);
    // A failure leaves the rows as they were.
    QCoro::Task<void> load(std::optional<QDateTime> dataInicial, std::optional<QDateTime> dataFinal,
                           std::optional<FornecedorDto> fornecedor);
    // Replaces the row of the replaced entry (else of the entry itself), or appends one.
    void notifyOnDataChanged(const EntradaStore& entrada, const std::optional<QString>& idEntradaSubstituida);
    void notifyOnDataRemoved(const QString& idEntrada);
    QString toString() const;

private:
    std::shared_ptr<IEntradaManualService> service_;
};
