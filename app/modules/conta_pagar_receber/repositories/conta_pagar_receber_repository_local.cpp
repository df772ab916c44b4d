/*
 * Maps receivables between their DTO and the conta_pagar_receber table, and answers which are
 * still open. One shared reader builds the DTO from either the table's own columns or the renamed
 * columns of the sale query. Whether a receivable is open is not stored in it: getAllContas()
 * works it out from the settlements that point to it.
 */
#include "modules/conta_pagar_receber/repositories/conta_pagar_receber_repository_local.h"

#include "modules/conta_pagar_receber/repositories/conta_pagar_receber_schema.h"
#include "shared/sqflite/table_schema.h"

// An empty value compares unequal to both numbers, so NULL and unknown codes alike give no type.
std::optional<EnumTipoConta> TipoConta::getByValue(std::optional<qint64> value)
{
    if (value == 0) return EnumTipoConta::crediario;
    if (value == 1) return EnumTipoConta::valeCredito;
    return std::nullopt;
}

QString TipoConta::descricao(EnumTipoConta tipo)
{
    return tipo == EnumTipoConta::crediario ? QStringLiteral("Crediário") : QStringLiteral("Vale crédito");
}

QString TipoConta::toString(EnumTipoConta tipo)
{
    return tipo == EnumTipoConta::crediario ? QStringLiteral("EnumTipoConta.crediario") : QStringLiteral("EnumTipoConta.valeCredito");
}

void ContaPagarReceberRepositoryLocal::create(Batch& batch) const { contaPagarReceberTable().create(batch); }

ColumnValues ContaPagarReceberRepositoryLocal::toMap(const ContaPagarReceberDto& r) const
{
    auto opt = [](const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); };
    ColumnValues m = baseToMap(r.base);
    // A missing type is written as NULL, which the NOT NULL column refuses, rather than passing
    // for 0, crediario.
    m.push_back({QStringLiteral("tipo_conta"), r.tipoConta ? QVariant(static_cast<int>(*r.tipoConta)) : QVariant()});
    m.push_back({QStringLiteral("id_cliente"), opt(r.idCliente)});
    m.push_back({QStringLiteral("id_venda"), opt(r.idVenda)});
    m.push_back({QStringLiteral("id_venda_forma_pagamento"), opt(r.idVendaFormaPagamento)});
    // Anything but an explicit false is stored as 1.
    m.push_back({QStringLiteral("positiva_negativa"), r.positivaNegativa == false ? 0 : 1});
    m.push_back({QStringLiteral("valor"), r.valor});
    m.push_back({QStringLiteral("vencimento"), DbTime::toVariant(r.vencimento)});
    m.push_back({QStringLiteral("documento"), opt(r.documento)});
    return m;
}

namespace {

// The caller's function turns a plain column name into the one the query used. The id column is
// passed apart because its name in the sale query does not follow that pattern.
ContaPagarReceberDto contaDeColunas(const Row& row, const QString& id, const std::function<QString(const char*)>& coluna)
{
    ContaPagarReceberDto d;
    d.base.id = row.optText(id);
    d.base.dataHoraCriado = DbTime::fromVariant(row.value(coluna("data_hora_criado")));
    d.base.dataHoraDeletado = DbTime::fromVariant(row.value(coluna("data_hora_deletado")));
    d.base.dataHoraUltimaAlteracao = DbTime::fromVariant(row.value(coluna("data_hora_ultima_alteracao")));
    const QString tipo = coluna("tipo_conta");
    // NULL has to be told apart from 0 here, since 0 is a real type.
    d.tipoConta = TipoConta::getByValue(row.isNull(tipo) ? std::nullopt : std::optional<qint64>(row.integer(tipo)));
    d.idCliente = row.optText(coluna("id_cliente"));
    d.idVenda = row.optText(coluna("id_venda"));
    d.idVendaFormaPagamento = row.optText(coluna("id_venda_forma_pagamento"));
    d.positivaNegativa = row.integer(coluna("positiva_negativa"), -1) == 1;
    d.valor = row.real(coluna("valor"));
    d.vencimento = DbTime::fromVariant(row.value(coluna("vencimento")));
    d.documento = row.optText(coluna("documento"));
    return d;
}

}  // namespace

