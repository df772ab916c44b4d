#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QMetaType>
#include <QString>

#include "modules/produto/dtos/produto_dto.h"
#include "shared/dtos/base_dto_fields.h"

// State of a stock count. `pendente` is stored as 0 and `finalizado` as 1, in the table, in the
// list's state filter and in what the centralised base exchanges.
enum class EnumStatusBalancoEstoque { pendente = 0, finalizado = 1 };

namespace StatusBalancoEstoque {
inline const std::vector<EnumStatusBalancoEstoque> kValores{EnumStatusBalancoEstoque::pendente, EnumStatusBalancoEstoque::finalizado};
int value(EnumStatusBalancoEstoque status);
QString descricao(EnumStatusBalancoEstoque status);
// Any other integer is written to the message log and raised as ErroEnumException.
EnumStatusBalancoEstoque getByValue(std::optional<qint64> value);
}  // namespace StatusBalancoEstoque

// Fresh common fields: a new UUID v1, no times.
BaseDtoFields novaBaseBalancoEstoque();

struct BalancoEstoqueItemDto {
    BalancoEstoqueItemDto() = default;
    // A stored item as read: nothing generated for the fields given; the record is not copied.
    BalancoEstoqueItemDto(BaseDtoFields lida, std::shared_ptr<const ProdutoDto> doItem);

    BaseDtoFields base = novaBaseBalancoEstoque();
    QString idBalancoEstoque;
    double qtdEstoque = 0;       // counted
    double estoqueAnterior = 0;  // the product's stock when it was added to the count

    // A stored row gives only the id; the count's reads replace it by the full record, one
    // record per product shared by all the items of a read (a hundred thousand items would
    // otherwise hold as many copies). Read-only: a change goes through setProduto.
    const ProdutoDto& produto() const { return *produto_; }
    const std::shared_ptr<const ProdutoDto>& produtoCompartilhado() const { return produto_; }
    void setProduto(ProdutoDto produto);
    // Null: a blank new product, as a new item has.
    void setProduto(std::shared_ptr<const ProdutoDto> produto);

    // "Identificador do balanço de estoque não informado." for none.
    void setParentId(const std::optional<QString>& id);

private:
    std::shared_ptr<const ProdutoDto> produto_ = std::make_shared<const ProdutoDto>(ProdutoDto::novo());
};

struct GrupoBalancoEstoqueDto {
    QString id;
    QString descricao;
    bool operator==(const GrupoBalancoEstoqueDto&) const = default;
};

struct BalancoEstoqueDto {
    BaseDtoFields base = novaBaseBalancoEstoque();
    EnumStatusBalancoEstoque status = EnumStatusBalancoEstoque::pendente;
    // Items marked deleted stay here while in memory.
    std::vector<BalancoEstoqueItemDto> itens;
    // Empty: every group.
    std::vector<GrupoBalancoEstoqueDto> grupos;

    // The groups' descriptions joined by ", ", or "Todos os grupos selecionados".
    QString gruposDisplay() const;
};

namespace GruposBalancoEstoqueJson {
// `[{"id": ..., "descricao": ...}]` in list order.
QString encode(const std::vector<GrupoBalancoEstoqueDto>& grupos);
std::vector<GrupoBalancoEstoqueDto> decode(const QString& json);
}  // namespace GruposBalancoEstoqueJson
