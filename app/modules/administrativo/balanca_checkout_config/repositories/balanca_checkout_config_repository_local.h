#pragma once

#include "modules/administrativo/balanca_checkout_config/dtos/balanca_checkout_config_dto.h"
#include "shared/repositories/single_table_repository_local.h"

extern template class BaseRepositoryLocal<BalancaCheckoutConfigDto>;
extern template class EntityRepositoryLocal<BalancaCheckoutConfigDto>;
extern template class SingleTableRepositoryLocal<BalancaCheckoutConfigDto>;

// The one row of "balanca_checkout_config": local to the device, no triggers, no sync.
class BalancaCheckoutConfigRepositoryLocal : public SingleTableRepositoryLocal<BalancaCheckoutConfigDto> {
public:
    BalancaCheckoutConfigRepositoryLocal();
    ~BalancaCheckoutConfigRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("balanca_checkout_config"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const BalancaCheckoutConfigDto& record) const override;
    // A model code that is no model cannot be read; unknown parity and stop bits read absent.
    BalancaCheckoutConfigDto fromMap(const Row& row) const override;
    // An enabled scale needs every line setting, checked in a fixed order; a disabled one is
    // kept as it is.
    void validate(const BalancaCheckoutConfigDto& record, bool sincronizacao) const override;
};
using IBalancaCheckoutConfigRepositoryLocal = BalancaCheckoutConfigRepositoryLocal;