ContaPagarReceberDto ContaPagarReceberRepositoryLocal::fromMap(const Row& row) const
{
    return contaDeColunas(row, QStringLiteral("id_conta_pagar_receber"), [](const char* c) { return QString::fromLatin1(c); });
}

ContaPagarReceberDto ContaPagarReceberRepositoryLocal::fromMapVenda(const Row& row)
{
    // "valor" becomes "conta_pagar_receber_valor_venda".
    return contaDeColunas(row, QStringLiteral("id_conta_pagar_receber_venda"), [](const char* c) {
        return QStringLiteral("conta_pagar_receber_%1_venda").arg(QString::fromLatin1(c));
    });
}

void ContaPagarReceberRepositoryLocal::validate(const ContaPagarReceberDto& r, bool) const
{
    if (!r.positivaNegativa) throw AppException(QStringLiteral("Sinal da conta não informado"));
    // The direction is kept in positiva_negativa, so the amount itself must be above zero: 0.01
    // passes, 0 and -5 are refused.
    if (r.valor <= 0) throw AppException(QStringLiteral("O valor da conta deve ser maior que zero"));
}

// Conditions and arguments are added in the same order, because the question marks are bound by
// position. With both filters the clause reads "id_venda = ? AND id_cliente = ? AND NOT EXISTS
// (...)"; with neither, the open receivables of the whole table are asked for. Deleting a
// settlement softly reopens its receivable, as the subquery skips deleted rows.
std::vector<ContaPagarReceberDto> ContaPagarReceberRepositoryLocal::getAllContas(const std::optional<QString>& idVenda,
                                                                                Transaction* txn,
                                                                                const std::optional<QString>& idCliente) const
{
    QStringList cond;
    QueryOptions o;
    if (idVenda) {
        cond << QStringLiteral("id_venda = ?");
        o.whereArgs << *idVenda;
    }
    if (idCliente) {
        cond << QStringLiteral("id_cliente = ?");
        o.whereArgs << *idCliente;
    }
    // Open: no live settlement points to it.
    cond << QStringLiteral("NOT EXISTS (SELECT 1 FROM recebimento_pagamento r WHERE r.id_conta_pagar_receber = "
                           "conta_pagar_receber.id_conta_pagar_receber AND r.data_hora_deletado IS NULL)");
    o.where = cond.join(QStringLiteral(" AND "));
    // SQLite sorts NULL first, so receivables without a due date lead the list.
    o.orderBy = QStringLiteral("vencimento");
    o.txn = txn;
    return getFull(o);
}

QStringList ContaPagarReceberRepositoryLocal::pagamentosComConta(const QString& idVenda, Transaction* txn) const
{
    // Inside a transaction its own connection is used, so rows it has written but not committed
    // are seen. Otherwise shared holds the handle for as long as db refers to it.
    auto shared = txn ? nullptr : SQFLiteHelper::getDb();
    Database& db = txn ? txn->db() : *shared;
    QStringList out;
    db.forEachRow(QStringLiteral("SELECT id_venda_forma_pagamento FROM conta_pagar_receber WHERE id_venda = ? "
                                 "AND data_hora_deletado IS NULL AND id_venda_forma_pagamento IS NOT NULL"),
                  {idVenda}, [&](const Row& r) { out << r.text(u"id_venda_forma_pagamento"); });
    return out;
}

void ContaPagarReceberRepositoryLocal::deleteAllByVendas()
{
    SQFLiteHelper::getDb()->execute(QStringLiteral("DELETE FROM conta_pagar_receber WHERE id_venda IS NOT NULL;"));
}

ContaPagarReceberRepositoryLocal::ContaPagarReceberRepositoryLocal() = default;
ContaPagarReceberRepositoryLocal::~ContaPagarReceberRepositoryLocal() = default;

// The header declares these instantiations extern, so the code that includes it links against the
// ones made here.
template class BaseRepositoryLocal<ContaPagarReceberDto>;
template class EntityRepositoryLocal<ContaPagarReceberDto>;
template class SingleTableRepositoryLocal<ContaPagarReceberDto>;
