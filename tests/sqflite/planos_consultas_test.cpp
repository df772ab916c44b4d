// The hot reads keep one indexed plan whatever the planner's statistics. The product never runs
// ANALYZE, but a file may carry statistics (a tool, a restored copy, a later build), and over a
// shop's usual rows they mislead: every sale is live (the deletion index holds them all under
// NULL), no note references another, most customers have no document. Each read's statements are
// caught as they run, planned on a file without statistics and again after ANALYZE.
#include <functional>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "db_test.h"
#include "modules/cliente/services/cliente_service.h"
#include "modules/cliente/repositories/cliente_repository_local.h"
#include "modules/dashboard/dashboard_service.h"
#include "modules/estoque/submodules/balanco_estoque/repositories/balanco_estoque_repository_local.h"
#include "modules/mesas_comandas/repositories/mesa_comanda_repository.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_repository_local.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/relatorios/submodules/contas_receber/contas_receber_repository_local.h"
#include "modules/relatorios/submodules/estoque/estoque_rel_controller.h"
#include "modules/relatorios/submodules/estoque_minimo/estoque_minimo_controller.h"
#include "shared/sqflite/db_time.h"

namespace {

// Callback for sqlite3_trace_v2. For a statement event `p` is the statement, and `contexto` is the
// list that consultas() passed in.
int guardar(unsigned, void* contexto, void* p, void*)
{
    auto* lista = static_cast<QList<QByteArray>*>(contexto);
    // The expanded text has the bound values written into it, so plano() can explain it later
    // without binding anything. A null result, as when memory runs out, is left out of the list.
    if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p))) {
        lista->append(QByteArray(sql));
        // SQLite allocated the text and the caller must free it; the QByteArray above holds its
        // own copy.
        sqlite3_free(sql);
    }
    return 0;
}

// The first moment of the data that popular() spreads from 1 January 2025. The filters below count
// their days from here, so the two dates must change together.
const QDateTime kInicio(QDate(2025, 1, 1), QTime(0, 0));

