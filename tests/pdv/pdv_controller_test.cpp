/*
 * Drives the point-of-sale controller through loading a sale, searching, reading barcodes and
 * scale labels, and adding or cancelling items, with the screen, the timer and several services
 * replaced by fakes. A typical test seeds the catalogue and opens the register, calls carregar,
 * then runs controller coroutines through rodar, which gives an empty string on success or the
 * error text. Prompts take their answers from lists put in ui before the call, and the search
 * delay elapses when relogio.disparar is called. One test swaps in a large in-memory catalogue to
 * measure which thread does the work and which one frees the records.
 */
#include "pdv_test_support.h"

#include <atomic>
#include <ctime>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include "modules/pdv/services/tratar_codigo_balanca_etiquetadora.h"
#include "shared/classes/background.h"

#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"

using namespace pdv_test;

namespace {

// GoogleTest builds a new fixture object for each TEST_F, so a controller or prompt answer kept in
// its members does not pass from one test to the next. Static data, such as the counters of
// CatalogoGrande, does persist and must be reset by hand.
class PdvControllerTest : public PdvFixture {};

// Checks the state before any load, then a refused load, then a good one on the same controller.
// The order matters: the last part shows that a refusal does not block a later load.
TEST_F(PdvControllerTest, LoadGivesAnEmptyCounterSaleAndRefusesWithoutCompany)
{
    novoController();
    EXPECT_EQ(controller->quantidadeItemAInserir.peek(), 1);
    EXPECT_TRUE(controller->exibirProdutosEmGrid.peek());
    EXPECT_TRUE(controller->isNegociacao());
    EXPECT_FALSE(controller->temCaixaAberto.peek());

    // With no company record the load has to end in the error text and still lower isLoading; a
    // flag left up would keep the screen waiting.
    empresa->empresa.reset();
    EXPECT_EQ(rodar(controller->load(EnumTipoVenda::negociacao, std::nullopt, nullptr, nullptr)),
              QStringLiteral("Os dados da empresa não foram cadastrados."));
    EXPECT_FALSE(controller->isLoading.peek());

    // Puts back the company of a fresh fake. The register is opened before the load because
    // temCaixaAberto is expected to be true as soon as the load ends.
    empresa->empresa = EmpresaFake().empresa;
    abrirCaixa();
    ASSERT_EQ(rodar(controller->load(EnumTipoVenda::negociacao, std::nullopt, nullptr, nullptr)), QString());
    EXPECT_TRUE(controller->temCaixaAberto.peek());
    EXPECT_TRUE(controller->venda.peek()->listaItens().empty());
    EXPECT_FALSE(controller->isLoading.peek());
}

// The three loads run on one controller, so each must replace what the one before left: the
// customer set by the delivery has to be gone after the counter sale.
TEST_F(PdvControllerTest, LoadOfADeliveryTakesTheCustomerAndAGivenSaleKeepsItsKind)
{
    novoController();
    auto cliente = std::make_shared<VendaClienteStore>(std::nullopt, QStringLiteral("Maria"));
    ASSERT_EQ(rodar(controller->load(EnumTipoVenda::delivery, std::nullopt, nullptr, cliente)), QString());
    EXPECT_TRUE(controller->isDelivery());
    EXPECT_EQ(controller->venda.peek()->cliente.peek(), cliente);
    EXPECT_TRUE(controller->venda.peek()->delivery.peek() != nullptr);

    // A counter sale ignores the customer.
    ASSERT_EQ(rodar(controller->load(EnumTipoVenda::negociacao, std::nullopt, nullptr, cliente)), QString());
    EXPECT_EQ(controller->venda.peek()->cliente.peek(), nullptr);

    // The call asks for negociacao but hands over a sale of kind atendimento. The sale's own kind
    // wins, the very same object is kept rather than a copy, and the status 3 is stored next to
    // it.
    VendaStore::Campos c;
    c.tipoVenda = EnumTipoVenda::atendimento;
    auto atendimento = std::make_shared<VendaStore>(false, 0, c);
    ASSERT_EQ(rodar(controller->load(EnumTipoVenda::negociacao, 3, atendimento, nullptr)), QString());
    EXPECT_EQ(controller->venda.peek(), atendimento);
    EXPECT_TRUE(controller->isAtendimento());
    EXPECT_EQ(controller->statusMesaComanda, 3);

    // A finish time is what marks the sale as finished here. The refusal must come before the
    // current sale is replaced, so the controller still holds atendimento afterwards.
    VendaStore::Campos f;
    f.dataHoraFinalizada = QDateTime::currentDateTime();
    auto finalizada = std::make_shared<VendaStore>(false, 0, f);
    EXPECT_EQ(rodar(controller->load(EnumTipoVenda::negociacao, std::nullopt, finalizada, nullptr)),
              QStringLiteral("Não é possível editar uma venda já finalizada."));
    EXPECT_EQ(controller->venda.peek(), atendimento);
}

// A table of searches, each run with a text and a group. Words may come in any order and match
// inside a word: "uei" finds the three products with "Queijo", while "pao queijo" leaves out
// "Queijo Minas" because it lacks "pão".
TEST_F(PdvControllerTest, SearchIgnoresAccentsCaseAndWordOrderAndFindsWholeBarcodes)
{
    catalogo();
    abrirCaixa();
    carregar();
    // The whole catalogue, by description without accents.
    EXPECT_EQ(descricoesFiltradas().first(), QStringLiteral("Bolo de fubá"));

    // An empty grupo means no group filter, and an empty esperado means the list must come out
    // empty, not that the check is skipped.
    struct Caso {
        QString texto;
        QString grupo;
        QStringList esperado;
    };
    const std::vector<Caso> casos = {
        {QStringLiteral("pao queijo"), {}, {QStringLiteral("Pão de Queijo"), QStringLiteral("Queijo com pão")}},
        {QStringLiteral("QUEIJO PÃO"), {}, {QStringLiteral("Pão de Queijo"), QStringLiteral("Queijo com pão")}},
        {QStringLiteral("uei"), {}, {QStringLiteral("Pão de Queijo"), QStringLiteral("Queijo com pão"), QStringLiteral("Queijo Minas")}},
        // A barcode of exactly one product lists it alone, even outside the chosen group.
        {QStringLiteral("7891000100103"), QStringLiteral("Bebidas"), {QStringLiteral("Pão de Queijo")}},
        // A shared barcode lists nothing: no description carries it.
        {QStringLiteral("7890000000024"), {}, {}},
        {QStringLiteral("suco"), QStringLiteral("Bebidas"), {QStringLiteral("Suco de Laranja"), QStringLiteral("Suco de Uva")}},
        {QStringLiteral("suco"), QStringLiteral("Pães"), {}},
    };
    for (const Caso& c : casos) {
        ProdGrupoDto todos;
        todos.descricao = QStringLiteral("Todos");
        ProdGrupoDto escolhido = todos;
        for (const ProdGrupoDto& g : controller->grupos.items())
            if (g.descricao == c.grupo) escolhido = g;
        controller->grupoSelecionado = escolhido;
        controller->setTextoPesquisa(c.texto);
        // Fires the delay started by setTextoPesquisa so that no timer is left pending for the
        // next case. The awaited filter that follows makes sure the list is settled before it is
        // compared.
        relogio.disparar();
        ASSERT_EQ(rodar(controller->filtrarProdutos()), QString());
        EXPECT_EQ(descricoesFiltradas(), c.esperado) << c.texto.toStdString() << " / " << c.grupo.toStdString();
    }
}

// A catalogue made in memory on the worker that reads it: the read costs nothing of the UI thread.
// Its records count where they are freed.
class CatalogoGrande : public IPdvProdutoService {
public:
    // Big enough for the indexing cost to stand out in CPU time. It is also the exact number of
    // records expected to be freed when one catalogue replaces another.
    static constexpr int kProdutos = 30000;
    // The counters are atomic because the deleters may run on pool threads while the UI thread
    // reads them. They are static, so they are shared by every instance and need a reset before a
    // measurement.
    static inline std::atomic<int> soltosNaUi = 0;
    static inline std::atomic<int> soltosFora = 0;
    // Gives product i two consecutive numbers that no other product has: product 100 gets
    // 7890000000200 and 7890000000201. The LL suffix keeps the sum in 64 bits, as it does not fit
    // in an int.
    static QString codigo(int i, int n) { return QString::number(7890000000000LL + i * 2 + n); }
    // Builds the records in an order that is wrong on purpose for the screen: descriptions count
    // down from 30000 to 1 and the group names are not alphabetical. A sorted result can then come
    // only from the controller's own indexing.
    Produtos getAll() override
    {
        Produtos lista;
        lista.reserve(kProdutos);
        const QString grupos[] = {QStringLiteral("Padaria"), QStringLiteral("Bebidas"), QStringLiteral("Açougue")};
        for (int i = 0; i < kProdutos; ++i) {
            ProdutoDto p;
            p.base.id = QStringLiteral("p%1").arg(i);
            // The number runs against the index: product 0 is "Produto Número 30000 Pão" and
            // product 29999 is "Produto Número 1 Pão".
            p.descricao = QStringLiteral("Produto Número %1 Pão").arg(kProdutos - i);
            p.prodGrupo->base.id = QStringLiteral("g%1").arg(i % 3);
            p.prodGrupo->descricao = grupos[i % 3];
            p.precoVenda = 2;
            p.codigosBarras.append(ProdCodBarrasDto(codigo(i, 0)));
            p.codigosBarras.append(ProdCodBarrasDto(codigo(i, 1)));
            // make_shared cannot take a deleter, hence the plain new. The deleter runs on
            // whichever thread drops the last reference, so comparing that thread with the
            // application's tells where the record was freed.
            lista.push_back(std::shared_ptr<const ProdutoDto>(new ProdutoDto(std::move(p)), [](const ProdutoDto* solto) {
                ++(QThread::currentThread() == QCoreApplication::instance()->thread() ? soltosNaUi : soltosFora);
                delete solto;
            }));
        }
        return lista;
    }
    Produtos getApenasProdutosComEstoque() override { return getAll(); }
    bool temComplementoObrigatorio(const std::optional<QString>&) override { return false; }
};

// Reads a POSIX CPU clock in seconds. The thread clock covers the calling thread alone, so it must
// be read on the thread being measured; the process clock adds up the time of all its threads.
double cpuSegundos(clockid_t relogio)
{
    timespec t{};
    clock_gettime(relogio, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The index of a big catalogue (keys, order, barcodes, groups) is made on the worker that reads
// it, so opening the screen does not freeze it: the UI thread spends a small part of the CPU the
// worker does. CPU time, not wall time, so a loaded machine cannot make it pass or fail.
TEST_F(PdvControllerTest, ABigCatalogueIsIndexedOffTheUiThreadAndThenFoundByTextAndBarcode)
{
    abrirCaixa();
    // The controller is built by hand instead of through the fixture's helper, so that produtos
    // can be the big catalogue. The other services are the fixture's own, which keeps the opened
    // register and relogio in effect.
    PdvController::Servicos s;
    s.dadosEmpresa = empresa;
    s.produtos = std::make_shared<CatalogoGrande>();
    s.fechamentoCaixa = fechamento;
    s.appConfig = appConfig;
    s.ambiente = ambiente;
    s.timer = relogio.fabrica();
    controller = std::make_shared<PdvController>(std::move(s));
    controller->setUi(&ui);
    // The sale is loaded before the measurement, so its cost does not enter the figures for the
    // catalogue.
    ASSERT_EQ(rodar(controller->load(EnumTipoVenda::negociacao, std::nullopt, nullptr, nullptr)), QString());

    // The UI thread's and the workers' CPU while the catalogue is (re)loaded.
    const auto carregarMedindo = [&](bool recarga) {
        // Starts the task without waiting for it, because the loop below has to run the events
        // itself while the CPU clocks are being compared. recarga goes straight to
        // filtrarProdutos, where true asks for a new read of the catalogue.
        auto carga = startTask(controller->filtrarProdutos(recarga));
        const double ui0 = cpuSegundos(CLOCK_THREAD_CPUTIME_ID), todos0 = cpuSegundos(CLOCK_PROCESS_CPUTIME_ID);
        {
            // Waits as the application's loop does (asleep between events), so the UI thread's CPU is its work.
            QTimer despertador;
            // WaitForMoreEvents sleeps until something arrives. Without this 5 ms tick the loop
            // could sleep on and not look again at done or at the 20 second limit.
            despertador.start(5);
            QElapsedTimer limite;
            limite.start();
            while (!carga->done && limite.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            // The task can be done while the pool is still freeing records. Waiting here puts that
            // work into the worker's CPU and makes the counters final before they are compared.
            Background::pool().waitForDone();  // the replaced catalogue is freed there
        }
        const double ui = cpuSegundos(CLOCK_THREAD_CPUTIME_ID) - ui0;
        // What the process used minus what the UI thread used is the share of the other threads.
        const double worker = cpuSegundos(CLOCK_PROCESS_CPUTIME_ID) - todos0 - ui;
        EXPECT_TRUE(carga->done);
        EXPECT_FALSE(carga->error);
        // The UI thread must use less than a quarter of the others' CPU: 50 ms against 300 ms
        // passes, since 200 is below 300, while 100 ms against 300 ms fails.
        EXPECT_LT(ui * 4, worker) << (recarga ? "reload: " : "load: ") << "UI thread " << ui * 1000 << " ms of CPU, worker "
                                  << worker * 1000 << " ms";
    };
    CatalogoGrande::soltosNaUi = 0;
    CatalogoGrande::soltosFora = 0;
    carregarMedindo(false);
    // An ASSERT because the checks below call front() on this list, which is undefined on an empty
    // vector.
    ASSERT_EQ(controller->produtos().size(), static_cast<size_t>(CatalogoGrande::kProdutos));

    // Sorted by description, groups after "Todos", found by words and by either barcode.
    EXPECT_EQ(controller->produtos().front()->descricao, QStringLiteral("Produto Número 1 Pão"));
    QStringList grupos;
    for (const ProdGrupoDto& g : controller->grupos.items()) grupos << g.descricao.value_or(QString());
    EXPECT_EQ(grupos, (QStringList{QStringLiteral("Todos"), QStringLiteral("Açougue"), QStringLiteral("Bebidas"), QStringLiteral("Padaria")}));
    // Mixes case, accents and word order. The number can match one product only, since 30000 is
    // the highest and no other number of five digits or fewer contains 12345.
    controller->setTextoPesquisa(QStringLiteral("pao NUMERO 12345"));
    relogio.disparar();
    ASSERT_EQ(rodar(controller->filtrarProdutos()), QString());
    EXPECT_EQ(descricoesFiltradas(), QStringList{QStringLiteral("Produto Número 12345 Pão")});
    // The second barcode of the last product made, 7890000059999. Index 29999 carries description
    // number 1, which is why that name is expected.
    controller->setTextoPesquisa(CatalogoGrande::codigo(29999, 1));
    relogio.disparar();
    ASSERT_EQ(rodar(controller->filtrarProdutos()), QString());
    EXPECT_EQ(descricoesFiltradas(), QStringList{QStringLiteral("Produto Número 1 Pão")});
    // Uses the first barcode this time, so both positions are covered. The id p100 shows that the
    // index leads to the right record and not just to one in the same place of the sorted list.
    ASSERT_EQ(rodar(controller->adicionarItemCodigoBarras(CatalogoGrande::codigo(100, 0))), QString());
    ASSERT_EQ(itens().size(), 1u);
    EXPECT_EQ(itens().front()->idProduto, QStringLiteral("p100"));

    // A reload frees the catalogue it replaces, and the lists that showed it, off the UI thread.
    controller->setTextoPesquisa(QString());
    // Clearing the text lists the whole catalogue again, so the filtered list refers to every
    // record when the reload starts. Releasing that list on the UI thread would then show up in
    // soltosNaUi.
    relogio.disparar();
    ASSERT_EQ(rodar(controller->filtrarProdutos()), QString());
    ASSERT_EQ(controller->produtosFiltrados.items().size(), static_cast<size_t>(CatalogoGrande::kProdutos));
    carregarMedindo(true);
    EXPECT_EQ(CatalogoGrande::soltosNaUi.load(), 0);
    // Exactly one catalogue is freed: the new one is in use and the old one is gone. The count
    // also shows that the item added above does not keep the record of p100 alive.
    EXPECT_EQ(CatalogoGrande::soltosFora.load(), CatalogoGrande::kProdutos);
    EXPECT_EQ(controller->produtos().size(), static_cast<size_t>(CatalogoGrande::kProdutos));
}

// Checks the order of the groups, the products of a chosen group, and that the choice is still
// there after filtrarProdutos(true) reads the catalogue again and rebuilds the groups.
TEST_F(PdvControllerTest, GroupsComeSortedAfterTodosAndASelectionSurvivesAReload)
{
    catalogo();
    carregar();
    QStringList nomes;
    for (const ProdGrupoDto& g : controller->grupos.items()) nomes << g.descricao.value_or(QString());
    ASSERT_GE(nomes.size(), 3);
    EXPECT_EQ(nomes.first(), QStringLiteral("Todos"));
    EXPECT_LT(nomes.indexOf(QStringLiteral("Bebidas")), nomes.indexOf(QStringLiteral("Pães")));
    // Copies the group out of the list instead of keeping a reference, so the value stays valid
    // whatever selecionarGrupo and the reload do to grupos.
    ProdGrupoDto bebidasDto;
    for (const ProdGrupoDto& g : controller->grupos.items())
        if (g.descricao == QStringLiteral("Bebidas")) bebidasDto = g;
    ASSERT_EQ(rodar(controller->selecionarGrupo(bebidasDto)), QString());
    EXPECT_EQ(descricoesFiltradas(), (QStringList{QStringLiteral("Café Expresso"), QStringLiteral("Suco de Laranja"), QStringLiteral("Suco de Uva")}));
    ASSERT_EQ(rodar(controller->filtrarProdutos(true)), QString());
    EXPECT_EQ(controller->grupoSelecionado.peek()->descricao, QStringLiteral("Bebidas"));
}

// The catalogue's products of one unit, group or subgroup share that record: items taken into a
// sale and a group chosen leave those records as the database has them.
TEST_F(PdvControllerTest, SaleEntriesLeaveTheCataloguesSharedRecordsAsRead)
{
    catalogo();
    abrirCaixa();
    carregar();
    // Turns each product into one line with its unit, group and subgroup fields, then sorts the
    // lines, so two lists compare equal whatever their order. It is generic because the two lists
    // compared need not have the same container type. Any field worth guarding against changes has
    // to be added to this line.
    const auto resumo = [](const auto& produtos) {
        QStringList out;
        for (const auto& p : produtos) {
            const ProdutoDto& r = *p;
            out << QStringList{r.descricao.value_or(QString()), r.prodUnidade->descricao.value_or(QString()),
                               QString::number(r.prodUnidade->numeroCasasDecimais.value_or(-1)),
                               r.prodGrupo->base.id.value_or(QString()), r.prodGrupo->descricao.value_or(QString()),
                               QString::number(r.prodGrupo->prodSubgrupos.size()), r.prodSubgrupo->base.id.value_or(QString()),
                               r.prodSubgrupo->descricao.value_or(QString()), r.prodSubgrupo->idProdGrupo.value_or(QString())}
                       .join(u'/');
        }
        out.sort();
        return out;
    };
    // A second read straight from the repository gives records the controller does not hold. A
    // change made through the controller's shared records cannot reach this copy, so it serves as
    // the reference.
    std::vector<std::shared_ptr<const ProdutoDto>> doBanco;
    for (ProdutoDto& p : ProdutoRepositoryLocal().getAll()) doBanco.push_back(std::make_shared<ProdutoDto>(std::move(p)));
    const QStringList lidos = resumo(doBanco);
    ASSERT_EQ(resumo(controller->produtos()), lidos);

    // One answer is kept ready for a product that has no price, so that entry also goes through
    // the price prompt.
    ui.precos = {1.0};
    for (const char* codigo : {"7890000000017", "7891000100103", "111", "7890000000017"}) {
        controller->setTextoPesquisa(QString::fromUtf8(codigo));
        ASSERT_EQ(rodar(controller->enterPressed()), QString()) << codigo;
    }
    // At least three, not four: the first code is repeated at the end, and this test does not
    // depend on whether it becomes a line of its own.
    ASSERT_GE(itens().size(), 3u);
    for (const ProdGrupoDto& g : controller->grupos.items())
        if (g.descricao == QStringLiteral("Bebidas")) ASSERT_EQ(rodar(controller->selecionarGrupo(g)), QString());
    EXPECT_EQ(descricoesFiltradas().size(), 3);
    EXPECT_EQ(resumo(controller->produtos()), lidos);
}

// versaoFiltro goes up once per filter run, so comparing it with antes tells a skipped filter from
// one that ran and gave the same list.
TEST_F(PdvControllerTest, DebounceFiltersOnceAfterABurstAndEnterCancelsIt)
{
    catalogo();
    abrirCaixa();
    carregar();
    const int antes = controller->versaoFiltro.peek();
    for (const QString& t : {QStringLiteral("c"), QStringLiteral("ca"), QStringLiteral("caf")}) controller->setTextoPesquisa(t);
    EXPECT_EQ(relogio.ativos(), 1);  // every keystroke restarted the one timer
    EXPECT_EQ(controller->versaoFiltro.peek(), antes);
    EXPECT_EQ(relogio.disparar(), 1);
    // Firing the timer starts the filter but does not wait for it. The version and the list can be
    // read once filtrando has gone down.
    waitUntil([&] { return !controller->filtrando.peek(); });
    EXPECT_EQ(controller->versaoFiltro.peek(), antes + 1);
    EXPECT_EQ(descricoesFiltradas(), QStringList{QStringLiteral("Café Expresso")});
    // The same text again filters nothing.
    controller->setTextoPesquisa(QStringLiteral("caf"));
    // The timer does fire here, but the text equals the one last filtered, so the version stays at
    // antes + 1.
    relogio.disparar();
    EXPECT_EQ(controller->versaoFiltro.peek(), antes + 1);

    // Enter adds the only match and cancels the pending filter.
    controller->setTextoPesquisa(QStringLiteral("caf"));
    ASSERT_EQ(rodar(controller->enterPressed()), QString());
    ASSERT_EQ(itens().size(), 1u);
    EXPECT_EQ(itens()[0]->descricao.peek(), QStringLiteral("Café Expresso"));
    EXPECT_TRUE(controller->textoPesquisa.peek().isEmpty());
}

// Covers both refusals, none and several matches. In both the typed text stays so it can be
// corrected, unlike a successful entry, which clears it.
TEST_F(PdvControllerTest, EnterOnWordsNeedsExactlyOneMatchAndKeepsTheText)
{
    catalogo();
    abrirCaixa();
    carregar();
    controller->setTextoPesquisa(QStringLiteral("xyz"));
    EXPECT_EQ(rodar(controller->enterPressed()), QStringLiteral("Nenhum produto encontrado."));
    EXPECT_EQ(controller->textoPesquisa.peek(), QStringLiteral("xyz"));
    controller->setTextoPesquisa(QStringLiteral("suco"));
    EXPECT_EQ(rodar(controller->enterPressed()), QStringLiteral("Mais de um produto encontrado.\nSelecione qual deseja inserir."));
    EXPECT_EQ(controller->textoPesquisa.peek(), QStringLiteral("suco"));
    EXPECT_TRUE(itens().empty());
}

// Text made of digits is looked up as a barcode and not as words. It is cleared after success and
// after each error, so the next code read does not get joined to a failed one.
TEST_F(PdvControllerTest, BarcodesGoTheBarcodeWayAndAlwaysLeaveTheTextEmpty)
{
    catalogo();
    abrirCaixa();
    carregar();
    struct Caso {
        QString codigo;
        QString erro;
        QString adicionado;
    };
    // An empty erro means success, as rodar returns it, and an empty adicionado means the number
    // of items must not change. The cases share one sale, so each compares with the count taken
    // just before it.
    const std::vector<Caso> casos = {
        {QStringLiteral("7890000000017"), {}, QStringLiteral("Café Expresso")},
        {QStringLiteral("7890000000024"), QStringLiteral("Mais de um produto foi encontrado com o mesmo código de barras: '7890000000024'"), {}},
        {QStringLiteral("999"), QStringLiteral("Nenhum produto encontrado com o código de barras: '999'"), {}},
        // Digits go the barcode way: a product number is not a barcode.
        {QStringLiteral("1"), QStringLiteral("Nenhum produto encontrado com o código de barras: '1'"), {}},
        // 12 and 14 digits starting with 2 are ordinary barcodes.
        {QStringLiteral("200000000000"), QStringLiteral("Nenhum produto encontrado com o código de barras: '200000000000'"), {}},
        {QStringLiteral("20000000000000"), QStringLiteral("Nenhum produto encontrado com o código de barras: '20000000000000'"), {}},
    };
    for (const Caso& c : casos) {
        const size_t antes = itens().size();
        controller->setTextoPesquisa(c.codigo);
        EXPECT_EQ(rodar(controller->enterPressed()), c.erro) << c.codigo.toStdString();
        EXPECT_TRUE(controller->textoPesquisa.peek().isEmpty()) << c.codigo.toStdString();
        if (c.adicionado.isEmpty()) {
            EXPECT_EQ(itens().size(), antes);
        } else {
            ASSERT_EQ(itens().size(), antes + 1);
            EXPECT_EQ(itens().back()->descricao.peek(), c.adicionado);
        }
    }
}

// A label is 13 digits starting with 2: six for the product code, five for the weight or value,
// and a last digit. The scale settings are changed after the load and apply to the next Enter, so
// they must be read on each label and not kept from the load.
TEST_F(PdvControllerTest, ScaleLabelsByWeightAndByValue)
{
    catalogo();
    abrirCaixa();
    carregar();
    const QString rotulo = QStringLiteral("2000456015007");  // code 456, 01500, check digit 7

    controller->setTextoPesquisa(rotulo);
    EXPECT_EQ(rodar(controller->enterPressed()), QStringLiteral("Balança etiquetadora não habilitada nas configurações."));
    EXPECT_TRUE(controller->textoPesquisa.peek().isEmpty());

    // By weight the five digits are grams: 01500 becomes 1.5 kg.
    balanca->config = ConfigBalancaEtiquetadoraDto{true, EnumModoUtilizacaoBalancaEtiquetadora::Peso};
    controller->setTextoPesquisa(rotulo);
    ASSERT_EQ(rodar(controller->enterPressed()), QString());
    ASSERT_EQ(itens().size(), 1u);
    EXPECT_EQ(itens()[0]->descricao.peek(), QStringLiteral("Queijo Minas"));
    EXPECT_DOUBLE_EQ(itens()[0]->qtd.peek(), 1.5);

    balanca->config->modoUtilizacao = EnumModoUtilizacaoBalancaEtiquetadora::Valor;
    // By value the five digits are cents: 06000 is 60.00, and 60.00 / 40.00 gives 1.5 kg. The
    // total must come back to exactly the value printed on the label.
    controller->setTextoPesquisa(QStringLiteral("2000456060000"));  // R$ 60,00 of a 40,00/kg product
    ASSERT_EQ(rodar(controller->enterPressed()), QString());
    ASSERT_EQ(itens().size(), 2u);
    EXPECT_DOUBLE_EQ(itens()[1]->qtd.peek(), 1.5);
    EXPECT_DOUBLE_EQ(itens()[1]->valorTotalLiquido(), 60.0);

    // The code 999999 is well formed but belongs to no product, while 000000 below is refused with
    // a message of its own. Neither adds an item.
    controller->setTextoPesquisa(QStringLiteral("2999999000000"));
    EXPECT_EQ(rodar(controller->enterPressed()), QStringLiteral("Produto não encontrado com o código de barras: '2999999000000'"));
    controller->setTextoPesquisa(QStringLiteral("2000000015007"));
    EXPECT_EQ(rodar(controller->enterPressed()), QStringLiteral("O código do produto da balança etiquetadora não pode ser zero."));
    EXPECT_EQ(itens().size(), 2u);
}

// The code and the weight or value of a label are plain digits; anything a number parser would
// also take (a sign, blanks, an exponent, "inf", "nan") is refused.
TEST(TratarCodigoBalancaEtiquetadora, CodeAndWeightAreDigitsOnly)
{
    using namespace TratarCodigoBalancaEtiquetadoraUtils;
    // Leading zeros are dropped and the number comes back unscaled: 000456 gives 456 and 01500
    // gives 1500. Turning it into kilograms or money is left to the caller.
    EXPECT_EQ(getCodigoProdutoBalancaEtiquetadora(QStringLiteral("2000456015007")), 456);
    EXPECT_EQ(getPesoOuValor(QStringLiteral("2000456015007")), 1500);
    // The bad characters are placed so that one part alone is affected. "20004561e+047" splits
    // into 2, 000456, 1e+04 and 7, where a number parser would read 10000; "20004567" ends before
    // the five digits are complete.
    const struct {
        const char* rotulo;
        bool codigo;  // the code part is refused (else the weight part)
    } ruins[] = {
        {"2-00001015007", true}, {"2+00456015007", true}, {"2 00456015007", true}, {"2000456 inf 7", false},
        {"2000456nan007", false}, {"2000456-05007", false}, {"20004561e+047", false}, {"2000456 0150 7", false},
        {"20004567", false},
    };
    for (const auto& r : ruins) {
        const QString rotulo = QString::fromLatin1(r.rotulo);
        if (r.codigo) {
            EXPECT_THROW(getCodigoProdutoBalancaEtiquetadora(rotulo), AppException) << r.rotulo;
        } else {
            // Checks first that the code part is accepted, so the exception below is known to come
            // from the weight part.
            EXPECT_NO_THROW(getCodigoProdutoBalancaEtiquetadora(rotulo)) << r.rotulo;
            EXPECT_THROW(getPesoOuValor(rotulo), AppException) << r.rotulo;
        }
    }
}

// A value label needs a price to work out the quantity, so a product priced at 0 asks for one. The
// quantity follows from the answer: 15.00 / 6.00 = 2.5, and later 15.00 / 5.00 = 3.
TEST_F(PdvControllerTest, APriceTypedForAValueLabelStaysOnThatItem)
{
    catalogo();
    abrirCaixa();
    carregar();
    balanca->config = ConfigBalancaEtiquetadoraDto{true, EnumModoUtilizacaoBalancaEtiquetadora::Valor};
    const QString rotulo = QStringLiteral("2000457015001");  // R$ 15,00 of the product without price

    ui.precos = {6.0};
    controller->setTextoPesquisa(rotulo);
    ASSERT_EQ(rodar(controller->enterPressed()), QString());
    ASSERT_EQ(itens().size(), 1u);
    EXPECT_DOUBLE_EQ(itens()[0]->valorUnitario.peek(), 6.0);
    EXPECT_DOUBLE_EQ(itens()[0]->qtd.peek(), 2.5);
    EXPECT_EQ(ui.chamadas.count(QStringLiteral("preco")), 1);

    // The catalogue keeps its 0: the next label asks again instead of reusing 6,00 silently.
    for (const ProdutoPtr& p : controller->produtos())
        if (p->base.id == presunto) {
            EXPECT_DOUBLE_EQ(p->precoVenda, 0.0);
        }
    ui.precos = {5.0};
    controller->setTextoPesquisa(rotulo);
    ASSERT_EQ(rodar(controller->enterPressed()), QString());
    EXPECT_EQ(ui.chamadas.count(QStringLiteral("preco")), 2);
    ASSERT_EQ(itens().size(), 2u);
    EXPECT_DOUBLE_EQ(itens()[1]->qtd.peek(), 3.0);

    // No price given: refused, nothing added.
    ui.precos = {std::nullopt};
    controller->setTextoPesquisa(rotulo);
    // A label without a price ends in an error, as no quantity can be worked out. Adding a product
    // directly and cancelling the same prompt ends quietly instead.
    EXPECT_EQ(rodar(controller->enterPressed()), QStringLiteral("Preço do produto deve ser informado."));
    EXPECT_EQ(itens().size(), 2u);
}

// The catalogue loads with the register closed; it is adding an item that is refused.
TEST_F(PdvControllerTest, CounterSalesTakeItemsOnlyWithAnOpenRegister)
{
    catalogo();
    carregar();
    controller->setTextoPesquisa(QStringLiteral("7890000000017"));
    EXPECT_EQ(rodar(controller->enterPressed()), QStringLiteral("Não é possível realizar esta operação com o caixa fechado."));
    EXPECT_TRUE(itens().empty());
    EXPECT_TRUE(controller->visibleCaixaFechadoNegociacao());
    abrirCaixa();
    // The register was opened outside the controller, which still believes it closed.
    // abrirCaixaDialog has to look again, find it open and update temCaixaAberto without showing
    // the opening dialog.
    ASSERT_EQ(rodar(controller->abrirCaixaDialog()), QString());
    EXPECT_TRUE(controller->temCaixaAberto.peek());
    EXPECT_FALSE(ui.chamadas.contains(QStringLiteral("abrirCaixa")));
}

// The quantity set by the shortcut is used up by one entry and then returns to 1, so it cannot
// leak into the following product.
TEST_F(PdvControllerTest, QuantityShortcutAppliesToTheNextUnitItemOnly)
{
    catalogo();
    abrirCaixa();
    carregar();
    ASSERT_EQ(rodar(controller->informarQuantidadeComAtalho(QStringLiteral("3"))), QString());
    EXPECT_EQ(controller->quantidadeItemAInserir.peek(), 3);
    controller->setTextoPesquisa(QStringLiteral("7890000000017"));
    ASSERT_EQ(rodar(controller->enterPressed()), QString());
    EXPECT_DOUBLE_EQ(itens().back()->qtd.peek(), 3.0);
    EXPECT_EQ(controller->quantidadeItemAInserir.peek(), 1);

    EXPECT_EQ(rodar(controller->informarQuantidadeComAtalho(QStringLiteral("0"))), QStringLiteral("Quantidade deve ser maior que zero."));
    EXPECT_EQ(rodar(controller->informarQuantidadeComAtalho(QStringLiteral("99999999999"))), QStringLiteral("O valor máximo é 999.999.999.999"));

    // Above 999 asks; cancelling keeps everything, confirming takes the answer.
    controller->setTextoPesquisa(QStringLiteral("1500"));
    // Two answers for two attempts: the first cancels, the second gives 1200. The quantity must
    // become the answered 1200 and not the 1500 that was typed.
    ui.confirmacoes = {std::nullopt, 1200.0};
    ASSERT_EQ(rodar(controller->informarQuantidadeComAtalho(QStringLiteral("1500"))), QString());
    EXPECT_EQ(controller->quantidadeItemAInserir.peek(), 1);
    EXPECT_EQ(controller->textoPesquisa.peek(), QStringLiteral("1500"));
    ASSERT_EQ(rodar(controller->informarQuantidadeComAtalho(QStringLiteral("1500"))), QString());
    EXPECT_EQ(controller->quantidadeItemAInserir.peek(), 1200);
    EXPECT_TRUE(controller->textoPesquisa.peek().isEmpty());
    EXPECT_EQ(ui.chamadas.count(QStringLiteral("confirmar 1500")), 2);
    // A small number goes through without a question; the log of calls would show "confirmar 5"
    // otherwise.
    ASSERT_EQ(rodar(controller->informarQuantidadeComAtalho(QStringLiteral("5"))), QString());
    EXPECT_EQ(ui.chamadas.count(QStringLiteral("confirmar 5")), 0);
}

// The steps share one controller, so the quantity is set again before the cases that depend on it.
// The item count is checked along the way to show which prompts added something and which did not.
TEST_F(PdvControllerTest, EntryAsksWhatTheProductLacksAndACancelledPromptAddsNothing)
{
    catalogo();
    abrirCaixa();
    carregar();
    // Finds a product by id in the loaded catalogue. It gives a null pointer when the id is
    // missing, so the ids used must be part of the seeded data.
    auto produto = [&](const QString& id) {
        for (const ProdutoPtr& p : controller->produtos())
            if (p->base.id == id) return p;
        return ProdutoPtr();
    };
    controller->setQuantidadeItemAInserir(4);

    // Without price: the price first; cancelling adds nothing and keeps the quantity.
    ui.precos = {std::nullopt};
    EXPECT_EQ(rodar(controller->adicionarProduto(produto(sacola))), QString());
    EXPECT_TRUE(itens().empty());
    EXPECT_EQ(controller->quantidadeItemAInserir.peek(), 4);
    ui.precos = {0.5};
    EXPECT_EQ(rodar(controller->adicionarProduto(produto(sacola))), QString());
    ASSERT_EQ(itens().size(), 1u);
    EXPECT_DOUBLE_EQ(itens()[0]->valorUnitario.peek(), 0.5);
    EXPECT_DOUBLE_EQ(itens()[0]->qtd.peek(), 4.0);
    EXPECT_EQ(controller->quantidadeItemAInserir.peek(), 1);

    // A unit with decimals asks the quantity (no checkout scale set up); the shortcut does not apply.
    controller->setQuantidadeItemAInserir(3);
    ui.quantidades = {0.25};
    EXPECT_EQ(rodar(controller->adicionarProduto(produto(queijoKg))), QString());
    ASSERT_EQ(itens().size(), 2u);
    EXPECT_DOUBLE_EQ(itens()[1]->qtd.peek(), 0.25);
    // The 3 was not applied, since the quantity came from the prompt, but it is still reset and
    // does not wait for a later product.
    EXPECT_EQ(controller->quantidadeItemAInserir.peek(), 1);

    // A typed quantity worth less than a cent is refused by the dialog's check.
    ui.quantidades = {0.0001};
    EXPECT_EQ(rodar(controller->adicionarProduto(produto(queijoKg))),
              QStringLiteral("Quantidade muito baixa.\nValor em reais deve ser maior ou igual a 1 centavo."));
    EXPECT_EQ(itens().size(), 2u);

    // Multi-flavour: the flavour branch adds nothing here (no flavours), and the quantity goes back to 1.
    controller->setQuantidadeItemAInserir(2);
    EXPECT_EQ(rodar(controller->adicionarProduto(produto(pizza))), QString());
    EXPECT_EQ(controller->quantidadeItemAInserir.peek(), 1);
    EXPECT_EQ(itens().size(), 2u);
}

TEST_F(PdvControllerTest, OnlyProductsWithStockAreListedAndFoundWhenTheSettingSaysSo)
{
    catalogo();
    abrirCaixa();
    AppConfigDto c;
    // The table is emptied before the new settings are saved, and both steps come before carregar
    // because the setting decides which products the load reads.
    db().execute(QStringLiteral("DELETE FROM app_config"));
    c.apenasProdutosComEstoque = true;
    appConfig->saveOrUpdate(c);
    carregar();
    EXPECT_FALSE(descricoesFiltradas().contains(QStringLiteral("Bolo de fubá")));
    EXPECT_TRUE(descricoesFiltradas().contains(QStringLiteral("Pizza meio a meio")));  // multi-flavour whatever its stock
    controller->setTextoPesquisa(QStringLiteral("222"));
    EXPECT_EQ(rodar(controller->enterPressed()), QStringLiteral("Nenhum produto encontrado com o código de barras: '222'"));

    // The grid/list choice is stored and read back at the next load.
    controller->alterarLayoutProdutos(false);
    // A second controller has no memory of the first, and the grid is the default, so a false here
    // can come only from the stored choice.
    auto outro = novoController();
    ASSERT_EQ(rodar(outro->load(EnumTipoVenda::negociacao, std::nullopt, nullptr, nullptr)), QString());
    EXPECT_FALSE(outro->exibirProdutosEmGrid.peek());
}

// Goes through the gates in order: the user's own confirmation, then the cancel right, then a
// supervisor when that right is missing. A "no" at any of them leaves the item as it was.
TEST_F(PdvControllerTest, DeletingAnItemNeedsTheCancelRightOrASupervisor)
{
    catalogo();
    abrirCaixa();
    carregar();
    controller->setTextoPesquisa(QStringLiteral("7890000000017"));
    ASSERT_EQ(rodar(controller->enterPressed()), QString());
    VendaItemPtr item = itens()[0];

    ui.deletar = false;
    ASSERT_EQ(rodar(controller->deletarItem(item)), QString());
    EXPECT_FALSE(item->cancelado.peek());

    ui.deletar = true;
    ambiente->podeCancelar = false;
    ui.supervisor = {false};
    ASSERT_EQ(rodar(controller->deletarItem(item)), QString());
    EXPECT_FALSE(item->cancelado.peek());
    // The text given to the supervisor names the item and its value. The space after R$ is a
    // no-break space, U+00A0, so typing an ordinary one here would make the comparison fail.
    EXPECT_EQ(ui.ultimaPermissao, QStringLiteral("Permissão concedida para excluir o item Café Expresso com valor R$\u00a03,00 | "
                                                 "Usuário sem permissão para efetuar o cancelamento."));
    ui.supervisor = {true};
    ASSERT_EQ(rodar(controller->deletarItem(item)), QString());
    EXPECT_TRUE(item->cancelado.peek());
    // A cancelled item stays in the sale and its total no longer counts.
    EXPECT_EQ(itens().size(), 1u);
    EXPECT_DOUBLE_EQ(controller->venda.peek()->valorTotal(), 0.0);
    EXPECT_TRUE(controller->botaoConcluirVisible());
}

// Changes an item already in the sale. Five units at 3.00 must bring the sale's total to 15.00,
// which shows that the total follows the item's quantity.
TEST_F(PdvControllerTest, ItemMenuQuantityAndNote)
{
    catalogo();
    abrirCaixa();
    carregar();
    controller->setTextoPesquisa(QStringLiteral("7890000000017"));
    ASSERT_EQ(rodar(controller->enterPressed()), QString());
    VendaItemPtr item = itens()[0];
    ui.quantidades = {5.0};
    ASSERT_EQ(rodar(controller->alterarQuantidadeItem(item)), QString());
    EXPECT_DOUBLE_EQ(item->qtd.peek(), 5.0);
    EXPECT_DOUBLE_EQ(controller->venda.peek()->valorTotal(), 15.0);

    // Blanks around a note are cut off, and a note made of blanks alone removes the note instead
    // of storing an empty text.
    ui.observacao = QStringLiteral("  sem açúcar  ");
    ASSERT_EQ(rodar(controller->observacaoItem(item)), QString());
    EXPECT_EQ(item->observacao.peek(), QStringLiteral("sem açúcar"));
    ui.observacao = QStringLiteral("   ");
    ASSERT_EQ(rodar(controller->observacaoItem(item)), QString());
    EXPECT_FALSE(item->observacao.peek().has_value());

    // A stored item's quantity cannot change.
    BaseStoreFields base = item->base.peek();
    // A creation time is what makes the item count as stored. base is a copy, so it has to be
    // assigned back for the item to take the change.
    base.dataHoraCriado = QDateTime::currentDateTime();
    item->base = base;
    EXPECT_EQ(rodar(controller->alterarQuantidadeItem(item)), QStringLiteral("Não é possível alterar a quantidade do produto salvo."));
}

// The fixture's controller gets no payment pages here, and the request must end in a message
// rather than fail on a missing page.
TEST_F(PdvControllerTest, PaymentHandOffRefusesWithoutThePaymentPages)
{
    novoController();
    EXPECT_EQ(rodar(controller->pagamento()), QStringLiteral("Pagamento indisponível nesta tela."));
}

TEST(PdvControllerTexts, AddOnGroupHint)
{
    // The first two numbers are a lower and an upper bound. A lower bound of 0 is left out of the
    // text, 1 and 3 give "de 1 até 3", while 2 and 3 fall back to the general wording. A fraction
    // is written with a decimal comma, as in 2,5.
    const std::vector<std::tuple<double, double, QString>> casos = {
        {0, 0, QStringLiteral("Escolha os complementos")},      {0, 1, QStringLiteral("Escolha o complemento")},
        {1, 1, QStringLiteral("Escolha 1 complemento")},        {0, 3, QStringLiteral("Escolha até 3 complementos")},
        {1, 3, QStringLiteral("Escolha de 1 até 3 complementos")}, {2, 3, QStringLiteral("Escolha os complementos")},
        {2, 1, QStringLiteral("Escolha os complemento")},       {0, 2.5, QStringLiteral("Escolha até 2,5 complementos")},
    };
    for (const auto& [m, M, texto] : casos) EXPECT_EQ(PdvController::setSubtitulo(m, M), texto) << m << " " << M;
}

}  // namespace
