/*
 * Builds and runs the one SELECT behind the card grid and turns its rows into cards, mapping each
 * row as the result is read. The statement is put together from fragments, and these are tied to
 * the mapper by the column aliases alone: an alias renamed on one side has to be renamed on the
 * other. Numbered cards and walk-ins are the two halves of a UNION ALL, so both must list the same
 * number of columns in the same order.
 */
#include "modules/mesas_comandas/repositories/mesa_comanda_repository.h"

#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

namespace {

// An open attendance with its sale, columns already named as the result has them.
const QString kAberto = QStringLiteral(
    "SELECT venda.id_venda AS venda_id_venda, venda.observacao AS venda_observacao, venda.versao AS venda_versao, "
    "venda.valor_pago > 0 AS venda_tem_pagamento, "
    "venda_atendimento.id_venda_atendimento AS venda_atendimento_id_venda_atendimento, "
    "venda_atendimento.data_hora_criado AS venda_atendimento_data_hora_criado, "
    "venda_atendimento.data_hora_ultima_alteracao AS venda_atendimento_data_hora_ultima_alteracao, "
    "venda_atendimento.data_hora_deletado AS venda_atendimento_data_hora_deletado, "
    "venda_atendimento.id_venda AS venda_atendimento_id_venda, "
    "venda_atendimento.id_mesa_config AS venda_atendimento_id_mesa_config, "
    "venda_atendimento.id_comanda_config AS venda_atendimento_id_comanda_config, "
    "venda_atendimento.identificador AS venda_atendimento_identificador, "
    "venda_atendimento.em_fechamento AS venda_atendimento_em_fechamento, "
    "venda_atendimento.versao AS venda_atendimento_versao "
    "FROM venda_atendimento INNER JOIN venda ON venda.id_venda = venda_atendimento.id_venda "
    "WHERE venda.data_hora_finalizada IS NULL AND venda.data_hora_deletado IS NULL "
    "AND venda_atendimento.data_hora_deletado IS NULL");

// Only the latest pending order of each sale: two pending orders must not make two cards. Looked
// up per open sale through the index on id_venda, never over every order ever sent.
const QString kOrdemPendente = QStringLiteral(
    "LEFT JOIN venda_ordem_pagamento ordem ON ordem.rowid = (SELECT o.rowid FROM venda_ordem_pagamento o "
    "WHERE o.id_venda = aberto.venda_id_venda AND o.data_hora_deletado IS NULL AND o.status = 0 "
    "ORDER BY o.data_hora_criado DESC, o.rowid DESC LIMIT 1) ");

// Ends with a comma because the table or tab columns follow it in each SELECT. A sale without a
// pending order gives nulls here through the LEFT JOIN, and the mapper reads the null id as no
// order.
const QString kColunasOrdem = QStringLiteral(
    "ordem.id_venda_ordem_pagamento AS id_venda_ordem_pagamento, "
    "ordem.data_hora_criado AS venda_ordem_pagamento_data_hora_criado, "
    "ordem.data_hora_deletado AS venda_ordem_pagamento_data_hora_deletado, "
    "ordem.data_hora_ultima_alteracao AS venda_ordem_pagamento_data_hora_ultima_alteracao, "
    "ordem.id_ordem_pagamento AS venda_ordem_pagamento_id_ordem_pagamento, "
    "ordem.id_venda AS venda_ordem_pagamento_id_venda, "
    "ordem.status AS venda_ordem_pagamento_status, "
    "ordem.nome_pos AS venda_ordem_pagamento_nome_pos, ");

const QString kColunasMesa = QStringLiteral(
    "mesa_config.id_mesa_config AS mesa_config_id_mesa_config, mesa_config.data_hora_criado AS mesa_config_data_hora_criado, "
    "mesa_config.data_hora_ultima_alteracao AS mesa_config_data_hora_ultima_alteracao, "
    "mesa_config.data_hora_deletado AS mesa_config_data_hora_deletado, mesa_config.numero AS mesa_config_numero, "
    "mesa_config.bloqueada AS mesa_config_bloqueada, mesa_config.versao AS mesa_config_versao");
// Seven nulls for the seven columns of kColunasMesa, used in the walk-in half. UNION ALL matches
// columns by position, so a column added to or moved in one list needs the same change in the
// other.
const QString kMesaNula = QStringLiteral(
    "NULL AS mesa_config_id_mesa_config, NULL AS mesa_config_data_hora_criado, NULL AS mesa_config_data_hora_ultima_alteracao, "
    "NULL AS mesa_config_data_hora_deletado, NULL AS mesa_config_numero, NULL AS mesa_config_bloqueada, "
    "NULL AS mesa_config_versao");
const QString kColunasComanda = QStringLiteral(
    "comanda_config.id_comanda_config AS comanda_config_id_comanda_config, "
    "comanda_config.data_hora_criado AS comanda_config_data_hora_criado, "
    "comanda_config.data_hora_ultima_alteracao AS comanda_config_data_hora_ultima_alteracao, "
    "comanda_config.data_hora_deletado AS comanda_config_data_hora_deletado, comanda_config.numero AS comanda_config_numero");
const QString kComandaNula = QStringLiteral(
    "NULL AS comanda_config_id_comanda_config, NULL AS comanda_config_data_hora_criado, "
    "NULL AS comanda_config_data_hora_ultima_alteracao, NULL AS comanda_config_data_hora_deletado, "
    "NULL AS comanda_config_numero");

[[noreturn]] void colunaInvalida(QStringView coluna)
{
    throw AppException(QStringLiteral("Valor nulo ou inválido na coluna %1.").arg(coluna));
}

// A column missing from the row reads like a null one. The mapper needs this: the tabs query has
// no mesa_config columns, and its rows must give cards without a table. The reference must not
// outlive the row.
const QVariant& valor(const Row& row, QStringView coluna)
{
    static const QVariant nulo;
    const QVariant* v = row.find(coluna);
    return v ? *v : nulo;
}

qint64 inteiro(const Row& row, QStringView coluna)
{
    const QVariant& v = valor(row, coluna);
    if (v.typeId() != QMetaType::LongLong) colunaInvalida(coluna);
    return v.toLongLong();
}

QString texto(const Row& row, QStringView coluna)
{
    const QVariant& v = valor(row, coluna);
    if (v.typeId() != QMetaType::QString) colunaInvalida(coluna);
    return v.toString();
}

// Null becomes an absent value, while an empty text stays present. Other types are converted, not
// refused as in `texto`.
std::optional<QString> textoOpcional(const Row& row, QStringView coluna)
{
    const QVariant& v = valor(row, coluna);
    if (v.isNull()) return std::nullopt;
    return v.toString();
}

// Null counts as false, as does a number other than 1. `venda.valor_pago > 0` gives 1, 0 or, for a
// null amount, null, so a sale without an amount has no payment.
bool igualUm(const Row& row, QStringView coluna)
{
    const QVariant& v = valor(row, coluna);
    return !v.isNull() && v.toLongLong() == 1;
}

// The deletion column comes before the last-change one. The four names have the same type, so two
// swapped in a call would compile and silently mix up the dates.
BaseDtoFields base(const Row& row, QStringView id, QStringView criado, QStringView deletado, QStringView alterado)
{
    BaseDtoFields b;
    b.id = textoOpcional(row, id);
    b.dataHoraCriado = DbTime::fromVariant(valor(row, criado));
    b.dataHoraDeletado = DbTime::fromVariant(valor(row, deletado));
    b.dataHoraUltimaAlteracao = DbTime::fromVariant(valor(row, alterado));
    return b;
}

std::vector<MesaComandaDto> executar(bool mesas, const QStringList& ids)
{
    QVariantList args;
    args.reserve(ids.size() * 2);
    // The open-attendance text, with its markers, stands in both halves of the UNION, so the ids
    // are bound twice. Ids A and B give the arguments A, B, A, B for four markers; no ids give no
    // arguments.
    for (int vez = 0; vez < 2; ++vez)
        for (const QString& id : ids) args.push_back(id);
    std::vector<MesaComandaDto> out;
    SQFLiteHelper::getDb()->forEachRow(MesaComandaRepository::sql(mesas, static_cast<int>(ids.size())), args,
                                       [&](const Row& row) { out.push_back(MesaComandaRepository::cardMesaComandaDtoFromMap(row)); });
    return out;
}

}  // namespace

