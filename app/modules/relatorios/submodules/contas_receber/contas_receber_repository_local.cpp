/*
 * Reads receivable instalments from the local SQLite database, each with its live settlement,
 * customer, main address and city where they exist. A filter becomes one SQL text plus its
 * arguments, and the cursor's rows are turned into DTOs by column position and passed on one at a
 * time. Customers already built in the same query are reused through a map. A separate aggregate
 * gives the total and number of open instalments without loading them. The enum helpers turn
 * filter numbers into enumerators and these into display texts.
 */
#include "modules/relatorios/submodules/contas_receber/contas_receber_repository_local.h"

#include <QHash>

#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

namespace EnumTipoPeriodoHelper {

std::optional<EnumTipoPeriodo> getByValue(int value)
{
    // Checked before the cast, which would accept any number: 2 gives liquidacao, while 3 or -1
    // gives nullopt.
    if (value < 0 || value > 2) return std::nullopt;
    return static_cast<EnumTipoPeriodo>(value);
}

QString descricao(EnumTipoPeriodo tipo)
{
    switch (tipo) {
    case EnumTipoPeriodo::emissao: return QStringLiteral("Emissão");
    case EnumTipoPeriodo::vencimento: return QStringLiteral("Vencimento");
    // The last enumerator leaves the switch for the final return, so every path returns a text.
    // With no default, a compiler can warn about an enumerator added later.
    case EnumTipoPeriodo::liquidacao: break;
    }
    return QStringLiteral("Liquidação");
}

}  // namespace EnumTipoPeriodoHelper

namespace ContasReceberSituacaoHelper {

std::optional<ContasReceberSituacao> getByValue(int value)
{
    // The same range rule as for the period type: 0 to 2, anything else is nullopt.
    if (value < 0 || value > 2) return std::nullopt;
    return static_cast<ContasReceberSituacao>(value);
}

QString name(ContasReceberSituacao situacao)
{
    switch (situacao) {
    case ContasReceberSituacao::Ativo: return QStringLiteral("Ativo");
    case ContasReceberSituacao::Liquidado: return QStringLiteral("Liquidado");
    case ContasReceberSituacao::Qualquer: break;
    }
    return QStringLiteral("Qualquer");
}

}  // namespace ContasReceberSituacaoHelper

