/*
 * Finds the tabs and walk-ins for a typed prefix with a single query and turns each row into a
 * DTO. The text becomes an escaped LIKE pattern, bound once for the identifier and once for the
 * tab number, and fromRow then fills the sale half, the tab half or both. The aliases in the SQL
 * and the names read in fromRow must stay identical, because a column that is not found reads as
 * null instead of failing.
 */
#include "modules/mesas_comandas/submodules/finalizar_atendimentos/repositories/finalizar_atendimentos_repository.h"

#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

namespace {

// Null and absent columns look the same to the callers. The fallback is static because a reference
// to it is returned; the other reference comes from the row, so use it only while the row lives.
const QVariant& valor(const Row& row, QStringView coluna)
{
    static const QVariant nulo;
    const QVariant* v = row.find(coluna);
    return v ? *v : nulo;
}

// Keeps "no value" apart from a value: a null or absent column gives nullopt, where a plain
// toString() would give an empty string.
std::optional<QString> textoOpcional(const Row& row, QStringView coluna)
{
    const QVariant& v = valor(row, coluna);
    if (v.isNull()) return std::nullopt;
    return v.toString();
}

// Takes the column names from the caller because the attendance and the tab carry the same four
// fields under different prefixes in one row.
BaseDtoFields base(const Row& row, QStringView id, QStringView criado, QStringView alterado, QStringView deletado)
{
    BaseDtoFields b;
    b.id = textoOpcional(row, id);
    b.dataHoraCriado = DbTime::fromVariant(valor(row, criado));
    b.dataHoraUltimaAlteracao = DbTime::fromVariant(valor(row, alterado));
    b.dataHoraDeletado = DbTime::fromVariant(valor(row, deletado));
    return b;
}

}  // namespace

// The "aberto" part holds attendances whose sale is neither finished nor deleted. Group 0 starts
// from the tabs with a LEFT JOIN, so a free tab appears with null sale columns and a deleted tab
// only while an open sale still uses it. Group 1 adds sales with neither tab nor table; a sale
// with a table but no tab is in neither group. UNION ALL matches columns by position, so a tab
// column added to the first SELECT needs its NULL in the second.
const QString& FinalizarAtendimentosRepository::sql()
{
    // The item check looks the sale's rows up by its index and stops at the first live one, so a
    // keystroke costs the open sales only, however many items the finished ones hold.
    static const QString texto = QStringLiteral(
        "WITH aberto AS (SELECT venda.id_venda AS venda_id_venda, venda.observacao AS venda_observacao, "
        "EXISTS (SELECT 1 FROM venda_item WHERE venda_item.id_venda = venda.id_venda AND venda_item.cancelado = 0) AS venda_possui_itens, "
        "venda.valor_total_liquido AS venda_valor_total_liquido, NULL AS venda_data_hora_finalizada, "
        "venda_atendimento.id_venda_atendimento AS venda_atendimento_id_venda_atendimento, "
        "venda_atendimento.data_hora_criado AS venda_atendimento_data_hora_criado, "
        "venda_atendimento.data_hora_ultima_alteracao AS venda_atendimento_data_hora_ultima_alteracao, "
        "venda_atendimento.data_hora_deletado AS venda_atendimento_data_hora_deletado, "
        "venda_atendimento.id_venda AS venda_atendimento_id_venda, venda_atendimento.id_mesa_config AS venda_atendimento_id_mesa, "
        "venda_atendimento.id_comanda_config AS venda_atendimento_id_comanda, "
        "venda_atendimento.identificador AS venda_atendimento_identificador, "
        "venda_atendimento.em_fechamento AS venda_atendimento_em_fechamento, venda_atendimento.versao AS venda_atendimento_versao "
        "FROM venda_atendimento INNER JOIN venda ON venda.id_venda = venda_atendimento.id_venda "
        "WHERE venda.data_hora_finalizada IS NULL AND venda.data_hora_deletado IS NULL AND venda_atendimento.data_hora_deletado IS NULL) "
        "SELECT * FROM ("
        "SELECT aberto.*, comanda_config.id_comanda_config AS comanda_id_comanda, comanda_config.data_hora_criado AS comanda_data_hora_criado, "
        "comanda_config.data_hora_ultima_alteracao AS comanda_data_hora_ultima_alteracao, "
        "comanda_config.data_hora_deletado AS comanda_data_hora_deletado, comanda_config.numero AS comanda_numero, 0 AS grupo "
        "FROM comanda_config LEFT JOIN aberto ON aberto.venda_atendimento_id_comanda = comanda_config.id_comanda_config "
        "WHERE comanda_config.data_hora_deletado IS NULL OR aberto.venda_id_venda IS NOT NULL "
        "UNION ALL "
        "SELECT aberto.*, NULL, NULL, NULL, NULL, NULL, 1 FROM aberto "
        "WHERE aberto.venda_atendimento_id_comanda IS NULL AND aberto.venda_atendimento_id_mesa IS NULL) "
        "WHERE venda_atendimento_identificador LIKE ? ESCAPE '\\' OR CAST(comanda_numero AS TEXT) LIKE ? ESCAPE '\\' "
        "ORDER BY grupo, comanda_numero, venda_atendimento_identificador");
    return texto;
}

