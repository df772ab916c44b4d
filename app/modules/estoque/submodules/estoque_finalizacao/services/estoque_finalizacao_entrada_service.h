#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "modules/estoque/submodules/estoque_finalizacao/dtos/estoque_finalizacao_entrada_dto.h"

struct GerenciaCustoDto;
class Transaction;
class IEntradaRepositoryLocal;
class ProdutoRepositoryLocal;
class IProdAjusteEstoqueRepositoryLocal;
class INotaFiscalCompraRepositoryLocal;
class IFornecedorRepositoryLocal;
class ICidadeRepositoryLocal;

// A finalisation as built from the reviewed rows and the entry, before anything is sent or
// written. A caller keeps it across a failed try, so that the retry sends the same body with the
// same ids and the centralised base never holds two versions of one entry.
struct EstoqueFinalizacaoPreparada {
    bool ativada = false;
    EstoqueFinalizacaoEntradaDto finalizacao;
    // The stored version being replaced, read with its deleted rows; none for a first one.
    std::optional<EntradaDto> entradaOld;
    // The supplier was built here from the invoice's XML and is inserted with the entry.
    bool fornecedorNovo = false;
};

class IEstoqueFinalizacaoEntradaService {
public:
    virtual ~IEstoqueFinalizacaoEntradaService() = default;
    // Reads only: the replaced version, the supplier, the price updates and adjustments.
    virtual EstoqueFinalizacaoPreparada preparar(const std::vector<GerenciaCustoDto>& gerenciaCustos, const EntradaDto& entrada) = 0;
    // The price updates of a kept preparation, taken again from the reviewed rows.
    virtual void atualizarPrecos(EstoqueFinalizacaoPreparada& preparada, const std::vector<GerenciaCustoDto>& gerenciaCustos) = 0;
    // Sends it to the centralised base when active, then writes it in one transaction.
    virtual EstoqueFinalizacaoEntradaDto executar(const EstoqueFinalizacaoPreparada& preparada) = 0;
    EstoqueFinalizacaoEntradaDto finalizar(const std::vector<GerenciaCustoDto>& gerenciaCustos, const EntradaDto& entrada)
    {
        return executar(preparar(gerenciaCustos, entrada));
    }
};

// Turns a reviewed entry into stock: the entry with its items, its supplier, its invoice marked
// as entered, the new prices and one adjustment per item, reversing the replaced version's
// adjustments, all in one transaction. With the centralised base active the server finalises
// first and its answer is what gets stored.
class EstoqueFinalizacaoEntradaService final : public IEstoqueFinalizacaoEntradaService {
public:
    EstoqueFinalizacaoEntradaService(std::shared_ptr<IEntradaRepositoryLocal> entradas, std::shared_ptr<ProdutoRepositoryLocal> produtos,
                                     std::shared_ptr<IProdAjusteEstoqueRepositoryLocal> ajustes,
                                     std::shared_ptr<INotaFiscalCompraRepositoryLocal> notas,
                                     std::shared_ptr<IFornecedorRepositoryLocal> fornecedores,
                                     std::shared_ptr<ICidadeRepositoryLocal> cidades);
    ~EstoqueFinalizacaoEntradaService() override;

    static constexpr const char* kPath = "estoqueFinalizacaoEntrada";

    EstoqueFinalizacaoPreparada preparar(const std::vector<GerenciaCustoDto>& gerenciaCustos, const EntradaDto& entrada) override;
    void atualizarPrecos(EstoqueFinalizacaoPreparada& preparada, const std::vector<GerenciaCustoDto>& gerenciaCustos) override;
    EstoqueFinalizacaoEntradaDto executar(const EstoqueFinalizacaoPreparada& preparada) override;

private:
    // True when the supplier was built from the invoice.
    bool adicionarFornecedorEntrada(EntradaDto& entrada) const;
    EstoqueFinalizacaoEntradaDto montarEstoqueFinalizacao(const std::vector<GerenciaCustoDto>& gerenciaCustos, const EntradaDto& entrada,
                                                          const std::optional<QString>& idEntradaOld) const;
    std::vector<ProdAjusteEstoqueDto> desajustes(const EntradaDto& entradaOld, Transaction& txn) const;

    std::shared_ptr<IEntradaRepositoryLocal> entradas_;
    std::shared_ptr<ProdutoRepositoryLocal> produtos_;
    std::shared_ptr<IProdAjusteEstoqueRepositoryLocal> ajustes_;
    std::shared_ptr<INotaFiscalCompraRepositoryLocal> notas_;
    std::shared_ptr<IFornecedorRepositoryLocal> fornecedores_;
    std::shared_ptr<ICidadeRepositoryLocal> cidades_;
};
