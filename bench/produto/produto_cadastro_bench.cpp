// The product form: one save with its satellites against the same rows written by hand, one
// keystroke in "Preço de venda", and the group search over 2,000 groups against folding every
// description again on each keystroke.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "../raw_statement.h"
#include "modules/produto/controllers/catalogo_list_controllers.h"
#include "modules/produto/controllers/produto_cadastro_controller.h"
#include "modules/produto/pages/catalogo_pages.h"
#include "modules/produto/pages/produto_cadastro_page.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "shared/components/list/default_list.h"
#include "shared/sqflite/sqflite_helper.h"
#include "utilvano/extensions/string_extension.h"
#include "../esperar_eventos.h"

namespace {

// Created on the first call, which main makes before the benches run, and deleted with its
// contents when statics are destroyed after main returns.
QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// A 600 px photo as a camera would give it: a JPEG of a noisy gradient (some 60 KB).
const QByteArray& foto600()
{
    static const QByteArray bytes = [] {
        QImage img(600, 600, QImage::Format_RGB32);
        // The fixed seed makes the noise the same on every run, so the JPEG size does not drift
        // between measurements.
        QRandomGenerator rng(7);
        // Adding noise of 0 to 39 can pass 255, so each channel wraps: at x = 250 with noise 10,
        // red is 260 % 256 = 4.
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 600; ++x)
                img.setPixel(x, y, qRgb((x + rng.bounded(40)) % 256, (y + rng.bounded(40)) % 256, (x + y) % 256));
        QByteArray out;
        // The buffer writes straight into `out`, which therefore holds the whole JPEG once save
        // returns.
        QBuffer buf(&out);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "JPG", 85);
        return out;
    }();
    return bytes;
}

// Each call builds new service objects, so two forms never share a service instance. The
// composition repository gets a product repository of its own.
ProdutoCadastroController::Servicos servicos()
{
    ProdutoCadastroController::Servicos s;
    s.produto = std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>());
    s.ajusteEstoque = std::make_shared<ProdAjusteEstoqueService>(std::make_shared<ProdAjusteEstoqueRepositoryLocal>());
    s.grupo = std::make_shared<ProdGrupoService>(std::make_shared<ProdGrupoRepositoryLocal>());
    s.unidade = std::make_shared<ProdUnidadeService>(std::make_shared<ProdUnidadeRepositoryLocal>());
    s.foto = std::make_shared<ProdFotoService>(std::make_shared<ProdFotoRepositoryLocal>());
    s.composicao = std::make_shared<ProdComposicaoItemService>(
        std::make_shared<ProdComposicaoItemRepositoryLocal>(std::make_shared<ProdutoRepositoryLocal>()));
    s.complemento = std::make_shared<ProdComplementoService>(std::make_shared<ProdComplementoRepositoryLocal>());
    return s;
}

// Shared by both save benches and not reset by bancoNovo. It is raised before use, so the first k
// is 1, and every product, subgroup and barcode built from k differs from the earlier ones.
int& sequencia()
{
    static int n = 0;
    return n;
}

// A stored subgroup of its own for each saved product, as a shop has a few add-on groups per
// subgroup: the add-on name checks then cost what they cost in a shop, on both sides.
QString novoSubgrupo(int k)
{
    auto db = SQFLiteHelper::getDb();
    // The subgroup hangs under the oldest group still stored, so one must exist already. The bench
    // inserts no group of its own here.
    const QString grupo = db->scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo ORDER BY rowid LIMIT 1")).toString();
    const QString id = UuidGenerator::v1();
    db->execute(QStringLiteral("INSERT INTO prod_subgrupo (id_prod_subgrupo, data_hora_criado, descricao, id_prod_grupo) "
                               "VALUES (?, ?, ?, ?)"),
                {id, DbTime::nowText(), QStringLiteral("Subgrupo %1").arg(k), grupo});
    return id;
}

