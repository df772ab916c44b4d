/*
 * Holds the reactive state of a sale's lines: add-on entries, operators, items and the
 * compositions that join several items into one product. Writable values sit in Observable members
 * and the totals in Computed members fed by them. Prices of items and compositions are read
 * through the shared IPrecoItemOwner interface. The factories turn records into stores and toDto()
 * turns them back, with RateioVenda carrying the sale-wide amounts each line takes a share of.
 * Ownership runs one way: an item keeps its composition alive, while the composition refers to its
 * items weakly.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDateTime>
#include <QList>
#include <QString>

#include "modules/pdv/submodules/venda/dtos/venda_item_dto.h"
#include "modules/pdv/submodules/venda/stores/preco_item.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// Declarations are enough here because the classes below use these types only through pointers,
// references and vector parameters; a source file that reaches into them needs the full headers.
class VendaItemComposicaoStore;
class VendaItemTransferenciaStore;
class VendaStore;
struct ProdComplementoDto;
struct ProdComplementoItemDto;

// ---- add-on entry ----

class VendaItemComplementoItemStore {
public:
    // Fields left out by a caller keep the defaults given here. Designated initialisers must
    // follow this declaration order, so moving a field can break the places that build a Campos.
    struct Campos {
        std::optional<QString> descricao = std::nullopt;
        std::optional<QString> descricaoComplemento = std::nullopt;
        std::optional<QString> idComplemento = std::nullopt;
        double limiteMaximo = 0;
        double limiteMinimo = 0;
        std::optional<double> preco = std::nullopt;
        bool selecionado = false;
        std::shared_ptr<BaseStoreFields> base = nullptr;
        std::optional<QString> idVendaItem = std::nullopt;
    };
    explicit VendaItemComplementoItemStore(Campos c);
    // Copying is deleted so that a duplicate entry has to be made through clone().
    VendaItemComplementoItemStore(const VendaItemComplementoItemStore&) = delete;
    VendaItemComplementoItemStore& operator=(const VendaItemComplementoItemStore&) = delete;

    // Shared with the entry it was cloned from until a caller gives it new ones.
    Observable<std::shared_ptr<BaseStoreFields>> base;
    // Plain field, so writing it notifies no observer. VendaStore::recriarIds() points it at the
    // owning item's new id.
    std::optional<QString> idVendaItem;
    std::optional<QString> idComplemento;
    Observable<bool> selecionado;
    Observable<std::optional<QString>> descricao;
    Observable<std::optional<double>> preco;
    Observable<std::optional<QString>> descricaoComplemento;
    Observable<double> limiteMinimo;
    Observable<double> limiteMaximo;

    bool setSelecionado(bool v);
    bool deletado() const;
    VendaItemComplementoItemDto toDto() const;
    std::shared_ptr<VendaItemComplementoItemStore> clone() const;
    void appendText(std::string& out) const;
};

using ComplementoItemPtr = std::shared_ptr<VendaItemComplementoItemStore>;

namespace VendaItemComplementoItemStoreFactory {
ComplementoItemPtr fromDto(const VendaItemComplementoItemDto& dto);
// One unselected entry per item of each group, with the group's id, name and limits, in group order.
std::vector<ComplementoItemPtr> fromComplementosDto(const std::vector<ProdComplementoDto>& grupos);
// The unselected entry of one item of the group, with a new identity.
ComplementoItemPtr fromWithComplementoDto(const ProdComplementoDto& grupo, const ProdComplementoItemDto& item);
}  // namespace VendaItemComplementoItemStoreFactory

// ---- operator of an item ----

class VendaOperadorStore {
public:
    // In the initialiser list the inner `id` and `nome` are the parameters, which hide the members
    // of the same name; the outer ones are the members.
    VendaOperadorStore(QString id, QString nome) : id(std::move(id)), nome(std::move(nome)) {}
    Observable<QString> id;
    Observable<QString> nome;
    VendaOperador toDto() const { return VendaOperador{id(), nome()}; }
    void appendText(std::string& out) const;
};

namespace VendaOperadorStoreFactory {
// Must stay inline: the body lives in a header, and several sources including it would otherwise
// each define the function.
inline std::shared_ptr<VendaOperadorStore> fromDto(const VendaOperador& dto)
{
    return std::make_shared<VendaOperadorStore>(dto.id, dto.nome);
}
}  // namespace VendaOperadorStoreFactory

// ---- what an item's record takes from its sale ----

// The sale's discount and fees over the net total of its live items, computed once per
// conversion of the sale.
struct RateioVenda {
    // VendaStore::rateio() fills this struct by position. All four fields are double, so
    // reordering them would compile and silently swap the amounts.
    double liquidoItens = 0;   // L
    // In reais, worked out from the sale's discount percentage over live items plus fees.
    // Discounts given on single items are already inside liquidoItens.
    double descontoReais = 0;  // D
    // Zero when the sale has no delivery or its delivery has no fee.
    double taxaEntrega = 0;    // E
    // Sum of the selected service fees only, rounded to cents.
    double taxasServico = 0;   // T
};

// ---- item ----

class VendaItemStore : public IPrecoItemOwner {
public:
    struct Campos {
        BaseStoreFields base;
        bool cancelado = false;
        int casasDecimaisUnidade = 0;
        std::optional<QString> codigoPedido = std::nullopt;
        std::vector<ComplementoItemPtr> complementoItens;
        std::optional<QDateTime> dataHoraFinalizadoPreparoKds = std::nullopt;
        double descontoPercentual = 0;
        QString descricao;
        QString descricaoUnidade;
        std::optional<QString> idPontoImpressaoConfig = std::nullopt;
        QString idProduto;
        std::optional<QString> idVenda = std::nullopt;
        double margem = 0;
        double outrosCustosUnitario = 0;
        double precoCustoUnitario = 0;
        double qtd = 0;
        std::optional<int> statusProducaoKds = std::nullopt;
        double valorUnitario = 0;
        std::optional<QString> observacao = std::nullopt;
        std::shared_ptr<VendaOperadorStore> operador = nullptr;
        std::shared_ptr<VendaItemTransferenciaStore> itemTransferencia = nullptr;
        std::shared_ptr<VendaItemComposicaoStore> composicao = nullptr;
        std::optional<QString> idPedidoMenuDigital = std::nullopt;
        std::optional<QString> codigoPedidoMenuDigital = std::nullopt;
        double comissaoPercentual = 0;
    };
    explicit VendaItemStore(Campos c);
    ~VendaItemStore() override;
    // An item is tied to its address, since `preco` is built from *this; a memberwise copy would
    // mix the state of two items.
    VendaItemStore(const VendaItemStore&) = delete;
    VendaItemStore& operator=(const VendaItemStore&) = delete;

    // The common fields are one observable value. To renew the id, set a whole new
    // BaseStoreFields, as VendaStore::recriarIds() does.
    Observable<BaseStoreFields> base;
    QString idProduto;
    std::optional<QString> idVenda;
    // Null for an item sold on its own. Items of one composition hold the same store, and the sale
    // derives its list of compositions from these pointers, so a composition that no item points
    // to is not part of the sale.
    std::shared_ptr<VendaItemComposicaoStore> composicao;
    std::shared_ptr<VendaItemTransferenciaStore> itemTransferencia;
    Observable<QString> descricao;
    Observable<QString> descricaoUnidade;
    Observable<int> casasDecimaisUnidade;
    Observable<double> precoCustoUnitario;
    Observable<double> outrosCustosUnitario;
    Observable<double> margem;
    Observable<double> valorUnitario;
    Observable<double> qtd;
    // A cancelled item stays in the sale's list and in its record, but the sale's totals and the
    // correction of rounding remainders skip it.
    Observable<bool> cancelado;
    // Every add-on entry, deleted ones included.
    ObservableList<ComplementoItemPtr> complementoItensAll;
    Observable<std::optional<QString>> observacao;
    Observable<std::shared_ptr<VendaOperadorStore>> operador;
    Observable<double> comissaoPercentual;
    Observable<double> descontoPercentual;
    // Initialised before the Computed members at the end of the class exist, so its construction
    // must not read any total.
    PrecoItem preco{*this};
    std::optional<QString> idPedidoMenuDigital;
    std::optional<QString> codigoPedidoMenuDigital;
    std::optional<QString> idPontoImpressaoConfig;
    std::optional<QString> codigoPedido;
    std::optional<QDateTime> dataHoraFinalizadoPreparoKds;
    std::optional<int> statusProducaoKds;

    // The entries that are not deleted.
    const std::vector<ComplementoItemPtr>& complementoItens() const { return complementoItens_(); }
    double comissaoReais() const { return comissaoReais_(); }
    double valorComplementosProdutoUnitario() const { return valorComplementosProdutoUnitario_(); }
    double valorComplementosTotal() const { return valorComplementosTotal_(); }
    double valorTotalBruto() const { return valorTotalBruto_(); }
    double valorTotalLiquido() const { return valorTotalLiquido_(); }
    // The discount given on this item itself. Its share of the sale's discount exists only in the
    // record, as descontoReaisOperacao.
    double descontoReais() const { return descontoReais_(); }
    bool temDesconto() const { return descontoPercentual() > 0; }
    QString itensComplementosComValoresCalculadosDisplay() const;

    double setQtd(std::optional<double> v);
    int setCasasDecimaisUnidade();
    double setValorUnitario(double v);
    void setComplementoItens(std::vector<ComplementoItemPtr> itens);
    std::optional<QString> setObservacao(std::optional<QString> v);
    double setComissaoPercentual(double v);
    std::shared_ptr<VendaOperadorStore> setOperador(std::shared_ptr<VendaOperadorStore> v);

    // These four overrides give the price calculator the same view of an item that
    // VendaItemComposicaoStore gives of a composition, so one calculator serves both.
    double precoValorUnitario() const override { return valorUnitario(); }
    double precoQtd() const override { return qtd(); }
    double precoValorComplementosProdutoUnitario() const override { return valorComplementosProdutoUnitario(); }
    double precoDescontoPercentual() const override { return descontoPercentual(); }

    // The record with the item's shares of the sale's discount and fees.
    VendaItemDto toDto(const RateioVenda& rateio) const;
    // Works out the sale's shares anew for this one line; when converting several, compute the
    // RateioVenda once and use the other overload. The rounding remainder is not spread here, as
    // that happens only in VendaStore::toDto().
    VendaItemDto toDto(const VendaStore& venda) const;
    // A copy that takes this item's place in its composition.
    std::shared_ptr<VendaItemStore> clone() const;
    // The text form, kept until something it shows changes.
    const std::string& texto() const { return texto_(); }
    // VendaStore::toText() writes a live item into at least four of its lists, which is why the
    // kept text is appended instead of being built each time.
    void appendText(std::string& out) const { out += texto(); }

private:
    std::string montarTexto() const;

    // Declared after the observables on purpose: members are built in this order and destroyed in
    // reverse, so the fields the totals depend on exist before them and outlive them.
    Computed<std::vector<ComplementoItemPtr>> complementoItens_;
    Computed<double> valorComplementosProdutoUnitario_;
    Computed<double> valorComplementosTotal_;
    Computed<double> valorTotalBruto_;
    Computed<double> valorTotalLiquido_;
    Computed<double> descontoReais_;
    Computed<double> comissaoReais_;
    Computed<std::string> texto_;
};

using VendaItemPtr = std::shared_ptr<VendaItemStore>;

// What the sale reads of a product when it sells it.
struct ProdutoVenda {
    std::optional<QString> id = std::nullopt;
    std::optional<QString> descricao = std::nullopt;
    std::optional<QString> unidadeDescricao = std::nullopt;
    std::optional<int> unidadeNumeroCasasDecimais = std::nullopt;
    double precoCusto = 0;
    double outrosCustos = 0;
    double margem = 0;
    double precoVenda = 0;
    std::optional<QString> idPontoImpressaoConfig = std::nullopt;
};

// Only referred to by reference below, so the product's header need not be included here.
struct ProdutoDto;

namespace VendaItemStoreFactory {
// A new item for the product; missing id, description or unit fails and makes nothing.
VendaItemPtr novo(const ProdutoVenda& produto, double qtd, const QString& idVenda,
                  std::vector<ComplementoItemPtr> complementos = {});
VendaItemPtr novo(const ProdutoDto& produto, double qtd, const QString& idVenda,
                  std::vector<ComplementoItemPtr> complementos = {});
// What an item takes of a product record, at the product's own price.
ProdutoVenda produtoVenda(const ProdutoDto& produto);
// Appends the item to the composition when one is given.
VendaItemPtr fromDto(const VendaItemDto& dto, const std::shared_ptr<VendaItemComposicaoStore>& composicao = nullptr);
}  // namespace VendaItemStoreFactory

// ---- multi-flavour composition ----

class VendaItemComposicaoStore : public IPrecoItemOwner, public std::enable_shared_from_this<VendaItemComposicaoStore> {
public:
    struct Campos {
        int casasDecimaisUnidade = 0;
        std::optional<QString> descricao = std::nullopt;
        std::optional<QString> descricaoUnidade = std::nullopt;
        std::optional<QString> idPontoImpressaoConfig = std::nullopt;
        std::optional<QString> idProduto = std::nullopt;
        std::optional<QString> idVenda = std::nullopt;
        double qtd = 1;
        EnumTipoProdutoComposicao tipoProdutoComposicao = EnumTipoProdutoComposicao::multissabor;
        std::optional<BaseStoreFields> base = std::nullopt;
        // Owning pointers on the way in, but the composition keeps weak ones. Someone else,
        // normally the sale, must hold the items or they disappear.
        std::vector<VendaItemPtr> itens;
        std::optional<QString> observacao = std::nullopt;
    };
    // Create it through std::make_shared: shared_from_this() throws std::bad_weak_ptr while no
    // shared_ptr owns the object, which includes the time the constructor runs.
    explicit VendaItemComposicaoStore(Campos c);
    VendaItemComposicaoStore(const VendaItemComposicaoStore&) = delete;
    VendaItemComposicaoStore& operator=(const VendaItemComposicaoStore&) = delete;

    // First member, so it is built before every other field of the composition and must not read
    // them while being constructed.
    PrecoItem preco{*this};
    BaseStoreFields base;
    std::optional<QString> idProduto;
    std::optional<QString> idVenda;
    std::optional<QString> descricao;
    EnumTipoProdutoComposicao tipoProdutoComposicao;
    Observable<double> qtd;
    // The items belong to the sale; the composition only refers to them (each item keeps its
    // composition alive).
    ObservableList<std::weak_ptr<VendaItemStore>> itens;
    Observable<std::optional<QString>> descricaoUnidade;
    Observable<int> casasDecimaisUnidade;
    Observable<std::optional<QString>> observacao;
    std::optional<QString> idPontoImpressaoConfig;

    // Returns owning pointers, unlike `itens`, so an item cannot vanish while the caller works
    // through the result.
    std::vector<VendaItemPtr> itensVivos() const;
    std::vector<ComplementoItemPtr> complementosItensAll() const;
    std::vector<ComplementoItemPtr> complementosItens() const;
    QString itensComplementosComValoresCalculadosDisplay() const;
    // The composition has no cancelled flag of its own to set. VendaStore::qtdItensNaoCancelados()
    // counts it as one product unless this answers true.
    bool cancelado() const;
    double valorUnitario() const { return valorUnitario_(); }
    // A Computed value: the composition has no field that stores a percentage.
    double descontoPercentual() const { return descontoPercentual_(); }
    double valorTotalLiquido() const { return valorTotalLiquido_(); }
    bool temDesconto() const { return descontoPercentual() > 0; }
    double descontoReais() const { return descontoReais_(); }
    double valorComplementosProdutoUnitario() const { return valorComplementosProdutoUnitario_(); }
    double valorComplementosTotal() const
    {
        // Rounds once, after multiplying. Unit add-ons of 3.35 at a qtd of 0.25 give 0.8375, which
        // becomes 0.84.
        return DoubleExtension::toRound(valorComplementosProdutoUnitario() * qtd(), 2);
    }

    std::optional<QString> setObservacao(std::optional<QString> v);
    double setDescontoPercentual(double v);

    double precoValorUnitario() const override { return valorUnitario(); }
    double precoQtd() const override { return qtd(); }
    double precoValorComplementosProdutoUnitario() const override { return valorComplementosProdutoUnitario(); }
    double precoDescontoPercentual() const override { return descontoPercentual(); }

    VendaItemComposicaoDto toDto(const RateioVenda& rateio) const;
    VendaItemComposicaoDto toDto(const VendaStore& venda) const;
    // Same items, which then refer to the copy.
    std::shared_ptr<VendaItemComposicaoStore> clone();
    void appendText(std::string& out) const;

private:
    // Last in the class for the same reason as in VendaItemStore: the totals must be built after
    // `qtd` and `itens` and destroyed before them.
    Computed<double> valorUnitario_;
    Computed<double> descontoPercentual_;
    Computed<double> valorTotalLiquido_;
    Computed<double> descontoReais_;
    Computed<double> valorComplementosProdutoUnitario_;
};

using ComposicaoPtr = std::shared_ptr<VendaItemComposicaoStore>;

namespace VendaItemComposicaoStoreFactory {
// Without items: the sale conversion attaches them.
ComposicaoPtr fromDto(const VendaItemComposicaoDto& dto);
}  // namespace VendaItemComposicaoStoreFactory
