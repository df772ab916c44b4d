#pragma once

#include <optional>

#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include "modules/produto/dtos/prod_complemento_dto.h"
#include "shared/dtos/base_dto_fields.h"
#include "shared/dtos/shared_ref.h"

// A subgroup of one group (table prod_subgrupo, column id_prod_grupo).
struct ProdSubgrupoDto {
    BaseDtoFields base;
    std::optional<QString> descricao = std::nullopt;
    std::optional<QString> idProdGrupo = std::nullopt;
    // Not stored with the subgroup; absent until its add-on groups are loaded.
    std::optional<SharedList<ProdComplementoDto>> complementos;
    std::optional<QString> idSubgrupoIFood;
    std::optional<QString> idItemPizzaIFood;
    std::optional<QString> idItemProductPizzaIFood;
    std::optional<QString> idGrupoOpcoesTamanhosPizzaIFood;
    std::optional<QString> idGrupoOpcoesMassasPizzaIFood;
    std::optional<QString> idGrupoOpcoesBordasPizzaIFood;
    std::optional<QString> idGrupoOpcoesSaboresPizzaIFood;

    void setParentId(const std::optional<QString>& id) { idProdGrupo = id; }
    // Same group and name, whatever the ids.
    bool operator==(const ProdSubgrupoDto& o) const { return idProdGrupo == o.idProdGrupo && descricao == o.descricao; }
};

inline size_t qHash(const ProdSubgrupoDto& s, size_t seed = 0)
{
    return qHash(s.idProdGrupo.value_or(QString()), seed) ^ qHash(s.descricao.value_or(QString()), seed);
}

// A product group with its subgroups.
struct ProdGrupoDto {
    BaseDtoFields base;
    std::optional<QString> descricao = std::nullopt;
    std::optional<QString> idProdGrupoIFood;
    SharedList<ProdSubgrupoDto> prodSubgrupos;

    // Groups are told apart by their name alone.
    bool operator==(const ProdGrupoDto& o) const { return descricao == o.descricao; }

    // The one subgroup's name, or all names joined by ", " (deleted ones included).
    QString prodSubgruposDisplay() const
    {
        QStringList nomes;
        for (const ProdSubgrupoDto& s : prodSubgrupos) nomes << s.descricao.value_or(QString());
        return nomes.join(QStringLiteral(", "));
    }
};

inline size_t qHash(const ProdGrupoDto& g, size_t seed = 0) { return qHash(g.descricao.value_or(QString()), seed); }
