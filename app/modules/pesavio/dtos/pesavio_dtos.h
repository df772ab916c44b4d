#pragma once

#include <vector>

#include <QString>

#include "shared/dtos/base_dto_fields.h"

// One product the automatic-weighing app sells (pesavio_produto): the main one, sold by weight,
// or the free-buffet one, sold by the unit. The description is read from `produto` for showing;
// the table does not keep it.
struct PesavioProdutoDto {
    BaseDtoFields base;
    QString idProdutoVendido;
    QString descricaoProduto;
    bool produtoPrincipal = false;
    QString idPesavioConfig;

    void setParentId(const QString& id);
    bool deletado() const { return base.isDeleted(); }
    // True stamps the deletion time now, false clears it.
    void setDeletado(bool deletado);
    bool operator==(const PesavioProdutoDto&) const = default;
};

// The automatic-weighing app settings row (config_pesavio). The password is plain here and
// encrypted in the table and on the wire.
struct PesavioConfigDto {
    BaseDtoFields base;
    QString senha;
    bool produtoBuffetLivreHabilitado = false;
    std::vector<PesavioProdutoDto> produtos;
    bool operator==(const PesavioConfigDto&) const = default;
};

// One device linked to the automatic-weighing app (pesavio_vinculacao).
struct PesavioVinculacaoDto {
    BaseDtoFields base;
    // The link id at the app-binding service.
    QString idVinculacao;
    QString nomeDispositivo;
    bool operator==(const PesavioVinculacaoDto&) const = default;
};
