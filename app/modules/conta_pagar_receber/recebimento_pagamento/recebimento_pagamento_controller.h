#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QMetaType>
#include <QString>

#include "modules/conta_pagar_receber/dtos/recebimento_pagamento_dto.h"
#include "modules/conta_pagar_receber/stores/recebimento_pagamento_store.h"
#include "shared/stores/observable.h"

class IContaPagarReceberService;
class IFinanceiroConfigService;

// The record the settlement page works for: the sale's customer and the settlements it carries.
struct RecebimentoPagamentoParent {
    std::optional<QString> idCliente;
    std::vector<RecebimentoPagamentoDto> recebimentosPagamentos;
};

using RecebimentosEscolhidos = std::vector<RecebimentoPagamentoDto>;

// "Recebimentos": a customer's open instalments, the ones the sale already settles chosen.
class RecebimentoPagamentoController {
public:
    RecebimentoPagamentoController(std::shared_ptr<IContaPagarReceberService> contas,
                                   std::shared_ptr<IFinanceiroConfigService> financeiro, std::function<void()> validarCaixaAberto,
                                   RecebimentoPagamentoStore::Relogio relogio = {});
    ~RecebimentoPagamentoController();

    std::optional<RecebimentoPagamentoParent> parent;

    ObservableList<std::shared_ptr<RecebimentoPagamentoStore>> recebimentosPagamentos;
    Observable<bool> isLoading{false};
    Observable<std::optional<size_t>> hashInicial;
    Observable<std::optional<size_t>> hashAtual;

    bool temSelecionados() const;
    double totalRecebimentos() const;
    double totalJuros() const;
    double totalMulta() const;
    double totalRecebimentosComJurosMulta() const;
    bool temAlteracao() const { return hashInicial() != hashAtual(); }
    bool selecionarTodos() const;

    // Reads the settings and the open instalments; fails with the settings' message without their row.
    void load();
    void setHashAtual(size_t v) { hashAtual = v; }
    void setSelecionarTodos(std::optional<bool> v);
    // The chosen settlements, validated (cash open, instalments of finished sales) when any.
    RecebimentosEscolhidos confirmar();

    static size_t hashDe(const RecebimentoPagamentoStore& s);
    size_t hashLista() const;

private:
    std::vector<std::shared_ptr<RecebimentoPagamentoStore>> escolhidos() const;
    std::shared_ptr<IContaPagarReceberService> contas_;
    std::shared_ptr<IFinanceiroConfigService> financeiro_;
    std::function<void()> validarCaixaAberto_;
    RecebimentoPagamentoStore::Relogio relogio_;
    std::unique_ptr<Reaction<size_t>> reacao_;
};
