/*
 * Forwards the NCM operations to the CSV loader and to the product service.
 */
#include "modules/administrativo/ncm_config/ncm_config_service.h"

#include "modules/administrativo/ncm_config/ncm_config_data_loader.h"
#include "modules/app_config/app_config_repository_local.h"
#include "modules/produto/services/produto_service.h"

// An implementation that does not override these two reports no invalid products and refuses to
// change them.
std::vector<ProdutoDto> INcmConfigService::buscarProdutosNcmInvalido() { return {}; }
void INcmConfigService::alterarNcm(const std::vector<ProdutoDto>&)
{
    throw AppException(QStringLiteral("Não foi possível alterar o NCM dos produtos."));
}

NcmConfigService::NcmConfigService(std::shared_ptr<ProdutoService> produtos) : produtos_(std::move(produtos)) {}

void NcmConfigService::fillNcmConfig(const std::optional<QString>& siglaEstado)
{
    NcmConfigDataLoader(std::make_shared<AppConfigFonteNcm>()).updateIbptaxFromCsvFile(siglaEstado);
}

ProdutoService& NcmConfigService::produtos()
{
    // Created on first use and then kept, so filling the tax table does not build a product
    // service.
    if (!produtos_) produtos_ = std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>());
    return *produtos_;
}

std::vector<ProdutoDto> NcmConfigService::buscarProdutosNcmInvalido() { return produtos().getProdutosComNcmInvalido(); }

// The parameter hides the method of the same name, hence `this->`.
void NcmConfigService::alterarNcm(const std::vector<ProdutoDto>& produtos) { this->produtos().updateNcm(produtos); }
