#pragma once

#include <functional>
#include <memory>

#include "modules/administrativo/config_balanca_etiquetadora/repositories/config_balanca_etiquetadora_repository_local.h"
#include "modules/administrativo/config_balanca_etiquetadora/services/i_config_balanca_etiquetadora_service.h"
#include "modules/administrativo/config_balanca_etiquetadora/services/i_config_balanca_etiquetadora_sinc_service.h"
#include "shared/repositories/base_service.h"

class ProdutoService;

// The label scale's settings row, its products and its product file. With the centralised base
// active every save goes there first; without a sync service bound such a save is refused before
// anything is written.
class ConfigBalancaEtiquetadoraService : public BaseService<ConfigBalancaEtiquetadoraDto>, public IConfigBalancaEtiquetadoraService {
public:
    // `pastaExportacao` gives the folder the files are written in (the application's own
    // temporary folder when none is given).
    ConfigBalancaEtiquetadoraService(std::shared_ptr<IConfigBalancaEtiquetadoraRepositoryLocal> repository,
                                     std::shared_ptr<IConfigBalancaEtiquetadoraSincService> sinc,
                                     std::shared_ptr<ProdutoService> produtos, std::function<QString()> pastaExportacao = {});

    std::optional<ConfigBalancaEtiquetadoraDto> getFirst() override;
    ConfigBalancaEtiquetadoraDto saveOrUpdate(ConfigBalancaEtiquetadoraDto config) override;
    std::vector<ProdutoDto> getProdutosBalancaEtiquetadora() override;
    QString exportarProdutos(const std::vector<ProdutoDto>& produtos, EnumModeloBalancaEtiquetadora modelo,
                             std::optional<int> toledoVersao) override;
    void salvarProdutosBalancaEtiquetadora(const std::vector<ProdutoDto>& produtos) override;

    ConfigBalancaEtiquetadoraDto onPostBaseCentralizada(const ConfigBalancaEtiquetadoraDto& record) override;
    ConfigBalancaEtiquetadoraDto onPutBaseCentralizada(const ConfigBalancaEtiquetadoraDto& record, Transaction* txn) override;

    // Test hook: runs inside the local product-choice transaction, before its commit.
    std::function<void()> antesDoCommit;

private:
    IConfigBalancaEtiquetadoraSincService& sinc() const;

    std::shared_ptr<IConfigBalancaEtiquetadoraSincService> sinc_;
    std::shared_ptr<ProdutoService> produtos_;
    std::function<QString()> pasta_;
};
