/*
 * Walks the pages of the number-void feature in a real window: from the list to the form, on to
 * the search for unused numbers, back to the form with the chosen number, and after saving to the
 * list again. The application's own root module is used, with the void service replaced by an
 * in-memory fake that the fixture shares, so the test can inspect what the pages sent and stored.
 * Settings come from the test database. Pages load asynchronously, so each step waits for a
 * visible result before it goes on.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QListView>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

#include "app_module.h"
#include "db_test.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "modules/nota_fiscal_inutilizacao/controllers/nota_fiscal_inutilizacao_busca_controller.h"
#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_module.h"
#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_service.h"
#include "modules/nota_fiscal_inutilizacao/pages/nota_fiscal_inutilizacao_cadastro_page.h"
#include "modules/nota_fiscal_inutilizacao/pages/nota_fiscal_inutilizacao_numeracoes_nao_utilizadas_page.h"
#include "nota_fiscal_support.h"
#include "root_view.h"
#include "shared/components/filtros/filtros_widget.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/list/default_list.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/components/widgets/drop_down_button_widget.h"

namespace {

// Keeps sent and stored voids in separate lists, because the form must do both: first send, then
// store what the send returned.
struct ServicoFalso : INotaFiscalInutilizacaoService {
    std::vector<NotaFiscalInutilizacaoDto> guardadas;
    std::vector<NotaFiscalInutilizacaoDto> enviadas;
    NotaFiscalInutilizacaoDto inutilizar(NotaFiscalInutilizacaoDto r) override
    {
        enviadas.push_back(r);
        // The exchange data is assigned first so that there is an object to take the protocol
        // number.
        r.autorizacao = DadosEnvioNotaFiscal{};
        r.autorizacao->protocolo = 135;
        return r;
    }
    // The first number depends on the lower bound: a search from 50 gives 51 and 57, so the page
    // shows which bound it passed on.
    std::vector<int> numeracoesNaoUtilizadas(EnumModelo, int, int inicial, int) override { return {inicial + 1, 57}; }
    std::vector<NotaFiscalSerieDto> getSeriesComNotasEmitidas() override
    {
        // Two of the three series are NFC-e. Series 2 runs from 50 to 120, and its 50 is the
        // number quoted later in the text beside the switch.
        return {{EnumModelo::NFe, 1, 3, 1, 3}, {EnumModelo::NFCe, 2, 60, 50, 120}, {EnumModelo::NFCe, 5, 1, 1, 1}};
    }
    std::vector<NotaFiscalInutilizacaoDto> getAll() override { return guardadas; }
    NotaFiscalInutilizacaoDto saveOrUpdate(NotaFiscalInutilizacaoDto r) override
    {
        r.base.generateInitialFields();
        // Added at the end and returned in that order by getAll, so the fake itself does not put
        // the newest first.
        guardadas.push_back(r);
        return r;
    }
};

// Builds a stored void of six numbers, dated `dias` days after 10 March 2026. With 5 and 200 it
// covers 200 to 205 on 15 March, the values the list tile must show.
NotaFiscalInutilizacaoDto antiga(int dias, int ini)
{
    NotaFiscalInutilizacaoDto d;
    d.base.generateInitialFields();
    d.modelo = EnumModelo::NFCe;
    d.serie = 1;
    d.numeracaoInicial = ini;
    d.numeracaoFinal = ini + 5;
    d.justificativa = QStringLiteral("Falha no sistema de vendas");
    d.dataInutilizacao = QDateTime(QDate(2026, 3, 10).addDays(dias), QTime(10, 0));
    return d;
}

// The application's root module plus what the test needs: the fake service under the real
// interface, and a route to the feature's module.
class Raiz : public AppModule {
public:
    explicit Raiz(std::shared_ptr<ServicoFalso> s) : servico(std::move(s)) {}
    void binds(Injector& i) override
    {
        // The application's bindings go in first, and the fake is bound after them.
        AppModule::binds(i);
        // A local copy lets the lambda share ownership of the fake instead of holding a pointer to
        // this module.
        auto s = servico;
        i.bindLazySingleton<INotaFiscalInutilizacaoService>([s] { return s; });
    }
    std::vector<ModuleRoute> routes() const override
    {
        auto r = AppModule::routes();
        r.push_back(ModuleRoute::nested(QStringLiteral("inutilizacao"), [] { return std::make_shared<NotaFiscalInutilizacaoModule>(); }));
        return r;
    }
    std::shared_ptr<ServicoFalso> servico;
};

class InutilizacaoPagesTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // An empty handler takes the place of the error beep while the test runs; TearDown removes
        // it.
        UiSound::setBeepErrorHandler([] {});
        db();
        NfeConfigDto c = nota_test::configCompleta();
        // Differs from the series 1 that the support function sets, so a 2 in the form must come
        // from the saved settings.
        c.serieNfce = 2;
        NfeConfigRepositoryLocal().save(c);
        // Oldest first on purpose: the list page has to show 200 before 100.
        servico->guardadas = {antiga(0, 100), antiga(5, 200)};
    }
    void TearDown() override
    {
        // The view stops first, while what the base fixture set up is still in place.
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        DbTest::TearDown();
    }
    // Waits until the router's current page is a W, since navigation finishes later than the click
    // that starts it. Gives null when the wait runs out, so callers assert on the result before
    // using it.
    template <typename W>
    W* pagina()
    {
        W* p = nullptr;
        waitUntil([&] { return (p = dynamic_cast<W*>(view.router().currentPage())) != nullptr; });
        return p;
    }
    void tecla(QWidget* w, Qt::Key k)
    {
        // Focus comes before the key, as it would for a user, and settle lets the page react
        // before the next check.
        w->setFocus();
        QTest::keyClick(w, k);
        settle();
    }

    // Declared before the view, so it is destroyed after it and outlives the pages that use it.
    std::shared_ptr<ServicoFalso> servico = std::make_shared<ServicoFalso>();
    RootView view;
};

}  // namespace

// The list, the form and the unused numbers, driven by keyboard: a chosen number fills the
// form, saving sends and stores it, and the new void heads the list.
TEST_F(InutilizacaoPagesTest, DaListaAoCadastroPelasNumeracoes)
{
    view.start(std::make_shared<Raiz>(servico), QSize(1280, 720));
    view.router().navigate(QStringLiteral("/inutilizacao/"));
    auto* lista = pagina<DefaultList<NotaFiscalInutilizacaoDto>>();
    ASSERT_TRUE(lista);
    ASSERT_TRUE(waitUntil([&] { return lista->shown().size() == 2; }));
    EXPECT_EQ(lista->shown()[0].numeracaoInicial, 200);  // newest first
    EXPECT_EQ(NotaFiscalInutilizacaoBuscaController::tile(lista->shown()[0]).title, QStringLiteral("NFC-e - série 1 - faixa Nº 200 até 205"));
    EXPECT_EQ(NotaFiscalInutilizacaoBuscaController::tile(lista->shown()[0]).subtitle,
              QStringLiteral("15/03/2026 - Falha no sistema de vendas"));
    view.shot(QStringLiteral("inutilizacao_lista_1280"), workDir());
    view.window.resize(400, 480);
    settle();
    view.shot(QStringLiteral("inutilizacao_lista_400"), workDir());
    // Back to the wide size, because the form is first checked in its one-row layout.
    view.window.resize(1280, 720);

    ASSERT_TRUE(lista->fab());
    lista->fab()->click();
    auto* form = pagina<NotaFiscalInutilizacaoCadastroPage>();
    ASSERT_TRUE(form);
    // The settings are read after the page opens, so the series field has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return form->serieField()->text() == QStringLiteral("2"); }));
    EXPECT_FALSE(form->duasLinhas());
    view.shot(QStringLiteral("inutilizacao_cadastro_1280"), workDir());
    view.window.resize(400, 480);
    settle();
    // At 400 pixels the fields no longer share one row; the same open page must change its layout
    // on a resize.
    EXPECT_TRUE(form->duasLinhas());
    view.shot(QStringLiteral("inutilizacao_cadastro_400"), workDir());

    // The search: a drawer on the small screen, opened at once.
    form->buscarButton()->click();
    auto* numeros = pagina<NotaFiscalInutilizacaoNumeracoesNaoUtilizadasPage>();
    ASSERT_TRUE(numeros);
    // Both the drawer and its model field must exist before either is used.
    ASSERT_TRUE(waitUntil([&] { return numeros->filtros()->drawerPanel() && numeros->modeloField(); }));
    FiltrosWidget* painel = numeros->filtros()->drawerPanel();
    // Until a model is chosen there is no series and so no bounds, which keeps the button
    // disabled.
    EXPECT_TRUE(waitUntil([&] { return !painel->filtrarButton()->isEnabled(); }));
    EXPECT_EQ(numeros->considerarTexto(), QStringLiteral("Nenhuma nota emitida"));
    view.shot(QStringLiteral("inutilizacao_numeracoes_drawer_400"), workDir());
    // NFC-e by keyboard: its two series are offered, the first chosen.
    QComboBox* modelo = numeros->modeloField()->combo();
    modelo->setFocus();
    QTest::keyClick(modelo, Qt::Key_Down);
    settle();
    // NFC-e is entry 1. Starting with nothing selected, one press reaches entry 0 and a second is
    // needed; starting on entry 0, one is enough.
    if (modelo->currentIndex() != 1) QTest::keyClick(modelo, Qt::Key_Down);
    ASSERT_TRUE(waitUntil([&] { return numeros->serieField() && numeros->serieField()->combo()->count() == 2; }));
    EXPECT_EQ(numeros->serieField()->combo()->currentText(), QStringLiteral("2"));
    EXPECT_EQ(numeros->considerarTexto(), QStringLiteral("Considerar a partir da nota Nº 50 (1ª nota emitida)."));
    EXPECT_TRUE(painel->filtrarButton()->isEnabled());
    view.shot(QStringLiteral("inutilizacao_numeracoes_filtro_400"), workDir());
    painel->filtrar();
    // The search starts at 50, so the fake answers 51 and 57. The drawer must also have closed by
    // itself, or it would cover the result.
    ASSERT_TRUE(waitUntil([&] { return numeros->lista()->count() == 2 && !numeros->filtros()->drawerOpen(); }));
    EXPECT_EQ(numeros->lista()->item(0)->text(), QStringLiteral("51"));
    EXPECT_EQ(numeros->lista()->item(1)->text(), QStringLiteral("57"));
    view.shot(QStringLiteral("inutilizacao_numeracoes_400"), workDir());
    view.window.resize(1280, 720);
    settle();
    // Widening the window moves the filters from the drawer to a side panel, on the same page.
    EXPECT_TRUE(numeros->filtros()->sidePanel());
    view.shot(QStringLiteral("inutilizacao_numeracoes_1280"), workDir());
    numeros->lista()->setCurrentRow(1);
    // Row 1 holds 57; Return chooses it and leads back to the form.
    tecla(numeros->lista(), Qt::Key_Return);

    // The page is looked up again instead of reusing the pointer taken before the search.
    form = pagina<NotaFiscalInutilizacaoCadastroPage>();
    ASSERT_TRUE(form);
    // One chosen number fills both ends of the range, giving 57 to 57.
    ASSERT_TRUE(waitUntil([&] { return form->inicialField()->text() == QStringLiteral("57"); }));
    EXPECT_EQ(form->finalField()->text(), QStringLiteral("57"));
    EXPECT_EQ(form->modeloField()->currentText(), QStringLiteral("NFC-e"));

    QPlainTextEdit* just = form->findChild<QPlainTextEdit*>(QStringLiteral("Justificativa"));
    ASSERT_TRUE(just);
    view.window.activateWindow();
    // Keyboard focus needs an active window, so typing waits for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view.window));
    just->setFocus();
    QTest::keyClicks(just, QStringLiteral("Numeracao pulada"));
    settle();
    // Nine letters, a space and six letters make 16, one above the minimum of 15.
    EXPECT_EQ(form->contadorJustificativa(), QStringLiteral("Nº de caracteres: 16"));
    view.shot(QStringLiteral("inutilizacao_cadastro_preenchido_1280"), workDir());
    form->salvarButton()->click();
    // Two stored at the start plus this one. Storing follows sending, so once it is seen the send
    // can be checked too.
    ASSERT_TRUE(waitUntil([&] { return servico->guardadas.size() == 3; }, 5000));
    ASSERT_EQ(servico->enviadas.size(), 1u);
    EXPECT_EQ(servico->enviadas[0].serie, 2);
    EXPECT_EQ(servico->enviadas[0].numeracaoInicial, 57);
    lista = pagina<DefaultList<NotaFiscalInutilizacaoDto>>();
    ASSERT_TRUE(lista);
    // The list must pick up the new void without the test navigating or reloading.
    ASSERT_TRUE(waitUntil([&] { return lista->shown().size() == 3; }));
    EXPECT_EQ(lista->shown()[0].numeracaoInicial, 57);
}
