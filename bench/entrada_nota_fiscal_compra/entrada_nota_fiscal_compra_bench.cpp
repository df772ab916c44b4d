// Assembling a 300-item invoice against 50,000 products with 60,000 barcodes and 5,000 links of
// its supplier: both matching passes, against the same indexed SELECTs run bare on SQLite with
// hash maps doing the matching.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/services/entrada_nota_fiscal_compra_service.h"
#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/repositories/produto_fornecedor_repository_local.h"
#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_sinc_services.h"
#include "modules/estoque/submodules/nota_fiscal_compra/dtos/nota_fiscal_compra_dto.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"

namespace {

constexpr int kProdutos = 50000;
// The first 10,000 products get a second barcode, which brings the table to 60,000 rows.
constexpr int kComDoisCodigos = 10000;
constexpr int kLinks = 5000;
constexpr int kItens = 300;
// The same number stands in the emitter of the XML and in every link row. If they differed, the 50
// items without a GTIN would find no product.
const QString kFornecedor = QStringLiteral("12345678000199");

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// 789 and p padded to ten digits, 13 in all: p = 97 gives 7890000000097. The SQL that fills
// prod_cod_barras builds its codes by the same rule and must change with it.
QString gtin(int p) { return QStringLiteral("789%1").arg(p, 10, 10, QLatin1Char('0')); }

// Items 0-199: a catalogue GTIN (every other one with a link for its unit); 200-249: a GTIN
// nobody has; 250-299: no GTIN, found by the supplier's code.
NotaFiscalCompraDto nota()
{
    QString dets;
    for (int i = 0; i < kItens; ++i) {
        // The step of 97 spreads the items over the catalogue; the last, 199 x 97 = 19,303, is
        // still below 50,000. The unknown codes start with 7000000, while catalogue codes start
        // with 789 or 2.
        const QString ean = i < 200 ? gtin(i * 97) : i < 250 ? QStringLiteral("7000000%1").arg(i, 6, 10, QLatin1Char('0')) : QStringLiteral("SEM GTIN");
        // Items with a GTIN get codes from COD-90000 up, which no link has, so they cannot be
        // matched by supplier code. Items 250 to 299 become COD-0 to COD-49.
        const QString cProd = QStringLiteral("COD-%1").arg(i < 250 ? 90000 + i : i - 250);
        // The real GTIN is in cEANTrib and cEAN says there is none, so the match has to use the
        // taxable unit's code. Two boxes for 24 units makes 12 per box.
        dets += QStringLiteral("<det nItem=\"%1\"><prod><cProd>%2</cProd><cEAN>SEM GTIN</cEAN><xProd>Item %1</xProd><NCM>04012010</NCM>"
                               "<CFOP>5102</CFOP><uCom>CX</uCom><qCom>2</qCom><vProd>48.00</vProd><cEANTrib>%3</cEANTrib><uTrib>UN</uTrib>"
                               "<qTrib>24</qTrib><indTot>1</indTot></prod><imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST></ICMS00></ICMS>"
                               "</imposto></det>")
                    .arg(i + 1)
                    .arg(cProd, ean);
    }
    const QString chave = QStringLiteral("35260112345678000199550010000012341000012345");
    const QString xml = QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe><infNFe Id=\"NFe") + chave +
                        QStringLiteral("\" versao=\"4.00\"><ide><serie>1</serie><nNF>1</nNF><dhEmi>2026-01-15T10:30:00-03:00</dhEmi></ide>"
                                       "<emit><CNPJ>12345678000199</CNPJ><xNome>Serra Azul</xNome></emit>") +
                        dets + QStringLiteral("<total><ICMSTot><vNF>100</vNF></ICMSTot></total></infNFe></NFe><protNFe versao=\"4.00\">"
                                              "<infProt><chNFe>") + chave + QStringLiteral("</chNFe></infProt></protNFe></nfeProc>");
    NotaFiscalCompraDto n = NotaFiscalCompraDto::novo(QStringLiteral("nf-1"));
    n.chaveAcesso = chave;
    n.cpfCnpjFornecedor = kFornecedor;
    // The plain XML goes into the field first, and the next call compresses it in place.
    n.xmlCompactado = xml.toUtf8();
    compactarXmlNotaFiscalCompra(n);
    return n;
}

