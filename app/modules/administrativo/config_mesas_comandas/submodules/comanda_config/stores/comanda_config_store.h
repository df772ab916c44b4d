/*
 * Keeps one tab number as observable state for the configuration screen. The factory builds it
 * from a DTO and toDto converts it back, while the exclusion mark lives only in the store.
 */
#pragma once

#include <memory>
#include <optional>

#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/dtos/comanda_config_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// A tab number on the configuration screen; `excluida` as for tables, never stored.
class ComandaConfigStore {
public:
    // Without base fields the store starts from default ones. The number is set here and has no
    // setter, so changing it means building another store.
    explicit ComandaConfigStore(qint64 numero = 0, std::optional<BaseStoreFields> base_ = std::nullopt)
        : base(base_ ? std::move(*base_) : BaseStoreFields()), numero_(numero) {}
    ComandaConfigStore(const ComandaConfigStore&) = delete;
    ComandaConfigStore& operator=(const ComandaConfigStore&) = delete;

    BaseStoreFields base;

    qint64 numero() const { return numero_(); }
    bool excluida() const { return excluida_(); }
    void setExcluida(bool v) { excluida_ = v; }

    // The exclusion mark is dropped here, so callers must check excluida() before converting.
    ComandaConfigDto toDto() const { return ComandaConfigDto(base.toBaseDtoFields(), numero_.peek()); }
    QString toString() const
    {
        return QStringLiteral("numero: %1,\nexcluida: %2").arg(numero_.peek()).arg(excluida_.peek() ? QStringLiteral("true") : QStringLiteral("false"));
    }

private:
    Observable<qint64> numero_;
    Observable<bool> excluida_{false};
};

struct ComandaConfigStoreFactory {
    // A loaded number starts unmarked, whatever an earlier store for the same row said.
    static std::shared_ptr<ComandaConfigStore> fromDto(const ComandaConfigDto& dto)
    {
        BaseStoreFields base;
        base.fromBaseDtoFields(dto.base);
        return std::make_shared<ComandaConfigStore>(dto.numero, std::move(base));
    }
};