// A new product as the form would hold it before "Salvar": 5 barcodes, 3 own platform prices,
// 7 photos and 3 new add-on groups of 10 items each.
std::shared_ptr<ProdutoCadastroController> formularioCheio()
{
    auto c = std::make_shared<ProdutoCadastroController>(servicos());
    // waitFor runs the event loop until the load has ended. The lines below dereference the
    // product's group, so they need it to be in place.
    QCoro::waitFor(c->load());
    const int k = ++sequencia();
    ProdutoStore& p = *c->produto.peek();
    {
        // This first read only supplies the group's id. The group is read again after novoSubgrupo
        // because the copy taken before the insert does not list the new subgroup, and the loop
        // below would find nothing to select.
        ProdGrupoDto grupo = *ProdGrupoService(std::make_shared<ProdGrupoRepositoryLocal>()).getById(p.prodGrupo.peek()->base.id);
        const QString id = novoSubgrupo(k);
        grupo = *ProdGrupoService(std::make_shared<ProdGrupoRepositoryLocal>()).getById(grupo.base.id);
        for (const ProdSubgrupoDto& sub : grupo.prodSubgrupos)
            if (sub.base.id == id) QCoro::waitFor(c->setSubGrupo(ProdSubgrupoStoreFactory::fromDto(sub)));
    }
    p.setDescricao(QStringLiteral("Pizza %1").arg(k));
    // With cost 20 and price 45 the margin is (45 - 20) / 20 = 125 %, the value the raw bench
    // writes as a constant. Change the two sides together.
    p.setPrecoCusto(20);
    p.setPrecoVenda(45);
    // Codes step by 10 per product and use only the last digits 0 to 4. For k = 3 they run from
    // 7890000000030 to 7890000000034, and k = 4 starts at 7890000000040, so no two products share
    // a code.
    for (int b = 0; b < 5; ++b) {
        auto cod = std::make_shared<ProdCodBarrasStore>();
        cod->codigoBarra = QString::number(7890000000000LL + k * 10 + b);
        cod->idProduto = p.base.id;
        p.codigosBarras->add(cod);
    }
    // Prices go in as typed text with a decimal comma. The raw bench stores the same amount as
    // 49.9.
    for (EnumPlataformaVenda pl : {EnumPlataformaVenda::catalogoOnline, EnumPlataformaVenda::menuDigital, EnumPlataformaVenda::iFood}) {
        c->setUsarPrecoDiferentePlataforma(true, pl);
        c->setPrecoDiferentePlataforma(QStringLiteral("49,90"), pl);
    }
    // Only the first photo is flagged as the main one, as in the raw bench, and all seven carry
    // the same bytes.
    for (int f = 0; f < 7; ++f) p.fotos.add(std::make_shared<ProdFotoStore>(std::nullopt, foto600(), *p.base.id, f == 0));
    // The item call is not told which group it is for, so the ten items must follow their own
    // group's adicionarComplemento before the next group is added.
    for (int g = 0; g < 3; ++g) {
        c->adicionarComplemento(QStringLiteral("Grupo %1-%2").arg(k).arg(g), EnumTipoComplemento::outro);
        for (int i = 0; i < 10; ++i) c->salvarItemComplemento(nullptr, QStringLiteral("Item %1").arg(i), QStringLiteral("1,50"));
    }
    return c;
}

// Each save bench starts from a new database, so both sides write next to the same rows.
void bancoNovo()
{
    // The connection must be closed before the file is removed, or the old handle would go on
    // using the deleted file. getDb then opens a new database, which has to arrive with its unit
    // and group rows, since the save benches read them without inserting any.
    SQFLiteHelper::closeDb();
    QFile::remove(SQFLiteHelper::getPath());
    (void)SQFLiteHelper::getDb();
}

// Filling the form is paused out, so the measured work is the save itself. Success is read from
// `salvo` afterwards, so a save that was refused cannot pass for a fast one.
void BM_Salvar_Controller(benchmark::State& state)
{
    bancoNovo();
    for (auto _ : state) {
        state.PauseTiming();
        auto c = formularioCheio();
        state.ResumeTiming();
        QCoro::waitFor(c->save());
        if (!c->salvo) state.SkipWithError("not saved");
    }
}