// Fills the database on the first call and afterwards just returns it. Each benchmark calls it
// before its loop, so the fixture is not timed.
std::shared_ptr<Database> openDb()
{
    static bool ready = false;
    auto db = SQFLiteHelper::getDb();
    if (ready) return db;
    ready = true;
    const QString agora = DbTime::nowText();
    Transaction txn(*db);
    Database& d = txn.db();
    // The catalogue's row checks scan the table: set aside while the fixture is written, as a
    // restore of a backup would be, and put back before anything is measured.
    QStringList gatilhos;
    for (const Row& r : d.query(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name IN "
                                               "('produto', 'prod_cod_barras', 'produto_fornecedor')"))) {
        // The statement is kept before the drop, because the row in sqlite_master goes away with
        // the trigger.
        gatilhos << r.text(u"sql");
        d.execute(QStringLiteral("DROP TRIGGER ") + r.text(u"name"));
    }
    // A recursive query that counts from 0 to one below the limit: with 3 it gives 0, 1 and 2.
    // Rows are then made inside SQLite, one statement per table.
    const QString serie = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1) ");
    d.execute(serie.arg(kProdutos) +
                  QStringLiteral("INSERT INTO produto (id_produto, data_hora_criado, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, "
                                 "origem_mercadoria, codigo_produto) SELECT 'p' || i, ?, 'Produto ' || i, (SELECT id_prod_unidade FROM "
                                 "prod_unidade LIMIT 1), (SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1), (SELECT id_prod_grupo FROM "
                                 "prod_grupo LIMIT 1), 0, i + 1 FROM n"),
              {agora});
    // arg is applied to the counting part before the rest is joined on. Applied to the whole, it
    // would take the %01 in printf's format for a place marker.
    d.execute(serie.arg(kProdutos) + QStringLiteral("INSERT INTO prod_cod_barras (id_prod_cod_barras, data_hora_criado, codigo_barra, id_produto) "
                                                    "SELECT 'p' || i || '-a', ?, '789' || printf('%010d', i), 'p' || i FROM n"),
              {agora});
    // Second codes begin with 2 and have 13 digits too, so they add weight to the barcode table
    // without matching an item of the invoice.
    d.execute(serie.arg(kComDoisCodigos) + QStringLiteral("INSERT INTO prod_cod_barras (id_prod_cod_barras, data_hora_criado, codigo_barra, "
                                                          "id_produto) SELECT 'p' || i || '-b', ?, '2' || printf('%012d', i), 'p' || i FROM n"),
              {agora});
    // Links: every other GTIN item's product (unit UN), the 50 coded items, and filler.
    for (int l = 0; l < kLinks; ++l) {
        // Link l below 100 belongs to item 2l: l = 1 gives product 194, which is item 2's 2 x 97.
        // Links 100 to 149 go to products 40,100 to 40,149, beyond those reached by GTIN, so the
        // two ways of matching do not overlap.
        const int produto = l < 100 ? l * 2 * 97 : l < 150 ? 40000 + l : (l * 7) % kProdutos;
        // Links 100 to 149 carry COD-0 to COD-49, the codes of the last 50 items. The F- codes
        // appear nowhere on the invoice.
        const QString codigo = l >= 100 && l < 150 ? QStringLiteral("COD-%1").arg(l - 100) : QStringLiteral("F-%1").arg(l);
        d.execute(QStringLiteral("INSERT INTO produto_fornecedor (id_produto_fornecedor, data_hora_criado, cpf_cnpj_fornecedor, id_produto, "
                                 "unidade_nota, quantidade_produto, codigo_produto_fornecedor) VALUES (?, ?, ?, ?, 'UN', 12, ?)"),
                  {QStringLiteral("l%1").arg(l), agora, kFornecedor, QStringLiteral("p%1").arg(produto), codigo});
    }
    // Recreated in the transaction that dropped them, so the database is not left without its
    // triggers if the filling stops halfway.
    for (const QString& g : gatilhos) d.execute(g);
    txn.commit();
    return db;
}

EntradaNotaFiscalCompraService& service()
{
    static EntradaNotaFiscalCompraService s(std::make_shared<EntradaRepositoryLocal>(), std::make_shared<ProdutoRepositoryLocal>(),
                                            std::make_shared<ProdutoFornecedorRepositoryLocal>(), std::make_shared<ProdutoFornecedorSincService>());
    return s;
}

// Counts the items that ended up with a product, by whichever pass found it; the benchmarks
// compare it with the number expected.
int vinculados(const EntradaDto& e)
{
    int n = 0;
    for (const EntradaItemDto& i : e.itens) n += i.produto ? 1 : 0;
    return n;
}

void BM_MontarEntrada(benchmark::State& state)
{
    openDb();
    // Built and compressed once, outside the loop; the 300 items of each assembled entry come from
    // its XML.
    const NotaFiscalCompraDto n = nota();
    for (auto _ : state) {
        EntradaDto e = service().montarEntrada(std::nullopt, n);
        // 250 is the 200 items with a catalogue GTIN plus the 50 found by supplier code. The 50
        // with an unknown GTIN must stay in the entry without a product.
        if (e.itens.size() != kItens || vinculados(e) != 250) state.SkipWithError("wrong result");
        benchmark::DoNotOptimize(e);
    }
}

// The matching alone, on an assembled entry whose items were cleared again.
void BM_VincularAutomaticamente(benchmark::State& state)
{
    openDb();
    EntradaDto base = service().montarEntrada(std::nullopt, nota());
    for (EntradaItemDto& i : base.itens) {
        // Both the product and the link are cleared, so the matcher starts from items that look as
        // if nothing had been tried.
        i.produto.reset();
        i.produtoFornecedor.reset();
    }
    for (auto _ : state) {
        // The matcher changes the entry it is given, so each iteration works on a copy; matching
        // base itself would leave nothing to do the second time. The copy is within the time.
        EntradaDto e = base;
        service().vincularProdutosAutomaticamente(e);
        if (vinculados(e) != 250) state.SkipWithError("wrong result");
        benchmark::DoNotOptimize(e);
    }
}

