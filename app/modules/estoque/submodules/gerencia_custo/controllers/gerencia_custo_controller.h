#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/estoque/submodules/estoque_finalizacao/services/estoque_finalizacao_entrada_service.h"
#include "shared/stores/observable.h"

class EntradaItemStore;
class EntradaStore;
class GerenciaCustoStore;

// The cost management page: one row per product of the entry, the info rows of repeated
// products with other costs, the filter and the finalisation.
class GerenciaCustoController {
public:
    using Linha = std::shared_ptr<GerenciaCustoStore>;

    explicit GerenciaCustoController(std::shared_ptr<IEstoqueFinalizacaoEntradaService> service);
    ~GerenciaCustoController();

    ObservableList<Linha> gerenciaCustosDisplay;
    ObservableList<Linha> gerenciaCustosItensIguais;
    Computed<bool> apenasComPrecoCustoAlterado;
    // Set by the layouts on the first edit of a price or margin; never cleared.
    bool alterado = false;

    // Rows grouped by product (by item id without product) in the order of each group's first
    // item, each from the highest cost (the last of equals); the other costs become info rows.
    void load(std::shared_ptr<EntradaStore> entrada);
    void setApenasComPrecoCustoAlterado(bool value);
    // Finalises the entry with every row, whatever is shown. After a failure the built
    // finalisation is kept and sent again as it was, with the rows' current prices.
    QCoro::Task<EstoqueFinalizacaoEntradaDto> save();

    const std::vector<Linha>& gerenciaCustos() const { return gerenciaCustos_.items(); }
    std::shared_ptr<EntradaStore> entrada() const { return entrada_; }
    // The info rows of the row's product followed by the row: what the repeated-cost dialog lists.
    std::vector<Linha> itensIguais(const GerenciaCustoStore& linha) const;
    bool temItensIguais(const GerenciaCustoStore& linha) const;
    // Displayed rows whose margin is 0 or less (NaN does not count).
    int quantidadeMargemNaoPositiva() const;
    // The question asked before finalising with such rows.
    static QString perguntaMargem(int quantidade);
    // The first values of a row from an entry item with a product.
    static Linha montarGerenciaCustos(const EntradaItemStore& item);
    QString toString() const;

private:
    std::shared_ptr<IEstoqueFinalizacaoEntradaService> service_;
    std::shared_ptr<EntradaStore> entrada_;
    ObservableList<Linha> gerenciaCustos_;
    Observable<bool> apenasComPrecoCustoAlterado_{false};
    std::optional<EstoqueFinalizacaoPreparada> preparada_;
};