// The same rows by plain prepared statements in one transaction.
void BM_Salvar_RawStatements(benchmark::State& state)
{
    bancoNovo();
    // Fetched after bancoNovo, which closes the previous connection. The statements below are
    // declared later than `db` and so are finalized before this reference to it is released.
    auto db = SQFLiteHelper::getDb();
    const QString unidade = db->scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'")).toString();
    const QString grupo = db->scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo")).toString();
    sqlite3* h = db->handle();
    // The constants repeat the form's prices: cost 20, margin 125, sale 45. The product code is
    // the highest stored one plus 1, and COALESCE makes it 1 on an empty table.
    Stmt produto(h, "INSERT INTO produto (id_produto, data_hora_criado, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, "
                    "preco_custo, margem, preco_venda, qtd_estoque_minimo, origem_mercadoria, codigo_produto) VALUES "
                    "(?, ?, ?, ?, ?, ?, 20, 125, 45, 0, 0, (SELECT COALESCE(MAX(codigo_produto), 0) + 1 FROM produto))");
    Stmt barras(h, "INSERT INTO prod_cod_barras (id_prod_cod_barras, data_hora_criado, codigo_barra, id_produto) VALUES (?, ?, ?, ?)");
    Stmt preco(h, "INSERT INTO prod_preco_plataforma (id_prod_preco_plataforma, data_hora_criado, plataforma_venda, preco_venda, "
                  "id_produto) VALUES (?, ?, ?, 49.9, ?)");
    Stmt foto(h, "INSERT INTO prod_foto (id_prod_foto, data_hora_criado, id_produto, foto, principal) VALUES (?, ?, ?, ?, ?)");
    Stmt complemento(h, "INSERT INTO prod_complemento (id_prod_complemento, data_hora_criado, nome, limite_minimo, limite_maximo, "
                        "id_prod_subgrupo, tipo_complemento) VALUES (?, ?, ?, 0, 0, ?, 1)");
    Stmt item(h, "INSERT INTO prod_complemento_item (id_prod_complemento_item, data_hora_criado, descricao, preco, "
                 "id_prod_complemento) VALUES (?, ?, ?, 1.5, ?)");
    // Fetched before the loop so that drawing and encoding the photo, if this is the first use, is
    // not timed.
    const QByteArray& bytes = foto600();
    for (auto _ : state) {
        state.PauseTiming();
        const int k = ++sequencia();
        // Stored while timing is paused and before BEGIN, just as the controller bench creates its
        // subgroup while filling the form.
        const QString subgrupo = novoSubgrupo(k);
        state.ResumeTiming();
        const QString agora = DbTime::nowText();
        // One transaction means one commit for the 49 rows of a pass: 1 product, 5 barcodes, 3
        // prices, 7 photos, 3 add-on groups and 30 items. IMMEDIATE takes the write lock here
        // instead of at the first insert.
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        const QString id = UuidGenerator::v1();
        // The product goes in before its barcodes, prices and photos, because their rows refer to
        // its id.
        produto.t(1, id).t(2, agora).t(3, QStringLiteral("Pizza %1").arg(k)).t(4, unidade).t(5, subgrupo).t(6, grupo).run();
        for (int b = 0; b < 5; ++b)
            barras.t(1, UuidGenerator::v1()).t(2, agora).t(3, QString::number(7890000000000LL + k * 10 + b)).t(4, id).run();
        // The platform numbers 0 to 2 are bound as doubles, as Stmt has setters for text and
        // double only.
        for (int pl = 0; pl < 3; ++pl) preco.t(1, UuidGenerator::v1()).t(2, agora).d(3, pl).t(4, id).run();
        for (int f = 0; f < 7; ++f) {
            // Parameter 4 is left for the blob call below, which needs the bare statement. All
            // five values must be bound before run.
            foto.t(1, UuidGenerator::v1()).t(2, agora).t(3, id).d(5, f == 0 ? 1 : 0);
            // SQLITE_STATIC makes SQLite keep the pointer instead of copying the photo. That holds
            // because `bytes` refers to a static array that outlives the statement.
            sqlite3_bind_blob(foto.s, 4, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
            foto.run();
        }
        for (int g = 0; g < 3; ++g) {
            // Kept in a variable because the ten items below refer to it.
            const QString idGrupo = UuidGenerator::v1();
            complemento.t(1, idGrupo).t(2, agora).t(3, QStringLiteral("Grupo %1-%2").arg(k).arg(g)).t(4, subgrupo).run();
            for (int i = 0; i < 10; ++i) item.t(1, UuidGenerator::v1()).t(2, agora).t(3, QStringLiteral("Item %1").arg(i)).t(4, idGrupo).run();
        }
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
}

// One key in "Preço de venda": the mask, the margin, the platform rule and the repaint.
void BM_Tecla_PrecoVenda(benchmark::State& state)
{
    auto c = std::make_shared<ProdutoCadastroController>(servicos());
    QWidget host;
    auto* l = new QVBoxLayout(&host);
    // Adding the page to the layout makes it a child of `host`, which deletes it. `host` is
    // declared after `c`, so the widgets go before this reference to the controller does.
    auto* page = new ProdutoCadastroPage(c);
    l->addWidget(page);
    host.resize(1100, 800);
    host.show();
    // The bench does not call load itself, so it waits until loading has ended and the product's
    // unit has a creation time. The short wait after it lets remaining events settle before timing
    // starts.
    esperarEventos([&] { return !c->isLoading.peek() && c->produto.peek()->prodUnidade.peek()->base.dataHoraCriado; });
    QTest::qWait(50);
    // A non-zero cost gives the margin something to be worked out from on each key.
    c->produto.peek()->setPrecoCusto(10);
    // The field is looked up by its object name. If that name changes, the bench reports an error
    // and returns before the loop.
    QLineEdit* edit = nullptr;
    for (QLineEdit* e : page->findChildren<QLineEdit*>())
        if (e->objectName() == QStringLiteral("TextForm preco venda")) edit = e;
    if (!edit) {
        state.SkipWithError("no sale price field");
        return;
    }
    edit->setFocus();
    // Moves the cursor to the end without selecting. With a selection, the first key would replace
    // the text instead of adding a digit for Backspace to take back.
    edit->end(false);
    int i = 0;
    for (auto _ : state) {
        // Typing and taking back one digit: the text stays short, every key is a real edit.
        if (i++ % 2 == 0) QTest::keyClick(edit, Qt::Key_5);
        else QTest::keyClick(edit, Qt::Key_Backspace);
        // Queued signals and the repaint run here, so they count in the time of the key that
        // caused them.
        QCoreApplication::processEvents();
    }
}

// The word repeats every 15 groups and the number keeps names distinct: 19 % 15 = 4 gives
// "Sobremesas 19".
QString nomeGrupo(int i)
{
    static const char* const kNomes[] = {"Bebidas", "Lanches", "Açaí", "Pizzas", "Sobremesas", "Padaria", "Frios", "Mercearia",
                                         "Hortifrúti", "Congelados", "Limpeza", "Higiene", "Pães", "Salgados", "Sorvetes"};
    return QStringLiteral("%1 %2").arg(QString::fromUtf8(kNomes[i % 15])).arg(i);
}

// 2,000 groups of three subgroups each, stored once.
std::vector<ProdGrupoDto>& grupos2000()
{
    static std::vector<ProdGrupoDto> lista;
    // The rows have fixed ids and are inserted only on the first call. Later calls return the same
    // list object, so a fold made for it can be reused.
    if (!lista.empty()) return lista;
    auto db = SQFLiteHelper::getDb();
    const QString agora = DbTime::nowText();
    {
        // All 8,000 inserts share one transaction, 2,000 groups and 6,000 subgroups. It is
        // committed before the list is read back below.
        Transaction txn(*db);
        for (int i = 0; i < 2000; ++i) {
            const QString id = QStringLiteral("g%1").arg(i);
            txn.db().execute(QStringLiteral("INSERT INTO prod_grupo (id_prod_grupo, data_hora_criado, descricao) VALUES (?, ?, ?)"),
                             {id, agora, nomeGrupo(i)});
            for (int s = 0; s < 3; ++s)
                txn.db().execute(QStringLiteral("INSERT INTO prod_subgrupo (id_prod_subgrupo, data_hora_criado, descricao, "
                                                "id_prod_grupo) VALUES (?, ?, ?, ?)"),
                                 {QStringLiteral("s%1-%2").arg(i).arg(s), agora, QStringLiteral("Seção %1 ção").arg(s), id});
        }
        txn.commit();
    }
    // Reads every stored group, so the list may also hold groups that were there before the 2,000.
    lista = ProdGrupoService(std::make_shared<ProdGrupoRepositoryLocal>()).getAll();
    return lista;
}

const QStringList& teclas()
{
    // A search as it is typed, from broad to narrow. Among the generated names "sobre 145" fits
    // only "Sobremesas 1459", as 1459 % 15 = 4 and no other number containing 145 falls on that
    // word.
    static const QStringList t = {QStringLiteral("s"), QStringLiteral("so"), QStringLiteral("sob"), QStringLiteral("sobr"),
                                  QStringLiteral("sobre 1"), QStringLiteral("sobre 14"), QStringLiteral("sobre 145")};
    return t;
}

void BM_BuscaGrupos_Controller(benchmark::State& state)
{
    const auto& lista = grupos2000();
    ProdGrupoController c(std::make_shared<ProdGrupoService>(std::make_shared<ProdGrupoRepositoryLocal>()), nullptr);
    (void)c.where(lista, QStringLiteral("x"));  // the list's first keystroke folds once
    int i = 0;
    size_t achados = 0;
    for (auto _ : state) {
        // The index wraps after the seventh text, so the average covers wide and narrow searches
        // alike.
        auto r = c.where(lista, teclas()[i++ % teclas().size()]);
        achados += r.size();
        benchmark::DoNotOptimize(r);
    }
    // Mean number of groups found per keystroke, a check that the search does find rows.
    state.counters["achados"] = double(achados) / double(state.iterations());
}

// The group list page: the search field's text to the rows shown.
void BM_BuscaGrupos_Pagina(benchmark::State& state)
{
    (void)grupos2000();
    auto c = std::make_shared<ProdGrupoController>(std::make_shared<ProdGrupoService>(std::make_shared<ProdGrupoRepositoryLocal>()),
                                                   nullptr);
    std::unique_ptr<QWidget> page(catalogo_pages::listaGrupos(c, true));
    page->resize(900, 700);
    page->show();
    // The factory returns a plain QWidget. The cast relies on the page being the list itself, not
    // a wrapper around it, and its result is used unchecked.
    auto* lista = dynamic_cast<DefaultList<ProdGrupoDto>*>(page.get());
    // Loading runs through the event loop. The test is "at least" because other stored groups may
    // be listed too.
    esperarEventos([&] { return lista->full().size() >= 2000; });
    // The first search is made outside the loop, so one-time work on the list is not timed, as in
    // the controller bench.
    lista->search(QStringLiteral("x"));
    int i = 0;
    for (auto _ : state) {
        lista->search(teclas()[i++ % teclas().size()]);
        QCoreApplication::processEvents();
    }
}

// Baseline: every name folded again on every keystroke.
void BM_BuscaGrupos_DobrandoTudo(benchmark::State& state)
{
    const auto& lista = grupos2000();
    int i = 0;
    for (auto _ : state) {
        const QStringList ws = catalogo_busca::palavras(teclas()[i++ % teclas().size()]);
        std::vector<ProdGrupoDto> out;
        for (const ProdGrupoDto& g : lista) {
            const QString d = catalogo_busca::dobrar(g.descricao.value_or(QString()));
            QStringList subs;
            for (const ProdSubgrupoDto& s : g.prodSubgrupos) subs << catalogo_busca::dobrar(s.descricao.value_or(QString()));
            // Every typed word must match. In the group's name a part is enough, but a subgroup
            // must equal the word, because QStringList::contains compares whole strings. With no
            // words all_of is true and every group is kept.
            if (std::all_of(ws.begin(), ws.end(), [&](const QString& w) { return d.contains(w) || subs.contains(w); }))
                out.push_back(g);
        }
        benchmark::DoNotOptimize(out);
    }
}

}  // namespace

// The two save benches run the same 60 passes, so their tables grow alike. They stay ahead of the
// group benches because bancoNovo deletes the file: grupos2000 inserts its rows only once, and the
// page bench reads them from the database.
BENCHMARK(BM_Salvar_Controller)->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Salvar_RawStatements)->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tecla_PrecoVenda)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuscaGrupos_Controller)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuscaGrupos_Pagina)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuscaGrupos_DobrandoTudo)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Qt reads this when QApplication is constructed, so it must be set before. It lets the widget
    // benches run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QDir::setCurrent(workDir().path());
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // Closed while the application object still exists and before the temporary folder is deleted.
    SQFLiteHelper::closeDb();
    return 0;
}
