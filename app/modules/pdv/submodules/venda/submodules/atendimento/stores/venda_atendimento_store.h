/*
 * Keeps the attendance of an open sale in memory, with the identifier and closing flag observable
 * and the other fields plain. The factory builds a store from a DTO and toDto turns it back, while
 * copyWith refreshes an existing store in place, so those who hold it keep the same object.
 */
#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "modules/pdv/submodules/venda/submodules/atendimento/dtos/venda_atendimento_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// The attendance of an open sale.
class VendaAtendimentoStore {
public:
    // The parameters share the members' names; inside the parentheses of the initialiser list a
    // name means the parameter.
    VendaAtendimentoStore(BaseStoreFields base, std::optional<QString> idVenda, QString identificador, int versao,
                          std::optional<QString> idMesa = std::nullopt, std::optional<QString> idComanda = std::nullopt,
                          bool emFechamento = false)
        : base(std::move(base)), idVenda(std::move(idVenda)), idMesa(std::move(idMesa)), idComanda(std::move(idComanda)),
          identificador(std::move(identificador)), emFechamento(emFechamento), versao(versao)
    {
    }
    VendaAtendimentoStore(const VendaAtendimentoStore&) = delete;
    VendaAtendimentoStore& operator=(const VendaAtendimentoStore&) = delete;

    BaseStoreFields base;
    std::optional<QString> idVenda;
    std::optional<QString> idMesa;
    std::optional<QString> idComanda;
    Observable<QString> identificador;
    Observable<bool> emFechamento;
    // Not observable: a change of version alone notifies nobody.
    int versao;

    // A walk-in: neither table nor tab.
    bool avulso() const { return !idMesa && !idComanda; }
    // The row's creation time is when the attendance opened.
    std::optional<QDateTime> dataHoraAbertura() const { return base.dataHoraCriado; }
    void setEmFechamento(bool v) { emFechamento = v; }
    // The identity and version directly; the observed fields through their setters, so screens
    // showing this store follow.
    void copyWith(const VendaAtendimentoStore& outro)
    {
        base = outro.base;
        idVenda = outro.idVenda;
        idMesa = outro.idMesa;
        idComanda = outro.idComanda;
        versao = outro.versao;
        // The plain fields are already in place here, so whoever reacts to the new identifier
        // reads the new ids and version. The closing flag follows last and may still be the old
        // one at that moment.
        identificador = outro.identificador.peek();
        emFechamento = outro.emFechamento.peek();
    }

    VendaAtendimentoDto toDto() const
    {
        // The values are matched by position to the members of VendaAtendimentoDto. The sale,
        // table and tab ids share one type, so a changed order in either place would still compile
        // and mix them up.
        return VendaAtendimentoDto{base.toBaseDtoFields(), idVenda, idMesa, idComanda, identificador.peek(),
                                   emFechamento.peek(), versao};
    }
};

namespace VendaAtendimentoStoreFactory {
inline std::shared_ptr<VendaAtendimentoStore> fromDto(const VendaAtendimentoDto& dto)
{
    BaseStoreFields base;
    base.fromBaseDtoFields(dto.base);
    // The constructor takes the identifier and version before the table and tab, unlike the DTO's
    // own order.
    return std::make_shared<VendaAtendimentoStore>(base, dto.idVenda, dto.identificador, dto.versao, dto.idMesa,
                                                   dto.idComanda, dto.emFechamento);
}
}  // namespace VendaAtendimentoStoreFactory
