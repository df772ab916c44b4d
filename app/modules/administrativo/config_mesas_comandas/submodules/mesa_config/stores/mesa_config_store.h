/*
 * Holds one table number for the screen and converts it from and to its DTO. The factory builds a
 * store from a read row, the screen changes the flags, and toDto gives back the record to save.
 * Number, removal and block are observable; the base fields and the version are plain, so changing
 * them alone notifies nobody.
 */
#pragma once

#include <memory>
#include <optional>

#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/dtos/mesa_config_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// A table number on the configuration screen. `excluida` is the screen's unsaved removal: never
// stored, so a store read from a row starts without it.
class MesaConfigStore {
public:
    // Given only a number, the store has empty base fields and version 1, which is how a new,
    // never stored number begins.
    explicit MesaConfigStore(qint64 numero = 0, std::optional<BaseStoreFields> base_ = std::nullopt, bool bloqueada = false,
                             qint64 versao_ = 1)
        : base(base_ ? std::move(*base_) : BaseStoreFields()), versao(versao_), numero_(numero), bloqueada_(bloqueada) {}
    MesaConfigStore(const MesaConfigStore&) = delete;
    MesaConfigStore& operator=(const MesaConfigStore&) = delete;

    BaseStoreFields base;
    qint64 versao = 1;

    qint64 numero() const { return numero_(); }
    bool excluida() const { return excluida_(); }
    bool bloqueada() const { return bloqueada_(); }
    void setExcluida(bool v) { excluida_ = v; }
    void setBloqueada(bool v) { bloqueada_ = v; }

    // The removal flag is not carried over, so callers must check excluida() themselves.
    MesaConfigDto toDto() const { return MesaConfigDto(base.toBaseDtoFields(), numero_.peek(), bloqueada_.peek(), versao); }
    QString toString() const;

private:
    Observable<qint64> numero_;
    Observable<bool> excluida_{false};
    Observable<bool> bloqueada_;
};

struct MesaConfigStoreFactory {
    static std::shared_ptr<MesaConfigStore> fromDto(const MesaConfigDto& dto)
    {
        BaseStoreFields base;
        base.fromBaseDtoFields(dto.base);
        return std::make_shared<MesaConfigStore>(dto.numero, std::move(base), dto.bloqueada, dto.versao);
    }
};

inline QString MesaConfigStore::toString() const
{
    const auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("numero: %1,\nexcluida: %2,\nbloqueada: %3").arg(numero_.peek()).arg(b(excluida_.peek()), b(bloqueada_.peek()));
}