namespace {

// Read by position below, in this order.
const QString& colunas()
{
    // Built once and shared by all queries. It has 45 columns, positions 0 to 44, and fromCursor
    // depends on each position: a column inserted in the middle shifts all later ones, so a new
    // one belongs at the end.
    static const QString c = QStringLiteral(
        "conta_pagar_receber.id_conta_pagar_receber, conta_pagar_receber.data_hora_criado AS data_emissao, "
        "conta_pagar_receber.data_hora_ultima_alteracao, conta_pagar_receber.data_hora_deletado, conta_pagar_receber.tipo_conta, "
        "conta_pagar_receber.id_cliente, conta_pagar_receber.positiva_negativa, conta_pagar_receber.valor AS valor_receber, "
        "conta_pagar_receber.vencimento, conta_pagar_receber.documento, "
        "recebimento_pagamento.id_recebimento_pagamento, recebimento_pagamento.data_hora_criado, "
        "recebimento_pagamento.data_hora_ultima_alteracao, recebimento_pagamento.data_hora_deletado, recebimento_pagamento.valor, "
        "recebimento_pagamento.carencia, recebimento_pagamento.tipo_juros, recebimento_pagamento.juros_percentual, "
        "recebimento_pagamento.juros_reais, recebimento_pagamento.multa_percentual, recebimento_pagamento.multa_reais, "
        "recebimento_pagamento.valor_liquido, recebimento_pagamento.data_liquidacao, recebimento_pagamento.valor_liquidado, "
        "cliente.nome, cliente.email, cliente.cnpj, cliente.cpf, cliente.rg, cliente.fone, "
        "cliente_endereco.id_cliente_endereco AS cliente_endereco_id_cliente_endereco, "
        "cliente_endereco.logradouro AS cliente_endereco_logradouro, cliente_endereco.numero AS cliente_endereco_numero, "
        "cliente_endereco.cep AS cliente_endereco_cep, cliente_endereco.complemento AS cliente_endereco_complemento, "
        "cliente_endereco.bairro AS cliente_endereco_bairro, cliente_endereco.ponto_referencia AS cliente_endereco_ponto_referencia, "
        "cliente_endereco.id_cliente AS cliente_endereco_id_cliente, cliente_endereco.principal AS cliente_endereco_principal, "
        "cliente_endereco.nome AS cliente_endereco_nome, cidade.descricao, cidade.codigo_cidade, cidade.sigla_estado, "
        "cliente_endereco.id_cidade, cliente.id_cliente AS cliente_id_cliente");
    return c;
}

std::optional<QDateTime> hora(const RowCursor& row, int i) { return DbTime::parseUtf8(row.utf8(i)); }

// Customers read once per query: a customer's many instalments share its record's texts.
using Clientes = QHash<QByteArray, std::shared_ptr<const ClienteDto>>;

// Builds one instalment from the current row. The left joins can leave the settlement, customer or
// city columns null, so each part's key is tested before the part is filled. A customer is built
// at its first row and copied from the map afterwards.
ContasReceberDto fromCursor(const RowCursor& row, Clientes& clientes)
{
    ContasReceberDto d;
    ContaPagarReceberDto& c = d.contaPagarReceber;
    c.base.id = row.optText(0);
    c.base.dataHoraCriado = hora(row, 1);
    c.base.dataHoraUltimaAlteracao = hora(row, 2);
    c.base.dataHoraDeletado = hora(row, 3);
    c.tipoConta = TipoConta::getByValue(row.isNull(4) ? std::nullopt : std::optional<qint64>(row.integer(4)));
    c.idCliente = row.optText(5);
    // A null leaves the field at its default, apart from a stored 0, which gives false.
    if (!row.isNull(6)) c.positivaNegativa = row.integer(6) == 1;
    c.valor = row.real(7);
    c.vencimento = hora(row, 8);
    c.documento = row.optText(9);

    // A null settlement key means that the join found no live settlement, so recebimentoPagamento
    // stays unset.
    if (!row.isNull(10)) {
        RecebimentoPagamentoDto r;
        r.base.id = row.optText(10);
        r.base.dataHoraCriado = hora(row, 11);
        r.base.dataHoraUltimaAlteracao = hora(row, 12);
        r.base.dataHoraDeletado = hora(row, 13);
        // Its instalment is the row's own: only the key is kept here.
        r.contaPagarReceber.base.id = c.base.id;
        r.valor = row.real(14);
        r.carencia = static_cast<int>(row.integer(15));
        r.tipoJuros = TipoJuros::getByValue(row.isNull(16) ? std::nullopt : std::optional<int>(static_cast<int>(row.integer(16))));
        r.jurosPercentual = row.real(17);
        r.jurosReais = row.real(18);
        r.multaPercentual = row.real(19);
        r.multaReais = row.real(20);
        r.valorLiquido = row.real(21);
        r.dataLiquidacao = hora(row, 22);
        r.valorLiquidado = row.real(23);
        d.recebimentoPagamento = std::move(r);
    }

    // A receivable whose customer row is missing keeps its row, without a customer.
    if (!row.isNull(44)) {
        // An owned copy of the key, because the map keeps it after the cursor has moved to the
        // next row.
        const QByteArray chave = row.utf8(44).toByteArray();
        if (const auto it = clientes.constFind(chave); it != clientes.cend()) {
            // The address comes along with the stored customer, so all rows of one customer show
            // the address read with its first row.
            d.cliente = **it;
            return d;
        }
        ClienteDto cli;
        cli.base.id = row.optText(44);
        cli.nome = row.optText(24);
        cli.email = row.optText(25);
        cli.cnpj = row.optText(26);
        cli.cpf = row.optText(27);
        cli.rg = row.optText(28);
        cli.fone = row.optText(29);
        // One address entry is added for each customer, even when the join found no main address;
        // its name is the customer's, not the address row's own column 39.
        ClienteEnderecoDto e;
        e.idCliente = cli.base.id;
        e.nome = cli.nome.value_or(QString());
        e.principal = row.integer(38) == 1;
        e.logradouro = row.optText(31);
        e.numero = row.optText(32);
        e.cep = row.optText(33);
        e.complemento = row.optText(34);
        e.bairro = row.optText(35);
        e.pontoReferencia = row.optText(36);
        // Tests the address's city key. It can be set while the city row is missing, and then the
        // city has its id but no description.
        if (!row.isNull(43)) {
            CidadeDto cidade;
            cidade.base.id = row.optText(43);
            cidade.descricao = row.optText(40);
            if (!row.isNull(41)) cidade.codigoCidade = static_cast<int>(row.integer(41));
            cidade.siglaEstado = row.optText(42);
            e.cidade = std::move(cidade);
        }
        cli.clienteEnderecos.push_back(std::move(e));
        // Copied before the move on the next line, which empties cli.
        d.cliente = cli;
        clientes.insert(chave, std::make_shared<const ClienteDto>(std::move(cli)));
    }
    return d;
}

}  // namespace

