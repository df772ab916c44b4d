#pragma once

#include <vector>

#include <QString>

#include "shared/dtos/base_dto_fields.h"

// One product the automatic-weighing app sells (pesavio_produto). The description is shown
// only; the table does not keep it.
struct PesavioProdutoDto {
    BaseDtoFields base;
    QString idProdutoVendido;
    QString descricao;
    bool produtoPrincipal = false;
    QString idPesavioConfig;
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
