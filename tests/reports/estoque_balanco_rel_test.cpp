/*
 * Checks the stock-count report from stored data to screen: the rows and totals the controller
 * derives, the report it describes, the PDF it exports and the page that shows it. The fixture
 * fills a database with products, costs and counts, and its helpers run coroutines to their end,
 * flatten rows into one string and host a page in a window. Expected texts and totals are worked
 * out from that seed, so a change there shifts them in several tests. The last two tests use the
 * same fixture for the stock page's bounds and the minimum-stock list.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QListView>
#include <QToolButton>
#include <QVBoxLayout>

#include "../estoque/balanco_fixture.h"
#include "component_test.h"
#include "db_test.h"
#include "modules/estoque/submodules/balanco_estoque/repositories/balanco_estoque_repository_local.h"
#include "modules/produto/components/busca/produto_select_widget.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/relatorios/components/card_totalizadores.h"
#include "modules/relatorios/components/relatorio_frame.h"
#include "modules/relatorios/submodules/estoque/estoque_rel_controller.h"
#include "modules/relatorios/submodules/estoque/estoque_rel_page.h"
#include "modules/relatorios/submodules/estoque_balanco/estoque_balanco_controller.h"
#include "modules/relatorios/submodules/estoque_balanco/estoque_balanco_page.h"
#include "modules/relatorios/submodules/estoque_minimo/estoque_minimo_controller.h"
#include "report_test_support.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/filtros/filtros_widget.h"
#include "shared/components/form/numeric_up_down_form_field_widget.h"
#include "shared/components/ui_sound.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/exportar_button_widget.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/db_time.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// The parse result is dereferenced unchecked, so a literal must be one DbTime can read, in the
// form 2026-05-10T09:00:00.000.
QDateTime em(const char* texto) { return *DbTime::parse(QString::fromLatin1(texto)); }

// Three products and four counts on 10 May: two finalised that day (the second at 23:59:30),
// one pending, one finalised at the next midnight.
class EstoqueBalancoRelTest : public DbTest {
protected:
    void SetUp() override
    {
        // Runs ahead of the inserts, which go through db().
        DbTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        // A handler that does nothing stands in for the length of the test; TearDown takes it out
        // again.
        UiSound::setBeepErrorHandler([] {});
        // The last number is the stock on hand; the minimum-stock test reads Farinha's back as 12.
        balanco_teste::inserir(db(), {QStringLiteral("farinha"), QStringLiteral("Farinha"), QStringLiteral("UN"), 12});
        balanco_teste::inserir(db(), {QStringLiteral("acucar"), QStringLiteral("Açúcar"), QStringLiteral("KG"), 1});
        balanco_teste::inserir(db(), {QStringLiteral("ovos"), QStringLiteral("Ovos"), QStringLiteral("UN"), 30});
        // Costs turn differences into money: -2 of Farinha at 5 is -10, 0.5 of Açúcar at 3 is 1.5,
        // -1 of Ovos at 0.5 is -0.5.
        custo(QStringLiteral("farinha"), 5);
        custo(QStringLiteral("acucar"), 3);
        custo(QStringLiteral("ovos"), 0.5);
        // Farinha counted twice (4 + 6 against 12); a gain; no difference.
        contagem("2026-05-10T09:00:00.000", EnumStatusBalancoEstoque::finalizado,
                 {balanco_teste::item(QStringLiteral("farinha"), 4, 12), balanco_teste::item(QStringLiteral("acucar"), 1.5, 1), balanco_teste::item(QStringLiteral("ovos"), 30, 30),
                  balanco_teste::item(QStringLiteral("farinha"), 6, 12)});
        // If pending counts were read, this one would show as 1 - 12 = -11.
        contagem("2026-05-10T12:00:00.000", EnumStatusBalancoEstoque::pendente, {balanco_teste::item(QStringLiteral("farinha"), 1, 12)});
        // 10 against 12 is -2, the same as the 4 + 6 of the morning, so the two Farinha rows of
        // the day are told apart by their time.
        contagem("2026-05-10T23:59:30.000", EnumStatusBalancoEstoque::finalizado, {balanco_teste::item(QStringLiteral("farinha"), 10, 12)});
        // The first instant outside 10 May; its loss of one egg appears once the filter has no
        // end.
        contagem("2026-05-11T00:00:00.000", EnumStatusBalancoEstoque::finalizado, {balanco_teste::item(QStringLiteral("ovos"), 29, 30)});
    }
    // Screen first, database last: open routes are dismissed, then the window goes with the page
    // inside it, and the base class is torn down after both.
    void TearDown() override
    {
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        host.reset();
        settle();
        UiSound::setBeepErrorHandler(nullptr);
        DbTest::TearDown();
    }
    // Writes the price straight to the product's row, so a test can change it under counts that
    // are already saved.
    void custo(const QString& id, double valor)
    {
        db().execute(QStringLiteral("UPDATE produto SET preco_custo = ? WHERE id_produto = ?"), {valor, id});
    }
    // Saves one count through the repository. The same moment is put on the count and on its
    // items, replacing whatever balanco() set, so the period filter and the row times have a known
    // value to work on.
    void contagem(const char* quando, EnumStatusBalancoEstoque status, std::vector<BalancoEstoqueItemDto> itens)
    {
        BalancoEstoqueDto b = balanco_teste::balanco(std::move(itens), status);
        b.base.dataHoraCriado = em(quando);
        for (BalancoEstoqueItemDto& i : b.itens) i.base.dataHoraCriado = em(quando);
        BalancoEstoqueRepositoryLocal().save(b);
    }
    // The lambda reads the fixture's company when it is called, not when the controller is built,
    // so a test may fill it in later. It holds this, so the controller must not ask for the
    // company once the fixture is gone.
    std::shared_ptr<EstoqueBalancoController> controle()
    {
        EstoqueBalancoController::Ambiente a;
        a.dadosEmpresa = [this] { return empresa; };
        return std::make_shared<EstoqueBalancoController>(
            std::make_shared<EstoqueBalancoService>(std::make_shared<BalancoEstoqueRepositoryLocal>()), std::move(a));
    }
    // Runs a coroutine to its end, for 10 seconds at most, and rethrows its error so that a test
    // can catch it as if the call were plain. The ASSERT leaves this helper alone: after a timeout
    // the failure is recorded and the test carries on behind the call.
    static void esperar(QCoro::Task<void> t)
    {
        auto o = startTask(std::move(t));
        ASSERT_TRUE(waitUntil([&] { return o->done; }, 10000));
        if (o->error) std::rethrow_exception(o->error);
    }
    // Carries just what the tests' product filter uses: the id, and the description that the
    // report's filter line prints.
    static ProdutoDto produto(const QString& id, const QString& descricao)
    {
        ProdutoDto p = ProdutoDto::novo();
        p.base.id = id;
        p.descricao = descricao;
        return p;
    }
    // "product difference cost" of every row.
    static QString linhas(const EstoqueBalancoController& c)
    {
        // arg() prints a double in its short form with a decimal point whatever the locale, so
        // -2.0 reads "-2" and 0.5 reads "0.5".
        QStringList out;
        for (const BalancoEstoqueRelLinha& l : c.balancosItens())
            out << QStringLiteral("%1 %2 %3").arg(l.produto).arg(l.quebra).arg(l.custo());
        return out.join(QStringLiteral(", "));
    }
    // Puts the page in a fresh window of the given size. An earlier window is destroyed with its
    // page, so pointers into it must not be kept.
    void mostrar(QWidget* page, int w, int h)
    {
        host = std::make_unique<QWidget>();
        host->setProperty("page", true);
        auto* l = new QVBoxLayout(host.get());
        // Without margins the page gets the full width asked for, which the card's width check
        // relies on.
        l->setContentsMargins(0, 0, 0, 0);
        // The layout makes the host the page's parent and so its owner; a test that creates a page
        // with new must not delete it.
        l->addWidget(page);
        host->resize(w, h);
        host->show();
        host->activateWindow();
        // Key events and focus need an active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(host.get()));
        settle();
    }
    // Resizes the window in place, so the page keeps its rows and filter while its layout changes.
    void tamanho(int w, int h)
    {
        host->resize(w, h);
        settle();
    }
    // Saves a picture to QUELVO_SCREENSHOT_DIR, or to the test's work folder when that is unset or
    // empty. No expectation depends on it.
    void shot(const QString& nome)
    {
        const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
        host->window()->grab().save((dir.isEmpty() ? workDir() : dir) + QStringLiteral("/relatorio_") + nome + QStringLiteral(".png"));
    }

    // Empty until a test fills it, which is how the case without a company is set up.
    std::optional<DadosEmpresaDto> empresa;
    std::unique_ptr<QWidget> host;
};

// Takes one controller through four filters in turn: a day, one product, no limits, and a period
// that runs backwards. The product filter also shows that Farinha's two entries in the morning
// count are netted first, 4 + 6 - 12 = -2, and give one row instead of two.
TEST_F(EstoqueBalancoRelTest, FinalisedCountsOfThePeriodGiveOneRowPerProductAndCount)
{
    auto c = controle();
    // Today's preset: its end is 23:59:59, so the count of 23:59:30 is the day's; midnight is not.
    FiltroPeriodoController hoje([] { return em("2026-05-10T15:00:00.000"); });
    hoje.setHoje();
    // The exclusive end less one millisecond is the last instant of the day, because the end
    // handed to the controller still belongs to the period.
    esperar(c->filtrar(hoje.dataHoraInicial.peek(), hoje.fimExclusivo()->addMSecs(-1), std::nullopt));
    // Newest count first; in a count, losses, gains, then no difference.
    EXPECT_EQ(linhas(*c), QStringLiteral("Farinha -2 -10, Farinha -2 -10, Açúcar 0.5 1.5, Ovos 0 0"));
    // Row 0 is the late count and row 2 belongs to the morning one, so both the order and the unit
    // carried along are checked.
    EXPECT_EQ(c->balancosItens()[0].dataHoraCriado, em("2026-05-10T23:59:30.000"));
    EXPECT_EQ(c->balancosItens()[2].unidade, QStringLiteral("KG"));
    const EstoqueBalancoController::Totais& t = c->totais();
    // Losses and gains are summed apart: -2 - 2 = -4 and -10 - 10 = -20 on one side, 0.5 and 1.5
    // on the other. The net cost is -20 + 1.5 = -18.5.
    EXPECT_DOUBLE_EQ(t.qtdNegativa, -4);
    EXPECT_DOUBLE_EQ(t.valorTotalNegativo, -20);
    EXPECT_DOUBLE_EQ(t.qtdPositiva, 0.5);
    EXPECT_DOUBLE_EQ(t.valorTotalPositivo, 1.5);
    EXPECT_DOUBLE_EQ(c->custoTotalDeQuebra(), -18.5);

    // One product: its rows only, one per finalised count holding it (the pending one never).
    esperar(c->filtrar(std::nullopt, std::nullopt, produto(QStringLiteral("farinha"), QStringLiteral("Farinha"))));
    EXPECT_EQ(linhas(*c), QStringLiteral("Farinha -2 -10, Farinha -2 -10"));
    // The cost is today's: a new price changes old counts.
    custo(QStringLiteral("farinha"), 7);
    esperar(c->filtrar(std::nullopt, std::nullopt, std::nullopt));
    // Without limits the count of 11 May comes in and leads as the newest: 29 - 30 = -1, worth
    // -0.5. At the new price both Farinha rows are -2 x 7 = -14.
    EXPECT_EQ(linhas(*c), QStringLiteral("Ovos -1 -0.5, Farinha -2 -14, Farinha -2 -14, Açúcar 0.5 1.5, Ovos 0 0"));

    // A start after the end: the message, the rows kept.
    try {
        esperar(c->filtrar(em("2026-05-11T00:00:00.000"), em("2026-05-10T00:00:00.000"), std::nullopt));
        // Reached when nothing was thrown; without it a missing error would pass unnoticed.
        ADD_FAILURE() << "período invertido";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Data inicial deve ser menor ou igual a data final."));
    }
    // Still the five rows of the filter without limits: the refused call neither cleared them nor
    // left the loading flag on.
    EXPECT_EQ(c->balancosItens().size(), 5u);
    EXPECT_TRUE(c->filtrado.peek());
    EXPECT_FALSE(c->isLoading.peek());
}

// The same controller first refuses the report and then builds it once the company is set, which
// shows the lookup takes place when the report is made.
TEST_F(EstoqueBalancoRelTest, TheReportNeedsTheCompanyAndNetsLossesAndGains)
{
    auto c = controle();
    esperar(c->filtrar(em("2026-05-10T00:00:00.000"), em("2026-05-10T23:59:59.999"), produto(QStringLiteral("farinha"), QStringLiteral("Farinha"))));
    try {
        c->gerarReport();
        ADD_FAILURE() << "sem empresa";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Dados da empresa não encontrados."));
    }
    empresa = DadosEmpresaDto{};
    empresa->nome = QStringLiteral("Padaria Trigo");
    // No receipt settings at all: the defaults.
    auto r = c->gerarReport();
    EXPECT_EQ(r->title, QStringLiteral("Balanço de estoque"));
    EXPECT_EQ(r->subtitle, QStringLiteral("Padaria Trigo"));
    QStringList filtros;
    for (const ReportFilter& f : r->filters) filtros << f.label + f.value;
    // The end of 23:59:59.999 is cut to the minute, not rounded up to the next day.
    EXPECT_EQ(filtros.join('|'), QStringLiteral("Período: 10/05/2026 00:00 até 10/05/2026 23:59|Produto: Farinha"));
    QStringList colunas;
    // An asterisk marks a column the report totals. The unit price has none, as a sum of prices
    // would mean nothing.
    for (const ReportColumn& col : r->columns) colunas << col.title + (col.totalizar ? QStringLiteral("*") : QString());
    EXPECT_EQ(colunas.join('|'),
              QStringLiteral("Data e hora|Produto|Diferença\nnegativa*|Diferença\npositiva*|Preço de custo R$|Custo total R$*"));

    // A loss fills the negative column and a gain the positive one, with 0 in the other. The cost
    // keeps the sign: -2 x 5 = -10 and 0.5 x 5 = 2.5.
    const struct {
        double quebra;
        double negativa, positiva, custo;
    } casos[] = {{-2, -2, 0, -10}, {0.5, 0, 0.5, 2.5}, {0, 0, 0, 0}};
    for (const auto& k : casos) {
        // Cells come in the order of the columns above: 0 is the date, 2 and 3 the differences, 5
        // the total cost.
        const auto row = r->toRow({em("2026-05-10T09:00:00.000"), QStringLiteral("X"), QStringLiteral("UN"), k.quebra, 5});
        EXPECT_EQ(row[0].toString(), QStringLiteral("10/05/2026 09:00"));
        EXPECT_DOUBLE_EQ(row[2].toDouble(), k.negativa) << k.quebra;
        EXPECT_DOUBLE_EQ(row[3].toDouble(), k.positiva) << k.quebra;
        EXPECT_DOUBLE_EQ(row[5].toDouble(), k.custo) << k.quebra;
    }

    // A period with one bound is worded after the bound it has, and one with neither gives no
    // filter line.
    const struct {
        std::optional<QDateTime> inicio, fim;
        const char* linha;
    } periodos[] = {{em("2026-05-10T00:00:00.000"), std::nullopt, "Período: a partir de 10/05/2026 00:00"},
                    {std::nullopt, em("2026-05-10T23:59:59.999"), "Período: até 10/05/2026 23:59"},
                    {std::nullopt, std::nullopt, ""}};
    for (const auto& p : periodos) {
        esperar(c->filtrar(p.inicio, p.fim, std::nullopt));
        QStringList f;
        for (const ReportFilter& x : c->filtros()) f << x.label + x.value;
        // The literals hold accented letters, so their bytes are read as UTF-8.
        EXPECT_EQ(f.join('|'), QString::fromUtf8(p.linha));
    }
}

// Goes through the real export and reads the text of the finished file with pdftotext, which has
// to be installed.
TEST_F(EstoqueBalancoRelTest, ThePdfReadsBack)
{
    reports_test::ScriptedShare share;
    // The scripted answer to the question of how to share; with it, the file's address ends up
    // among the opened URLs.
    share.ui.modes = {EnumSharingMode::SO};
    empresa = DadosEmpresaDto{};
    empresa->nome = QStringLiteral("Padaria Trigo");
    EstoqueBalancoController::Ambiente a;
    a.dadosEmpresa = [this] { return empresa; };
    a.report = share.environment(workDir(), em("2026-05-12T10:00:00.000"));
    EstoqueBalancoController c(std::make_shared<EstoqueBalancoService>(std::make_shared<BalancoEstoqueRepositoryLocal>()), std::move(a));
    esperar(c.filtrar(em("2026-05-10T00:00:00.000"), em("2026-05-10T23:59:59.999"), std::nullopt));
    reports_test::concluir(c.exportarParaPdf());
    // Guards the access to the first element below.
    ASSERT_EQ(share.urls.opened.size(), 1);
    const QString pdf = share.urls.opened[0].toLocalFile();
    // With REPORTS_SHOT_DIR set, a copy stays for viewing; QFile::copy does not overwrite a file
    // of that name.
    if (const QString dir = qEnvironmentVariable("REPORTS_SHOT_DIR"); !dir.isEmpty()) QFile::copy(pdf, dir + QStringLiteral("/estoque_balanco.pdf"));
    // The final dash sends the text to standard output, and -layout keeps a table row on one line.
    const QString texto = reports_test::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Covers title, company, period, a row of the late count, accents, a heading and the net cost
    // of 18.50 in the Brazilian format.
    for (const QString& t : {QStringLiteral("Balanço de estoque"), QStringLiteral("Padaria Trigo"), QStringLiteral("Período:"),
                             QStringLiteral("10/05/2026 23:59"), QStringLiteral("Açúcar"), QStringLiteral("Preço de custo R$"),
                             QStringLiteral("18,50")})
        EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
    EXPECT_FALSE(c.gerandoRelatorio.peek());
}

// Walks the page through its states in order: not filtered, rows, exporting, loading, empty. Each
// step starts from what the one before left on screen.
TEST_F(EstoqueBalancoRelTest, TheScreenStartsOnTodayAndShowsRowsCardAndOverlays)
{
    auto c = controle();
    auto produtoCtl = std::make_shared<ProdutoSelectWidgetController>();
    // The clock is fixed to the seeded day, so "today" has counts whenever the test runs.
    auto* page = new EstoqueBalancoPage(c, produtoCtl, [] { return em("2026-05-10T15:00:00.000"); });
    mostrar(page, 400, 480);
    EXPECT_EQ(page->periodo().dataHoraInicial.peek(), em("2026-05-10T00:00:00.000"));
    EXPECT_EQ(page->frame()->corpoAtual(), page->frame()->semFiltragem());
    // The filter drawer opens without a click, so the test waits for it.
    ASSERT_TRUE(waitUntil([&] { return page->frame()->filtros()->drawerOpen(); }));
    settle();
    shot(QStringLiteral("balanco_filtros_400"));

    esperar(page->aplicarFiltros());
    // The filter was applied by a direct call and not from the drawer, so what is still open is
    // closed here.
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    settle();
    ASSERT_EQ(page->frame()->lista()->model()->rowCount(), 4);
    EXPECT_TRUE(page->frame()->exportar()->isVisible());
    // The newest count comes first: Farinha at 23:59:30, shown to the minute.
    const RelatorioLinha primeira = page->frame()->linha(0);
    EXPECT_EQ(primeira.valor, QStringLiteral("-2 UN"));
    EXPECT_EQ(primeira.subs[0].esquerda, QStringLiteral("10/05/2026 23:59"));
    EXPECT_EQ(primeira.subs[1].esquerda, QStringLiteral("Preço de custo: ") + DoubleExtension::money(5));
    EXPECT_EQ(primeira.subs[1].direita, DoubleExtension::money(-10));
    CardTotalizadores* card = page->frame()->card();
    // The card picks its labels by its own width: short ones up to this limit, long ones beyond
    // it.
    EXPECT_LE(card->width(), EstoqueBalancoPage::kLarguraCardRotulosLongos);
    EXPECT_EQ(card->leftLabel()->text(), QStringLiteral("Negativa"));
    // Quantity and money share one label, split by a line break.
    EXPECT_EQ(card->leftValue()->text(), QStringLiteral("-4\n") + DoubleExtension::money(-20));
    EXPECT_EQ(card->rightValue()->text(), QStringLiteral("0,5\n") + DoubleExtension::money(1.5));
    shot(QStringLiteral("balanco_linhas_400"));
    // The keyboard walks the rows.
    page->frame()->lista()->setFocus();
    // Down needs a current row to start from; from row 0 it must land on row 1.
    page->frame()->lista()->setCurrentIndex(page->frame()->lista()->model()->index(0, 0));
    QTest::keyClick(page->frame()->lista(), Qt::Key_Down);
    EXPECT_EQ(page->frame()->lista()->currentIndex().row(), 1);
    tamanho(1280, 720);
    EXPECT_GT(card->width(), EstoqueBalancoPage::kLarguraCardRotulosLongos);
    EXPECT_EQ(card->leftLabel()->text(), QStringLiteral("Diferença negativa"));
    EXPECT_EQ(card->rightLabel()->text(), QStringLiteral("Diferença positiva"));
    shot(QStringLiteral("balanco_linhas_1280"));

    // Sets the flag alone, so the overlay can be read without an export running.
    c->setGerandoRelatorio(true);
    settle();
    ASSERT_NE(page->frame()->carregando(), nullptr);
    EXPECT_EQ(page->frame()->carregando()->text(), QStringLiteral("Gerando relatório."));
    shot(QStringLiteral("balanco_exportando_1280"));
    c->setGerandoRelatorio(false);
    // The flag is observable state and is changed inside action().
    action([&] { c->isLoading = true; });
    settle();
    EXPECT_EQ(page->frame()->carregando()->text(), QStringLiteral("Carregando balanço"));
    action([&] { c->isLoading = false; });

    // A day without counts: the empty state, no export.
    page->periodo().setDataHoraInicial(em("2026-05-12T00:00:00.000"));
    page->periodo().setDataHoraFinal(em("2026-05-12T23:59:59.000"));
    esperar(page->aplicarFiltros());
    settle();
    // A filter that finds nothing shows another body than a page not filtered yet.
    EXPECT_EQ(page->frame()->corpoAtual(), page->frame()->vazio());
    EXPECT_FALSE(page->frame()->exportar()->isVisible());
    shot(QStringLiteral("balanco_vazio_1280"));
    tamanho(400, 480);
    shot(QStringLiteral("balanco_vazio_400"));
}

TEST_F(EstoqueBalancoRelTest, TheStockBoundsStepByZeroWhileBlankAndByOneOnceTyped)
{
    EstoqueRelController::Ambiente a;
    auto* page = new EstoqueRelPage(std::make_shared<EstoqueRelController>(std::make_shared<EstoqueRelService>(), std::move(a)), nullptr);
    mostrar(page, 1280, 720);
    const QList<NumericUpDownFormFieldWidget*> campos = page->findChildren<NumericUpDownFormFieldWidget*>();
    ASSERT_EQ(campos.size(), 2);
    // findChildren follows the order of the widget tree, so the first field is the lower bound;
    // the checks on page->minimo() confirm it.
    NumericUpDownFormFieldWidget* minimo = campos[0];
    // Blank: a step writes 0 instead of jumping to 1.
    minimo->increaseButton()->click();
    EXPECT_EQ(page->minimo()->text(), QStringLiteral("0"));
    minimo->increaseButton()->click();
    EXPECT_EQ(page->minimo()->text(), QStringLiteral("1"));
    // Two steps down from 1 pass 0 and reach -1, so the field has no floor at zero.
    minimo->decreaseButton()->click();
    minimo->decreaseButton()->click();
    EXPECT_EQ(page->minimo()->text(), QStringLiteral("-1"));
    // Cleared, the field counts as blank again, and a step down also writes 0 instead of -1.
    minimo->edit()->clear();
    minimo->decreaseButton()->click();
    EXPECT_EQ(page->minimo()->text(), QStringLiteral("0"));
}

// The list reads only what it shows; the edit page gets the product's whole record.
TEST_F(EstoqueBalancoRelTest, AMinimumStockRowOpensTheProductsWholeRecord)
{
    // A minimum of 20 over a stock of 12 makes Farinha the one product the list returns.
    db().execute(QStringLiteral("UPDATE produto SET qtd_estoque_minimo = 20 WHERE id_produto = 'farinha'"));
    std::vector<QVariantMap> abertas;
    EstoqueMinimoController::Ambiente a;
    // Stands in for navigation and keeps the arguments. The controller holds this lambda, so
    // abertas is declared before it and outlives it.
    a.abrir = [&abertas](QString, QVariantMap args) -> QCoro::Task<QVariant> {
        abertas.push_back(args);
        co_return QVariant();
    };
    EstoqueMinimoController c(std::make_shared<EstoqueMinimoService>(std::make_shared<ProdutoRepositoryLocal>()), std::move(a));
    esperar(c.carregarProdutosEstoqueMinimo());
    ASSERT_EQ(c.produtos().size(), 1u);
    EXPECT_EQ(EstoqueMinimoController::estoqueAtualTexto(c.produtos()[0]), QStringLiteral("12"));
    esperar(c.toProdutoRoute(c.produtos()[0]));
    ASSERT_EQ(abertas.size(), 1u);
    // value() gives a default product if the key is missing or holds another type, so the
    // description check below also proves that the argument arrived.
    const ProdutoDto aberto = abertas[0].value(QStringLiteral("produto")).value<ProdutoDto>();
    EXPECT_EQ(aberto.descricao, QStringLiteral("Farinha"));
    // The cost set in SetUp, read from the stored record.
    EXPECT_DOUBLE_EQ(aberto.precoCusto, 5);
    EXPECT_TRUE(aberto.prodGrupo->base.id.has_value());
}

}  // namespace
