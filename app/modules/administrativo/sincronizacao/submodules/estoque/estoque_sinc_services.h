#pragma once

// The stock entities' synchronisation services: each is the engine's service of its table and,
// under its module's interface, carries the operations the base performs for the stock screens.

#include <memory>
#include <optional>
#include <vector>

#include "modules/administrativo/sincronizacao/submodules/base/entidade_carga_inicial.h"
#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_contracts.h"
#include "modules/estoque/submodules/balanco_estoque/repositories/balanco_estoque_repository_local.h"
#include "modules/estoque/submodules/balanco_estoque/services/balanco_estoque_sinc_service.h"
#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/estoque/submodules/entrada/services/entrada_sinc_service.h"
#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/repositories/produto_fornecedor_repository_local.h"
#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/services/produto_fornecedor_sinc_service.h"
#include "modules/estoque/submodules/nota_fiscal_compra/repositories/nota_fiscal_compra_repository_local.h"
#include "modules/estoque/submodules/nota_fiscal_compra/services/nota_fiscal_compra_sinc_service.h"

// Supplier product links at "produtofornecedor".
class ProdutoFornecedorSincService final
    : public EntidadeComCarga<ProdutoFornecedorDto, ProdutoFornecedorContract, IProdutoFornecedorRepositoryLocal>,
      public IProdutoFornecedorSincService {
public:
    static constexpr const char* kEndpoint = "produtofornecedor";
    explicit ProdutoFornecedorSincService(std::shared_ptr<IProdutoFornecedorRepositoryLocal> r = nullptr);
    int dadosPorRequisicao() const override { return 200; }

    using EntidadeComCarga::createContract;
    ProdutoFornecedorContract createContract(const ProdutoFornecedorDto& link) const override;
    // An answer that is no object gives a contract without record.
    ProdutoFornecedorContract put(const ProdutoFornecedorDto& link) override;
    Vinculo vincularProdutoFornecedor(const std::optional<ProdCodBarrasDto>& codigoBarras, const QString& idProduto,
                                      const ProdutoFornecedorDto& link) override;
    void desvincularProdutoFornecedor(const std::optional<QString>& idCodigoBarras, const QString& idProduto,
                                      const std::optional<QString>& idProdutoFornecedor) override;
    Cadastro cadastrarProdutoFornecedor(const ProdutoDto& produto, const ProdutoFornecedorDto& link) override;
};

// Purchase invoices at "notaFiscalCompra", in pages of 40.
class NotaFiscalCompraSincService final
    : public EntidadeComCarga<NotaFiscalCompraDto, NotaFiscalCompraContract, INotaFiscalCompraRepositoryLocal>,
      public INotaFiscalCompraSincService {
public:
    explicit NotaFiscalCompraSincService(std::shared_ptr<INotaFiscalCompraRepositoryLocal> r = nullptr);
    int dadosPorRequisicao() const override { return 40; }

    using EntidadeComCarga::createContract;
    NotaFiscalCompraContract createContract(const NotaFiscalCompraDto& nota) const override;
    // The answer read as the stock screens read it: a broken one is refused in Portuguese.
    NotaFiscalCompraContract post(const NotaFiscalCompraDto& nota) override;
    NotaFiscalCompraContract put(const NotaFiscalCompraDto& nota) override;
    std::vector<NotaFiscalCompraContract> updatePatch(const JsonPatchDocument& document) override;
    NotasConsultadas enviarNotasConsultadas(const std::vector<NotaFiscalCompraDto>& notas, const DfeConfigDto& dfeConfig) override;
};

// Stock entries at "entrada".
class EntradaSincService final : public EntidadeComCarga<EntradaDto, EntradaContract, IEntradaRepositoryLocal>,
                                 public IEntradaSincService {
public:
    explicit EntradaSincService(std::shared_ptr<IEntradaRepositoryLocal> r = nullptr);
    int dadosPorRequisicao() const override { return 200; }

    using EntidadeComCarga::createContract;
    EntradaContract createContract(const EntradaDto& entrada) const override;
};

// The whole answer to a finalisation: "balancoEstoque" and the optional "ajustesEstoque". A count
// that breaks its contract is refused with "Balanço de estoque inválido no retorno da base
// centralizada.", a "status" outside its enumeration with that enumeration's own error.
BalancoEstoqueFinalizado respostaFinalizarBalanco(const nlohmann::ordered_json& json);

// Stock counts at "balancoEstoque".
class BalancoEstoqueSincService final
    : public EntidadeComCarga<BalancoEstoqueDto, BalancoEstoqueContract, IBalancoEstoqueRepositoryLocal>,
      public IBalancoEstoqueSincService {
public:
    static constexpr const char* kPath = "balancoEstoque/finalizar";
    explicit BalancoEstoqueSincService(std::shared_ptr<IBalancoEstoqueRepositoryLocal> r = nullptr);
    int dadosPorRequisicao() const override { return 200; }

    // POST "balancoEstoque/finalizar"; the returned items get the sent items' full products.
    BalancoEstoqueFinalizado finalizar(const BalancoEstoqueDto& balanco) override;
};
