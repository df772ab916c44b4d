#include "modules/cliente/cliente_schema.h"

const schema::Table& clienteTable()
{
    static const schema::Table table{"cliente",
                                     schema::withBase("cliente",
                                                      {
                                                          {"nome", "TEXT", "NOT NULL"},
                                                          {"email", "TEXT", {}},
                                                          {"cnpj", "TEXT", {}},
                                                          {"cpf", "TEXT", {}},
                                                          {"rg", "TEXT", {}},
                                                          {"fone", "TEXT", {}},
                                                          {"inscricao_estadual", "TEXT", {}},
                                                      }),
                                     {},
                                     // The duplicate checks of every insert and the lookup by document go
                                     // through these; partial, so that statistics over customers without a
                                     // document never make a scan look cheaper.
                                     {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cliente_cpf ON cliente (cpf) WHERE cpf IS NOT NULL"),
                                      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cliente_cnpj ON cliente (cnpj) WHERE cnpj IS NOT NULL"),
                                      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cliente_inscricao_estadual ON cliente "
                                                     "(TRIM(inscricao_estadual)) WHERE inscricao_estadual IS NOT NULL")},
                                     {}};
    return table;
}

void createClienteTriggers(Batch& batch)
{
    // One CASE: the first rule that holds gives the message. %1 leaves the row itself out on
    // update. Both guards skip rows written while the centralised base is active, so a
    // duplicate that came from the server can still be updated, by the synchronisation too.
    // The registration's IS NOT NULL changes no answer (a NULL one matches nothing) but lets its
    // partial index serve.
    const QString regras = QStringLiteral(
        "SELECT CASE "
        "WHEN new.cpf IS NOT NULL AND EXISTS (SELECT 1 FROM cliente WHERE cliente.data_hora_deletado IS NULL%1 "
        "AND cliente.cpf = new.cpf AND TRIM(cliente.nome) = TRIM(new.nome)) "
        "THEN RAISE(ABORT, 'Já existe um cliente cadastrado com este nome e CPF.') "
        "WHEN new.cnpj IS NOT NULL AND EXISTS (SELECT 1 FROM cliente WHERE cliente.data_hora_deletado IS NULL%1 "
        "AND cliente.cnpj = new.cnpj AND TRIM(cliente.nome) = TRIM(new.nome)) "
        "THEN RAISE(ABORT, 'Já existe um cliente cadastrado com este nome e CNPJ.') "
        "WHEN new.inscricao_estadual IS NOT NULL AND TRIM(new.inscricao_estadual) <> '' "
        "AND EXISTS (SELECT 1 FROM cliente WHERE cliente.data_hora_deletado IS NULL%1 AND cliente.inscricao_estadual IS NOT NULL "
        "AND TRIM(cliente.inscricao_estadual) = TRIM(new.inscricao_estadual)) "
        "THEN RAISE(ABORT, 'Já existe um cliente cadastrado com essa Inscrição Estadual.') "
        "END; ");
    const QString local = QStringLiteral(
        " AND NOT EXISTS (SELECT 1 FROM base_centralizada WHERE base_centralizada.ativada = 1)");
    batch.add(QStringLiteral("CREATE TRIGGER cliente_insert_validate BEFORE INSERT ON cliente "
                             "WHEN new.data_hora_deletado IS NULL") +
              local + QStringLiteral(" BEGIN ") + regras.arg(QString()) + QStringLiteral("END"));
    batch.add(QStringLiteral("CREATE TRIGGER cliente_update_validate AFTER UPDATE ON cliente "
                             "WHEN new.data_hora_deletado IS NULL") +
              local + QStringLiteral(" BEGIN ") + regras.arg(QStringLiteral(" AND cliente.id_cliente <> new.id_cliente")) +
              QStringLiteral("END"));
}