// Fills a file with a shop's rows, catches the statements a read runs and asks SQLite for their
// plans. The inserts take column names from the live schema, so a new NOT NULL column does not
// break them.
class PlanosTest : public DbTest {
protected:
    // "INSERT INTO t (...) SELECT ... FROM n": `colunas` maps a column to an expression of i
    // (0..quantos-1); the other NOT NULL columns without a default get 0 or ''.
    void inserir(const QString& tabela, int quantos, const std::vector<std::pair<QString, QString>>& colunas)
    {
        const auto [nomes, valores] = completas(tabela, colunas);
        // The recursion begins with row 0 and stops at quantos - 1, so `quantos` must be at least
        // 1. The last three texts go into one arg() call, because a second call would scan the
        // values again and take the %01 in '%011d' for a placeholder.
        db().execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                    "INSERT INTO %2 (%3) SELECT %4 FROM n")
                         .arg(quantos - 1)
                         .arg(tabela, nomes.join(QLatin1Char(',')), valores.join(QLatin1Char(','))));
    }

    // One row's "INSERT INTO t (...) VALUES (...)", the other NOT NULL columns filled as above.
    QByteArray umaLinha(const QString& tabela, const std::vector<std::pair<QString, QString>>& colunas)
    {
        // Returns the text instead of running it, since the caller steps the statement itself to
        // read its counters. There is no n here, so the values cannot use i.
        const auto [nomes, valores] = completas(tabela, colunas);
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(tabela, nomes.join(QLatin1Char(',')), valores.join(QLatin1Char(',')))
            .toUtf8();
    }

    // Keeps the given columns in their order and appends those the table insists on. Names and
    // values stay parallel, one value for each name.
    std::pair<QStringList, QStringList> completas(const QString& tabela, const std::vector<std::pair<QString, QString>>& colunas)
    {
        QStringList nomes, valores;
        for (const auto& [c, v] : colunas) {
            nomes << c;
            valores << v;
        }
        for (const Row& r : db().query(QStringLiteral("PRAGMA table_info(%1)").arg(tabela))) {
            const QString nome = r.text(u"name");
            // Skips a column that may be null, that has a default or that the caller already gave.
            // The comparison of names is case-sensitive, so callers must spell them as the schema
            // does.
            if (r.integer(u"notnull") == 0 || !r.isNull(u"dflt_value") || nomes.contains(nome)) continue;
            nomes << nome;
            // A declared type containing TEXT gets an empty string and anything else 0, so a
            // column where these values are not acceptable must be given by the caller.
            valores << (r.text(u"type").contains(QStringLiteral("TEXT")) ? QStringLiteral("''") : QStringLiteral("0"));
        }
        return {nomes, valores};
    }

    // A device's daily cash sessions of `dias` days, closed eight hours after opening but the
    // last one, which stays open (ids cx0, cx1, ...).
    void sessoesDeCaixa(const QString& dispositivo, int dias)
    {
        // One opening a day from 1 January 2024: with 400 days, cx0 opens on that date and cx399
        // on 3 February 2025.
        const QString abertura = QStringLiteral("strftime('%Y-%m-%dT%H:%M:%S', '2024-01-01', '+' || i || ' days')");
        // The CASE has no ELSE, so the row with i = dias - 1 gets NULL as its closing time and is
        // the one open session.
        inserir(QStringLiteral("fechamento_caixa"), dias,
                {{"id_fechamento_caixa", "'cx' || i"}, {"data_hora_criado", abertura}, {"data_abertura", abertura},
                 {"data_fechamento", QStringLiteral("CASE WHEN i < %1 THEN strftime('%Y-%m-%dT%H:%M:%S', '2024-01-01', '+' || i || "
                                                    "' days', '+8 hours') END").arg(dias - 1)},
                 {"id_dispositivo", QStringLiteral("'%1'").arg(dispositivo)}});
        // Three payments for each session: rows 0, 1 and 2 belong to cx0 by integer division and
        // carry the methods 0, 1 and 2.
        inserir(QStringLiteral("fechamento_caixa_forma_pagamento"), dias * 3,
                {{"id_fechamento_caixa_forma_pagamento", "'cxf' || i"}, {"id_fechamento_caixa", "'cx' || (i / 3)"},
                 {"forma_pagamento", "i % 3"}, {"valor", "100"}, {"id_dispositivo", QStringLiteral("'%1'").arg(dispositivo)}});
    }

    // A month of a busy shop: 3,000 finished live sales with their NFC-e (none referenced), items
    // and payments, a few open table attendances, 600 customers (one in ten with a CPF),
    // 1,000 instalments (400 settled), 1,000 products in 30 groups, ten stock counts of ten items
    // and the sales' device's 400 cash sessions.
    void popular()
    {
        Database& d = db();
        d.executeScript(QStringLiteral("PRAGMA foreign_keys = OFF"));
        Transaction txn(d);
        // One row every 800 seconds, 108 a day. Row 2999 falls on 28 January at 18:26:40.
        const QString quando = QStringLiteral("strftime('%Y-%m-%dT%H:%M:%S', '2025-01-01', '+' || (i * 800) || ' seconds')");
        // One session of the default device, open since 2000, apart from the 400 of device 'd'.
        inserir(QStringLiteral("fechamento_caixa"), 1, {{"id_fechamento_caixa", "'cx'"}, {"data_abertura", "'2000-01-01T00:00:00'"},
                                                         {"id_dispositivo", QStringLiteral("'%1'").arg(BaseCentralizadaContext::kIdDispositivoPadrao)}});
        sessoesDeCaixa(QStringLiteral("d"), 400);
        // No note gets a referenced note, so that column is NULL in all 3,000 rows. The statistics
        // checked after ANALYZE depend on this.
        inserir(QStringLiteral("nota_fiscal"), 3000, {{"id_nota_fiscal", "'nf' || i"}, {"data_hora_criado", quando}, {"modelo", "'65'"},
                                                       {"chave_acesso", "'k' || i"}, {"serie", "1"}, {"numero", "i + 1"},
                                                       {"data_hora_emissao", quando}, {"situacao", "1"}, {"id_dispositivo", "'d'"}});
        // Sale i belongs to note i and to customer i % 600, which gives each customer five sales.
        // The deletion time is left out, so all of them are live.
        inserir(QStringLiteral("venda"), 3000, {{"id_venda", "'v' || i"}, {"data_hora_criado", quando}, {"codigo_venda", "i + 1"},
                                                 {"codigo_dispositivo", "1"}, {"id_dispositivo", "'d'"}, {"data_hora_finalizada", quando},
                                                 {"valor_total_liquido", "10"}, {"valor_total", "10"}, {"valor_total_bruto_itens", "10"},
                                                 {"tipo_venda", "1"}, {"id_nota_fiscal", "'nf' || i"}, {"id_cliente", "'c' || (i % 600)"}});
        // Items 3n to 3n + 2 belong to sale n, and each product occurs in nine items.
        inserir(QStringLiteral("venda_item"), 9000, {{"id_venda_item", "'vi' || i"}, {"data_hora_criado", "'2025-01-01'"},
                                                      {"id_venda", "'v' || (i / 3)"}, {"id_produto", "'p' || (i % 1000)"},
                                                      {"descricao", "'Produto'"}, {"unidade", "'UN'"}, {"qtd", "1"}});
        // The last 1,000 payments wrap round to sales 0 to 999, which therefore have two each.
        inserir(QStringLiteral("venda_forma_pagamento"), 4000, {{"id_venda_forma_pagamento", "'vp' || i"}, {"data_hora_criado", "'2025-01-01'"},
                                                                 {"id_venda", "'v' || (i % 3000)"}, {"id_dispositivo", "'d'"},
                                                                 {"forma_pagamento", "i % 3"}, {"valor", "5"}});
        // Ten open sales at tables.
        inserir(QStringLiteral("venda"), 10, {{"id_venda", "'a' || i"}, {"data_hora_criado", "'2025-02-01'"}, {"codigo_venda", "5000 + i"},
                                               {"codigo_dispositivo", "1"}, {"id_dispositivo", "'d'"}});
        inserir(QStringLiteral("mesa_config"), 40, {{"id_mesa_config", "'m' || i"}, {"numero", "i + 1"}});
        inserir(QStringLiteral("venda_atendimento"), 10, {{"id_venda_atendimento", "'at' || i"}, {"id_venda", "'a' || i"},
                                                           {"id_mesa_config", "'m' || i"}, {"identificador", "'Mesa ' || i"}});
        inserir(QStringLiteral("cliente"), 600, {{"id_cliente", "'c' || i"}, {"nome", "'Cliente ' || i"},
                                                  {"cpf", "CASE WHEN i % 10 = 0 THEN printf('%011d', i) END"}});
        inserir(QStringLiteral("conta_pagar_receber"), 1000, {{"id_conta_pagar_receber", "'cr' || i"}, {"data_hora_criado", quando},
                                                               {"id_cliente", "'c' || (i % 600)"}, {"id_venda", "'v' || i"},
                                                               {"positiva_negativa", "1"}, {"valor", "20"}, {"vencimento", quando}});
        // Settles every second instalment from cr0 to cr798, so settled and open ones are mixed.
        inserir(QStringLiteral("recebimento_pagamento"), 400, {{"id_recebimento_pagamento", "'rp' || i"}, {"data_hora_criado", quando},
                                                                {"id_venda", "'v' || i"}, {"id_conta_pagar_receber", "'cr' || (i * 2)"},
                                                                {"valor", "20"}, {"data_liquidacao", quando}, {"valor_liquidado", "20"}});
        inserir(QStringLiteral("prod_grupo"), 30, {{"id_prod_grupo", "'g' || i"}, {"descricao", "'Grupo ' || i"}});
        inserir(QStringLiteral("prod_subgrupo"), 30, {{"id_prod_subgrupo", "'s' || i"}, {"id_prod_grupo", "'g' || i"},
                                                       {"descricao", "'Subgrupo ' || i"}});
        // Every tenth product has a minimum of 30 and a stock of 0, 10, 20, 30 or 40, which leaves
        // 60 products below their minimum.
        inserir(QStringLiteral("produto"), 1000, {{"id_produto", "'p' || i"}, {"descricao", "'Produto ' || i"},
                                                   {"id_prod_unidade", "(SELECT id_prod_unidade FROM prod_unidade LIMIT 1)"},
                                                   {"id_prod_grupo", "'g' || (i % 30)"}, {"id_prod_subgrupo", "'s' || (i % 30)"},
                                                   {"codigo_produto", "i + 1"}, {"qtd_estoque", "i % 50"},
                                                   {"qtd_estoque_minimo", "CASE WHEN i % 10 = 0 THEN 30 ELSE 0 END"}});
        inserir(QStringLiteral("balanco_estoque"), 10, {{"id_balanco_estoque", "'b' || i"}, {"data_hora_criado", quando},
                                                         {"status", "1"}, {"grupos", "'[]'"}});
        // The step of 7 reaches p693 at most, so the hundred items name a hundred different
        // products that exist.
        inserir(QStringLiteral("balanco_estoque_item"), 100, {{"id_balanco_estoque_item", "'bi' || i"}, {"data_hora_criado", "'2025-01-01'"},
                                                               {"id_balanco_estoque", "'b' || (i / 10)"}, {"id_produto", "'p' || (i * 7)"}});
        txn.commit();
        d.executeScript(QStringLiteral("PRAGMA foreign_keys = ON"));
    }

    // Runs a read and returns the SELECTs it executed, in order and with their values. Tracing
    // belongs to one connection, so the read must go through the one that db() returns.
    QList<QByteArray> consultas(const std::function<void()>& leitura)
    {
        Database& d = db();
        // Held for the whole read, so that statements of other users of this connection do not get
        // into the list.
        std::lock_guard lock(d.mutex());
        QList<QByteArray> sqls;
        sqlite3_trace_v2(d.handle(), SQLITE_TRACE_STMT, guardar, &sqls);
        leitura();
        // Tracing is switched off while `sqls` still exists, since the callback holds its address.
        sqlite3_trace_v2(d.handle(), 0, nullptr, nullptr);
        // Trigger programs are reported as comments; only the reads are planned.
        QList<QByteArray> selects;
        for (const QByteArray& s : sqls)
            if (s.trimmed().toUpper().startsWith("SELECT")) selects << s;
        return selects;
    }

    // Gives one line for each step of the plan. The line break after each is part of the checks:
    // "SCAN venda\n" matches a bare scan of the table but neither "SCAN venda USING INDEX ..." nor
    // "SCAN venda_item".
    QString plano(const QByteArray& sql)
    {
        QString out;
        // Column 3 of EXPLAIN QUERY PLAN holds the readable step; the ids and the tree structure
        // before it are left out.
        db().forEachCursor(QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromUtf8(sql), {},
                           [&out](const RowCursor& r) { out += r.text(3) + QLatin1Char('\n'); });
        return out;
    }
};

