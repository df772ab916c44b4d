// Saving a 200-item sale through the repository and the service against the same rows written
// by plain prepared statements; the next sale number over 200,000 sales; the sales list against
// a COUNT with the same WHERE.
#include <benchmark/benchmark.h>

#include <mutex>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/uuid_generator.h"
#include "../raw_statement.h"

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

// 200 items over the first `produtos` products, two add-ons each, three payments.
VendaDto venda200(int produtos)
{
    VendaDto v;
    v.tipoVenda = EnumTipoVenda::negociacao;
    v.idDispositivo = kDisp;
    v.codigoDispositivo = 1;
    v.dataHoraFinalizada = QDateTime::currentDateTime();
    double total = 0;
    for (int k = 0; k < 200; ++k) {
        VendaItemDto i;
        i.idProduto = QStringLiteral("p%1").arg((k * 37) % produtos);
        i.descricao = QStringLiteral("Produto");
        i.unidade = QStringLiteral("UN");
        i.valorUnitario = 3;
        i.qtd = 1;
        i.valorTotalComplementos = 1;
        i.valorTotalBruto = 3;
        i.valorTotalLiquido = i.valorTotalOperacao = 4;
        for (int c = 0; c < 2; ++c) {
            VendaItemComplementoItemDto a;
            a.descricao = QStringLiteral("Adicional %1").arg(c);
            a.descricaoComplemento = QStringLiteral("Grupo");
            a.preco = 0.5;
            i.vendaItemComplementoItems.append(a);
        }
        total += 4;
        v.vendaItens.append(i);
    }
    v.valorTotalBrutoItens = 600;
    v.valorTotalComplementosItens = 200;
    v.valorTotalDescontoReaisItens = v.valorTotalTaxasServico = 0;
    v.valorTotalLiquidoItens = v.valorTotalLiquido = v.valorTotal = v.valorPago = total;
    for (auto forma : {EnumFormaPagamento::dinheiro, EnumFormaPagamento::pix, EnumFormaPagamento::cartaoDebito}) {
        VendaFormaPagamentoDto p;
        p.formaPagamento = forma;
        p.valor = p.valorVenda = total / 3;
        p.idDispositivo = kDisp;
        v.pagamento.formasPagamento.append(p);
    }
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
    db->execute(QStringLiteral("ANALYZE"));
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
    Stmt q(h, "SELECT COUNT(*) FROM venda WHERE venda.data_hora_criado BETWEEN ? and ? AND venda.data_hora_finalizada IS NOT NULL "
              "AND venda.data_hora_deletado IS NULL");
    const auto f = filtroDia();
    for (auto _ : state) {
        q.t(1, DbTime::toText(*f.inicio)).t(2, DbTime::toText(*f.fim));
        sqlite3_step(q.s);
        benchmark::DoNotOptimize(sqlite3_column_int(q.s, 0));
        sqlite3_reset(q.s);
    }
}

}  // namespace

BENCHMARK(BM_Save200_Repository)->Arg(100)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save200_Service)->Arg(100)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save200_RawStatements)->Arg(100)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProximoCodigo_Repository)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProximoCodigo_RawWithIndex)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetFullVenda200_Repository)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetFullVenda200_RawJoinedSelect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListaDia_Repository)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListaDia_RawCount)->Unit(benchmark::kMillisecond);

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
