/*
 * Converts the short view of a sale to and from its DTO and builds it from a full VendaStore. Both
 * factories end in the same constructor, so a new field has to be passed by each of them.
 */
#include "modules/pdv/submodules/venda/stores/venda_atendimento_simple_store.h"

#include "modules/pdv/submodules/venda/stores/venda_store.h"

VendaAtendimentoSimpleDto VendaAtendimentoSimpleStore::toDto() const
{
    VendaAtendimentoSimpleDto dto;
    if (const auto& a = atendimento.peek()) dto.atendimento = a->toDto();
    dto.idVenda = idVenda;
    dto.observacao = observacao;
    dto.temPagamento = temPagamento;
    dto.versao = versao;
    return dto;
}

std::string VendaAtendimentoSimpleStore::toString() const
{
    const auto& a = atendimento();
    return "atendimento: " + (a ? a->identificador().toStdString() : std::string("null"));
}

std::shared_ptr<VendaAtendimentoSimpleStore> VendaAtendimentoSimpleStoreFactory::fromDto(const VendaAtendimentoSimpleDto& dto)
{
    return std::make_shared<VendaAtendimentoSimpleStore>(VendaAtendimentoStoreFactory::fromDto(dto.atendimento), dto.idVenda,
                                                         dto.observacao, dto.temPagamento, dto.versao);
}

std::shared_ptr<VendaAtendimentoSimpleStore> VendaAtendimentoSimpleStoreFactory::fromVenda(const VendaStore& venda)
{
    // The attendance pointer is shared with the sale, not cloned, while the other values are taken
    // as they stand now. A sale without an id yields an empty string.
    return std::make_shared<VendaAtendimentoSimpleStore>(venda.atendimento.peek(), venda.base.peek().id.value_or(QString()),
                                                         venda.observacao.peek(), venda.temPagamento(), venda.versao.peek());
}
