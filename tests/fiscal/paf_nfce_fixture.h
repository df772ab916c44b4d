/*
 * Seeds a shop's database with one small day of sales and builds the register service's repository
 * and sources around a fixed clock, so that queries, files and names can be compared with exact
 * values. The row helpers go through inserir, which completes a row from the table's own schema.
 * semear calls them for one scenario whose ids, such as v1 or n10, tie the rows together. fontes
 * and repositorio hand out the same time, 20:30:45 on 10/03/2026, and arquivosTemp and ler look at
 * what was written.
 */
#pragma once

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QVariantMap>

#include "fiscal_fixture.h"
#include "modules/administrativo/paf/controllers/uso_menu_fiscal.h"
#include "modules/administrativo/paf/services/registro_paf_nfce_service.h"
#include "shared/sqflite/db_time.h"
#include "signer_support.h"

// The usage events a test expects, recorded instead of sent.
class UsoGravado : public IUsoMenuFiscal {
public:
    void menuFiscalPAFNFCe(const QString& registro) override { eventos << registro; }
    QStringList eventos;
};

// The parsed value is dereferenced unchecked, so texto must be a time that DbTime::parse accepts.
inline QDateTime pafHora(const char* texto) { return *DbTime::parse(QString::fromLatin1(texto)); }

// A shop in SC with a small day of sales: a cash-and-card sale without note, two NFC-e issued in
// contingency, an open table and an open tab with a transferred item.
class PafNfceFixture : public FiscalFixture {
protected:
    void SetUp() override
    {
        FiscalFixture::SetUp();
        db().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    }

