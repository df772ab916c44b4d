#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QHash>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/produto/dtos/prod_complemento_dto.h"
#include "modules/produto/dtos/produto_dto.h"
#include "shared/stores/observable.h"

// A past sale brought up to date with the catalogue, and the copies of the items that cannot
// go into the open sale (product deleted or out of stock).
struct VendaAtualizadaParams {
    VendaStorePtr venda;
    std::vector<VendaItemPtr> removidos;
};

// What an item line of a past order warns about.
struct AvisoItemPedido {
    enum class Tipo { nenhum, deletado, precoAlterado, semEstoque, saboresDeletados, saboresPrecoZerado, saboresPrecoAlterado };
    Tipo tipo = Tipo::nenhum;
    bool riscado = false;
    double precoAntigo = 0;
    double precoNovo = 0;
    QString texto() const;
};

// The outcome of "COPIAR ITENS" before the screen asks anything: the refreshed sale, what was
// removed and, when something is missing, the "Pedido incompleto" message.
struct CopiaPedido {
    VendaAtualizadaParams atualizada;
    bool precisaConfirmar = false;
    int itensComValor = 0;  // k: items priced above zero
    QString mensagem;
};

// A customer's last orders and the refresh of one of them against the current catalogue.
class PdvListagemPedidosClienteController {
public:
    struct Servicos {
        // At most 15 finished live sales of the customer, newest first, with their items.
        std::function<std::vector<VendaDto>(const QString& idCliente)> vendasPorCliente;
        // Every product that is not deleted.
        std::function<std::vector<ProdutoDto>()> produtos;
        // A live add-on group with its items, or none.
        std::function<std::optional<ProdComplementoDto>(const QString& id)> complementoPorId;
        // The sale screen's "only products with stock" setting.
        std::function<bool()> apenasProdutosComEstoque;
        // The sale screen's recomputation of a multi-flavour composition.
        std::function<void(VendaItemComposicaoStore&)> recalcularItensMultissabor;
        // Opens a sale's summary without its menu; completes when it closed.
        std::function<QCoro::Task<void>(QString idVenda)> abrirResumo;
        // The usage events ("Venda copiada" with its details).
        std::function<void(const VendaDto& copiada)> coletaDados;  // the "Venda copiada" usage event
    };

    explicit PdvListagemPedidosClienteController(Servicos servicos);
    PdvListagemPedidosClienteController(const PdvListagemPedidosClienteController&) = delete;
    PdvListagemPedidosClienteController& operator=(const PdvListagemPedidosClienteController&) = delete;

    Observable<bool> loading{false};
    ObservableList<VendaStorePtr> vendas;
    const std::vector<ProdutoDto>& produtos() const { return produtos_; }

    // Fills the sales and the catalogue; an empty id lists nothing. The error reaches the caller;
    // what was loaded before it stays.
    QCoro::Task<void> load(QString idCliente);
    void setLoading(bool value);

    const ProdutoDto* produto(const QString& id) const;
    bool apenasComEstoque() const;
    VendaAtualizadaParams atualizarVenda(const VendaStore& venda);
    bool temSaboresDeletados(const VendaItemComposicaoStore& composicao) const;
    bool temSaboresComPrecosZerado(const VendaItemComposicaoStore& composicao) const;
    bool temSaboresComPrecoAlterado(const VendaItemComposicaoStore& composicao) const;
    AvisoItemPedido aviso(const VendaItemStore& item) const;

    // Steps before the dialog: refresh and decide whether "Pedido incompleto" is asked.
    CopiaPedido prepararCopia(const VendaStore& venda);
    // Steps after a yes (or when nothing was missing): drops what cannot go, recomputes the
    // compositions and reports the copy; returns the sale to hand to the sale screen.
    VendaStorePtr concluirCopia(CopiaPedido copia);
    QCoro::Task<void> toVendaResumo(QString idVenda);
    QString toString() const;

    // The details of the usage event of a copied sale.

private:
    void atualizarPrecoComplemento(VendaItemComplementoItemStore& complemento);

    Servicos s_;
    std::vector<ProdutoDto> produtos_;
    QHash<QString, size_t> indice_;
    QHash<QString, ProdComplementoDto> complementos_;
};
