#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "modules/pdv/submodules/venda/dtos/venda_atendimento_simple_dto.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "shared/stores/observable.h"

class VendaStore;

// A table or tab card's view of its open sale; the card swaps in a fresher attendance.
class VendaAtendimentoSimpleStore {
public:
    VendaAtendimentoSimpleStore(std::shared_ptr<VendaAtendimentoStore> atendimento, QString idVenda,
                                std::optional<QString> observacao, bool temPagamento, int versao)
        : atendimento(std::move(atendimento)), idVenda(std::move(idVenda)), observacao(std::move(observacao)),
          temPagamento(temPagamento), versao(versao)
    {
    }
    VendaAtendimentoSimpleStore(const VendaAtendimentoSimpleStore&) = delete;
    VendaAtendimentoSimpleStore& operator=(const VendaAtendimentoSimpleStore&) = delete;

    Observable<std::shared_ptr<VendaAtendimentoStore>> atendimento;
    QString idVenda;
    std::optional<QString> observacao;
    bool temPagamento = false;
    int versao = 0;

    VendaAtendimentoSimpleDto toDto() const;
    std::string toString() const;
};

namespace VendaAtendimentoSimpleStoreFactory {
std::shared_ptr<VendaAtendimentoSimpleStore> fromDto(const VendaAtendimentoSimpleDto& dto);
// From a sale just refreshed: its id, attendance store, note, payments and version.
std::shared_ptr<VendaAtendimentoSimpleStore> fromVenda(const VendaStore& venda);
}  // namespace VendaAtendimentoSimpleStoreFactory
