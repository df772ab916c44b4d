#pragma once

#include <memory>
#include <optional>

#include <QMetaType>
#include <QString>

#include "modules/produto/dtos/prod_grupo_dto.h"

// Product groups; the product module implements it.
class IProdGrupoService {
public:
    virtual ~IProdGrupoService() = default;
    // Deleted groups are left out unless `deleted`.
    virtual std::optional<ProdGrupoDto> getById(const std::optional<QString>& id, bool deleted = false) const = 0;
};
Q_DECLARE_METATYPE(std::shared_ptr<IProdGrupoService>)
