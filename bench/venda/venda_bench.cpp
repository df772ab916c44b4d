// Saving a 200-item sale through the repository and the service against the same rows written
// by plain prepared statements; the local part of merging 20 tabs of 50 items against the same
// rows by plain statements; the next sale number over 200,000 sales; the sales list against a
// COUNT with the same WHERE.
#include <benchmark/benchmark.h>

#include <mutex>

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/uuid_generator.h"
#include "../raw_statement.h"
#include "../venda_modelo.h"

namespace {

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

const QString kDisp = BaseCentralizadaContext::kIdDispositivoPadrao;
int produtosCriados = 0;

void garantirProdutos(int n)
{
    auto db = SQFLiteHelper::getDb();
    if (produtosCriados == 0)
        db->execute(QStringLiteral("INSERT INTO fechamento_caixa (id_fechamento_caixa, data_abertura, id_dispositivo) VALUES ('cx', "
                                   "'2000-01-01T00:00:00', ?)"),
                    {kDisp});
    Transaction txn(*db);
    for (int i = produtosCriados; i < n; ++i)
        db->execute(QStringLiteral("INSERT INTO produto (id_produto, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, "
                                   "origem_mercadoria, codigo_produto, qtd_estoque) VALUES (?, ?, (SELECT id_prod_unidade FROM "
                                   "prod_unidade WHERE descricao = 'UN'), (SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1), "
                                   "(SELECT id_prod_grupo FROM prod_grupo LIMIT 1), 0, ?, 1000000)"),
                    {QStringLiteral("p%1").arg(i), QStringLiteral("Produto %1").arg(i), i + 1});
    txn.commit();
    produtosCriados = std::max(produtosCriados, n);
}

// 200 items over the first `produtos` products, two add-ons each, three payments; finished.
VendaDto venda200(int produtos)
{
    VendaDto v = vendaDeBancada(200, produtos, kDisp);
    v.codigoDispositivo = 1;
    v.dataHoraFinalizada = QDateTime::currentDateTime();
    v.valorTotalBrutoItens = 600;
    v.valorTotalComplementosItens = 200;
    v.valorTotalDescontoReaisItens = v.valorTotalTaxasServico = 0;
    v.valorTotalLiquidoItens = v.valorTotalLiquido = v.valorTotal = v.valorPago = 800;
    for (VendaFormaPagamentoDto& p : v.pagamento.formasPagamento) p.valorVenda = p.valor;
    return v;
}

void BM_Save200_Repository(benchmark::State& state)
{
    garantirProdutos(static_cast<int>(state.range(0)));
    VendaRepositoryLocal repo;
    const VendaDto modelo = venda200(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        VendaDto v = modelo;
        repo.save(v);
    }
}

void BM_Save200_Service(benchmark::State& state)
{
    garantirProdutos(static_cast<int>(state.range(0)));
    VendaService::Dependencias d;
    d.repository = std::make_shared<VendaRepositoryLocal>();
    VendaService service(std::move(d));
    const VendaDto modelo = venda200(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(service.saveOrUpdate(modelo));
}


// The same rows by hand: the sale, its items and add-ons, its payments, in one transaction.
void BM_Save200_RawStatements(benchmark::State& state)
{
    const int produtos = static_cast<int>(state.range(0));
    garantirProdutos(produtos);
    auto db = SQFLiteHelper::getDb();
    sqlite3* h = db->handle();
    VendaCrua200 crua(h);
    for (auto _ : state) crua.gravar(kDisp, produtos);
}

// ---- merge of tabs ----

constexpr int kAbas = 20;
constexpr int kItensAba = 50;

VendaDto abaAberta(int n)
{
    VendaDto v;
    v.tipoVenda = EnumTipoVenda::atendimento;
    v.idDispositivo = kDisp;
    v.codigoDispositivo = 1;
    v.atendimento = VendaAtendimentoDto{};
    v.atendimento->identificador = QStringLiteral("Comanda %1").arg(n);
    for (int k = 0; k < kItensAba; ++k) {
        VendaItemDto i;
        i.idProduto = QStringLiteral("p%1").arg(k % 100);
        i.descricao = QStringLiteral("Produto");
        i.unidade = QStringLiteral("UN");
        i.valorUnitario = i.valorTotalBruto = i.valorTotalLiquido = i.valorTotalOperacao = 3;
        i.qtd = 1;
        i.valorTotalComplementos = 0;
        v.vendaItens.append(i);
    }
    v.valorTotalBrutoItens = v.valorTotalLiquidoItens = v.valorTotalLiquido = v.valorTotal = 3.0 * kItensAba;
    v.valorTotalComplementosItens = v.valorTotalDescontoReaisItens = v.valorTotalTaxasServico = 0;
    return v;
}

// 20 stored open tabs, and the one sale they close into: every item again, with its transfer.
struct Fusao {
    std::vector<VendaDto> abas;
    VendaDto nova;
};

Fusao prepararFusao(VendaRepositoryLocal& repo)
{
    Fusao f;
    f.nova = abaAberta(0);
    f.nova.vendaItens.clear();
    f.nova.finalizacaoAtendimentos = true;
    for (int n = 0; n < kAbas; ++n) {
        VendaDto a = abaAberta(n + 1);
        repo.save(a);
        for (const auto& item : a.vendaItens) {
            VendaItemDto i = item;
            i.base = {};
            i.base.id = UuidGenerator::v1();
            i.idVenda.reset();
            VendaItemTransferenciaDto t;
            t.idVendaOriginal = a.base.id;
            t.idVendaItem = i.base.id;
            t.dataHoraAberturaVendaOriginal = *a.base.dataHoraCriado;
            t.qtd = 1;
            t.operacao = EnumOperacaoTransferencia::finalizacaoAtendimentos;
            i.vendaItemTransferencia = t;
            f.nova.vendaItens.append(i);
        }
        f.abas.push_back(std::move(a));
    }
    const double total = 3.0 * kItensAba * kAbas;
    f.nova.valorTotalBrutoItens = f.nova.valorTotalLiquidoItens = f.nova.valorTotalLiquido = f.nova.valorTotal = total;
    return f;
}

void BM_Fusao20Abas_Service(benchmark::State& state)
{
    garantirProdutos(100);
    auto repo = std::make_shared<VendaRepositoryLocal>();
    VendaService::Dependencias d;
    d.repository = repo;
    VendaService service(std::move(d));
    for (auto _ : state) {
        state.PauseTiming();
        Fusao f = prepararFusao(*repo);
        state.ResumeTiming();
        benchmark::DoNotOptimize(service.saveOrUpdate(f.nova, f.abas));
    }
}

// The same rows by hand in one transaction: each tab, its attendance and its items soft-deleted
// row by row, then the new sale, its attendance, its items and their transfers inserted.
void BM_Fusao20Abas_RawStatements(benchmark::State& state)
{
    garantirProdutos(100);
    VendaRepositoryLocal repo;
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    Stmt apagaVenda(h, "UPDATE venda SET data_hora_deletado = ?, cancelada_pelo_usuario = 0, versao = versao + 1 WHERE id_venda = ?");
    Stmt apagaAtendimento(h, "UPDATE venda_atendimento SET data_hora_deletado = ? WHERE id_venda_atendimento = ?");
    Stmt apagaItem(h, "UPDATE venda_item SET data_hora_deletado = ?, cancelado = 0 WHERE id_venda_item = ?");
    Stmt venda(h, "INSERT INTO venda (id_venda, data_hora_criado, codigo_venda, codigo_dispositivo, id_dispositivo, "
                  "valor_total_bruto_itens, valor_total_complementos_itens, valor_total_desconto_reais_itens, valor_total_liquido_itens, "
                  "desconto_percentual, desconto_reais, informado_desconto_percentual_ou_reais, valor_total_liquido, "
                  "valor_total_liquido_recebimentos, valor_total, valor_pago, valor_troco, tipo_venda, finalizacao_atendimentos, versao) "
                  "VALUES (?, ?, (SELECT COALESCE(MAX(codigo_venda), 0) + 1 FROM venda WHERE codigo_dispositivo = 1), 1, ?, 3000, 0, 0, "
                  "3000, 0, 0, 0, 3000, 0, 3000, 0, 0, 3, 1, 2)");
    Stmt atendimento(h, "INSERT INTO venda_atendimento (id_venda_atendimento, data_hora_criado, id_venda, identificador, versao) "
                        "VALUES (?, ?, ?, 'Comanda 0', 2)");
    Stmt item(h, "INSERT INTO venda_item (id_venda_item, data_hora_criado, id_venda, id_produto, descricao, unidade, casas_decimais_unidade, "
                 "valor_unitario, qtd, valor_total_bruto, valor_total_complementos, desconto_percentual, desconto_reais, "
                 "informado_desconto_percentual_ou_reais, valor_total_liquido, desconto_reais_operacao, taxa_entrega_reais_operacao, "
                 "valor_total_operacao, cancelado) VALUES (?, ?, ?, ?, 'Produto', 'UN', 0, 3, 1, 3, 0, 0, 0, 0, 3, 0, 0, 3, 0)");
    Stmt transferencia(h, "INSERT INTO venda_item_transferencia (id_venda_item_transferencia, data_hora_criado, id_venda_original, "
                          "id_venda_item, data_hora_abertura_venda_original, qtd, operacao) VALUES (?, ?, ?, ?, ?, 1, ?)");
    for (auto _ : state) {
        state.PauseTiming();
        Fusao f = prepararFusao(repo);
        state.ResumeTiming();
        const QString agora = DbTime::nowText();
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const auto& a : f.abas) {
            apagaVenda.t(1, agora).t(2, *a.base.id).run();
            apagaAtendimento.t(1, agora).t(2, *a.atendimento->base.id).run();
            for (const auto& i : a.vendaItens) apagaItem.t(1, agora).t(2, *i.base.id).run();
        }
        const QString idVenda = UuidGenerator::v1();
        venda.t(1, idVenda).t(2, agora).t(3, kDisp).run();
        atendimento.t(1, UuidGenerator::v1()).t(2, agora).t(3, idVenda).run();
        for (const auto& i : f.nova.vendaItens) {
            item.t(1, *i.base.id).t(2, agora).t(3, idVenda).t(4, *i.idProduto).run();
            const auto& t = *i.vendaItemTransferencia;
            transferencia.t(1, UuidGenerator::v1()).t(2, agora).t(3, *t.idVendaOriginal).t(4, *i.base.id)
                .t(5, DbTime::toText(t.dataHoraAberturaVendaOriginal)).d(6, static_cast<int>(t.operacao)).run();
        }
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
}

// 200,000 sales of this device for the number lookups and the list.
void popularVendas()
{
    static bool feito = false;
    if (feito) return;
    feito = true;
    garantirProdutos(100);
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    const QString sql = QStringLiteral(
        "INSERT INTO venda (id_venda, data_hora_criado, codigo_venda, codigo_dispositivo, id_dispositivo, data_hora_finalizada, "
        "valor_total_bruto_itens, valor_total_complementos_itens, valor_total_desconto_reais_itens, valor_total_liquido_itens, "
        "desconto_percentual, desconto_reais, informado_desconto_percentual_ou_reais, valor_total_liquido, "
        "valor_total_liquido_recebimentos, valor_total, valor_pago, valor_troco, tipo_venda) VALUES "
        "(?, ?, ?, ?, ?, ?, 10, 0, 0, 10, 0, 0, 0, 10, 0, 10, 10, 0, 1)");
    const QDateTime base(QDate(2025, 1, 1), QTime(8, 0));
    for (int i = 0; i < 200000; ++i) {
        const QString t = DbTime::toText(base.addSecs(i * 60));
        db->execute(sql, {QStringLiteral("b%1").arg(i), t, 100000 + i, 1 + i % 2, kDisp, t});
    }
    txn.commit();
}

// Through the schema's index on (codigo_dispositivo, codigo_venda).
void BM_ProximoCodigo_Repository(benchmark::State& state)
{
    popularVendas();
    VendaRepositoryLocal repo;
    for (auto _ : state) benchmark::DoNotOptimize(repo.getProximoCodigoVenda());
}

void BM_ProximoCodigo_RawWithIndex(benchmark::State& state)
{
    popularVendas();
    auto db = SQFLiteHelper::getDb();
    sqlite3* h = db->handle();
    Stmt q(h, "SELECT COALESCE(MAX(codigo_venda), 0) + 1 FROM venda WHERE codigo_dispositivo = ?");
    for (auto _ : state) {
        sqlite3_bind_int(q.s, 1, 1);
        sqlite3_step(q.s);
        benchmark::DoNotOptimize(sqlite3_column_int(q.s, 0));
        sqlite3_reset(q.s);
    }
}

// One 200-item sale read back whole, against its own joined SELECT stepped by hand: the
// statement the repository runs is caught by a trace (with its values) and run again raw, each
// column touched, so the difference is the folding into records.
QString vendaLida;

void garantirVendaLida()
{
    if (!vendaLida.isEmpty()) return;
    garantirProdutos(100);
    VendaRepositoryLocal repo;
    VendaDto v = venda200(100);
    vendaLida = repo.save(v);
}

int rastrearUltima(unsigned, void* contexto, void* p, void*)
{
    auto* ultima = static_cast<QByteArray*>(contexto);
    if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p))) {
        *ultima = QByteArray(sql);
        sqlite3_free(sql);
    }
    return 0;
}

