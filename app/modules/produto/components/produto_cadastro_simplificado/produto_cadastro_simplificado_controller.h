#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QByteArray>
#include <qcoro/qcorotask.h>

#include "modules/produto/stores/produto_store.h"
#include "shared/repositories/on_data_changed_controller.h"
#include "shared/stores/observable.h"

class ProdFotoService;
class ProdGrupoService;
class ProdUnidadeService;
class ProdutoService;

// "Novo produto": a product from description, price, unit, group, subgroup and one photo,
// stored with its photo in one transaction.
class ProdutoCadastroSimplificadoController {
public:
    struct Servicos {
        std::shared_ptr<ProdutoService> produto;
        std::shared_ptr<ProdUnidadeService> unidade;
        std::shared_ptr<ProdGrupoService> grupo;
        std::shared_ptr<ProdFotoService> foto;
        std::shared_ptr<OnDataChangedController<ProdutoDto>> lista;
    };
    explicit ProdutoCadastroSimplificadoController(Servicos servicos);

    Observable<std::shared_ptr<ProdutoStore>> produto;
    Observable<bool> loading{false};
    Observable<bool> loadingForm{false};

    bool setLoading(bool v) { return loading = v, v; }
    bool setLoadingForm(bool v) { return loadingForm = v, v; }

    // Unit, group and subgroup of the template, else the defaults; origin code 0.
    QCoro::Task<void> atribuirValoresBase(ProdutoDto base);
    // Takes the descriptions and price the dialog holds; answers the stored record.
    QCoro::Task<ProdutoDto> save(QString descricao, double precoVenda);
    // The one photo of the new product, principal; none removes it.
    void setImagem(const std::optional<QByteArray>& bytes);

    QCoro::Task<std::shared_ptr<ProdUnidadeStore>> selecionarUnidade();
    QCoro::Task<std::shared_ptr<ProdGrupoStore>> selecionarGrupo();
    QCoro::Task<std::shared_ptr<ProdSubgrupoStore>> selecionarSubgrupo();
    // Another group keeps the subgroup only when it belongs to it, else takes its only live one.
    void aplicarGrupo(std::shared_ptr<ProdGrupoStore> grupo);

private:
    Servicos s_;
};
