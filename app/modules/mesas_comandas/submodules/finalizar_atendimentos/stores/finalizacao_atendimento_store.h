#pragma once

#include <memory>
#include <optional>

#include <QColor>
#include <QString>

#include "modules/mesas_comandas/submodules/finalizar_atendimentos/dtos/finalizacao_atendimento_dto.h"
#include "shared/stores/observable.h"

class ComandaConfigStore;
class VendaAtendimentoStore;

// The open sale of a row of the closing list.
class FinalizacaoVendaAtendimentoStore {
public:
    FinalizacaoVendaAtendimentoStore(std::shared_ptr<VendaAtendimentoStore> atendimento, QString idVenda, std::optional<QString> observacao,
                                     bool possuiItens, double valorTotalLiquido);
    FinalizacaoVendaAtendimentoStore(const FinalizacaoVendaAtendimentoStore&) = delete;
    FinalizacaoVendaAtendimentoStore& operator=(const FinalizacaoVendaAtendimentoStore&) = delete;

    Observable<std::shared_ptr<VendaAtendimentoStore>> atendimento;
    Observable<QString> idVenda;
    Observable<std::optional<QString>> observacao;
    Observable<bool> possuiItens;
    Observable<double> valorTotalLiquido;

    FinalizacaoVendaAtendimentoDto toDto() const;
};

// One row of the closing list: a tab, free or with its open sale, or a walk-in.
class FinalizacaoAtendimentoStore {
public:
    FinalizacaoAtendimentoStore(std::shared_ptr<FinalizacaoVendaAtendimentoStore> venda, std::shared_ptr<ComandaConfigStore> comanda);
    FinalizacaoAtendimentoStore(const FinalizacaoAtendimentoStore&) = delete;
    FinalizacaoAtendimentoStore& operator=(const FinalizacaoAtendimentoStore&) = delete;

    Observable<std::shared_ptr<FinalizacaoVendaAtendimentoStore>> venda;
    Observable<std::shared_ptr<ComandaConfigStore>> comanda;

    // The tab's number, else the walk-in's identifier, else "".
    QString identificador() const;
    // "Comanda 5" or "#B", with " (vazia)" when nothing is in it.
    QString identificadorDisplay() const;
    bool avulso() const { return !comanda(); }
    bool possuiItens() const;
    double valorTotalLiquido() const;
    QString valorTotalLiquidoDisplay() const;
    QColor color() const;

    FinalizacaoAtendimentoDto toDto() const;
};

namespace FinalizacaoVendaAtendimentoStoreFactory {
std::shared_ptr<FinalizacaoVendaAtendimentoStore> fromDto(const FinalizacaoVendaAtendimentoDto& dto);
}
namespace FinalizacaoAtendimentoStoreFactory {
std::shared_ptr<FinalizacaoAtendimentoStore> fromDto(const FinalizacaoAtendimentoDto& dto);
}