// The text has markers, not ids, so `quantidadeIds` must be the number of ids the caller binds in
// each of the two rounds. Zero means no filter, not an empty result; two add "IN (?, ?)" to the
// WHERE clause that ends kAberto.
QString MesaComandaRepository::sql(bool mesas, int quantidadeIds)
{
    // The filter goes inside the open-attendance read, so a refresh of one card looks its
    // attendance up by key instead of reading every open one; free tables then never appear.
    QString aberto = kAberto;
    if (quantidadeIds > 0) {
        QStringList marcas;
        for (int i = 0; i < quantidadeIds; ++i) marcas << QStringLiteral("?");
        aberto += QStringLiteral(" AND venda_atendimento.id_venda_atendimento IN (") + marcas.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
    QString primeiro;
    // Unfiltered, the LEFT JOIN keeps a table without attendance as a free card, and a table with
    // two open attendances gives two rows. Tabs use an INNER JOIN with or without ids; a deleted
    // tab still appears while an attendance on it is open.
    if (mesas)
        primeiro = QStringLiteral("SELECT aberto.*, ") + kColunasOrdem + kColunasMesa + QStringLiteral(" FROM mesa_config ") +
                   (quantidadeIds > 0 ? QStringLiteral("INNER JOIN (") : QStringLiteral("LEFT JOIN (")) + aberto +
                   // "+": the few open attendances walked per table, never an index built on them
                   // or not as the planner's statistics say.
                   QStringLiteral(") aberto ON +aberto.venda_atendimento_id_mesa_config = mesa_config.id_mesa_config ") + kOrdemPendente +
                   QStringLiteral("WHERE (mesa_config.data_hora_deletado IS NULL OR aberto.venda_id_venda IS NOT NULL)");
    else
        primeiro = QStringLiteral("SELECT aberto.*, ") + kColunasOrdem + kColunasComanda + QStringLiteral(" FROM (") + aberto +
                   QStringLiteral(") aberto INNER JOIN comanda_config ON comanda_config.id_comanda_config = "
                                  "aberto.venda_atendimento_id_comanda_config ") +
                   kOrdemPendente;
    // Both ids must be null, so no row here can also come from the first half, which joins on one
    // of them. An attendance with just a tab id is in neither half of the tables query, nor one
    // with just a table id in the tabs query.
    const QString avulso = QStringLiteral("SELECT aberto.*, ") + kColunasOrdem + (mesas ? kMesaNula : kComandaNula) +
                           QStringLiteral(" FROM (") + aberto + QStringLiteral(") aberto ") + kOrdemPendente +
                           QStringLiteral("WHERE aberto.venda_atendimento_id_mesa_config IS NULL "
                                          "AND aberto.venda_atendimento_id_comanda_config IS NULL");
    // Numbered cards first, by number; then the walk-ins in text order ("#10" before "#9").
    const QString ordem = mesas ? QStringLiteral(" ORDER BY mesa_config_id_mesa_config IS NULL, mesa_config_numero, ")
                                : QStringLiteral(" ORDER BY comanda_config_id_comanda_config IS NULL, comanda_config_numero, ");
    // SQLite does not take a free expression as a sort term of a compound SELECT, so the UNION is
    // wrapped in an outer one. The IS NULL term is 0 for numbered cards and 1 for walk-ins.
    return QStringLiteral("SELECT * FROM (") + primeiro + QStringLiteral(" UNION ALL ") + avulso + QStringLiteral(")") + ordem +
           QStringLiteral("venda_atendimento_identificador");
}

std::vector<MesaComandaDto> MesaComandaRepository::getVendasAtendimentosMesasSimples(const QStringList& idsAtendimento)
{
    return executar(true, idsAtendimento);
}

std::vector<MesaComandaDto> MesaComandaRepository::getVendasAtendimentosComandasSimples(const QStringList& idsAtendimento)
{
    return executar(false, idsAtendimento);
}

// Three groups are mapped independently, each kept or skipped by its id column: a free table has
// just `mesa`, a walk-in has `venda` without `mesa`. The comanda_config columns serve the sorting
// in `sql` and are not read here; a tab's id reaches the card through the attendance.
MesaComandaDto MesaComandaRepository::cardMesaComandaDtoFromMap(const Row& row)
{
    MesaComandaDto dto;
    // This guard must come before the strict readers: on a free table the attendance's identifier
    // and version are null and would throw.
    if (!valor(row, u"venda_id_venda").isNull()) {
        VendaAtendimentoDto a;
        a.base = base(row, u"venda_atendimento_id_venda_atendimento", u"venda_atendimento_data_hora_criado",
                      u"venda_atendimento_data_hora_deletado", u"venda_atendimento_data_hora_ultima_alteracao");
        a.idVenda = textoOpcional(row, u"venda_atendimento_id_venda");
        a.idMesa = textoOpcional(row, u"venda_atendimento_id_mesa_config");
        a.idComanda = textoOpcional(row, u"venda_atendimento_id_comanda_config");
        a.identificador = texto(row, u"venda_atendimento_identificador");
        a.emFechamento = igualUm(row, u"venda_atendimento_em_fechamento");
        a.versao = static_cast<int>(inteiro(row, u"venda_atendimento_versao"));
        VendaAtendimentoSimpleDto v;
        v.idVenda = valor(row, u"venda_id_venda").toString();
        v.observacao = textoOpcional(row, u"venda_observacao");
        v.atendimento = std::move(a);
        v.temPagamento = igualUm(row, u"venda_tem_pagamento");
        v.versao = static_cast<int>(inteiro(row, u"venda_versao"));
        dto.venda = std::move(v);
    }
    if (!valor(row, u"mesa_config_id_mesa_config").isNull()) {
        MesaConfigDto m(base(row, u"mesa_config_id_mesa_config", u"mesa_config_data_hora_criado", u"mesa_config_data_hora_deletado",
                             u"mesa_config_data_hora_ultima_alteracao"),
                        inteiro(row, u"mesa_config_numero"), igualUm(row, u"mesa_config_bloqueada"), inteiro(row, u"mesa_config_versao"));
        dto.mesa = std::move(m);
    }
    if (!valor(row, u"id_venda_ordem_pagamento").isNull()) {
        VendaOrdemPagamentoDto o;
        o.base = base(row, u"id_venda_ordem_pagamento", u"venda_ordem_pagamento_data_hora_criado",
                      u"venda_ordem_pagamento_data_hora_deletado", u"venda_ordem_pagamento_data_hora_ultima_alteracao");
        o.idOrdemPagamento = static_cast<int>(inteiro(row, u"venda_ordem_pagamento_id_ordem_pagamento"));
        o.idVenda = textoOpcional(row, u"venda_ordem_pagamento_id_venda");
        // A number the enum does not know is reported like a null column. The query asks for
        // status 0, but this function can be given other rows.
        const auto status = EnumStatusOrdemPagamentoHelper::getByValue(static_cast<int>(inteiro(row, u"venda_ordem_pagamento_status")));
        if (!status) colunaInvalida(u"venda_ordem_pagamento_status");
        o.status = *status;
        o.nomePOS = texto(row, u"venda_ordem_pagamento_nome_pos");
        dto.ordemPagamento = std::move(o);
    }
    return dto;
}