// Appends to args in the same order as the placeholders enter the text; the binding is by
// position, so every new condition must add both together. Filter values travel only as arguments.
QString ContasReceberRepositoryLocal::sqlContasReceber(const ContasReceberFiltro& f, QVariantList& args)
{
    // DISTINCT merges only rows equal in every column, so an instalment with two live settlements
    // still gives two rows. The deletion tests on settlement and address sit in the join
    // conditions: in the WHERE part they would not keep an instalment whose only settlement was
    // deleted.
    QString sql = QStringLiteral("SELECT DISTINCT ") + colunas() +
                  QStringLiteral(" FROM conta_pagar_receber "
                                 "LEFT JOIN recebimento_pagamento ON recebimento_pagamento.id_conta_pagar_receber = "
                                 "conta_pagar_receber.id_conta_pagar_receber AND recebimento_pagamento.data_hora_deletado IS NULL "
                                 "LEFT JOIN cliente ON cliente.id_cliente = conta_pagar_receber.id_cliente "
                                 "LEFT JOIN cliente_endereco ON cliente_endereco.id_cliente = cliente.id_cliente "
                                 "AND cliente_endereco.principal = 1 AND cliente_endereco.data_hora_deletado IS NULL "
                                 "LEFT JOIN cidade ON cidade.id_cidade = cliente_endereco.id_cidade "
                                 "LEFT JOIN venda ON venda.id_venda = conta_pagar_receber.id_venda "
                                 "WHERE conta_pagar_receber.data_hora_deletado IS NULL");
    // The column is one of three literals, never outside text.
    QString coluna;
    // The chosen date also decides which rows can match: a null never satisfies a bound, so a
    // period on the settlement date leaves out instalments without one.
    switch (f.tipoPeriodo) {
    case EnumTipoPeriodo::emissao: coluna = QStringLiteral("conta_pagar_receber.data_hora_criado"); break;
    case EnumTipoPeriodo::vencimento: coluna = QStringLiteral("conta_pagar_receber.vencimento"); break;
    case EnumTipoPeriodo::liquidacao: coluna = QStringLiteral("recebimento_pagamento.data_liquidacao"); break;
    }
    if (f.inicio && f.fim) {
        // Both marks in the text receive the column, and the three placeholders take the start,
        // the end and the end again. Both ends are included.
        sql += QStringLiteral(" AND %1 BETWEEN ? AND ? AND %1 <= ?").arg(coluna);
        args << DbTime::toText(*f.inicio) << DbTime::toText(*f.fim) << DbTime::toText(*f.fim);
    } else if (f.fim) {
        // With one bound the period is open on the other side; with neither, no date condition is
        // added and null dates pass too.
        sql += QStringLiteral(" AND %1 <= ?").arg(coluna);
        args << DbTime::toText(*f.fim);
    } else if (f.inicio) {
        sql += QStringLiteral(" AND %1 >= ?").arg(coluna);
        args << DbTime::toText(*f.inicio);
    }
    // True both for an instalment with no live settlement and for one whose settlement has no
    // settled amount yet. Qualquer adds no condition.
    if (f.situacao == ContasReceberSituacao::Ativo) sql += QStringLiteral(" AND recebimento_pagamento.valor_liquidado IS NULL");
    if (f.situacao == ContasReceberSituacao::Liquidado) sql += QStringLiteral(" AND recebimento_pagamento.valor_liquidado IS NOT NULL");
    if (f.idCliente) {
        sql += QStringLiteral(" AND conta_pagar_receber.id_cliente = ?");
        args << *f.idCliente;
    }
    if (f.idDispositivo) {
        // The sale comes from a left join, so with this condition an instalment without a sale
        // drops out.
        sql += QStringLiteral(" AND venda.id_dispositivo = ?");
        args << *f.idDispositivo;
    }
    return sql;
}

