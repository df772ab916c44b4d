// The PAF-NFC-e register file of a month of 10,000 finished sales with notes (two items and one
// or two payments each, 2,000 products), against a plain loop over the same SELECTs writing the
// same lines by hand into one file, in one run. Signing is measured apart.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "assinex/src/signature_helper.h"
#include "fiskaro/src/paf_nfce/menu_fiscal/menu_fiscal.h"
#include "modules/administrativo/paf/services/registro_paf_nfce_service.h"
#include "modules/produto/dtos/produto_dto.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"
#include "test_pki.h"

namespace {

// Holds the text files both writers produce and is the process's current directory. As a
// function-local static it is removed only after main has returned and closed the database.
QTemporaryDir& pastaDeTrabalho()
{
    static QTemporaryDir dir;
    return dir;
}

constexpr int kProdutos = 2000;
// Sales are 260 seconds apart, so the last one starts 2,599,770 seconds after kInicio, a little
// over 30 days, and all of them stay inside March.
constexpr int kVendas = 10000;
const QDateTime kInicio(QDate(2026, 3, 1), QTime(0, 0));
const QDateTime kFim(QDate(2026, 3, 31), QTime(23, 59, 59));

void popular()
{
    // Every repetition enters the benchmark functions again, and all three call this, so the flag
    // limits the filling to once per process.
    static bool feito = false;
    if (feito) return;
    feito = true;
    auto db = SQFLiteHelper::getDb();
    db->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // The triggers only slow the filling down; every read measured here stays as it is.
    for (const Row& t : db->query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger'")))
        db->execute(QStringLiteral("DROP TRIGGER \"%1\"").arg(t.text(u"name")));
    Transaction txn(*db);
    const QString criado = QStringLiteral("2026-01-01T08:00:00.000");
    db->execute(QStringLiteral("INSERT INTO dados_empresa (id_dados_empresa, data_hora_criado, razao_social, cpf_cnpj, inscricao_estadual) "
                               "VALUES ('e1', ?, 'Padaria São João Ltda', '11222333000181', '254123456')"),
                {criado});
    // The 2030 date makes this the newest configuration, which is the one the CF join picks.
    // Products with no CST of their own therefore get 102 and 17 percent.
    db->execute(QStringLiteral("INSERT INTO config_fiscal (id_config_fiscal, data_hora_criado, cst_icms, p_aliq_efet_icms, cst_pis_cofins) "
                               "VALUES ('cf-bench', '2030-01-01T00:00:00.000', '102', 17, '49')"));
    // Unit, group and subgroup are taken from whatever rows the database already has. The unit
    // matters most: the P2, E2 and J2 queries use an inner join on prod_unidade, so a product
    // without one would vanish from them.
    const QString produto = QStringLiteral(
        "INSERT INTO produto (id_produto, data_hora_criado, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, origem_mercadoria, "
        "codigo_produto, producao_propria, preco_venda, qtd_estoque, ncm, cst_icms, p_aliq_efet_icms) VALUES (?, ?, ?, "
        "(SELECT id_prod_unidade FROM prod_unidade LIMIT 1), (SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1), "
        "(SELECT id_prod_grupo FROM prod_grupo LIMIT 1), 0, ?, 0, ?, ?, '19052090', ?, ?)");
    const QString barras = QStringLiteral("INSERT INTO prod_cod_barras (id_prod_cod_barras, data_hora_criado, codigo_barra, id_produto) VALUES (?, ?, ?, ?)");
    for (int i = 0; i < kProdutos; ++i) {
        const QString id = QStringLiteral("p%1").arg(i);
        // Stock runs from -2 to 4 so that E2 meets both signs. Every third product has its own CST
        // 500 with rate 0; the others leave both NULL and fall back to the configuration.
        db->execute(produto, {id, criado, QStringLiteral("Produto de padaria número %1").arg(i), i + 1, 1.5 + i % 50, double(i % 7) - 2,
                              i % 3 == 0 ? QVariant(QStringLiteral("500")) : QVariant(), i % 3 == 0 ? QVariant(0) : QVariant()});
        // Even products get a 13-digit barcode, p6 for example 7890000000006. Odd ones get none
        // and are listed by codigo_produto instead.
        if (i % 2 == 0) db->execute(barras, {id + QStringLiteral("b1"), criado, QStringLiteral("789%1").arg(i, 10, 10, QLatin1Char('0')), id});
        // Every fourth product has a second, later barcode, so the lookup really has to order by
        // date; the first one still wins.
        if (i % 4 == 0) db->execute(barras, {id + QStringLiteral("b2"), QStringLiteral("2026-02-01T00:00:00.000"), QStringLiteral("780%1").arg(i, 10, 10, QLatin1Char('0')), id});
    }
    const QString venda = QStringLiteral(
        "INSERT INTO venda (id_venda, data_hora_criado, data_hora_finalizada, codigo_venda, codigo_dispositivo, id_dispositivo, "
        "valor_total_bruto_itens, valor_total_complementos_itens, valor_total_desconto_reais_itens, valor_total_liquido_itens, "
        "desconto_percentual, desconto_reais, informado_desconto_percentual_ou_reais, valor_total_liquido, valor_total_liquido_recebimentos, "
        "valor_total, valor_pago, valor_troco, id_nota_fiscal, cpf_nota_fiscal) VALUES (?, ?, ?, ?, 1, 'd1', ?, 0, 0, ?, 0, 0, 0, ?, 0, ?, ?, 0, ?, ?)");
    const QString nota = QStringLiteral(
        "INSERT INTO nota_fiscal (id_nota_fiscal, data_hora_criado, modelo, is_ambiente_producao, chave_acesso, serie, numero, data_hora_emissao, "
        "cnf, valor_total, situacao, is_offline, is_pendente, is_arquivada, id_dispositivo) VALUES (?, ?, 65, 1, ?, 1, ?, ?, 1, ?, 1, ?, 0, 0, 'd1')");
    const QString item = QStringLiteral(
        "INSERT INTO venda_item (id_venda_item, data_hora_criado, id_venda, id_produto, descricao, unidade, casas_decimais_unidade, valor_unitario, "
        "qtd, valor_total_bruto, desconto_percentual, desconto_reais, informado_desconto_percentual_ou_reais, valor_total_liquido, "
        "desconto_reais_operacao, taxa_entrega_reais_operacao, valor_total_operacao, cancelado) VALUES (?, ?, ?, ?, ?, 'UN', 0, ?, ?, ?, 0, 0, 0, ?, 0, 0, 0, 0)");
    const QString pagamento = QStringLiteral(
        "INSERT INTO venda_forma_pagamento (id_venda_forma_pagamento, data_hora_criado, id_venda, id_dispositivo, forma_pagamento, valor, valor_venda) "
        "VALUES (?, ?, ?, 'd1', ?, ?, ?)");
    for (int i = 0; i < kVendas; ++i) {
        const QString quando = DbTime::toText(kInicio.addSecs(qint64(i) * 260 + 30));
        const QString v = QStringLiteral("v%1").arg(i);
        const QString n = QStringLiteral("n%1").arg(i);
        // These match the catalogue prices of the products sold, since 2,000 is a multiple of 50.
        // Sale 10 sells p70 at 21.50 and two of p130 at 31.50, a total of 84.50.
        const double preco1 = 1.5 + (i * 7) % 50, preco2 = 1.5 + (i * 13) % 50;
        const double total = preco1 + 2 * preco2;
        // The 25 fixed digits and the 19-digit counter make a key of 44, the width of the key
        // field in J1 and J2. Every tenth note is offline, and only those reach J2: 1,000 notes,
        // 2,000 item lines.
        db->execute(nota, {n, quando, QStringLiteral("4226031122233300018165001%1").arg(i, 19, 10, QLatin1Char('0')), i + 1, quando, total,
                           i % 10 == 0 ? 1 : 0});
        // Every fifth sale carries a CPF with its punctuation, which the writer has to strip.
        db->execute(venda, {v, quando, quando, i + 1, total, total, total, total, total, n,
                            i % 5 == 0 ? QVariant(QStringLiteral("123.456.789-09")) : QVariant()});
        db->execute(item, {v + QStringLiteral("i1"), quando, v, QStringLiteral("p%1").arg((i * 7) % kProdutos), QStringLiteral("Produto A"), preco1, 1.0,
                           preco1, preco1});
        db->execute(item, {v + QStringLiteral("i2"), quando, v, QStringLiteral("p%1").arg((i * 13) % kProdutos), QStringLiteral("Produto B"), preco2,
                           2.0, 2 * preco2, 2 * preco2});
        if (i % 2 == 0) {
            // valor is 5 above the sale's share in valor_venda. The A2 sum prefers valor_venda, so
            // the extra 5 is not counted.
            db->execute(pagamento, {v + QStringLiteral("f1"), quando, v, 0, total + 5, total});
        } else {
            // Odd sales split the total between form 0, with 10.00, and form 1, with the rest.
            db->execute(pagamento, {v + QStringLiteral("f1"), quando, v, 0, 10.0, 10.0});
            db->execute(pagamento, {v + QStringLiteral("f2"), quando, v, 1, total - 10, total - 10});
        }
    }
    txn.commit();
}

Certificate certificado()
{
    // The test PKCS#12 is made and loaded once, and later calls copy the result, so generating
    // keys does not weigh on the benchmarks.
    static const Certificate c = [] {
        test_support::A1Options o;
        return Certificate::load(QByteArray::fromStdString(test_support::makeA1Pkcs12(test_support::sharedCa(), o)),
                                 QString::fromStdString(o.password));
    }();
    return c;
}

RegistroPAFNFCeService& servico()
{
    // One service shared by the register and signing benchmarks. Its sources are fixed lambdas,
    // and the CNPJ is the one in the dados_empresa row and in arquivoCru(), so both writers
    // describe the same company.
    static RegistroPAFNFCeService s(std::make_shared<RegistroPAFNFCeRepository>(), RegistroPAFNFCeService::Fontes{
                                                                                      [] { return std::optional<Certificate>(certificado()); },
                                                                                      [] { return QStringLiteral("11222333000181"); },
                                                                                      {},
                                                                                      [] { return QStringLiteral("http://exemplo.sc/nfce"); }});
    return s;
}

// ---- the plain loop: the same SELECTs on the bare API, the lines padded by hand ----

struct Linha {
    QString s;
    // Text is cut to the width or filled with spaces on the right; an empty string gives a blank
    // field.
    Linha& x(const QString& t, int w)
    {
        s += t.left(w).leftJustified(w);
        return *this;
    }
    // The sign is dropped, so a caller that needs it must write it as its own field. Zeros fill
    // the left, 7 in width 3 giving 007, but a number longer than the width is not cut and would
    // shift the fields after it.
    Linha& n(qint64 v, int w)
    {
        s += QString::number(qAbs(v)).rightJustified(w, QLatin1Char('0'));
        return *this;
    }
    // Writes a decimal without its point by scaling and rounding: 84.5 with two places in width 14
    // becomes 8450, then 00000000008450.
    Linha& d(double v, int w, int casas)
    {
        double f = 1;
        for (int i = 0; i < casas; ++i) f *= 10;
        return n(qRound64(v * f), w);
    }
    // Keeps only the digits: 123.456.789-09 in width 14 becomes 00012345678909. Empty text becomes
    // all zeros, which is how a missing customer document is written.
    Linha& digitos(const QString& t, int w)
    {
        QString o;
        for (QChar c : t)
            if (c.isDigit()) o += c;
        s += o.rightJustified(w, QLatin1Char('0'));
        return *this;
    }
    // Picks day, month and year by position, 2026-03-05 giving 05032026, so the text needs at
    // least ten characters. The queries that use it filter their date with BETWEEN, which leaves
    // out NULL.
    Linha& data(const char* iso, int w)
    {
        s += QStringLiteral("%1%2%3").arg(QString::fromLatin1(iso + 8, 2), QString::fromLatin1(iso + 5, 2), QString::fromLatin1(iso, 4)).leftJustified(w);
        return *this;
    }
};

// A NULL column becomes an empty string. The pointer belongs to SQLite and is valid only until the
// statement steps on or is finalized, so callers use it within the row; qtexto() makes a copy.
const char* texto(sqlite3_stmt* st, int i)
{
    const unsigned char* t = sqlite3_column_text(st, i);
    return t ? reinterpret_cast<const char*>(t) : "";
}
QString qtexto(sqlite3_stmt* st, int i) { return QString::fromUtf8(texto(st, i)); }

// Runs one SELECT and calls linha for each row with the statement standing on it. The callback
// must only read columns; stepping and finalizing are done here.
template <typename F>
void cada(sqlite3* h, const char* sql, const QList<QByteArray>& args, F linha)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    // Parameters are numbered from 1, and every argument is bound as text, which suits the dates
    // being the only ones passed.
    for (int i = 0; i < args.size(); ++i) sqlite3_bind_text(st, i + 1, args[i].constData(), int(args[i].size()), SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) linha(st);
    sqlite3_finalize(st);
}

// The oldest barcode not deleted, or else the product code. It is pasted into the SQL as a literal
// and needs a table called produto in the query. The CAST makes both cases text, so ORDER BY
// codigo puts "10" before "2".
#define CODIGO                                                                                                                    \
    "COALESCE((SELECT pcb.codigo_barra FROM prod_cod_barras pcb WHERE pcb.id_produto = produto.id_produto AND pcb.data_hora_deletado " \
    "IS NULL ORDER BY pcb.data_hora_criado LIMIT 1), CAST(produto.codigo_produto AS TEXT))"
// ON 1 attaches the newest configuration to every row, and LIMIT 1 keeps it from multiplying them.
// Being a LEFT JOIN, it would still keep the products if there were no configuration.
#define CF " LEFT JOIN (SELECT cst_icms, p_aliq_efet_icms FROM config_fiscal WHERE data_hora_deletado IS NULL ORDER BY data_hora_criado DESC LIMIT 1) cf ON 1"

QString arquivoCru(sqlite3* h)
{
    // kFim stops at whole seconds, so 999 ms are added to take in sales finished during the last
    // second of the month.
    const QByteArray inicio = DbTime::toText(kInicio).toUtf8(), fim = DbTime::toText(kFim.addMSecs(999)).toUtf8();
    const QString doc = QStringLiteral("11222333000181");
    const QString hoje = QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyy"));
    QString out;
    cada(h, "SELECT cpf_cnpj, inscricao_estadual, razao_social FROM dados_empresa WHERE data_hora_deletado IS NULL ORDER BY data_hora_criado LIMIT 1", {},
         [&](sqlite3_stmt* st) { out += Linha().x(QStringLiteral("U1"), 2).digitos(qtexto(st, 0), 14).x(qtexto(st, 1), 14).x({}, 14).x(qtexto(st, 2), 50).s + QStringLiteral("\r\n"); });
    // A2 is grouped by day, payment form, document type, customer and sale number. The last two
    // are filled only for sales without a note, and every generated sale has one, so the lines
    // come down to one per day and form.
    cada(h,
         "SELECT substr(venda.data_hora_finalizada, 1, 10) || 'T00:00:00' AS data, venda_forma_pagamento.forma_pagamento AS forma_pagamento, "
         "CASE CAST(nota_fiscal.modelo AS INTEGER) WHEN 65 THEN 1 WHEN 55 THEN 2 ELSE 3 END AS c, CASE WHEN nota_fiscal.id_nota_fiscal IS NULL THEN "
         "COALESCE(NULLIF(venda.cpf_nota_fiscal, ''), NULLIF(venda.cnpj_cliente, ''), NULLIF(cliente.cpf, ''), NULLIF(cliente.cnpj, '')) END AS d, "
         "CASE WHEN nota_fiscal.id_nota_fiscal IS NULL THEN venda.codigo_venda END AS numero_documento, "
         "ROUND(SUM(COALESCE(venda_forma_pagamento.valor_venda, venda_forma_pagamento.valor)), 2) FROM venda JOIN venda_forma_pagamento ON "
         "venda_forma_pagamento.id_venda = venda.id_venda AND venda_forma_pagamento.data_hora_deletado IS NULL LEFT JOIN nota_fiscal ON "
         "nota_fiscal.id_nota_fiscal = venda.id_nota_fiscal LEFT JOIN cliente ON cliente.id_cliente = venda.id_cliente WHERE venda.data_hora_deletado "
         "IS NULL AND venda.data_hora_finalizada BETWEEN ? AND ? GROUP BY data, forma_pagamento, c, d, numero_documento ORDER BY data, forma_pagamento, numero_documento",
         {inicio, fim}, [&](sqlite3_stmt* st) {
             // The generated payments use only forms 0 and 1, so two names are enough here.
             const int forma = sqlite3_column_int(st, 1);
             out += Linha().x(QStringLiteral("A2"), 2).data(texto(st, 0), 8).x(forma == 0 ? QStringLiteral("Dinheiro") : QStringLiteral("Cartao de credito"), 25)
                        .x(QString::number(sqlite3_column_int(st, 2)), 1).d(sqlite3_column_double(st, 5), 12, 2).digitos(qtexto(st, 3), 14)
                        .digitos(qtexto(st, 4), 10).s + QStringLiteral("\r\n");
         });
    // The rate is read from the same place as the CST: a product with its own CST uses its own
    // rate, even if that is 0, and the others use the configuration's.
    cada(h, "SELECT " CODIGO " AS codigo, produto.cest, produto.ncm, produto.descricao, prod_unidade.descricao, CASE WHEN NULLIF(produto.cst_icms, '') "
            "IS NOT NULL THEN produto.p_aliq_efet_icms ELSE cf.p_aliq_efet_icms END, COALESCE(NULLIF(produto.cst_icms, ''), cf.cst_icms), produto.preco_venda "
            "FROM produto JOIN prod_unidade ON prod_unidade.id_prod_unidade = produto.id_prod_unidade" CF " WHERE produto.data_hora_deletado IS NULL ORDER BY codigo",
         {}, [&](sqlite3_stmt* st) {
             // Only 500 and 102 occur in this data, so the choice below is F or T: p0 gives F with
             // 0000, p1 gives T with 0017.
             const QString cst = qtexto(st, 6);
             out += Linha().x(QStringLiteral("P2"), 2).digitos(doc, 14).x(qtexto(st, 0), 14).x(sqlite3_column_type(st, 1) == SQLITE_NULL ? QStringLiteral("0000000") : qtexto(st, 1), 7)
                        .x(sqlite3_column_type(st, 2) == SQLITE_NULL ? QStringLiteral("00000000") : qtexto(st, 2), 8).x(qtexto(st, 3), 50).x(qtexto(st, 4), 6)
                        .x(QStringLiteral("AT"), 2).x(cst == QLatin1String("500") ? QStringLiteral("F") : QStringLiteral("T"), 1).d(sqlite3_column_double(st, 5), 4, 0)
                        .d(sqlite3_column_double(st, 7), 14, 2).s + QStringLiteral("\r\n");
         });
    // The sign is a column of its own because d() drops it. A stock of -2 is written as "-"
    // followed by 000002000, with three decimal places.
    cada(h, "SELECT " CODIGO " AS codigo, produto.cest, produto.ncm, produto.descricao, prod_unidade.descricao, CASE WHEN COALESCE(produto.qtd_estoque, 0) >= 0 "
            "THEN '+' ELSE '-' END, ABS(produto.qtd_estoque) FROM produto JOIN prod_unidade ON prod_unidade.id_prod_unidade = produto.id_prod_unidade "
            "WHERE produto.data_hora_deletado IS NULL ORDER BY codigo",
         {}, [&](sqlite3_stmt* st) {
             out += Linha().x(QStringLiteral("E2"), 2).digitos(doc, 14).x(qtexto(st, 0), 14).x(sqlite3_column_type(st, 1) == SQLITE_NULL ? QStringLiteral("0000000") : qtexto(st, 1), 7)
                        .x(sqlite3_column_type(st, 2) == SQLITE_NULL ? QStringLiteral("00000000") : qtexto(st, 2), 8).x(qtexto(st, 3), 50).x(qtexto(st, 4), 6)
                        .x(qtexto(st, 5), 1).d(sqlite3_column_double(st, 6), 9, 3).x(hoje, 8).x(hoje, 8).s + QStringLiteral("\r\n");
         });
    // J1 has one line per sale with a note and selects by the note's issue date, where A2 goes by
    // the date the sale was finished. The first document filled in wins, starting with the CPF
    // given for the note.
    cada(h, "SELECT nota_fiscal.data_hora_emissao, venda.valor_total_bruto_itens, venda.desconto_reais, venda.valor_total_acrescimos, venda.valor_total_liquido, "
            "CASE WHEN nota_fiscal.is_offline = 1 THEN '9' ELSE '1' END, nota_fiscal.chave_acesso, nota_fiscal.numero, nota_fiscal.serie, "
            "COALESCE(NULLIF(venda.cpf_nota_fiscal, ''), NULLIF(venda.cnpj_cliente, ''), NULLIF(cliente.cpf, ''), NULLIF(cliente.cnpj, '')) FROM venda "
            "JOIN nota_fiscal ON nota_fiscal.id_nota_fiscal = venda.id_nota_fiscal AND nota_fiscal.data_hora_deletado IS NULL LEFT JOIN cliente ON "
            "cliente.id_cliente = venda.id_cliente WHERE venda.data_hora_deletado IS NULL AND venda.data_hora_finalizada IS NOT NULL AND "
            "nota_fiscal.data_hora_emissao BETWEEN ? AND ? ORDER BY nota_fiscal.data_hora_emissao, nota_fiscal.serie, nota_fiscal.numero",
         {inicio, fim}, [&](sqlite3_stmt* st) {
             // sqlite3_column_double reads NULL as 0, so an empty amount becomes a field of zeros.
             out += Linha().x(QStringLiteral("J1"), 2).digitos(doc, 14).data(texto(st, 0), 8).d(sqlite3_column_double(st, 1), 14, 2).d(sqlite3_column_double(st, 2), 13, 2)
                        .x(QStringLiteral("V"), 1).d(sqlite3_column_double(st, 3), 13, 2).x(QStringLiteral("V"), 1).d(sqlite3_column_double(st, 4), 14, 2)
                        .x(qtexto(st, 5), 1).digitos(qtexto(st, 6), 44).n(sqlite3_column_int64(st, 7), 10).n(sqlite3_column_int64(st, 8), 3)
                        .digitos(qtexto(st, 9), 14).s + QStringLiteral("\r\n");
         });
    // ROW_NUMBER starts again at 1 for each note. The two items of a sale share their creation
    // time, so rowid settles the order and i1 comes before i2. CST 102 with 17 percent gives
    // T0017, while 500 falls to the ELSE and gives F.
    cada(h, "SELECT nota_fiscal.data_hora_emissao, ROW_NUMBER() OVER (PARTITION BY nota_fiscal.id_nota_fiscal ORDER BY venda_item.data_hora_criado, venda_item.rowid) AS ni, "
            CODIGO ", venda_item.descricao, venda_item.qtd, venda_item.unidade, venda_item.valor_unitario, venda_item.desconto_reais, "
            "venda_item.valor_total_complementos, venda_item.valor_total_liquido, venda_item.casas_decimais_unidade, nota_fiscal.numero, nota_fiscal.serie, "
            "nota_fiscal.chave_acesso, CASE COALESCE(NULLIF(produto.cst_icms, ''), cf.cst_icms) WHEN '102' THEN printf('T%04d', CAST(COALESCE(CASE WHEN "
            "NULLIF(produto.cst_icms, '') IS NOT NULL THEN produto.p_aliq_efet_icms ELSE cf.p_aliq_efet_icms END, 0) AS INTEGER)) WHEN '103' THEN 'I' "
            "WHEN '300' THEN 'I' WHEN '400' THEN 'N' ELSE 'F' END FROM venda JOIN nota_fiscal ON nota_fiscal.id_nota_fiscal = venda.id_nota_fiscal AND "
            "nota_fiscal.data_hora_deletado IS NULL AND nota_fiscal.is_offline = 1 AND CAST(nota_fiscal.modelo AS INTEGER) = 65 JOIN venda_item ON "
            "venda_item.id_venda = venda.id_venda AND venda_item.data_hora_deletado IS NULL JOIN produto ON produto.id_produto = venda_item.id_produto "
            "JOIN prod_unidade ON prod_unidade.id_prod_unidade = produto.id_prod_unidade" CF " WHERE venda.data_hora_deletado IS NULL AND "
            "nota_fiscal.data_hora_emissao BETWEEN ? AND ? ORDER BY nota_fiscal.data_hora_emissao, nota_fiscal.serie, nota_fiscal.numero, ni",
         {inicio, fim}, [&](sqlite3_stmt* st) {
             // The quantity is written with no decimal places, in step with the 0 stored in
             // casas_decimais_unidade: 2.0 becomes 0000002.
             out += Linha().x(QStringLiteral("J2"), 2).digitos(doc, 14).data(texto(st, 0), 8).n(sqlite3_column_int(st, 1), 3).x(qtexto(st, 2), 14).x(qtexto(st, 3), 100)
                        .d(sqlite3_column_double(st, 4), 7, 0).x(qtexto(st, 5), 3).d(sqlite3_column_double(st, 6), 8, 2).d(sqlite3_column_double(st, 7), 8, 2)
                        .d(sqlite3_column_double(st, 8), 8, 2).d(sqlite3_column_double(st, 9), 14, 2).x(qtexto(st, 14), 7).n(sqlite3_column_int(st, 10), 1)
                        .n(2, 1).n(sqlite3_column_int64(st, 11), 10).n(sqlite3_column_int64(st, 12), 3).digitos(qtexto(st, 13), 44).s + QStringLiteral("\r\n");
         });
    return out;
}

void BM_LacoCru(benchmark::State& state)
{
    popular();
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    const QString caminho = QDir(pastaDeTrabalho().path()).filePath(QStringLiteral("cru.txt"));
    qint64 bytes = 0;
    for (auto _ : state) {
        // Queries, line building and UTF-8 conversion all run again in each iteration, and the
        // file, which closes as f leaves scope, is timed with them.
        const QByteArray b = arquivoCru(h).toUtf8();
        QFile f(caminho);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(b);
        bytes = b.size();
    }
    // Both writers report their size, so a difference in the amount of text shows up beside the
    // times.
    state.counters["bytes"] = double(bytes);
}

// The register text: every read, the assembly and the text file, as the service writes it.
void BM_RegistroPAFNFCe(benchmark::State& state)
{
    popular();
    RegistroPAFNFCeService& s = servico();
    // Started once before the loop, so that neither this nor making the certificate is timed.
    const auto e = s.iniciar();
    const QString caminho = QDir(pastaDeTrabalho().path()).filePath(QStringLiteral("registro.txt"));
    qint64 bytes = 0;
    for (auto _ : state) {
        // Covers the same month and the whole stock, and writes the file with the same steps as
        // BM_LacoCru, so the difference in time lies in how the text is made.
        const QByteArray b = s.montarRegistro(e, kInicio, kFim, EnumFiltroOpcaoEstoque::total, {}).toUtf8();
        QFile f(caminho);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(b);
        bytes = b.size();
    }
    state.counters["bytes"] = double(bytes);
}

// The signed twin of that text, alone.
void BM_AssinaturaMenuFiscal(benchmark::State& state)
{
    popular();
    RegistroPAFNFCeService& s = servico();
    const auto e = s.iniciar();
    // Made once outside the loop, so reading the database is not part of the signing time.
    const QString texto = s.montarRegistro(e, kInicio, kFim, EnumFiltroOpcaoEstoque::total, {});
    // Each MenuFiscal holds only a pointer to this signer, so it has to outlive them all.
    const SignatureHelper signer(QStringLiteral("menuFiscal"), e.certificado, false);
    for (auto _ : state) {
        // A new document per iteration, so each pass does the full build and serialisation instead
        // of reusing an earlier result.
        fiskaro::MenuFiscal m;
        m.xmlns = e.xmlns;
        m.arquivo = texto;
        m.nroArquivo = QStringLiteral("II");
        m.dataHora = QDateTime::currentDateTime();
        m.signer = &signer;
        benchmark::DoNotOptimize(fiskaro::toXmlBytes(m.build()).size());
    }
}

}  // namespace

BENCHMARK(BM_LacoCru)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RegistroPAFNFCe)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
// Fewer repetitions than the two writers, whose five each are meant to be set side by side.
BENCHMARK(BM_AssinaturaMenuFiscal)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Set before any benchmark runs, since popular() opens the database only from inside them.
    QDir::setCurrent(pastaDeTrabalho().path());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // Closes the database before the temporary directory is removed at exit.
    SQFLiteHelper::closeDb();
    return 0;
}
