/*
 * Holds the fixed ICMS and PIS/COFINS situation lists and finds their entries by code. Each list
 * is built once, on first use, and the lookups return references to its own entries. Other code
 * keeps the addresses of those entries, so the lists must never be changed, reordered or copied
 * for lookup after they are built.
 */
#include "modules/administrativo/fiscal/dtos/situacao_tributaria_dto.h"

#include "shared/exceptions/app_exception.h"

const std::vector<SituacaoTributariaIcmsDto>& SituacaoTributariaIcmsDto::lista()
{
    // The last value of each entry is the substituicao flag, true for "500" alone.
    static const std::vector<SituacaoTributariaIcmsDto> itens{
        {QStringLiteral("102"), QStringLiteral("Tributada pelo Simples Nacional sem permissão de crédito"), false},
        {QStringLiteral("103"), QStringLiteral("Isenção do ICMS no Simples Nacional para faixa de receita bruta"), false},
        {QStringLiteral("300"), QStringLiteral("Imune"), false},
        {QStringLiteral("400"), QStringLiteral("Não tributada pelo Simples Nacional"), false},
        {QStringLiteral("500"),
         QStringLiteral("ICMS cobrado anteriormente por substituição tributária (substituído) ou por antecipação"), true},
        {QStringLiteral("900"), QStringLiteral("Outros"), false},
    };
    return itens;
}

// Compares the code as exact text, so "500" is found but "0500" or an empty code throws.
const SituacaoTributariaIcmsDto& SituacaoTributariaIcmsDto::getByCodigo(const QString& codigo)
{
    for (const auto& s : lista())
        if (s.codigo == codigo) return s;
    throw AppException(QStringLiteral("Situação tributária de ICMS não encontrada"));
}

const std::vector<SituacaoTributariaPisCofinsDto>& SituacaoTributariaPisCofinsDto::lista()
{
    // Codes are text because the leading zero counts: "01" is an entry and "1" is not.
    static const std::vector<SituacaoTributariaPisCofinsDto> itens{
        {QStringLiteral("01"),
         QStringLiteral("Operação Tributável (base de cálculo = valor da operação alíquota normal (cumulativo/não "
                        "cumulativo))")},
        {QStringLiteral("02"), QStringLiteral("Operação Tributável (base de cálculo = valor da operação (alíquota diferenciada))")},
        {QStringLiteral("03"),
         QStringLiteral("Operação Tributável (base de cálculo = quantidade vendida x alíquota por unidade de produto)")},
        {QStringLiteral("04"), QStringLiteral("Operação Tributável (tributação monofásica (alíquota zero))")},
        {QStringLiteral("05"), QStringLiteral("Operação Tributável (Substituição Tributária)")},
        {QStringLiteral("06"), QStringLiteral("Operação Tributável (alíquota zero)")},
        {QStringLiteral("07"), QStringLiteral("Operação Isenta da Contribuição")},
        {QStringLiteral("08"), QStringLiteral("Operação Sem Incidência da Contribuição")},
        {QStringLiteral("09"), QStringLiteral("Operação com Suspensão da Contribuição")},
        {QStringLiteral("99"), QStringLiteral("Outras Operações")},
    };
    return itens;
}

// Throws for an unknown code instead of returning a null pointer, so a caller with an optional
// code must test for its absence first, as the repository's fromMap() does. The message differs
// from the ICMS one, which tells the two failures apart.
const SituacaoTributariaPisCofinsDto& SituacaoTributariaPisCofinsDto::getByCodigo(const QString& codigo)
{
    for (const auto& s : lista())
        if (s.codigo == codigo) return s;
    throw AppException(QStringLiteral("Situação tributária não encontrada"));
}
