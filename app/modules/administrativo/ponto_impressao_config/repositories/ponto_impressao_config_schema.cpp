/*
 * Describes the print-point table once, tying each column to a field of the record, and adds the
 * triggers that guard it. Small accessors handle the columns whose stored form differs from the
 * field: the paper width, the column count and the required texts. The triggers put the rules in
 * the database itself, so they hold for any write, including direct UPDATEs that skip the service.
 * Their messages are written for the user.
 */
#include "modules/administrativo/ponto_impressao_config/repositories/ponto_impressao_config_schema.h"

#include "shared/sqflite/table_schema.h"

namespace {

using Ponto = PontoImpressaoConfigDto;

// Stores the enum as its integer value. Reading passes NULL on as nullopt to bobinaDoNumero, the
// same conversion the repository's list uses, so both ways of loading agree.
schema::Access<Ponto> bobina()
{
    return schema::custom<Ponto>(
        [](const Ponto& r) { return QVariant(static_cast<qint64>(r.tamanhoBobinaImpressora)); },
        [](Ponto& r, const QVariant& v) {
            r.tamanhoBobinaImpressora = Ponto::bobinaDoNumero(v.isNull() ? std::nullopt : std::optional(v.toLongLong()));
        });
}

// A column the sync wrote NULL into still reads as a number.
schema::Access<Ponto> colunas()
{
    // Writing and reading treat absence differently: an unset count is written as 48, so it comes
    // back as 48, while a NULL already in the table comes back as 0.
    return schema::custom<Ponto>([](const Ponto& r) { return QVariant(static_cast<qint64>(r.numeroColunas.value_or(48))); },
                                 [](Ponto& r, const QVariant& v) { r.numeroColunas = v.isNull() ? 0 : v.toInt(); });
}

// Required text columns: absent is written as empty.
schema::Access<Ponto> texto(std::optional<QString> Ponto::*m)
{
    // The member pointer lets one accessor serve descricao, servidor and porta. Reading a NULL
    // leaves the field absent.
    return schema::custom<Ponto>([m](const Ponto& r) { return QVariant((r.*m).value_or(QString())); },
                                 [m](Ponto& r, const QVariant& v) { r.*m = v.isNull() ? std::nullopt : std::optional(v.toString()); });
}

}  // namespace

const schema::Bound<PontoImpressaoConfigDto>& pontoImpressaoConfigBound()
{
    using Col = schema::BoundColumn<Ponto>;
    const QString integer = QStringLiteral("INTEGER");
    const QString text = QStringLiteral("TEXT");
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // The repository's getFull names these same columns by hand: a new column has to be added
    // there too, or lists will load without it.
    static const schema::Bound<Ponto> table{
        QStringLiteral("config_ponto_impressao"),
        schema::withBase<Ponto>(
            QStringLiteral("config_ponto_impressao"),
            {
                Col{QStringLiteral("descricao"), text, QStringLiteral("NOT NULL"), texto(&Ponto::descricao)},
                Col{QStringLiteral("servidor"), text, QStringLiteral("NOT NULL"), texto(&Ponto::servidor)},
                Col{QStringLiteral("porta"), text, QStringLiteral("NOT NULL"), texto(&Ponto::porta)},
                Col{QStringLiteral("tamanho_bobina_impressora"), integer, QStringLiteral("NOT NULL"), bobina()},
                Col{QStringLiteral("aumentar_fonte_impressao"), integer, QStringLiteral("NOT NULL"), &Ponto::aumentarFonteImpressao},
                Col{QStringLiteral("numero_colunas"), integer, QStringLiteral("NOT NULL"), colunas()},
                Col{QStringLiteral("impressao_habilitada"), integer, QStringLiteral("NOT NULL DEFAULT 0"), &Ponto::impressaoHabilitada},
                Col{QStringLiteral("monitor_kds_habilitado"), integer, QStringLiteral("NOT NULL DEFAULT 0"),
                    &Ponto::monitorKdsHabilitado},
                Col{QStringLiteral("monitor_kds_id_vinculacao"), text, {}, &Ponto::monitorKdsIdVinculacao},
            }),
        {},
        {},
        {}};
    return table;
}

const schema::Table& pontoImpressaoConfigTable() { return pontoImpressaoConfigBound(); }

// Descriptions compare trimmed, case and accents counting; deleted rows never block a name.
void createPontoImpressaoConfigTriggers(Batch& batch)
{
    // Runs before the row is in the table, so the row can't match itself and no id test is needed.
    // For example, " Bar " is refused when a live "Bar" exists, while "bar" is accepted. A row
    // inserted already marked as deleted skips the check.
    batch.add(
        "CREATE TRIGGER config_ponto_impressao_insert_validate BEFORE INSERT ON config_ponto_impressao "
        "WHEN new.data_hora_deletado IS NULL BEGIN "
        "SELECT RAISE(ABORT, 'Já existe um ponto de impressão cadastrado com esta descrição.') "
        "WHERE EXISTS (SELECT 1 FROM config_ponto_impressao WHERE config_ponto_impressao.data_hora_deletado IS NULL "
        "AND TRIM(config_ponto_impressao.descricao) = TRIM(new.descricao)); "
        "END"
    );
    // By now the row itself holds the new text, so it must be left out by id or every update would
    // fail against itself. The trigger isn't limited to descricao: bringing a deleted row back, by
    // clearing data_hora_deletado, is also checked against the live names.
    batch.add(
        "CREATE TRIGGER config_ponto_impressao_update_validate AFTER UPDATE ON config_ponto_impressao "
        "WHEN new.data_hora_deletado IS NULL BEGIN "
        "SELECT RAISE(ABORT, 'Já existe um ponto de impressão cadastrado com esta descrição.') "
        "WHERE EXISTS (SELECT 1 FROM config_ponto_impressao WHERE config_ponto_impressao.data_hora_deletado IS NULL "
        "AND config_ponto_impressao.id_config_ponto_impressao <> new.id_config_ponto_impressao "
        "AND TRIM(config_ponto_impressao.descricao) = TRIM(new.descricao)); "
        "END"
    );
    // Deleting a point is an UPDATE that fills data_hora_deletado, hence an update trigger and not
    // a DELETE one. ABORT undoes the statement, so the point stays live. Products already marked
    // as deleted don't hold it back.
    batch.add(
        "CREATE TRIGGER config_ponto_impressao_delete_validate AFTER UPDATE OF data_hora_deletado ON "
        "config_ponto_impressao "
        "WHEN new.data_hora_deletado IS NOT NULL BEGIN "
        "SELECT RAISE(ABORT, 'Há produto(s) utilizando este ponto de impressão.') "
        "WHERE EXISTS (SELECT 1 FROM produto WHERE produto.data_hora_deletado IS NULL "
        "AND produto.id_config_ponto_impressao = new.id_config_ponto_impressao); "
        "END"
    );
}