QString FinalizarAtendimentosRepository::padraoPrefixo(const QString& texto)
{
    QString p;
    p.reserve(texto.size() + 2);
    for (const QChar c : texto) {
        // The backslash is escaped too, since the query names it as the ESCAPE character. For
        // example, "5_%" becomes "5\_\%" and then gets the final "%", while empty text gives just
        // "%", which matches any identifier or number that is not null.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) p += QLatin1Char('\\');
        p += c;
    }
    return p + QLatin1Char('%');
}

// The two halves are filled independently: a tab in use yields both, a free tab only comanda, and
// a walk-in only venda.
FinalizacaoAtendimentoDto FinalizarAtendimentosRepository::fromRow(const Row& row)
{
    FinalizacaoAtendimentoDto dto;
    // The sale id decides whether there is a sale at all; without this test a free tab would get a
    // sale with empty ids and a zero total.
    if (!valor(row, u"venda_id_venda").isNull()) {
        FinalizacaoVendaAtendimentoDto v;
        VendaAtendimentoDto& a = v.atendimento;
        a.base = base(row, u"venda_atendimento_id_venda_atendimento", u"venda_atendimento_data_hora_criado",
                      u"venda_atendimento_data_hora_ultima_alteracao", u"venda_atendimento_data_hora_deletado");
        a.idVenda = textoOpcional(row, u"venda_atendimento_id_venda");
        a.idMesa = textoOpcional(row, u"venda_atendimento_id_mesa");
        a.idComanda = textoOpcional(row, u"venda_atendimento_id_comanda");
        a.identificador = valor(row, u"venda_atendimento_identificador").toString();
        // A null flag converts to 0 and so reads as false.
        a.emFechamento = valor(row, u"venda_atendimento_em_fechamento").toLongLong() == 1;
        a.versao = valor(row, u"venda_atendimento_versao").toInt();
        v.idVenda = valor(row, u"venda_id_venda").toString();
        v.observacao = textoOpcional(row, u"venda_observacao");
        v.possuiItens = valor(row, u"venda_possui_itens").toLongLong() == 1;
        v.valorTotalLiquido = valor(row, u"venda_valor_total_liquido").toDouble();
        // The reference a points into v, so it must not be used after this move.
        dto.venda = std::move(v);
    }
    if (!valor(row, u"comanda_id_comanda").isNull())
        dto.comanda = ComandaConfigDto(base(row, u"comanda_id_comanda", u"comanda_data_hora_criado", u"comanda_data_hora_ultima_alteracao",
                                            u"comanda_data_hora_deletado"),
                                       valor(row, u"comanda_numero").toLongLong());
    return dto;
}

std::vector<FinalizacaoAtendimentoDto> FinalizarAtendimentosRepository::getAtendimentosByIdentificador(const QString& texto)
{
    const QString padrao = padraoPrefixo(texto);
    std::vector<FinalizacaoAtendimentoDto> out;
    // The pattern is passed twice because the query has two placeholders. Rows are appended as
    // they arrive, which keeps the query's order: tabs by number, then walk-ins by identifier.
    SQFLiteHelper::getDb()->forEachRow(sql(), {padrao, padrao}, [&](const Row& row) { out.push_back(fromRow(row)); });
    return out;
}