// One read and what its plans must and must not contain. The plans of all its statements are
// searched together, so an index may be used by any of them. With both lists empty just the
// equality of the plans before and after ANALYZE is checked.
struct Leitura {
    const char* nome;
    std::function<void()> ler;
    QStringList indices;   // each in some statement's plan
    QStringList proibidos; // in no statement's plan
};

// A window of whole days that begins on 4 January. With dias = 1 it ends at 23:59:59.999 of the
// same day and takes in 108 sales, rows 324 to 431.
VendaSimpleFiltro filtro(std::optional<EnumVendaSituacao> situacao, int dias)
{
    VendaSimpleFiltro f;
    f.inicio = kInicio.addDays(3);
    f.fim = kInicio.addDays(3 + dias).addMSecs(-1);
    f.situacao = situacao;
    return f;
}

// Two days, from midnight on 4 January to midnight on 6 January.
VendasFiltroRelatorio periodo()
{
    VendasFiltroRelatorio f;
    f.inicio = kInicio.addDays(3);
    f.fim = kInicio.addDays(5);
    return f;
}

// The table of reads. Each lambda creates its repository when it is run, so the list can be built
// without touching the database. The ids and documents must exist in popular(): 'c7' is a customer
// with sales, and the CPF 00000000010 is that of customer c10.
std::vector<Leitura> leituras()
{
    // What a sales read must avoid: a bare scan of venda or of the alias n, and the deletion
    // index, which finds all live sales under one NULL key.
    const QStringList semVarrerVendas{QStringLiteral("SCAN venda\n"), QStringLiteral("SCAN n\n"), QStringLiteral("idx_venda_data_hora_deletado")};
    const QStringList lista{QStringLiteral("idx_venda_data_hora_criado"), QStringLiteral("idx_nota_fiscal_id_nota_fiscal_referenciada"),
                            QStringLiteral("idx_venda_forma_pagamento_id_venda")};
    return {
        {"sales of a day", [] { VendaRepositoryLocal().getVendasSimple(filtro(EnumVendaSituacao::ativa, 1)); }, lista, semVarrerVendas},
        {"sales of a day, any state", [] { VendaRepositoryLocal().getVendasSimple(filtro(EnumVendaSituacao::qualquer, 1)); }, lista,
         semVarrerVendas},
        {"sales of a day without a note", [] { VendaRepositoryLocal().getVendasSimple(filtro(EnumVendaSituacao::desvinculada, 1)); },
         lista, semVarrerVendas},
        {"sales report",
         [] {
             // Same period logic as above but over two days, with the condition on items added to
             // the statement.
             VendaSimpleFiltro f = filtro(EnumVendaSituacao::ativa, 2);
             f.somenteNegociacaoQueContemItens = true;
             VendaRepositoryLocal().getVendasSimple(f);
         },
         lista, semVarrerVendas},
        {"a customer's last sales", [] { VendaRepositoryLocal().getVendasPorCliente(QStringLiteral("c7")); },
         {QStringLiteral("idx_conta_pagar_receber_id_venda")}, {QStringLiteral("idx_venda_data_hora_deletado"), QStringLiteral("SCAN c\n")}},
        {"sales by product",
         [] {
             // The flag is tried both ways, so the plans of both variants are checked together.
             VendaRepositoryLocal().getVendasPorProduto(periodo(), true);
             VendaRepositoryLocal().getVendasPorProduto(periodo(), false);
         },
         {QStringLiteral("idx_venda_data_hora_criado"), QStringLiteral("idx_venda_item_id_venda")}, semVarrerVendas},
        {"sales evolution", [] { VendaRepositoryLocal().getEvolucaoVendas(periodo(), 0, 0, 0, 23); },
         {QStringLiteral("idx_venda_data_hora_criado")}, semVarrerVendas},
        {"today's sales on the dashboard",
         [] { DashboardService({}, {}, [] { return kInicio.addDays(3); }).totalVendasHoje(); },
         {QStringLiteral("idx_venda_data_hora_criado")}, semVarrerVendas},
        {"receivables",
         [] {
             // The instalments end on 10 January at 06:00, so thirty days take in all 1,000.
             // Qualquer keeps settled and open ones alike.
             ContasReceberFiltro f;
             f.inicio = kInicio;
             f.fim = kInicio.addDays(30);
             f.situacao = ContasReceberSituacao::Qualquer;
             ContasReceberRepositoryLocal().getContasReceber(f);
             ContasReceberRepositoryLocal().getTotalAReceber();
         },
         {QStringLiteral("idx_recebimento_pagamento_id_conta_pagar_receber"), QStringLiteral("idx_cliente_endereco_id_cliente")},
         {QStringLiteral("SCAN recebimento_pagamento"), QStringLiteral("SCAN cliente\n")}},
        {"notes report", [] { NotaFiscalRepositoryLocal().getLinhasByFilters(kInicio, kInicio.addDays(2), {}, std::nullopt, EnumOrdenacaoNotaFiscal::porData, true); },
         {}, {}},
        {"stock report", [] { EstoqueRelService().getEstoqueProdutos(std::nullopt, std::nullopt, std::nullopt, std::nullopt); }, {}, {}},
        {"minimum stock", [] { EstoqueMinimoService(std::make_shared<ProdutoRepositoryLocal>()).getProdutosEstoqueMinimo(); }, {}, {}},
        {"stock counts",
         [] { BalancoEstoqueRepositoryLocal().filtrar(kInicio, kInicio.addDays(30), std::nullopt, {EnumStatusBalancoEstoque::finalizado}); },
         {QStringLiteral("idx_balanco_estoque_item_id_balanco_estoque")}, {QStringLiteral("SCAN balanco_estoque_item")}},
        {"delivery desk", [] { VendaRepositoryLocal().getVendasDelivery(); }, {QStringLiteral("idx_venda_tipo_venda_delivery_status")},
         {QStringLiteral("SCAN venda\n"), QStringLiteral("idx_venda_data_hora_deletado"), QStringLiteral("AUTOMATIC")}},
        // An automatic index is a whole scan of its table for every read of one sale.
        {"one sale read whole",
         [] {
             // v7 has rows in most of the tables read: items vi21 to vi23, payments vp7 and
             // vp3007, note nf7, instalment cr7 and receipt rp7.
             VendaConsulta c;
             c.id = QStringLiteral("v7");
             VendaRepositoryLocal().getFullVenda(c);
         },
         {QStringLiteral("idx_venda_forma_pagamento_transacao_id_venda_forma_pagamento"), QStringLiteral("idx_recebimento_pagamento_id_venda"),
          QStringLiteral("idx_conta_pagar_receber_id_venda_forma_pagamento"), QStringLiteral("idx_venda_taxa_servico_id_venda"),
          QStringLiteral("idx_fechamento_caixa_id_dispositivo_data_abertura"), QStringLiteral("idx_fechamento_caixa_id_dispositivo_data_hora_criado"),
          QStringLiteral("idx_fechamento_caixa_aberto")},
         {QStringLiteral("AUTOMATIC"), QStringLiteral("SCAN venda"), QStringLiteral("SCAN conta_pagar_receber"), QStringLiteral("SCAN recebimento_pagamento"),
          QStringLiteral("SCAN fc")}},
        // The session screen, the delivery desk and the dashboard read a device's sessions.
        {"cash sessions",
         [] {
             // cx200 lies in the middle of the 400 sessions, so it has both a previous and a next
             // one.
             FechamentoCaixaRepositoryLocal caixas;
             caixas.getCurrent(QStringLiteral("d"));
             caixas.getPrevious(QStringLiteral("cx200"), QStringLiteral("d"));
             caixas.getNext(QStringLiteral("cx200"), QStringLiteral("d"));
             caixas.getCaixaAberto(QStringLiteral("d"));
             FechamentoCaixaRepositoryLocal::totaisCaixaAtual(*SQFLiteHelper::getDb(), QStringLiteral("d"));
             // The third page of twenty, so the paged statement carries an offset as well as a
             // limit.
             QueryOptions pagina;
             pagina.limit = 20;
             pagina.offset = 40;
             caixas.getFull(pagina, QStringLiteral("d"));
         },
         {QStringLiteral("idx_fechamento_caixa_id_dispositivo_data_abertura"), QStringLiteral("idx_fechamento_caixa_id_dispositivo_data_hora_criado"),
          QStringLiteral("idx_fechamento_caixa_aberto"), QStringLiteral("idx_fechamento_caixa_forma_pagamento_id_fechamento_caixa")},
         {QStringLiteral("AUTOMATIC"), QStringLiteral("SCAN fp"), QStringLiteral("SCAN f2"), QStringLiteral("SCAN fechamento_caixa_forma_pagamento")}},
        {"tables grid", [] { MesaComandaRepository().getVendasAtendimentosMesasSimples(); }, {QStringLiteral("idx_venda_aberta")},
         {QStringLiteral("SCAN venda\n"), QStringLiteral("idx_venda_data_hora_deletado")}},
        {"customer by document",
         [] { ClienteService().getByCpfCnpj(QStringLiteral("00000000010")); },
         {QStringLiteral("idx_cliente_cpf"), QStringLiteral("idx_cliente_cnpj")}, {QStringLiteral("SCAN cliente\n")}},
    };
}