    // One row with the given columns; every other NOT NULL column without default gets 0 or ''.
    void inserir(const QString& tabela, const QVariantMap& valores)
    {
        QStringList cols;
        QVariantList vals;
        for (auto it = valores.begin(); it != valores.end(); ++it) {
            cols << it.key();
            vals << it.value();
        }
        for (const Row& c : db().query(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)"), {tabela})) {
            const QString nome = c.text(u"name");
            // Given columns are skipped even when their value is null, so a caller can store an
            // explicit NULL. Nullable columns and those with a default are left to SQLite.
            if (cols.contains(nome) || c.integer(u"notnull") == 0 || !c.isNull(u"dflt_value")) continue;
            cols << nome;
            const QString tipo = c.text(u"type").toUpper();
            // A left-out text column named id_ plus the table name gets its own name as value, so
            // a row of venda without an id would be stored as id_venda. A second such row would
            // carry the same id, so callers that add several rows pass ids.
            vals << (tipo.contains(QStringLiteral("TEXT")) ? QVariant(nome == QStringLiteral("id_") + tabela ? nome : QString()) : QVariant(0));
        }
        QStringList marcas;
        for (qsizetype i = 0; i < cols.size(); ++i) marcas << QStringLiteral("?");
        db().execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(tabela, cols.join(','), marcas.join(',')), vals);
    }

    void empresa()
    {
        inserir(QStringLiteral("dados_empresa"), {{"id_dados_empresa", "e1"},
                                                  {"data_hora_criado", "2026-01-01T08:00:00.000"},
                                                  {"cpf_cnpj", "11.222.333/0001-81"},
                                                  {"inscricao_estadual", "254.123.456"},
                                                  {"razao_social", "Padaria São João Ltda"},
                                                  {"email", "padaria@exemplo.com.br"}});
    }

    // This function hides the base class's produto inside this fixture, as C++ stops its name
    // search at the nearest class. cst and aliquota left out are stored as NULL, which makes the
    // product fall back on the default tax row; a date in deletado marks it as removed.
    void produto(const QString& id, int codigo, const QString& descricao, double preco, double estoque, const QVariant& cst = {},
                 const QVariant& aliquota = {}, const QVariant& deletado = {})
    {
        inserir(QStringLiteral("produto"),
                {{"id_produto", id},
                 {"data_hora_criado", "2026-01-01T10:00:00.000"},
                 {"data_hora_deletado", deletado},
                 {"descricao", descricao},
                 {"id_prod_unidade", db().scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade LIMIT 1"))},
                 {"id_prod_subgrupo", db().scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1"))},
                 {"id_prod_grupo", db().scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo LIMIT 1"))},
                 {"codigo_produto", codigo},
                 {"preco_venda", preco},
                 {"qtd_estoque", estoque},
                 {"cst_icms", cst},
                 {"p_aliq_efet_icms", aliquota},
                 {"ncm", "19052090"}});
    }

    // A null finalizada stores NULL and leaves the sale open, as for v5 and v6. The one total
    // fills all three amount columns, so gross and net are equal in these sales.
    void venda(const QString& id, int codigo, const char* finalizada, double total, const QVariant& nota = {}, const QVariant& cpf = {})
    {
        inserir(QStringLiteral("venda"), {{"id_venda", id},
                                          {"data_hora_criado", "2026-03-10T08:00:00.000"},
                                          {"data_hora_finalizada", finalizada ? QVariant(QString::fromLatin1(finalizada)) : QVariant()},
                                          {"codigo_venda", codigo},
                                          {"codigo_dispositivo", 1},
                                          {"id_dispositivo", "disp-1"},
                                          {"valor_total", total},
                                          {"valor_total_liquido", total},
                                          {"valor_total_bruto_itens", total},
                                          {"id_nota_fiscal", nota},
                                          {"cpf_nota_fiscal", cpf}});
    }

    // valor is what was handed over and valorVenda the part that counts for the sale: 60 in cash
    // for a part of 50 means 10 in change.
    void pagamento(const QString& id, const QString& venda, int forma, double valor, double valorVenda)
    {
        inserir(QStringLiteral("venda_forma_pagamento"), {{"id_venda_forma_pagamento", id},
                                                          {"data_hora_criado", "2026-03-10T09:00:00.000"},
                                                          {"id_venda", venda},
                                                          {"id_dispositivo", "disp-1"},
                                                          {"forma_pagamento", forma},
                                                          {"valor", valor},
                                                          {"valor_venda", valorVenda}});
    }

    // The totals are qtd times preco, so 2 at 6.5 gives 13. A cancelled item keeps its amounts and
    // is told apart by the flag alone. casas is the number of decimals of the quantity: 3 for the
    // 1.5 of item i51.
    void item(const QString& id, const QString& venda, const QString& produto, const QString& descricao, double qtd, double preco,
              const char* criado, int cancelado = 0, int casas = 0)
    {
        inserir(QStringLiteral("venda_item"), {{"id_venda_item", id},
                                               {"data_hora_criado", QString::fromLatin1(criado)},
                                               {"id_venda", venda},
                                               {"id_produto", produto},
                                               {"descricao", descricao},
                                               {"unidade", "UN"},
                                               {"casas_decimais_unidade", casas},
                                               {"qtd", qtd},
                                               {"valor_unitario", preco},
                                               {"valor_total_bruto", qtd * preco},
                                               {"valor_total_liquido", qtd * preco},
                                               {"cancelado", cancelado}});
    }

    void nota(const QString& id, int numero, const char* emissao, double total, bool offline, int modelo = 65)
    {
        // The 25 digits of the key's prefix and the number padded to 19 give the 44 digits of an
        // access key; number 10 becomes seventeen zeros and 10. Distinct numbers therefore give
        // distinct keys. The 65 inside the prefix stays whatever modelo says.
        inserir(QStringLiteral("nota_fiscal"), {{"id_nota_fiscal", id},
                                                {"data_hora_criado", QString::fromLatin1(emissao)},
                                                {"modelo", modelo},
                                                {"serie", 1},
                                                {"numero", numero},
                                                {"chave_acesso", QStringLiteral("4226031122233300018165001%1").arg(numero, 19, 10, QLatin1Char('0'))},
                                                {"data_hora_emissao", QString::fromLatin1(emissao)},
                                                {"valor_total", total},
                                                {"is_offline", offline ? 1 : 0},
                                                {"situacao", 1},
                                                {"id_dispositivo", "disp-1"}});
    }

    void atendimento(const QString& id, const QString& venda, const QString& identificador, bool mesa, const char* aberto)
    {
        // Exactly one of the two config ids is set, and that choice makes the row a table or a
        // tab: a12 with mesa true gets mesa-a12 and a NULL comanda.
        inserir(QStringLiteral("venda_atendimento"), {{"id_venda_atendimento", id},
                                                      {"data_hora_criado", QString::fromLatin1(aberto)},
                                                      {"id_venda", venda},
                                                      {"id_mesa_config", mesa ? QVariant(QStringLiteral("mesa-") + id) : QVariant()},
                                                      {"id_comanda_config", mesa ? QVariant() : QVariant(QStringLiteral("comanda-") + id)},
                                                      {"identificador", identificador}});
    }

    // The day 10/03/2026 of the shop.
    void semear()
    {
        empresa();
        // The date in 2030 makes this the newest default tax row, ahead of rows stamped with the
        // current time. Products without their own tax code take 102 and 17.5 from here.
        inserir(QStringLiteral("config_fiscal"), {{"id_config_fiscal", "cf-novo"},
                                                  {"data_hora_criado", "2030-01-01T00:00:00.000"},
                                                  {"cst_icms", "102"},
                                                  {"p_aliq_efet_icms", 17.5},
                                                  {"cst_pis_cofins", "49"}});
        produto(QStringLiteral("p1"), 1, QStringLiteral("Pão francês"), 0.75, 120);
        // A negative stock and a tax code of its own: this product must be reported with the
        // amount 3 and a negative sign, and must not take the default rate.
        produto(QStringLiteral("p2"), 2, QStringLiteral("Refrigerante lata"), 6.5, -3, QStringLiteral("500"), 0);
        produto(QStringLiteral("p3"), 3, QStringLiteral("Produto removido"), 1, 1, {}, {}, QStringLiteral("2026-02-01T00:00:00.000"));
        // The newer barcode goes in first, so a query that took the first stored row instead of
        // the oldest date would return 7890000000002 and fail the test.
        inserir(QStringLiteral("prod_cod_barras"), {{"id_prod_cod_barras", "b2"}, {"data_hora_criado", "2026-02-01T00:00:00.000"},
                                                    {"codigo_barra", "7890000000002"}, {"id_produto", "p1"}});
        inserir(QStringLiteral("prod_cod_barras"), {{"id_prod_cod_barras", "b1"}, {"data_hora_criado", "2026-01-15T00:00:00.000"},
                                                    {"codigo_barra", "7890000000001"}, {"id_produto", "p1"}});

        // Paid 60 in cash (10 back) and 50 by card: 50 + 50 of a sale of 100.
        venda(QStringLiteral("v1"), 57, "2026-03-10T10:00:00.000", 100, {}, QStringLiteral("123.456.789-09"));
        pagamento(QStringLiteral("f1"), QStringLiteral("v1"), 0, 60, 50);
        pagamento(QStringLiteral("f2"), QStringLiteral("v1"), 1, 50, 50);
        // Two NFC-e in contingency, two items each; the second sale ends in the period's last second.
        nota(QStringLiteral("n10"), 10, "2026-03-10T12:00:00.000", 8.0, true);
        // The same CPF as in v1, stored without its mask. Of the two sales this one has a note, so
        // the totals per buyer must show 8 and not 108.
        venda(QStringLiteral("v2"), 58, "2026-03-10T12:00:00.000", 8.0, QStringLiteral("n10"), QStringLiteral("12345678909"));
        pagamento(QStringLiteral("f3"), QStringLiteral("v2"), 3, 8.0, 8.0);
        item(QStringLiteral("i21"), QStringLiteral("v2"), QStringLiteral("p1"), QStringLiteral("Pão francês"), 2, 0.75, "2026-03-10T11:59:00.000");
        item(QStringLiteral("i22"), QStringLiteral("v2"), QStringLiteral("p2"), QStringLiteral("Refrigerante lata"), 1, 6.5, "2026-03-10T11:59:30.000");
        // The 400 ms put this note after a period end given in whole seconds; a plain comparison
        // with 23:59:59.000 would lose it.
        nota(QStringLiteral("n11"), 11, "2026-03-10T23:59:59.400", 13.0, true);
        venda(QStringLiteral("v3"), 59, "2026-03-10T23:59:59.400", 13.0, QStringLiteral("n11"));
        pagamento(QStringLiteral("f4"), QStringLiteral("v3"), 4, 13.0, 13.0);
        item(QStringLiteral("i31"), QStringLiteral("v3"), QStringLiteral("p2"), QStringLiteral("Refrigerante lata"), 2, 6.5, "2026-03-10T23:58:00.000");
        // Cancelled, so its 0.75 is not in the total of 13.0, yet it must still appear as an item
        // of the note.
        item(QStringLiteral("i32"), QStringLiteral("v3"), QStringLiteral("p1"), QStringLiteral("Pão francês"), 1, 0.75, "2026-03-10T23:58:10.000", 1);
        // Outside the day.
        venda(QStringLiteral("v4"), 60, "2026-03-11T00:00:00.000", 5);
        // If the period end let midnight through, this 5 would raise the day's payments from 121
        // to 126.
        pagamento(QStringLiteral("f5"), QStringLiteral("v4"), 0, 5, 5);

        // Table 12 open since 18:05:07 with one item and one cancelled; tab 7 holds an item moved
        // from table 12.
        venda(QStringLiteral("v5"), 61, nullptr, 7.25);
        // The report must show the 7.25 stored in v5, which is not the sum of its items: 1.5 x
        // 0.75 = 1.125 without the cancelled one.
        atendimento(QStringLiteral("a12"), QStringLiteral("v5"), QStringLiteral("12"), true, "2026-03-10T18:05:07.000");
        item(QStringLiteral("i51"), QStringLiteral("v5"), QStringLiteral("p1"), QStringLiteral("Pão francês"), 1.5, 0.75, "2026-03-10T18:06:00.000", 0, 3);
        item(QStringLiteral("i52"), QStringLiteral("v5"), QStringLiteral("p2"), QStringLiteral("Refrigerante lata"), 1, 6.5, "2026-03-10T18:07:00.000", 1);
        venda(QStringLiteral("v6"), 62, nullptr, 13);
        atendimento(QStringLiteral("a7"), QStringLiteral("v6"), QStringLiteral("7"), false, "2026-03-10T19:00:00.000");
        item(QStringLiteral("i61"), QStringLiteral("v6"), QStringLiteral("p2"), QStringLiteral("Refrigerante lata"), 2, 6.5, "2026-03-10T19:01:00.000");
        inserir(QStringLiteral("venda_item_transferencia"), {{"id_venda_item_transferencia", "t1"},
                                                             {"data_hora_criado", "2026-03-10T19:02:00.000"},
                                                             {"id_venda_original", "v5"},
                                                             {"id_venda_item", "i61"},
                                                             {"data_hora_abertura_venda_original", "2026-03-10T18:05:07.000"},
                                                             {"qtd", 2},
                                                             {"operacao", 0}});
    }

    // The two arguments let a test take away the certificate or the namespace, either of which
    // makes the service refuse to start. They are captured by value because the lambdas run after
    // this function has returned.
    RegistroPAFNFCeService::Fontes fontes(bool comCertificado = true, const QString& xmlns = QStringLiteral("http://www.sef.sc.gov.br/nfce"))
    {
        RegistroPAFNFCeService::Fontes f;
        f.certificado = [comCertificado]() -> std::optional<Certificate> {
            if (!comCertificado) return std::nullopt;
            return assinex_test::a1();
        };
        f.cpfCnpjEmpresa = [] { return QStringLiteral("11.222.333/0001-81"); };
        f.agora = [] { return pafHora("2026-03-10T20:30:45.000"); };
        f.xmlns = [xmlns] { return xmlns; };
        return f;
    }

    std::shared_ptr<RegistroPAFNFCeRepository> repositorio()
    {
        RegistroZ2IdentificacaoEmpresaDesenvolvedoraPAFNFCeDto z2;
        z2.cpfCnpj = QStringLiteral("44.555.666/0001-77");
        z2.inscricaoEstadual = QStringLiteral("255.666.777");
        z2.razaoSocial = QStringLiteral("Desenvolvedora Teste Ltda");
        z2.endereco = QStringLiteral("Rua das Palmeiras, 100 - Florianópolis/SC");
        z2.contato = QStringLiteral("Maria");
        z2.telefone = QStringLiteral("(48) 3000-0000");
        return std::make_shared<RegistroPAFNFCeRepository>([z2] { return IdentificacaoPAFNFCe{z2, QStringLiteral("4.12.0")}; },
                                                           [] { return pafHora("2026-03-10T20:30:45.000"); });
    }

    QStringList arquivosTemp() const { return QDir(pathOf(QStringLiteral("temp"))).entryList(QDir::Files, QDir::Name); }
    static QByteArray ler(const QString& caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};
