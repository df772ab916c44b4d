/*
 * Holds the live state of one open sale and derives its totals, payment checks and display text
 * from that state. Most of the state sits in observable fields that readers call like functions; a
 * group of cached `Computed` members backs the heavier totals and filtered lists. Price arithmetic
 * goes through `PrecoVenda`, which keeps a reference back to its sale and no figures of its own.
 * The sale also acts as an operation that payments are spread over, with the discounted value as
 * its amount. Free functions and conversion methods carry a sale to and from its DTO form.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "modules/pdv/submodules/venda/dtos/enum_tipo_venda.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "modules/pdv/submodules/venda/stores/venda_item_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/dtos/venda_ordem_pagamento_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

#include <QMetaType>

// Forward declarations are enough here because this header uses these types only through pointers
// and references. Code that dereferences one must include its full header.
class IVendaTimer;
class VendaAtendimentoStore;
class VendaClienteStore;
class VendaDeliveryStore;
class VendaOrdemPagamentoStore;
class VendaPagamentoStore;
class RecebimentoPagamentoStore;
class VendaStore;
class VendaTaxaServicoStore;

// The list is itself observable and shared, so a field of type `Observable<ListaVenda<T>>` can
// change in two ways: the pointer is replaced, or the contents of the same list change.
template <typename T>
using ListaVenda = std::shared_ptr<ObservableList<T>>;
using RecebimentoPtr = std::shared_ptr<RecebimentoPagamentoStore>;
using TaxaServicoPtr = std::shared_ptr<VendaTaxaServicoStore>;
using OrdemPagamentoPtr = std::shared_ptr<VendaOrdemPagamentoStore>;
using ItemOuRecebimento = std::variant<RecebimentoPtr, VendaItemPtr>;

// The sale's price calculator; reads the sale's current values on every read.
class PrecoVenda {
public:
    // Runs while the sale is still being constructed, so it may only bind the reference. Reading a
    // total here would touch members that do not exist yet.
    explicit PrecoVenda(VendaStore& venda) : venda_(venda) {}
    double valorTotalBruto() const;
    double valorTotalAcrescimos() const;
    // `valorOperacao()` takes `descontoReaisTotal()` away from this figure: a base of 100 with 15
    // of discount leaves 85 for payments to cover.
    double baseCalculoDesconto() const;
    double descontoReaisTotal() const;
    // Stored as the percent of the current base, to 5 places.
    void setDescontoReaisTotal(double reais);
    double valorTotalLiquido() const;
    // The ceiling in reais that a discount limit of `percentual` gives.
    double valorMaximoDescontoReais(double percentual) const;

private:
    // Points at the sale that owns this object, so a `PrecoVenda` must not outlive it.
    VendaStore& venda_;
};

// One open sale: a counter sale, a delivery order or an attendance.
class VendaStore : public IPdvOperacao {
public:
    // Optional starting values for the second constructor, so a caller names just the ones it has.
    struct Campos {
        std::optional<BaseStoreFields> base = std::nullopt;
        std::optional<int> codigoVenda = std::nullopt;
        std::optional<int> codigoDispositivo = std::nullopt;
        std::optional<QString> idDispositivo = std::nullopt;
        std::optional<QDateTime> dataHoraCriado = std::nullopt;
        std::optional<QDateTime> dataHoraDeletado = std::nullopt;
        std::optional<QDateTime> dataHoraFinalizada = std::nullopt;
        std::shared_ptr<VendaClienteStore> cliente = nullptr;
        std::shared_ptr<VendaPagamentoStore> pagamento = nullptr;
        std::vector<VendaItemPtr> itens;
        // Optional, unlike `itens`, so "not given" can be told apart from "given but empty".
        std::optional<std::vector<RecebimentoPtr>> recebimentos = std::nullopt;
        std::optional<QString> cpfCnpjNotaFiscal = std::nullopt;
        std::optional<QString> observacao = std::nullopt;
        std::optional<QString> idNotaFiscal = std::nullopt;
        std::shared_ptr<VendaDeliveryStore> delivery = nullptr;
        double descontoPercentual = 0;
        EnumTipoVenda tipoVenda = EnumTipoVenda::negociacao;
        std::optional<int> numeroAtendimento = std::nullopt;
        std::shared_ptr<VendaAtendimentoStore> atendimento = nullptr;
        std::vector<TaxaServicoPtr> taxasServico;
        bool finalizacaoAtendimentos = false;
        std::optional<QString> idOperador = std::nullopt;
        std::vector<OrdemPagamentoPtr> ordensPagamento;
        std::optional<bool> existeCrediarioLiquidado = std::nullopt;
        std::vector<std::shared_ptr<VendaStore>> vendasFinalizadas;
    };
    // A separate overload instead of `Campos c = {}`: the default member initializers of a nested
    // struct cannot be used in a default argument while the enclosing class is still incomplete.
    VendaStore(bool vendaCancelada, int versao);
    VendaStore(bool vendaCancelada, int versao, Campos c);
    // Must be defined where `IVendaTimer` is a complete type, since destroying `hashTimer_`
    // deletes one.
    ~VendaStore() override;
    // A member-wise copy would carry a `preco` still bound to the source sale. Declaring these
    // also suppresses the implicit moves, so a sale stays at one address for life.
    VendaStore(const VendaStore&) = delete;
    VendaStore& operator=(const VendaStore&) = delete;
    // Stops the hash timer when it has not fired yet.
    void dispose();

    // ---- observable fields ----
    Observable<BaseStoreFields> base;
    Observable<std::optional<int>> codigoVenda;
    Observable<std::optional<int>> codigoDispositivo;
    Observable<std::optional<QString>> idDispositivo;
    // Having a value is what makes the sale finished; `vendaFinalizada()` tests nothing else.
    Observable<std::optional<QDateTime>> dataHoraFinalizada;
    Observable<bool> vendaCancelada;
    Observable<std::optional<QDateTime>> dataHoraCriado;
    Observable<std::optional<QDateTime>> dataHoraDeletado;
    Observable<std::shared_ptr<VendaClienteStore>> cliente;
    Observable<std::shared_ptr<VendaPagamentoStore>> pagamento;
    // Must hold a list at all times, even an empty one: `listaItens()` dereferences it without a
    // null check, unlike the readers of `recebimentos`.
    Observable<ListaVenda<VendaItemPtr>> itens;
    // May be set to null; every reader takes null as empty.
    Observable<ListaVenda<RecebimentoPtr>> recebimentos;
    Observable<std::optional<QString>> cpfCnpjNotaFiscal;
    Observable<std::optional<QString>> observacao;
    Observable<std::optional<QString>> idNotaFiscal;
    Observable<EnumTipoVenda> tipoVenda;
    Observable<std::shared_ptr<VendaDeliveryStore>> delivery;
    Observable<std::optional<int>> numeroAtendimento;
    Observable<std::shared_ptr<VendaAtendimentoStore>> atendimento;
    Observable<ListaVenda<TaxaServicoPtr>> taxasServico;
    Observable<ListaVenda<OrdemPagamentoPtr>> ordensPagamento;
    // A percent, not reais. Ten reais off a base of 30 is kept as 33.33333, so if the base later
    // grows to 60 the same percent is worth about 20 reais.
    Observable<double> descontoPercentual;
    Observable<int> versao;

    // ---- plain fields ----
    std::optional<bool> existeCrediarioLiquidado;
    // Being a plain field, a change here notifies no observer.
    std::optional<QByteArray> hashVenda;
    // Built before the `Computed` members below, which is fine because the constructor only stores
    // the reference.
    PrecoVenda preco{*this};
    bool finalizacaoAtendimentos = false;
    // These are owning pointers: a sale placed in its own list, directly or through another sale,
    // would never be freed.
    std::vector<std::shared_ptr<VendaStore>> vendasFinalizadas;
    std::optional<QString> idOperador;

    // ---- list helpers ----
    const std::vector<VendaItemPtr>& listaItens() const { return itens()->items(); }
    void adicionarItem(VendaItemPtr item);
    // Returns by value because the underlying list may be null, in which case there is no vector
    // to refer to.
    std::vector<RecebimentoPtr> listaRecebimentos() const;

    // ---- actions ----
    std::optional<QString> setIdDispositivo(std::optional<QString> v);
    // Takes a plain `int`, so this action cannot put the field back to empty.
    int setCodigoDispositivo(int v);
    std::optional<QDateTime> setDataHoraFinalizada(std::optional<QDateTime> v);
    std::optional<QDateTime> setDataHoraDeletado(std::optional<QDateTime> v);
    std::shared_ptr<VendaClienteStore> setCliente(std::shared_ptr<VendaClienteStore> v);
    std::shared_ptr<VendaPagamentoStore> setPagamento(std::shared_ptr<VendaPagamentoStore> v);
    // Takes the list pointer itself, which may be null, whereas `setTaxasServico` takes a vector
    // and hands back a list.
    ListaVenda<RecebimentoPtr> setRecebimentos(ListaVenda<RecebimentoPtr> v);
    std::optional<QString> setCpfCnpjNotaFiscal(std::optional<QString> v);
    EnumTipoVenda setTipoVenda(EnumTipoVenda v);
    int setVersaoVenda(int v);
    ListaVenda<TaxaServicoPtr> setTaxasServico(std::vector<TaxaServicoPtr> v);
    bool setCancelada();

    // ---- computed ----
    const std::vector<ComposicaoPtr>& composicoes() const { return composicoes_(); }
    std::vector<TaxaServicoPtr> taxasServicoSelecionadas() const;
    // The reference is into the cached result; copy it before changing items while iterating.
    const std::vector<VendaItemPtr>& itensNaoCancelados() const { return itensNaoCancelados_(); }
    int qtdItensNaoCancelados() const;
    // Each element is one or the other, so test the variant before use. Index 0 is a settlement
    // and index 1 an item.
    std::vector<ItemOuRecebimento> itensNaoCanceladosMaisRecebimentos() const;
    std::vector<ItemOuRecebimento> itensMaisRecebimentos() const;
    std::vector<VendaItemPtr> itensNovos() const;
    bool vendaFinalizada() const { return dataHoraFinalizada().has_value(); }
    double valorTotalComplementosItens() const { return valorTotalComplementosItens_(); }
    double valorTotalTaxasServico() const { return valorTotalTaxasServico_(); }
    double valorTotalBrutoItens() const { return valorTotalBrutoItens_(); }
    double valorTotalDescontoReaisItens() const { return valorTotalDescontoReaisItens_(); }
    double valorTotalLiquidoItens() const { return valorTotalLiquidoItens_(); }
    double valorTotalLiquidoRecebimentos() const { return valorTotalLiquidoRecebimentos_(); }
    // Looks at the percent alone, so a sale with 10 percent and a base of zero still counts as
    // having a discount.
    bool temDesconto() const { return descontoPercentual() > 0; }
    double valorTotal() const { return valorTotal_(); }
    // Counts the entries of the full list, cancelled ones included; `qtdItensNaoCancelados()`
    // leaves those out.
    int quantidadeItens() const { return static_cast<int>(listaItens().size()); }
    double valorPago() const;
    bool temPagamentoEmDinheiro() const;
    bool temPagamentoEmCartao() const;
    bool temPagamentoEmCartaoCredito() const;
    bool temPagamentoEmCartaoDebito() const;
    bool temPagamentoEmValeAlimentacao() const;
    bool temPagamentoEmValeRefeicao() const;
    bool temPagamentoEmCrediario() const;
    double valorTroco() const;
    bool temPagamento() const;
    double valorRestante() const;
    bool temTroco() const { return valorTroco() > 0; }
    QString clienteDisplay() const;
    bool cancelada() const;
    QString pagoDescricaoDisplay() const;
    bool showButtonNFCe() const;
    // Decided by the type alone. The `delivery` pointer is set independently and may be null even
    // when this is true, so check it before dereferencing.
    bool isDelivery() const { return tipoVenda() == EnumTipoVenda::delivery; }
    bool isIFood() const;
    bool isCatalogoOnline() const;
    QString integrador() const;
    bool criadoPeloProprioDispositivo() const;
    // A delivery fee of 7.00 and service fees of 4.50 give 11.50.
    double valorTotalTaxas() const { return valorTotalTaxaEntrega() + valorTotalTaxasServico(); }
    double valorTotalTaxaEntrega() const;
    QString tituloVendaDisplay() const;

    bool isAtendimento() const { return tipoVenda() == EnumTipoVenda::atendimento; }
    QString codigoVendaDisplay() const;
    QString tituloVendaPAFDisplay() const;
    std::vector<VendaItemPtr> itensAgrupados() const;
    // Sorts the orders by creation time (a change of the list) and gives the newest one's status.
    std::optional<EnumStatusOrdemPagamento> statusUltimaOrdemPagamento();
    // Not const, in line with `statusUltimaOrdemPagamento()`, whose sort reorders the list; avoid
    // calling it while iterating over the orders.
    bool ultimaOrdemPagamentoFinalizada();
    bool ultimaOrdemPagamentoCancelada();

    // ---- operation over which payments are spread ----
    double valorOperacao() const override { return preco.baseCalculoDesconto() - preco.descontoReaisTotal(); }
    TipoPdvOperacao tipoOperacao() const override { return TipoPdvOperacao::Venda; }
    // Splits every payment between the settlements and the sale.
    void calcularValorFormasPagamentoOperacao();

    // ---- conversion ----
    RateioVenda rateio() const;
    VendaDto toDto() const;
    // Works between two sales that already exist, as copy construction is deleted. `outra` is not
    // const, so do not rely on it staying unchanged.
    void copyWith(VendaStore& outra);
    void recriarIds(std::optional<BaseStoreFields> baseVenda = std::nullopt);
    std::string toText() const;
    bool alterada() const;

private:
    void tirarHash();

    // Declared after the observable fields on purpose of order: members are built top to bottom
    // and destroyed in reverse, so the fields exist for as long as the values derived from them.
    Computed<std::vector<ComposicaoPtr>> composicoes_;
    Computed<std::vector<VendaItemPtr>> itensNaoCancelados_;
    Computed<double> valorTotalComplementosItens_;
    Computed<double> valorTotalTaxasServico_;
    Computed<double> valorTotalBrutoItens_;
    Computed<double> valorTotalDescontoReaisItens_;
    Computed<double> valorTotalLiquidoItens_;
    Computed<double> valorTotalLiquidoRecebimentos_;
    Computed<double> valorTotal_;
    // Declared last and therefore destroyed first, before the fields above go away.
    std::unique_ptr<IVendaTimer> hashTimer_;
};

using VendaStorePtr = std::shared_ptr<VendaStore>;

namespace VendaStoreFactory {
// Gives a shared pointer since a sale can be neither copied nor moved.
VendaStorePtr fromDto(const std::optional<VendaDto>& dto);
}

namespace VendaConversao {
// The corrections that make the items' shares add up to the sale's discount and delivery fee.
void aplicarRestoDesconto(VendaDto& venda);
// Changes the DTO in place, so the items' shares must already be filled in. Shares rounded to
// cents can miss the total: 10.00 over three equal items is 3 x 3.33 = 9.99, leaving 0.01 to
// place.
void aplicarRestoTaxaEntrega(VendaDto& venda);
}  // namespace VendaConversao
