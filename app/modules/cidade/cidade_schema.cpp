/*
 * Describes the cidade table once, pairing each column's name, type and constraint with the
 * CidadeDto member that holds its value. The members are optional but these columns are NOT NULL,
 * so a record must have all three filled before it is stored.
 */
#include "modules/cidade/cidade_schema.h"

namespace CidadeSchema {

const schema::Bound<CidadeDto>& table()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const schema::Bound<CidadeDto> t{
        QStringLiteral("cidade"),
        schema::withBase<CidadeDto>(QStringLiteral("cidade"),
                                    {
                                        {QStringLiteral("codigo_cidade"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL"),
                                         &CidadeDto::codigoCidade},
                                        {QStringLiteral("descricao"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL"),
                                         &CidadeDto::descricao},
                                        {QStringLiteral("sigla_estado"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL"),
                                         &CidadeDto::siglaEstado},
                                    })};
    return t;
}

}  // namespace CidadeSchema