// Runs a query with text parameters and returns each row as strings, in column order. A NULL
// column comes back as a null QString, because fromUtf8 accepts the null pointer.
std::vector<std::vector<QString>> consultar(sqlite3* h, const QString& sql, const QStringList& args)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr);
    // SQLITE_STATIC tells SQLite to use the bytes where they are, so these arrays must live until
    // the statement is finalised. Parameters count from 1, hence i + 1 below.
    std::vector<QByteArray> bound;
    bound.reserve(static_cast<size_t>(args.size()));
    for (int i = 0; i < args.size(); ++i) {
        bound.push_back(args[i].toUtf8());
        sqlite3_bind_text(st, i + 1, bound.back().constData(), static_cast<int>(bound.back().size()), SQLITE_STATIC);
    }
    std::vector<std::vector<QString>> out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<QString> r;
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            r.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
        out.push_back(std::move(r));
    }
    sqlite3_finalize(st);
    return out;
}

// The placeholders of an IN list, one per value: 3 gives "?,?,?". Zero gives an empty list, which
// SQLite accepts and which matches no row.
QString marcas(qsizetype n)
{
    QStringList m;
    for (qsizetype i = 0; i < n; ++i) m << QStringLiteral("?");
    return m.join(u',');
}

// The same reads bare: the barcode IN list joined to produto, the supplier's links, the coded
// items' products by id; the matching in hash maps.
void BM_Baseline_SelectsCrus(benchmark::State& state)
{
    auto db = openDb();
    QStringList eans, codigos;
    // Repeats the ranges of nota() so that both sides look up the same codes: 250 GTINs, of which
    // 50 are unknown, and 50 supplier codes.
    for (int i = 0; i < kItens; ++i) {
        if (i < 200) eans << gtin(i * 97);
        else if (i < 250) eans << QStringLiteral("7000000%1").arg(i, 6, 10, QLatin1Char('0'));
        else codigos << QStringLiteral("COD-%1").arg(i - 250);
    }
    const QString sqlBarras = QStringLiteral("SELECT produto.*, cb.codigo_barra FROM prod_cod_barras cb JOIN produto USING (id_produto) "
                                             "WHERE cb.data_hora_deletado IS NULL AND produto.data_hora_deletado IS NULL AND cb.codigo_barra IN (") +
                              marcas(eans.size()) + u')';
    const QString sqlLinks = QStringLiteral("SELECT * FROM produto_fornecedor WHERE cpf_cnpj_fornecedor = ? AND data_hora_deletado IS NULL");
    for (auto _ : state) {
        // Uses the handle of the application's own connection, so the baseline reads the same
        // tables and indexes under the same settings.
        const auto barras = consultar(db->handle(), sqlBarras, eans);
        QHash<QString, int> porCodigo;
        // The barcode is selected after produto.*, so it is the last column whatever the number of
        // product columns.
        for (int r = 0; r < static_cast<int>(barras.size()); ++r) porCodigo.insert(barras[static_cast<size_t>(r)].back(), r);
        const auto links = consultar(db->handle(), sqlLinks, {kFornecedor});
        QHash<QString, int> porCodigoFornecedor;
        // Columns are taken by position from SELECT *: 8 is the supplier's code and 5, further
        // down, the product id. A change in the table's column order has to be followed here.
        for (int r = 0; r < static_cast<int>(links.size()); ++r) porCodigoFornecedor.insert(links[static_cast<size_t>(r)][8], r);
        QStringList ids;
        for (const QString& c : codigos)
            if (const int r = porCodigoFornecedor.value(c, -1); r >= 0) ids << links[static_cast<size_t>(r)][5];
        // Run in each iteration because the ids are known only once the links have been read, so
        // this third query depends on the second.
        const auto porId = consultar(db->handle(), QStringLiteral("SELECT * FROM produto WHERE id_produto IN (") + marcas(ids.size()) +
                                                       QStringLiteral(") AND data_hora_deletado IS NULL"),
                                     ids);
        int achados = 0;
        for (const QString& e : eans) achados += porCodigo.contains(e) ? 1 : 0;
        // 200 GTINs found and 50 products by id make 250, the same total that the service's
        // benchmarks demand, so the times are for equal results.
        if (achados + static_cast<int>(porId.size()) != 250) state.SkipWithError("wrong result");
        benchmark::DoNotOptimize(achados);
    }
}

}  // namespace

BENCHMARK(BM_MontarEntrada)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VincularAutomaticamente)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_SelectsCrus)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDir::setCurrent(workDir().path());
    QDir().mkpath(QStringLiteral("databases"));
    // Set before the benchmarks run, since the first openDb is what creates the database.
    CreationBatch::setCityRowsSource({});
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // The directory belongs to a static and is removed after main returns, so the connection is
    // closed before that.
    SQFLiteHelper::closeDb();
    return 0;
}