// Each read is run once, before ANALYZE. Its caught statements are then planned a second time, so
// both plans belong to the very same texts and values.
TEST_F(PlanosTest, HotReadsPlanTheSameIndexedWayWithAndWithoutStatistics)
{
    popular();
    // Without this table SQLite has no statistics, which the first round of plans relies on.
    ASSERT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'sqlite_stat1'")).toInt(), 0);
    const std::vector<Leitura> todas = leituras();
    std::vector<QList<QByteArray>> sqls;
    std::vector<QStringList> sem;
    for (const Leitura& l : todas) {
        sqls.push_back(consultas(l.ler));
        // A read that left no SELECT in the trace would otherwise pass with two empty lists of
        // plans.
        EXPECT_FALSE(sqls.back().isEmpty()) << l.nome;
        QStringList planos;
        for (const QByteArray& s : sqls.back()) planos << plano(s);
        sem.push_back(planos);
    }
    db().execute(QStringLiteral("ANALYZE"));
    // The statistics that misled: a whole index under one key.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT stat FROM sqlite_stat1 WHERE idx = 'idx_nota_fiscal_id_nota_fiscal_referenciada'")).toString(),
              QStringLiteral("3000 3000"));
    for (size_t i = 0; i < todas.size(); ++i) {
        const Leitura& l = todas[i];
        QStringList com;
        for (const QByteArray& s : sqls[i]) com << plano(s);
        // Compares statement by statement, in the order in which they ran.
        EXPECT_EQ(com, sem[i]) << l.nome;
        // Searching the plans without statistics is enough, since the line above requires the
        // others to be equal.
        const QString tudo = sem[i].join(QLatin1Char('\n'));
        for (const QString& indice : l.indices) EXPECT_TRUE(tudo.contains(indice)) << l.nome << ": " << indice.toStdString() << "\n" << tudo.toStdString();
        for (const QString& p : l.proibidos) EXPECT_FALSE(tudo.contains(p)) << l.nome << ": " << p.toStdString() << "\n" << tudo.toStdString();
    }
}

