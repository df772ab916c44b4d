#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/produto/dtos/produto_dto.h"
#include "shared/stores/observable.h"

class IProdGrupoService;
class IProdUnidadeService;
class ProdGrupoStore;
class ProdSubgrupoStore;
class ProdUnidadeStore;
class ProdutoService;
class ProdutoStore;

// The product of the quick registration: the search text as its description or barcode, the
// defaults (the only group with its only subgroup, the unit "UN", origin 0), the lookups and
// the save in the catalogue.
class CadastroProdutoEntradaManualController {
public:
    // The lookup pages; each answers none when left without a choice.
    struct Buscas {
        std::function<QCoro::Task<std::shared_ptr<ProdGrupoStore>>()> grupo;
        std::function<QCoro::Task<std::shared_ptr<ProdSubgrupoStore>>(std::shared_ptr<ProdGrupoStore>)> subgrupo;
        std::function<QCoro::Task<std::shared_ptr<ProdUnidadeStore>>()> unidade;
    };

    CadastroProdutoEntradaManualController(std::shared_ptr<IProdUnidadeService> unidades, std::shared_ptr<IProdGrupoService> grupos,
                                           std::shared_ptr<ProdutoService> produtos, Buscas buscas = {});
    ~CadastroProdutoEntradaManualController();

    Observable<std::shared_ptr<ProdutoStore>> produto;
    Observable<bool> loading{true};

    void setLoading(bool value);
    QCoro::Task<void> load(QString texto);
    // True when the product's group changed.
    QCoro::Task<bool> selecionarGrupo();
    // A subgroup of another group is refused with "Subgrupo não está associado ao grupo".
    QCoro::Task<void> selecionarSubgrupo();
    QCoro::Task<void> selecionarUnidade();
    // The description and the barcode the form holds (a blank barcode leaves none).
    void aplicarFormulario(const QString& descricao, const QString& codigoBarras);
    // Stores the product through the catalogue (its refusals pass on) and keeps what was stored.
    QCoro::Task<ProdutoDto> salvarProduto();
    QString toString() const;

private:
    std::shared_ptr<IProdUnidadeService> unidades_;
    std::shared_ptr<IProdGrupoService> grupos_;
    std::shared_ptr<ProdutoService> produtos_;
    Buscas buscas_;
};
