#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QMetaType>
#include <QString>

#include "modules/produto/dtos/prod_grupo_dto.h"
#include "shared/exceptions/app_exception.h"

// Product groups; the product module implements it.
class IProdGrupoService {
public:
    virtual ~IProdGrupoService() = default;
    // Deleted groups are left out unless `deleted`.
    virtual std::optional<ProdGrupoDto> getById(const std::optional<QString>& id, bool deleted = false) const = 0;
    // The rest has a refusing default, so a stand-in that only looks groups up stays small.
    // Live groups with their live subgroups.
    virtual std::vector<ProdGrupoDto> getGrupos() const { throw indisponivel(); }
    // The only live group; none while there are two or more (or none).
    virtual std::optional<ProdGrupoDto> getGrupoPadrao() const { throw indisponivel(); }
    // The groups with subgroups published on iFood, each with only those subgroups.
    virtual std::vector<ProdGrupoDto> getGruposWithSubgrupoIFood() const { throw indisponivel(); }
    // The live group of that name (case ignored), else a new unsaved group of that name.
    virtual ProdGrupoDto getGrupoFromResponse(const QString& /*descricao*/) const { throw indisponivel(); }
    virtual void updateIdIFood(const ProdGrupoDto& /*grupo*/) { throw indisponivel(); }
    virtual void removerTodosIdIFood() { throw indisponivel(); }

protected:
    static AppException indisponivel() { return AppException(QStringLiteral("Cadastro de grupos indisponível.")); }
};