// The duplicate checks of an insert look the documents up by index: the insert steps through no
// table in full, however many customers there are.
TEST_F(PlanosTest, CustomerInsertChecksNoTableInFull)
{
    popular();
    // Counts on through both rounds, so the six customers get the ids novo-1 to novo-6.
    int novos = 0;
    // The plain round has to come first, because the statistics stay in the file once ANALYZE has
    // run.
    for (const bool comEstatisticas : {false, true}) {
        if (comEstatisticas) db().execute(QStringLiteral("ANALYZE"));
        // One insert for each kind of document, the second with punctuation and the third with
        // spaces around the number.
        for (const char* sql : {"INSERT INTO cliente (id_cliente, nome, cpf) VALUES (?, 'Novo', '99999999999')",
                                "INSERT INTO cliente (id_cliente, nome, cnpj) VALUES (?, 'Nova', '11.222.333/0001-81')",
                                "INSERT INTO cliente (id_cliente, nome, inscricao_estadual) VALUES (?, 'Nove', ' 123 ')"}) {
            Database& d = db();
            // The statement is stepped on the raw handle, so the test takes the connection's lock
            // itself.
            std::lock_guard lock(d.mutex());
            sqlite3_stmt* st = nullptr;
            // Other documents the second time round: these are no duplicates.
            QByteArray texto(sql);
            // For example the eleven nines become 88888888999, as two groups of four are replaced.
            // A text that does not contain the pattern is left as it is.
            if (comEstatisticas) texto.replace("9999", "8888").replace("0001-81", "0001-62").replace(" 123 ", " 456 ");
            ASSERT_EQ(sqlite3_prepare_v2(d.handle(), texto.constData(), -1, &st, nullptr), SQLITE_OK);
            const QByteArray id = "novo-" + QByteArray::number(++novos);
            // SQLITE_TRANSIENT makes SQLite take its own copy of the id.
            sqlite3_bind_text(st, 1, id.constData(), -1, SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(d.handle());
            // Counts the steps forward in full table scans, the triggers' own included. One scan
            // of the 600 customers would exceed the limit at once. It has to be read before the
            // statement is finalized.
            EXPECT_LT(sqlite3_stmt_status(st, SQLITE_STMTSTATUS_FULLSCAN_STEP, 0), 10) << sql << " statistics: " << comEstatisticas;
            sqlite3_finalize(st);
        }
    }
}

// What a finished sale, a sale's deletion and a withdrawal's deletion ask of the device's cash
// sessions is looked up by index: none of them steps through the sessions, however many years of
// them the device holds.
TEST_F(PlanosTest, CashSessionChecksStepThroughNoSession)
{
    const QString dispositivo = BaseCentralizadaContext::kIdDispositivoPadrao;
    Database& d = db();
    // The rows below name no parents, such as a customer or a note, that this test would have to
    // create.
    d.executeScript(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // Sessions cx0 to cx399 for the default device, with cx399 open. A check that walked through
    // them would show some 400 steps.
    sessoesDeCaixa(dispositivo, 400);
    // A sale finished long ago, in a closed session, and a withdrawal of that session.
    const QString antiga = QStringLiteral("'2024-03-01T10:00:00'");
    // Given a time in March 2024, long before the open session begins, so that deleting it must be
    // refused.
    inserir(QStringLiteral("venda"), 1, {{"id_venda", "'velha'"}, {"data_hora_criado", antiga}, {"data_hora_finalizada", antiga},
                                          {"codigo_venda", "1"}, {"codigo_dispositivo", "1"}, {"id_dispositivo", "'" + dispositivo + "'"}});
    inserir(QStringLiteral("sangria"), 1, {{"id_sangria", "'sg'"}, {"data_hora_criado", antiga}, {"valor", "5"},
                                            {"id_dispositivo", "'" + dispositivo + "'"}});
    // The refusals and the accepted sale below mean something only if exactly one session is open.
    ASSERT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM fechamento_caixa WHERE id_dispositivo = ? AND data_fechamento IS NULL"),
                       {dispositivo})
                  .toInt(),
              1);
    int novas = 0;
    for (const bool comEstatisticas : {false, true}) {
        if (comEstatisticas) d.execute(QStringLiteral("ANALYZE"));
        // Each round needs its own sale: nova-1 with code 101, then nova-2 with code 102.
        const QString venda = QStringLiteral("nova-%1").arg(++novas);
        struct Caso {
            QByteArray sql;
            QByteArray erro; // the trigger's refusal, or empty
        };
        // The new sale must go through and the two deletions must be refused. A refused update
        // changes nothing, so the same two statements serve again in the second round.
        const std::vector<Caso> casos{
            {umaLinha(QStringLiteral("venda"), {{"id_venda", "'" + venda + "'"}, {"data_hora_criado", "'2025-02-01T10:00:00'"},
                                                 {"data_hora_finalizada", "'2025-02-01T10:05:00'"}, {"codigo_venda", QString::number(100 + novas)},
                                                 {"codigo_dispositivo", "1"}, {"id_dispositivo", "'" + dispositivo + "'"}}),
             {}},
            {"UPDATE venda SET data_hora_deletado = '2025-02-01T11:00:00' WHERE id_venda = 'velha'",
             "Não é possível excluir uma venda de um caixa já fechado."},
            {"UPDATE sangria SET data_hora_deletado = '2025-02-01T11:00:00' WHERE id_sangria = 'sg'",
             "Não é possível excluir uma sangria de um caixa já fechado."},
        };
        for (const Caso& c : casos) {
            std::lock_guard lock(d.mutex());
            sqlite3_stmt* st = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(d.handle(), c.sql.constData(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(d.handle());
            const int rc = sqlite3_step(st);
            // Where a refusal is expected, the connection's message is compared. If the update
            // went through, the message would not be the trigger's text and the check would fail.
            if (c.erro.isEmpty()) EXPECT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(d.handle());
            else EXPECT_EQ(QByteArray(sqlite3_errmsg(d.handle())), c.erro);
            // Applies to refused statements too: the trigger's lookups have been counted by the
            // time it raises its error.
            EXPECT_LT(sqlite3_stmt_status(st, SQLITE_STMTSTATUS_FULLSCAN_STEP, 0), 10) << c.sql.constData() << " statistics: " << comEstatisticas;
            sqlite3_finalize(st);
        }
    }
}

// A file made before the customers' indexes gets them at its next opening.
TEST_F(PlanosTest, AnOlderFileGetsTheCustomerIndexesAtOpening)
{
    // Creates the file with its full schema, then lets go of it so that it can be altered from
    // outside.
    db();
    SQFLiteHelper::closeDb();
    {
        // Opened directly and not through SQFLiteHelper, whose opening is what the test examines.
        // The block closes this connection before the helper opens the file again.
        Database raw(SQFLiteHelper::getPath());
        // The schema version in the file stays as it was, so the indexes have to come back without
        // a version change.
        raw.executeScript(QStringLiteral("DROP INDEX idx_cliente_cpf; DROP INDEX idx_cliente_cnpj; DROP INDEX idx_cliente_inscricao_estadual;"));
    }
    // This db() call is the reopening; all three indexes must be there by the time it returns.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN ('idx_cliente_cpf', "
                                         "'idx_cliente_cnpj', 'idx_cliente_inscricao_estadual')"))
                  .toInt(),
              3);
}

}  // namespace
