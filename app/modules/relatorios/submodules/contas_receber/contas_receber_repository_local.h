#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>

#include "modules/cliente/dtos/cliente_dto.h"
#include "modules/conta_pagar_receber/dtos/recebimento_pagamento_dto.h"

class Database;

// Which date the receivables' period applies to; the position is the filter chip's value.
enum class EnumTipoPeriodo : int { emissao = 0, vencimento = 1, liquidacao = 2 };
// Open instalments only, settled ones only, or both.
enum class ContasReceberSituacao : int { Ativo = 0, Liquidado = 1, Qualquer = 2 };
enum class ContasReceberOrdenacao : int { Cliente = 0, Valor = 1, Vencimento = 2 };

namespace EnumTipoPeriodoHelper {
std::optional<EnumTipoPeriodo> getByValue(int value);
QString descricao(EnumTipoPeriodo tipo);
}  // namespace EnumTipoPeriodoHelper

namespace ContasReceberSituacaoHelper {
std::optional<ContasReceberSituacao> getByValue(int value);
QString name(ContasReceberSituacao situacao);
}  // namespace ContasReceberSituacaoHelper

// One instalment with its live settlement, when it has one, and its customer with the
// principal address.
struct ContasReceberDto {
    ContaPagarReceberDto contaPagarReceber;
    std::optional<RecebimentoPagamentoDto> recebimentoPagamento;
    // Absent when the instalment's customer row is missing.
    std::optional<ClienteDto> cliente;
};

// The open instalments the dashboard shows: their count and face value.
struct TotalAReceber {
    int numParcelas = 0;
    double valorTotal = 0.0;
};

struct ContasReceberFiltro {
    std::optional<QDateTime> inicio, fim;
    std::optional<QString> idCliente;
    EnumTipoPeriodo tipoPeriodo = EnumTipoPeriodo::emissao;
    ContasReceberSituacao situacao = ContasReceberSituacao::Ativo;
    // The sale's device; receivables without a sale drop out.
    std::optional<QString> idDispositivo;
};

// The receivables of the report and the dashboard, over the shared connection.
class ContasReceberRepositoryLocal {
public:
    virtual ~ContasReceberRepositoryLocal() = default;
    std::vector<ContasReceberDto> getContasReceber(const ContasReceberFiltro& filtro) const;
    // The same rows one by one, in query order, without holding them all.
    virtual void forEachContaReceber(const ContasReceberFiltro& filtro, const std::function<void(ContasReceberDto&&)>& porLinha) const;
    // Open = no live settlement with a settled amount, the rule of the "Ativo" filter.
    virtual TotalAReceber getTotalAReceber() const;
    // The same over a given connection (the dashboard's).
    static TotalAReceber getTotalAReceber(Database& db);

    // The statement and its values, for the bench and the plan check.
    static QString sqlContasReceber(const ContasReceberFiltro& filtro, QVariantList& args);
    static QString sqlTotalAReceber();
};

class IContasReceberService {
public:
    virtual ~IContasReceberService() = default;
    virtual std::vector<ContasReceberDto> getContasReceber(const ContasReceberFiltro& filtro) = 0;
    // Row by row, for a long list that is turned into something else as it is read.
    virtual void forEachContaReceber(const ContasReceberFiltro& filtro, const std::function<void(ContasReceberDto&&)>& porLinha)
    {
        for (ContasReceberDto& d : getContasReceber(filtro)) porLinha(std::move(d));
    }
};

class ContasReceberService : public IContasReceberService {
public:
    explicit ContasReceberService(std::shared_ptr<ContasReceberRepositoryLocal> repository)
        : repository_(std::move(repository))
    {
    }
    std::vector<ContasReceberDto> getContasReceber(const ContasReceberFiltro& filtro) override
    {
        return repository_->getContasReceber(filtro);
    }
    void forEachContaReceber(const ContasReceberFiltro& filtro, const std::function<void(ContasReceberDto&&)>& porLinha) override
    {
        repository_->forEachContaReceber(filtro, porLinha);
    }

private:
    std::shared_ptr<ContasReceberRepositoryLocal> repository_;
};
