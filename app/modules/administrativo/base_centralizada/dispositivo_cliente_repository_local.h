#pragma once

#include <vector>

#include "modules/administrativo/base_centralizada/dtos/dispositivo_cliente_dto.h"
#include "shared/repositories/single_table_repository_local.h"

extern template class BaseRepositoryLocal<DispositivoClienteDto>;
extern template class EntityRepositoryLocal<DispositivoClienteDto>;
extern template class SingleTableRepositoryLocal<DispositivoClienteDto>;

// The company's device rows, this installation's among them.
class IDispositivoClienteRepositoryLocal : public SingleTableRepositoryLocal<DispositivoClienteDto> {
public:
    // The NFC-e series of the rows of devices other than `idDispositivo` (this one, as the
    // base_centralizada row names it), deleted rows included, each once.
    virtual std::vector<int> getSeriesNfceUtilizadas(const QString& idDispositivo, Transaction* txn = nullptr) const = 0;
    virtual std::optional<DispositivoClienteDto> getByIdDispositivo(const QString& idDispositivo, Transaction* txn = nullptr) const = 0;
    virtual std::vector<DispositivoClienteDto> getBySerieNfce(int serie, Transaction* txn = nullptr) const = 0;
};

class DispositivoClienteRepositoryLocal final : public IDispositivoClienteRepositoryLocal {
public:
    DispositivoClienteRepositoryLocal();
    ~DispositivoClienteRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("dispositivo_cliente"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const DispositivoClienteDto& record) const override;
    DispositivoClienteDto fromMap(const Row& row) const override;

    std::vector<int> getSeriesNfceUtilizadas(const QString& idDispositivo, Transaction* txn = nullptr) const override;
    // Always by name, whatever order is asked.
    std::vector<DispositivoClienteDto> getAll(const QueryOptions& options = {},
                                              const std::function<bool(const DispositivoClienteDto&)>& test = {}) const override;
    std::optional<DispositivoClienteDto> getByIdDispositivo(const QString& idDispositivo, Transaction* txn = nullptr) const override;
    std::vector<DispositivoClienteDto> getBySerieNfce(int serie, Transaction* txn = nullptr) const override;
};
