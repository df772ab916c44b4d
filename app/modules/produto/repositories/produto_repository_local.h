#pragma once

#include <memory>
#include <optional>

#include <QHash>
#include <QStringList>

#include "modules/produto/dtos/produto_dto.h"
#include "modules/produto/dtos/produto_gerencia_custo_dto.h"
#include "shared/repositories/parent_table_repository_local.h"

class ProdCodBarrasRepositoryLocal;
class ProdPrecoPlataformaRepositoryLocal;
class ProdutoCacheLeitura;

extern template class BaseRepositoryLocal<ProdutoDto>;
extern template class EntityRepositoryLocal<ProdutoDto>;
extern template class ParentTableRepositoryLocal<ProdutoDto>;

// Products with their barcodes and platform prices, written in one transaction; a read is one
// query for the products and one per child table (over the same conditions, or the whole table
// for a whole catalogue). A save never writes the stock: only the adjustment and sale-item
// triggers move it.
class ProdutoRepositoryLocal : public ParentTableRepositoryLocal<ProdutoDto> {
public:
    ~ProdutoRepositoryLocal() override;
    ProdutoRepositoryLocal();

    QString getTableName() const override { return QStringLiteral("produto"); }
    void create(Batch& batch) const override;
    static void createTrigger(Batch& batch);
    ColumnValues toMap(const ProdutoDto& record) const override;
    ProdutoDto fromMap(const Row& row) const override;
    void validate(const ProdutoDto& record, bool sincronizacao) const override;

    // The product query. `orderBy` is not taken: products come in table order.
    std::vector<ProdutoDto> getFull(const QueryOptions& options = {},
                                    const std::function<bool(const ProdutoDto&)>& test = {}) const override;
    // The same, each record built in a block of its own: for a screen that keeps a whole
    // catalogue read, without one more copy of every record. The records are read-only and
    // those of one unit, group or subgroup share that record (never write through them).
    std::vector<std::shared_ptr<const ProdutoDto>> getFullCompartilhados(const QueryOptions& options = {}) const;
    // The same with a JOIN clause of our own code after the fixed joins.
    std::vector<ProdutoDto> getFull(const QString& join, const QueryOptions& options,
                                    const std::function<bool(const ProdutoDto&)>& test = {}) const;

    // Gives a new product its number, and hands back a label-scale code the triggers generated.
    QString saveInTransaction(ProdutoDto& record, Transaction& txn, bool sincronizacao = false) override;
    int updateInTransaction(ProdutoDto& record, Transaction& txn, bool sincronizacao = false) override;

    // The highest number, deleted products included, plus 1.
    int getProximoCodigoProduto(Transaction* txn = nullptr) const;
    std::optional<int> getCodigoProdutoBalancaEtiquetadoraById(const QString& id, Transaction* txn = nullptr) const;

    void updateNcm(const ProdutoDto& record, Transaction& txn);
    void updateCest(const ProdutoDto& record, Transaction& txn);
    // Active products whose NCM is not an active row of the NCM table (none included).
    std::vector<ProdutoDto> getProdutosComNcmInvalido() const;

    void recarregarProdutosParaSincronizacaoIFood();
    void removerTodosIdIFood();
    std::vector<ProdutoDto> getProdutosVendidoNoIFood() const;
    void updateIdIFood(const ProdutoDto& record);
    // Every row when `idsProdutos` is absent.
    void removerTodosIdPizzaIFood(const std::optional<QStringList>& idsProdutos = std::nullopt);

    std::vector<ProdutoDto> produtosConfiguradosEmOutroPontoImpressao(const QString& idPontoImpressao) const;
    std::vector<ProdutoDto> getProdutosByIdPontoImpressao(const QString& idPontoImpressao) const;

    std::vector<ProdutoDto> getByFilters(const std::optional<QString>& codigoBarras = std::nullopt,
                                         bool somenteComEstoqueAbaixoMinimo = false) const;
    bool existsProdutoAtivo(const std::optional<QString>& idSubgrupo,
                            const std::optional<QString>& codBarras = std::nullopt) const;
    std::vector<ProdutoDto> getByListCodigoBarras(const QStringList& codigos) const;
    // The stock of the live products among `ids` (those getFull finds), by id: the quantity and
    // its decimal places as the full record computes them. For writers that need no more of a
    // product than that, over thousands of them.
    struct Estoque {
        double qtdEstoque = 0;
        int numeroCasasDecimaisEstoque = 0;
    };
    QHash<QString, Estoque> getEstoquesByIds(const QStringList& ids, Transaction* txn = nullptr) const;

    void salvarGerenciaCusto(const std::vector<ProdutoGerenciaCustoDto>& custos, Transaction& txn);
    void deletarCodigosBarras(const std::vector<ProdCodBarrasDto>& codigos, Transaction& txn);
    void salvarCodigoBarras(ProdCodBarrasDto& codigo, Transaction& txn);

private:
    // Platform prices of platforms the product is not offered on are written as deleted: the
    // product's own trigger retires them, and the child write must not bring them back.
    void retirarPrecosSemPlataforma(ProdutoDto& record, Transaction& txn) const;
    void lerCodigoBalanca(ProdutoDto& record, Transaction& txn) const;
    // fromMap with what earlier rows of the same query read at hand.
    ProdutoDto mapear(const Row& row, ProdutoCacheLeitura& cache) const;

    std::shared_ptr<ProdCodBarrasRepositoryLocal> codigosBarras_;
    std::shared_ptr<ProdPrecoPlataformaRepositoryLocal> precosPlataforma_;
};
