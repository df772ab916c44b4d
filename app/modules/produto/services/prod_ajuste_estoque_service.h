#pragma once

#include <memory>

#include <QMetaType>

#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "shared/repositories/base_service.h"

// Adjustments travel to the centralised base inside the records that produce them, so the hooks
// send nothing of their own.
class IProdAjusteEstoqueService : public BaseService<ProdAjusteEstoqueDto> {
public:
    using BaseService<ProdAjusteEstoqueDto>::BaseService;
};

class ProdAjusteEstoqueService final : public IProdAjusteEstoqueService {
public:
    explicit ProdAjusteEstoqueService(std::shared_ptr<IProdAjusteEstoqueRepositoryLocal> repository)
        : IProdAjusteEstoqueService(std::move(repository))
    {
    }
};