// Streams the result: each DTO is handed over as a temporary and not kept here, so the caller
// decides what stays in memory. The customer map lives for this one call, and a later query reads
// the customers anew.
void ContasReceberRepositoryLocal::forEachContaReceber(const ContasReceberFiltro& filtro,
                                                      const std::function<void(ContasReceberDto&&)>& porLinha) const
{
    QVariantList args;
    const QString sql = sqlContasReceber(filtro, args);
    Clientes clientes;
    SQFLiteHelper::getDb()->forEachCursor(sql, args, [&porLinha, &clientes](const RowCursor& row) { porLinha(fromCursor(row, clientes)); });
}

// Collects the stream into a vector, in the order the database returns the rows; the query itself
// sets no order.
std::vector<ContasReceberDto> ContasReceberRepositoryLocal::getContasReceber(const ContasReceberFiltro& filtro) const
{
    std::vector<ContasReceberDto> out;
    forEachContaReceber(filtro, [&out](ContasReceberDto&& d) { out.push_back(std::move(d)); });
    return out;
}

// NOT EXISTS rather than a join keeps each instalment counted once, however many settlements it
// has. With open instalments of 100 and 50 and a settled one of 30, the result is 150 and 2.
// Without open instalments the sum is null, and coalesce makes it 0.0.
QString ContasReceberRepositoryLocal::sqlTotalAReceber()
{
    // The same rule as "Ativo": a settlement counts only while live and with a settled amount.
    return QStringLiteral("SELECT coalesce(sum(cpr.valor), 0.0) AS valor_total, count(*) AS num_parcelas FROM conta_pagar_receber cpr "
                          "WHERE cpr.data_hora_deletado IS NULL AND NOT EXISTS (SELECT 1 FROM recebimento_pagamento rp "
                          "WHERE rp.id_conta_pagar_receber = cpr.id_conta_pagar_receber AND rp.data_hora_deletado IS NULL "
                          "AND rp.valor_liquidado IS NOT NULL)");
}

TotalAReceber ContasReceberRepositoryLocal::getTotalAReceber() const { return getTotalAReceber(*SQFLiteHelper::getDb()); }

// Takes the database as a parameter, so it can run on a connection the caller already holds; the
// overload above passes the shared helper's.
TotalAReceber ContasReceberRepositoryLocal::getTotalAReceber(Database& db)
{
    TotalAReceber r;
    // An aggregate without grouping returns exactly one row, even over an empty table, so the
    // callback sets both fields once.
    db.forEachCursor(sqlTotalAReceber(), {}, [&r](const RowCursor& row) {
        r.valorTotal = row.real(0);
        r.numParcelas = static_cast<int>(row.integer(1));
    });
    return r;
}
