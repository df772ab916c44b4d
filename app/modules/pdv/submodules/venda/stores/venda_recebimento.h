#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QDateTime>
#include <QString>

#include "modules/pdv/submodules/venda/dtos/enum_tipo_venda.h"
#include "shared/dtos/base_dto_fields.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// The sale's record of a settlement of one of the customer's receivables paid together with it:
// what it settles, when that falls due, and the part covered by payments that are not settled
// later.
struct VendaRecebimentoDto {
    BaseDtoFields base;
    std::optional<QString> idVenda = std::nullopt;
    std::optional<QString> idContaPagarReceber = std::nullopt;
    std::optional<QDateTime> vencimento = std::nullopt;
    double valorLiquido = 0;
    double valorLiquidado = 0;
    bool operator==(const VendaRecebimentoDto&) const = default;
};

class VendaRecebimentoStore : public IPdvOperacao {
public:
    BaseStoreFields base;
    std::optional<QString> idVenda;
    std::optional<QString> idContaPagarReceber;
    std::optional<QDateTime> vencimento;
    Observable<double> valorLiquido{0.0};
    double valorLiquidado = 0;

    double valorOperacao() const override { return valorLiquido(); }
    TipoPdvOperacao tipoOperacao() const override { return TipoPdvOperacao::Recebimento; }
    double valorLiquidadoOperacao() const override { return valorLiquidado; }
    void setValorLiquidadoOperacao(double v) override { valorLiquidado = v; }

    VendaRecebimentoDto toDto() const
    {
        return VendaRecebimentoDto{base.toBaseDtoFields(), idVenda, idContaPagarReceber, vencimento, valorLiquido.peek(),
                                   valorLiquidado};
    }
    void appendText(std::string& out) const;
};

namespace VendaRecebimentoStoreFactory {
std::shared_ptr<VendaRecebimentoStore> fromDto(const VendaRecebimentoDto& dto);
}
