/*
 * Describes the dados_empresa table as data: the columns added by schema::withBase plus the
 * company's own, with their constraints. The repository and the database setup can then share one
 * definition.
 */
#include "modules/administrativo/dados_empresa/dados_empresa_schema.h"

const schema::Table& dadosEmpresaTable()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid. A
    // changed city id follows into id_cidade through the cascade, while UNIQUE in SQLite still
    // admits several rows with NULL.
    static const schema::Table table{
        "dados_empresa",
        schema::withBase("dados_empresa",
                         {
                             {"razao_social", "TEXT", "UNIQUE"},
                             {"nome", "TEXT", "UNIQUE"},
                             {"cpf_cnpj", "TEXT", "NOT NULL"},
                             {"cpf_cnpj_antigo", "TEXT", {}},
                             {"inscricao_estadual", "TEXT", {}},
                             {"contato", "TEXT", {}},
                             {"fone", "TEXT", "UNIQUE"},
                             {"logradouro", "TEXT", {}},
                             {"numero", "TEXT", {}},
                             {"cep", "TEXT", {}},
                             {"complemento", "TEXT", {}},
                             {"bairro", "TEXT", {}},
                             {"id_cidade", "TEXT", "REFERENCES cidade(id_cidade) ON UPDATE CASCADE"},
                             {"email", "TEXT", {}},
                             {"logo_empresa", "BLOB", {}},
                         }),
        {},
        {},
        {}};
    return table;
}