void BM_GetFullVenda200_Repository(benchmark::State& state)
{
    garantirVendaLida();
    VendaRepositoryLocal repo;
    QueryOptions o;
    o.id = vendaLida;
    for (auto _ : state) {
        auto r = repo.getFull(o);
        if (r.size() != 1 || r.front().vendaItens.size() != 200) state.SkipWithError("wrong sale");
        benchmark::DoNotOptimize(r);
    }
}

void BM_GetFullVenda200_RawJoinedSelect(benchmark::State& state)
{
    garantirVendaLida();
    auto db = SQFLiteHelper::getDb();
    sqlite3* h = db->handle();
    QByteArray sql;
    {
        std::lock_guard lock(db->mutex());
        sqlite3_trace_v2(h, SQLITE_TRACE_STMT, rastrearUltima, &sql);
        QueryOptions o;
        o.id = vendaLida;
        VendaRepositoryLocal().getFull(o);
        sqlite3_trace_v2(h, 0, nullptr, nullptr);
    }
    Stmt q(h, sql.constData());
    int linhas = 0;
    for (auto _ : state) {
        linhas = 0;
        size_t bytes = 0;
        while (sqlite3_step(q.s) == SQLITE_ROW) {
            ++linhas;
            for (int c = 0; c < sqlite3_column_count(q.s); ++c)
                if (const unsigned char* t = sqlite3_column_text(q.s, c)) bytes += t[0];
        }
        sqlite3_reset(q.s);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["linhas"] = linhas;
}

// The same sale read on a device with 5,000 cash sessions (years of daily sessions): every
// joined row asks for the device's latest opening, its latest session and its open one.
void garantirCaixas()
{
    static bool feito = false;
    if (feito) return;
    feito = true;
    garantirVendaLida();
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    txn.db().execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4999) "
                                    "INSERT INTO fechamento_caixa (id_fechamento_caixa, data_hora_criado, data_abertura, data_fechamento, "
                                    "id_dispositivo) SELECT 'cx' || i, strftime('%Y-%m-%dT%H:%M:%S', '2005-01-01', '+' || i || ' days'), "
                                    "strftime('%Y-%m-%dT%H:%M:%S', '2005-01-01', '+' || i || ' days'), "
                                    "strftime('%Y-%m-%dT%H:%M:%S', '2005-01-01', '+' || i || ' days', '+8 hours'), ? FROM n"),
                     {kDisp});
    txn.commit();
}

