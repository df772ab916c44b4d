/*
 * Keeps the payments of a sale in progress as observable state. One store describes a single
 * payment, with its form, amounts, bank, due date and card transaction, and a second store gathers
 * payments in a list and answers how much was paid and in which forms. Payments come from saved
 * records through the factories or are added with adicionarPagamento, and they go out again
 * through toDto. Whether a payment can still be edited depends on its creation time and on the
 * cash-closing flag. Copy construction and assignment are deleted, so duplicates are made with
 * clone.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDateTime>
#include <QString>

#include "modules/pdv/submodules/venda/dtos/enum_forma_pagamento.h"
#include "modules/pdv/submodules/venda/dtos/enum_tipo_venda.h"
#include "modules/pdv/submodules/venda/dtos/venda_forma_pagamento_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// A declaration is enough here because the header only holds shared_ptr to this type; code that
// reaches into a transaction needs the full definition.
class VendaFormaPagamentoTransacaoStore;

// One payment of the sale being made.
class VendaFormaPagamentoStore {
public:
    // Named arguments for the constructor. Any field left out keeps its default, so an empty
    // Campos describes a cash payment of zero with no sale, bank, due date or transaction.
    struct Campos {
        std::shared_ptr<BaseStoreFields> base = nullptr;
        std::optional<QString> idVenda = std::nullopt;
        std::optional<QString> idDispositivo = std::nullopt;
        EnumFormaPagamento formaPagamento = EnumFormaPagamento::dinheiro;
        double valor = 0;
        double valorRecebimento = 0;
        double valorVenda = 0;
        bool pagamentoCanceladoPeloUsuario = false;
        std::optional<QString> cnpjInstituicaoFinanceira = std::nullopt;
        std::optional<QString> nomeInstituicaoFinanceira = std::nullopt;
        bool modificado = false;
        std::optional<QDateTime> vencimento = std::nullopt;
        std::optional<EnumBandeiraCartao> bandeiraCartao = std::nullopt;
        std::shared_ptr<VendaFormaPagamentoTransacaoStore> transacao = nullptr;
        std::optional<QString> serialOrdemPagamentoAplicativo = std::nullopt;
        std::optional<QString> nomeOrdemPagamentoAplicativo = std::nullopt;
        bool fechadoEmCaixa = false;
    };
    VendaFormaPagamentoStore() : VendaFormaPagamentoStore(Campos{}) {}
    explicit VendaFormaPagamentoStore(Campos c);
    // Copying is off so that two stores with separate observables never come from a plain
    // assignment; a second payment has to be asked for with clone.
    VendaFormaPagamentoStore(const VendaFormaPagamentoStore&) = delete;
    VendaFormaPagamentoStore& operator=(const VendaFormaPagamentoStore&) = delete;

    // Shared with a clone: both keep one id and the same times.
    std::shared_ptr<BaseStoreFields> base;
    std::optional<QString> idVenda;
    std::optional<QString> idDispositivo;
    bool fechadoEmCaixa = false;
    // Not part of Campos, so a caller cannot pass the removed state in at construction.
    Observable<bool> deletado;
    Observable<EnumFormaPagamento> formaPagamento;
    Observable<bool> pagamentoCanceladoPeloUsuario;
    Observable<std::optional<EnumBandeiraCartao>> bandeiraCartao;
    Observable<std::optional<QString>> nomeInstituicaoFinanceira;
    Observable<std::optional<QString>> cnpjInstituicaoFinanceira;
    Observable<double> valor;
    Observable<double> valorRecebimento;
    Observable<double> valorVenda;
    Observable<bool> modificado;
    Observable<std::optional<QDateTime>> vencimento;
    Observable<std::shared_ptr<VendaFormaPagamentoTransacaoStore>> transacao;
    Observable<std::optional<QString>> serialOrdemPagamentoAplicativo;
    Observable<std::optional<QString>> nomeOrdemPagamentoAplicativo;

    bool fixada() const;
    QString vencimentoDisplay() const;
    bool isFlutuante() const { return FormaPagamento::isFlutuante(formaPagamento()); }
    // Accepts card forms and pix. The answer follows the current formaPagamento, so it can change
    // after setFormaPagamento.
    bool compativelComPOS() const
    {
        return FormaPagamento::isCartao(formaPagamento()) || formaPagamento() == EnumFormaPagamento::pix;
    }
    bool transacaoAtiva() const;
    bool transacaoNovaOrdemPagamento() const;
    // A creation time in the base marks a payment as saved. A null base counts as not saved.
    bool pagamentoSalvo() const { return base && base->dataHoraCriado.has_value(); }
    // Both conditions must hold: a payment that has a creation time is locked even when
    // fechadoEmCaixa is false, and a new one is locked once that flag is true.
    bool podeEditar() const { return !fechadoEmCaixa && !pagamentoSalvo(); }

    double setValor(double v);
    bool setModificado(bool v);
    std::optional<QDateTime> setVencimento(std::optional<QDateTime> v);
    EnumFormaPagamento setFormaPagamento(EnumFormaPagamento v);
    std::optional<EnumBandeiraCartao> setBandeiraCartao(std::optional<EnumBandeiraCartao> v);
    std::optional<QString> setCnpjInstituicaoFinanceira(std::optional<QString> v);
    std::optional<QString> setNomeInstituicaoFinanceira(std::optional<QString> v);
    void setDeletado();
    bool setPagCanceladoPeloUsuario();
    // Keeps the payment's own transaction pointing at it.
    void setBase(std::shared_ptr<BaseStoreFields> b) { base = std::move(b); }

    void addValorOperacao(TipoPdvOperacao tipo, double valor);
    VendaFormaPagamentoDto toDto() const;
    std::shared_ptr<VendaFormaPagamentoStore> clone() const;
    void appendText(std::string& out) const;
};

using FormaPagamentoPtr = std::shared_ptr<VendaFormaPagamentoStore>;

// The payments of the sale being made; removed saved payments stay in the list, flagged.
class VendaPagamentoStore {
public:
    // The default argument makes this the default constructor too, giving a sale with no payments
    // yet.
    explicit VendaPagamentoStore(std::vector<FormaPagamentoPtr> formas = {});
    VendaPagamentoStore(const VendaPagamentoStore&) = delete;
    VendaPagamentoStore& operator=(const VendaPagamentoStore&) = delete;

    ObservableList<FormaPagamentoPtr> formasPagamentosAll;

    const std::vector<FormaPagamentoPtr>& formasPagamentos() const { return formasPagamentos_(); }
    double valorTotalPago() const { return valorTotalPago_(); }
    bool temPagamentoEm(EnumFormaPagamento f) const;
    // The queries for a single form pass a fixed value to temPagamentoEm, so a change to its rule
    // reaches all of them. temPagamentoEmCartao is declared apart because it is not tied to one
    // form.
    bool temPagamentoEmDinheiro() const { return temPagamentoEm(EnumFormaPagamento::dinheiro); }
    bool temPagamentoEmCartao() const;
    bool temPagamentoEmCartaoCredito() const { return temPagamentoEm(EnumFormaPagamento::cartaoCredito); }
    bool temPagamentoEmCartaoDebito() const { return temPagamentoEm(EnumFormaPagamento::cartaoDebito); }
    bool temPagamentoEmValeAlimentacao() const { return temPagamentoEm(EnumFormaPagamento::valeAlimentacao); }
    bool temPagamentoEmValeRefeicao() const { return temPagamentoEm(EnumFormaPagamento::valeRefeicao); }
    bool temPagamentoEmCrediario() const { return temPagamentoEm(EnumFormaPagamento::crediario); }
    bool temPagamentoEmPix() const { return temPagamentoEm(EnumFormaPagamento::pix); }
    bool temPagamentoEmOutros() const { return temPagamentoEm(EnumFormaPagamento::outros); }

    void adicionarPagamento(FormaPagamentoPtr f);
    void removerPagamento(const FormaPagamentoPtr& f);
    // Returns a copy of the full list, flagged payments included, so changing the returned vector
    // leaves the store alone. The payments themselves are still shared.
    std::vector<FormaPagamentoPtr> getPagamentos() const { return formasPagamentosAll.items(); }
    VendaPagamento toDto() const;
    std::shared_ptr<VendaPagamentoStore> clone() const;
    void appendText(std::string& out) const;

private:
    // Declared after formasPagamentosAll, so C++ builds these after the list and destroys them
    // before it. Keep that order for any computation that reads the list.
    Computed<std::vector<FormaPagamentoPtr>> formasPagamentos_;
    Computed<double> valorTotalPago_;
};

namespace VendaFormaPagamentoStoreFactory {
// A record without a form of payment is refused.
FormaPagamentoPtr fromDto(const VendaFormaPagamentoDto& dto);
}
namespace VendaPagamentoStoreFactory {
// Takes an optional, so a sale without a payment record can be passed in directly.
std::shared_ptr<VendaPagamentoStore> fromDto(const std::optional<VendaPagamento>& dto);
}
