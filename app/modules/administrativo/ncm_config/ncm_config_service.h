#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>

struct ProdutoDto;
class ProdutoService;

// The approximate-tax table of a state, and the products whose NCM it does not know.
class INcmConfigService {
public:
    virtual ~INcmConfigService() = default;
    // Replaces the table by the state's; raises and changes nothing when it cannot.
    virtual void fillNcmConfig(const std::optional<QString>& siglaEstado) = 0;
    // The live products whose NCM has no live row (those without NCM included).
    virtual std::vector<ProdutoDto> buscarProdutosNcmInvalido();
    // Writes each product's new NCM (locally in one transaction, or through the centralised base).
    virtual void alterarNcm(const std::vector<ProdutoDto>& produtos);
};

class NcmConfigService final : public INcmConfigService {
public:
    explicit NcmConfigService(std::shared_ptr<ProdutoService> produtos = nullptr);
    void fillNcmConfig(const std::optional<QString>& siglaEstado) override;
    std::vector<ProdutoDto> buscarProdutosNcmInvalido() override;
    void alterarNcm(const std::vector<ProdutoDto>& produtos) override;

private:
    ProdutoService& produtos();
    std::shared_ptr<ProdutoService> produtos_;
};