QByteArray sentencaDaVendaLida()
{
    auto db = SQFLiteHelper::getDb();
    QByteArray sql;
    std::lock_guard lock(db->mutex());
    sqlite3_trace_v2(db->handle(), SQLITE_TRACE_STMT, rastrearUltima, &sql);
    QueryOptions o;
    o.id = vendaLida;
    VendaRepositoryLocal().getFull(o);
    sqlite3_trace_v2(db->handle(), 0, nullptr, nullptr);
    return sql;
}

void passarSentenca(benchmark::State& state, const QByteArray& sql)
{
    auto db = SQFLiteHelper::getDb();
    Stmt q(db->handle(), sql.constData());
    if (!q.s) state.SkipWithError("statement not prepared");
    int linhas = 0;
    for (auto _ : state) {
        linhas = 0;
        size_t bytes = 0;
        while (sqlite3_step(q.s) == SQLITE_ROW) {
            ++linhas;
            for (int c = 0; c < sqlite3_column_count(q.s); ++c)
                if (const unsigned char* t = sqlite3_column_text(q.s, c)) bytes += t[0];
        }
        sqlite3_reset(q.s);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["linhas"] = linhas;
}

void BM_GetFullVenda200Caixas5000_Repository(benchmark::State& state)
{
    garantirCaixas();
    VendaRepositoryLocal repo;
    QueryOptions o;
    o.id = vendaLida;
    for (auto _ : state) {
        auto r = repo.getFull(o);
        if (r.size() != 1 || r.front().vendaItens.size() != 200) state.SkipWithError("wrong sale");
        benchmark::DoNotOptimize(r);
    }
}

void BM_GetFullVenda200Caixas5000_RawJoinedSelect(benchmark::State& state)
{
    garantirCaixas();
    passarSentenca(state, sentencaDaVendaLida());
}

// The same statement with its session lookups walking every session, as they did before the
// sessions had indexes: what the indexes save.
void BM_GetFullVenda200Caixas5000_SessoesVarridas(benchmark::State& state)
{
    garantirCaixas();
    QString sql = QString::fromUtf8(sentencaDaVendaLida());
    static const QRegularExpression indice(QStringLiteral(R"(INDEXED BY idx_fechamento_caixa_\w+)"));
    sql.replace(indice, QStringLiteral("NOT INDEXED"));
    passarSentenca(state, sql.toUtf8());
}

VendaSimpleFiltro filtroDia()
{
    VendaSimpleFiltro f;
    f.inicio = QDateTime(QDate(2025, 2, 1), QTime(0, 0));
    f.fim = QDateTime(QDate(2025, 2, 1), QTime(23, 59, 59));
    f.situacao = EnumVendaSituacao::ativa;
    return f;
}

void BM_ListaDia_Repository(benchmark::State& state)
{
    popularVendas();
    VendaRepositoryLocal repo;
    for (auto _ : state) {
        const auto l = repo.getVendasSimple(filtroDia());
        if (l.size() != 1440) state.SkipWithError("wrong list");
        benchmark::DoNotOptimize(l.data());
    }
}

void BM_ListaDia_RawCount(benchmark::State& state)
{
    popularVendas();
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    // The list's own WHERE (the "+" keeps the planner on the period's index without statistics).
    Stmt q(h, "SELECT COUNT(*) FROM venda WHERE venda.data_hora_criado BETWEEN ? and ? AND venda.data_hora_finalizada IS NOT NULL "
              "AND +venda.data_hora_deletado IS NULL");
    const auto f = filtroDia();
    for (auto _ : state) {
        q.t(1, DbTime::toText(*f.inicio)).t(2, DbTime::toText(*f.fim));
        sqlite3_step(q.s);
        benchmark::DoNotOptimize(sqlite3_column_int(q.s, 0));
        sqlite3_reset(q.s);
    }
}

// The sale columns the list shows, through the same WHERE and order, read by their stored type,
// with nothing joined: what the rows alone cost beside the count (a floor of the list).
void BM_ListaDia_RawSaleColumns(benchmark::State& state)
{
    popularVendas();
    sqlite3* h = SQFLiteHelper::getDb()->handle();
    Stmt q(h, "SELECT venda.id_venda, venda.data_hora_criado, venda.data_hora_deletado, venda.data_hora_ultima_alteracao, "
              "venda.codigo_venda, venda.codigo_dispositivo, venda.data_hora_finalizada, venda.valor_total_liquido, "
              "venda.valor_total_liquido_recebimentos, venda.valor_total, venda.cpf_cliente, venda.cnpj_cliente, venda.nome_cliente, "
              "venda.observacao, venda.tipo_venda, venda.delivery_status, venda.delivery_ifood_id, venda.cancelada_pelo_usuario "
              "FROM venda WHERE venda.data_hora_criado BETWEEN ? and ? AND venda.data_hora_finalizada IS NOT NULL "
              "AND +venda.data_hora_deletado IS NULL ORDER BY venda.data_hora_criado DESC, venda.rowid DESC");
    const auto f = filtroDia();
    for (auto _ : state) {
        q.t(1, DbTime::toText(*f.inicio)).t(2, DbTime::toText(*f.fim));
        double soma = 0;
        int linhas = 0;
        while (sqlite3_step(q.s) == SQLITE_ROW) {
            ++linhas;
            for (int c = 0, k = sqlite3_column_count(q.s); c < k; ++c) {
                switch (sqlite3_column_type(q.s, c)) {
                case SQLITE_INTEGER: soma += double(sqlite3_column_int64(q.s, c)); break;
                case SQLITE_FLOAT: soma += sqlite3_column_double(q.s, c); break;
                case SQLITE_TEXT: soma += sqlite3_column_bytes(q.s, c); break;
                default: break;
                }
            }
        }
        sqlite3_reset(q.s);
        if (linhas != 1440) state.SkipWithError("wrong list");
        benchmark::DoNotOptimize(soma);
    }
}

// The list's own statements (its count and its SELECT, caught by a trace with their values)
// stepped bare, every column touched: the difference is the mapping into rows.
void BM_ListaDia_SameStatementsStepped(benchmark::State& state)
{
    popularVendas();
    auto db = SQFLiteHelper::getDb();
    sqlite3* h = db->handle();
    std::vector<QByteArray> sqls;
    {
        std::lock_guard lock(db->mutex());
        auto guardar = [](unsigned, void* contexto, void* p, void*) -> int {
            auto* lista = static_cast<std::vector<QByteArray>*>(contexto);
            if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p))) {
                lista->emplace_back(sql);
                sqlite3_free(sql);
            }
            return 0;
        };
        sqlite3_trace_v2(h, SQLITE_TRACE_STMT, guardar, &sqls);
        VendaRepositoryLocal().getVendasSimple(filtroDia());
        sqlite3_trace_v2(h, 0, nullptr, nullptr);
    }
    std::vector<std::unique_ptr<Stmt>> qs;
    for (const QByteArray& sql : sqls) qs.push_back(std::make_unique<Stmt>(h, sql.constData()));
    for (auto _ : state) {
        size_t bytes = 0;
        for (auto& q : qs) {
            while (sqlite3_step(q->s) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(q->s); ++c)
                    if (const unsigned char* t = sqlite3_column_text(q->s, c)) bytes += t[0];
            sqlite3_reset(q->s);
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["statements"] = static_cast<double>(qs.size());
}

}  // namespace

BENCHMARK(BM_Save200_Repository)->Arg(100)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save200_Service)->Arg(100)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save200_RawStatements)->Arg(100)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fusao20Abas_Service)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Fusao20Abas_RawStatements)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ProximoCodigo_Repository)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProximoCodigo_RawWithIndex)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetFullVenda200_Repository)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetFullVenda200_RawJoinedSelect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetFullVenda200Caixas5000_Repository)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetFullVenda200Caixas5000_RawJoinedSelect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetFullVenda200Caixas5000_SessoesVarridas)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListaDia_Repository)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListaDia_RawCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListaDia_RawSaleColumns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListaDia_SameStatementsStepped)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDir::setCurrent(workDir().path());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    SQFLiteHelper::closeDb();
    return 0;
}
