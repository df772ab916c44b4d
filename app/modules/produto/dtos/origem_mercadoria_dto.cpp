/*
 * Holds the goods-origin table in memory and answers lookups with pointers into that one shared
 * table, so callers neither copy nor free an entry.
 */
#include "modules/produto/dtos/origem_mercadoria_dto.h"

#include "shared/exceptions/app_exception.h"

const std::vector<OrigemMercadoriaDto>& OrigemMercadoriaDto::lista()
{
    // Built on the first call and kept until the program exits; being const, it never reallocates,
    // so pointers to its entries stay valid.
    static const std::vector<OrigemMercadoriaDto> itens{
        {0, QStringLiteral("Nacional, exceto as indicadas nos códigos 3, 4, 5 e 8")},
        {1, QStringLiteral("Estrangeira - Importação direta, exceto a indicada no código 6")},
        {2, QStringLiteral("Estrangeira - Adquirida no mercado interno, exceto a indicada no código 7")},
        {3, QStringLiteral("Nacional, mercadoria ou bem com Conteúdo de Importação superior a 40% e inferior ou igual a 70%")},
        {4, QStringLiteral("Nacional, cuja produção tenha sido feita em conformidade com os processos produtivos básicos de "
                           "que tratam as legislações citadas nos Ajustes")},
        {5, QStringLiteral("Nacional, mercadoria ou bem com Conteúdo de Importação inferior ou igual a 40%")},
        {6, QStringLiteral("Estrangeira - Importação direta, sem similar nacional, constante em lista da CAMEX e gás natural")},
        {7, QStringLiteral("Estrangeira - Adquirida no mercado interno, sem similar nacional, constante lista CAMEX e gás "
                           "natural")},
        {8, QStringLiteral("Nacional, mercadoria ou bem com Conteúdo de Importação superior a 70%")},
    };
    return itens;
}

const OrigemMercadoriaDto* OrigemMercadoriaDto::getByCodigo(std::optional<int> codigo)
{
    // Tests for presence, not for zero: code 0 is a real entry and must reach the search.
    if (!codigo) return nullptr;
    // The reference matters: with a copy, the returned address would dangle. Matching is by code,
    // not position, so 9 or -1 runs through the list and throws.
    for (const auto& o : lista())
        if (o.codigo == *codigo) return &o;
    throw AppException(QStringLiteral("Nenhuma origem da mercadoria encontrada com o código %1.").arg(*codigo));
}
