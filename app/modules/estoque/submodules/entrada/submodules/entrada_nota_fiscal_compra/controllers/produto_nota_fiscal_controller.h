#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/dtos/produto_fornecedor_dto.h"
#include "modules/produto/dtos/prod_grupo_dto.h"
#include "modules/produto/dtos/prod_unidade_dto.h"
#include "modules/produto/dtos/produto_dto.h"
#include "shared/stores/observable.h"

class EntradaItemStore;
class ProdutoStore;
class IEntradaNotaFiscalCompraService;
class IProdUnidadeService;
class IProdGrupoService;
class IProdutoFornecedorService;

// The match of one invoice item while its panel is open: the product it stands for, the supplier
// link with its factor and the quantity received in the product's unit. The four roads (register,
// link, save the quantity, unlink) write through the invoice-to-entry service and then into the
// entry item.
class ProdutoNotaFiscalController {
public:
    // Opens a page by its route and completes with what the page closes with.
    using AbrirRota = std::function<QCoro::Task<QVariant>(const QString& rota, const QVariantMap& argumentos)>;

    ProdutoNotaFiscalController(std::shared_ptr<IEntradaNotaFiscalCompraService> service, std::shared_ptr<IProdUnidadeService> unidades,
                                std::shared_ptr<IProdGrupoService> grupos, std::shared_ptr<IProdutoFornecedorService> links,
                                AbrirRota abrirRota);
    ~ProdutoNotaFiscalController();

    Observable<bool> formChanged{false};
    Observable<std::shared_ptr<ProdutoStore>> produto;
    Observable<std::optional<ProdutoFornecedorDto>> produtoFornecedor;
    Observable<double> quantidade{0};

    Computed<bool> produtoNaoEncontradoVisible;
    Computed<QString> unidadeProdutoNotaFiscalDisplay;
    Computed<QString> quantidadeProdutoNotaFiscalDisplay;
    Computed<int> numeroCasasDecimaisQuantidade;
    Computed<QString> quantidadeProdutoEntradaDisplay;

    void setEntradaItemStore(std::shared_ptr<EntradaItemStore> item);
    std::shared_ptr<EntradaItemStore> entradaItemStore() const { return item_; }
    // 0 with a stored unit starts again at the product's stock decimals.
    void setQuantidade(double value);
    bool setFormChanged(bool value);
    std::shared_ptr<ProdutoStore> setProduto(std::shared_ptr<ProdutoStore> value);
    std::optional<ProdutoFornecedorDto> setProdutoFornecedor(std::optional<ProdutoFornecedorDto> value);

    std::shared_ptr<ProdutoStore> criarProdutoDaNota() const;
    // The only group (and its only subgroup) and the unit named like the invoice's taxable unit.
    void configPadrao();

    QCoro::Task<std::optional<ProdutoDto>> selecionarProduto();
    QCoro::Task<std::optional<ProdGrupoDto>> selecionarGrupo();
    QCoro::Task<std::optional<ProdSubgrupoDto>> selecionarSubgrupo(const ProdGrupoDto& grupo);
    QCoro::Task<std::optional<ProdUnidadeDto>> selecionarUnidade();
    std::optional<ProdutoFornecedorDto> getProdutoFornecedor(const QString& cpfCnpjFornecedor, const QString& idProduto,
                                                             const QString& unidadeNota) const;

    QCoro::Task<void> vincularProduto(ProdutoDto produto, std::optional<ProdutoFornecedorDto> link);
    QCoro::Task<void> desvincularProduto();
    QCoro::Task<void> salvarFatorConversao();
    QCoro::Task<void> cadastrarProduto();

    QString toString() const;

private:
    // The page of `rota`, and what it closed with when that is a T.
    template <typename T>
    QCoro::Task<std::optional<T>> abrir(QString rota, QVariantMap argumentos) const;
    EntradaItemStore& item() const;
    // The item's unit cost by the invoice's line cost over its quantity.
    void aplicarCustoUnitario() const;

    std::shared_ptr<IEntradaNotaFiscalCompraService> service_;
    std::shared_ptr<IProdUnidadeService> unidades_;
    std::shared_ptr<IProdGrupoService> grupos_;
    std::shared_ptr<IProdutoFornecedorService> links_;
    AbrirRota abrirRota_;
    std::shared_ptr<EntradaItemStore> item_;
    Observable<int> numeroCasasDecimais_{0};
    // The item being matched, for the displays that read its invoice line.
    Observable<std::shared_ptr<EntradaItemStore>> itemObservado_;
};
