/*
 * Drives the label scale's settings page through the application's real router and injector,
 * mainly by keyboard, and checks the widgets, the store behind them and the row that ends up
 * saved. The fixture starts a RootView over a test database, abrir() pushes the route and returns
 * the loaded page, and tecla() sends keys to whichever widget holds the focus, so a test must move
 * the focus before it types. The last test goes without the page: it builds its own controller
 * with a fake export callback, so the product choice and the written file can be inspected
 * directly.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app_module.h"
#include "component_test.h"
#include "db_test.h"
#include "modules/administrativo/config_balanca_etiquetadora/components/codigo_barra.h"
#include "modules/administrativo/config_balanca_etiquetadora/controllers/config_balanca_etiquetadora_controller.h"
#include "modules/administrativo/config_balanca_etiquetadora/pages/config_balanca_etiquetadora_page.h"
#include "modules/administrativo/config_balanca_etiquetadora/services/config_balanca_etiquetadora_service.h"
#include "modules/administrativo/config_comprovantes/components/switch_linha_widget.h"
#include "modules/dashboard/dashboard_module.h"
#include "modules/produto/services/produto_service.h"
#include "root_view.h"
#include "shared/utils/temp_directory.h"
#include "shared/components/widgets/drop_down_button_widget.h"

namespace {

using M = EnumModeloBalancaEtiquetadora;
using Modo = EnumModoUtilizacaoBalancaEtiquetadora;

// "Balança etiquetadora" as the settings hub opens it in the real composition.
class BalancaEtiquetadoraPaginaTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // db() is called before the view starts, so that the application's module comes up with
        // the test's database already in place.
        db();
        // The silent handler goes in ahead of view.start, so an error beep raised while the
        // application comes up makes no sound either.
        UiSound::setBeepErrorHandler([] {});
        view.start(std::make_shared<AppModule>(), QSize(1280, 720));
        settle();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the view stops while the silent handler and the
        // database are still there for whatever it does on its way out.
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        DbTest::TearDown();
    }
    // Opens the page and returns it once its data is loaded, or nullptr when the route never shows
    // it, which is why callers assert on the result before using it. The waits are needed because
    // the push and the load are both asynchronous.
    ConfigBalancaEtiquetadoraPage* abrir()
    {
        startTask(view.router().push(QStringLiteral("/configuracoes/config_balanca_etiquetadora/")));
        EXPECT_TRUE(waitUntil([&] { return pagina() != nullptr; }, 5000));
        ConfigBalancaEtiquetadoraPage* p = pagina();
        if (!p) return nullptr;
        // Until isLoading drops, the widgets may not yet show the stored configuration, and a
        // check or a key sent now would race with the load.
        EXPECT_TRUE(waitUntil([&] { return !p->balanca().isLoading.peek(); }, 5000));
        // The key helpers rely on QApplication::focusWidget(), which is null unless a window of
        // the application is active.
        view.window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view.window));
        settle();
        return p;
    }
    // The cast gives nullptr when the router has no page or shows one of another type, so the same
    // call serves to wait for the page to appear and for it to close.
    ConfigBalancaEtiquetadoraPage* pagina() { return dynamic_cast<ConfigBalancaEtiquetadoraPage*>(view.router().currentPage()); }
    // Takes one picture at each of two window sizes, with the width as the suffix, such as
    // balanca_etiquetadora_toledo_400 and balanca_etiquetadora_toledo_1280. The window goes back
    // to 1280x720 at the end so that the caller's later layout checks start from the size SetUp
    // gave it.
    void shots(const QString& nome)
    {
        for (QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
            view.window.resize(tamanho);
            settle();
            view.shot(nome + QStringLiteral("_%1").arg(tamanho.width()), workDir());
        }
        view.window.resize(1280, 720);
        settle();
    }
    // A product of the scale (or not) with the creation batch's unit, group and subgroup.
    QString produto(const QString& descricao, bool naBalanca, int casasUnidade = 3)
    {
        ProdutoDto p = ProdutoDto::novo();
        p.descricao = descricao;
        p.prodUnidade->base.id = db().scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade LIMIT 1")).toString();
        p.prodUnidade->numeroCasasDecimais = casasUnidade;
        p.prodGrupo->base.id = db().scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo LIMIT 1")).toString();
        // The subgroup is looked up by the group picked just above, so the product never pairs a
        // group with a subgroup belonging to another one.
        p.prodSubgrupo->base.id =
            db().scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo WHERE id_prod_grupo = ?"), {*p.prodGrupo->base.id}).toString();
        p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
        p.precoVenda = 12.5;
        p.codigoProdutoBalancaEtiquetadoraHabilitado = naBalanca;
        ProdutoRepositoryLocal().save(p);
        return *p.base.id;
    }
    static QWidget* foco() { return QApplication::focusWidget(); }
    // The target is read at the moment of each press, so consecutive calls follow the focus as it
    // moves, including into a dialog that has just opened.
    static void tecla(int k) { QTest::keyClick(foco(), static_cast<Qt::Key>(k)); }
    // Presses Tab until alvo has the focus, at most n times, and tells whether it got there. No
    // key is sent when alvo already has the focus, and the limit turns a widget left out of the
    // tab order into a failed assertion instead of an endless loop.
    static bool tabAte(QWidget* alvo, int n = 60)
    {
        for (int i = 0; i < n && foco() != alvo; ++i) tecla(Qt::Key_Tab);
        return foco() == alvo;
    }
    // Joins the texts of the labels and then of the buttons below r with '|', for searching with
    // contains(). Hidden widgets are included, since findChildren does not look at visibility, and
    // a null r gives an empty string.
    static QString textos(QWidget* r)
    {
        QStringList l;
        if (r)
            for (QLabel* label : r->findChildren<QLabel*>()) l << label->text();
        for (QPushButton* b : r ? r->findChildren<QPushButton*>() : QList<QPushButton*>()) l << b->text();
        return l.join(QLatin1Char('|'));
    }

    RootView view;
};

}  // namespace

TEST_F(BalancaEtiquetadoraPaginaTest, TheHubEntryOpensThePageOffAndTheKeyboardSetsAndSavesIt)
{
    EXPECT_TRUE(DashboardModule::rotaExiste(QStringLiteral("/configuracoes/config_balanca_etiquetadora")));
    ConfigBalancaEtiquetadoraPage* p = abrir();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->habilitar->isChecked());
    EXPECT_TRUE(p->valor->isChecked());
    EXPECT_EQ(p->modelo->currentText(), QStringLiteral("Filizola"));
    QStringList ordem;
    for (int i = 0; i < p->modelo->combo()->count(); ++i) ordem << p->modelo->combo()->itemText(i);
    // Just the last five entries are compared, so the check holds whatever the list has ahead of
    // the models. The expected order is alphabetical, not the order of the stored numbers.
    EXPECT_EQ(ordem.mid(ordem.size() - 5), (QStringList{"Elgin", "Filizola", "Toledo", "UPX", "Urano"}));
    EXPECT_EQ(p->produtosSubtitulo->text(), QStringLiteral("Nenhum produto selecionado."));
    // Off: nothing of the label reading reacts and the illustration is hidden.
    for (QWidget* w : std::initializer_list<QWidget*>{p->peso, p->valor, p->produtos, p->modelo, p->exportarButton})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // isVisibleTo(p) tells whether the widget would show if the page did, so the answer depends on
    // the widget's own state and not on the window's.
    EXPECT_FALSE(p->codigoBarra->isVisibleTo(p));
    EXPECT_FALSE(p->versoes->isVisibleTo(p));
    // The button may not exist at all, so the pointer is tested first; both a missing button and a
    // hidden one pass.
    EXPECT_FALSE(p->excluirButton() && p->excluirButton()->isVisible());
    shots(QStringLiteral("balanca_etiquetadora_desligada"));

    // Tab to the switch, Space turns it on; the arrows choose the weight.
    ASSERT_TRUE(tabAte(p->habilitar->check()));
    tecla(Qt::Key_Space);
    settle();
    EXPECT_TRUE(p->balanca().enabled());
    EXPECT_TRUE(p->codigoBarra->isVisibleTo(p));
    // The caption follows the mode, and value is the one checked when the page opens.
    EXPECT_EQ(p->codigoBarra->legenda(), QStringLiteral("Valor do produto"));
    // The arrows move the choice between the two; Space takes the one with the focus.
    ASSERT_TRUE(tabAte(p->peso));
    tecla(Qt::Key_Space);
    settle();
    EXPECT_TRUE(p->peso->isChecked());
    tecla(Qt::Key_Down);
    settle();
    EXPECT_TRUE(p->valor->isChecked());
    // The decimals are never typed: choosing the value sets 2 and choosing the weight sets 3, so
    // each arrow press is checked in the store as well as on the radios.
    EXPECT_EQ(p->balanca().balancaEtiquetadoraConfigStore.peek()->casasDecimais.peek(), 2);
    tecla(Qt::Key_Up);
    settle();
    EXPECT_TRUE(p->peso->isChecked());
    EXPECT_EQ(p->balanca().balancaEtiquetadoraConfigStore.peek()->casasDecimais.peek(), 3);
    EXPECT_EQ(p->codigoBarra->legenda(), QStringLiteral("Peso do produto"));
    EXPECT_TRUE(p->balanca().formChanged);

    // Toledo from the list: the version radios appear on MGV5; UPX shows the MGV6 line instead.
    // By the arrows on the closed list, in the order of the texts: Filizola, Toledo, UPX.
    ASSERT_TRUE(tabAte(p->modelo->combo()));
    tecla(Qt::Key_Down);
    settle();
    EXPECT_EQ(p->modelo->currentText(), QStringLiteral("Toledo"));
    EXPECT_TRUE(p->versoes->isVisibleTo(p));
    EXPECT_TRUE(p->mgv5->isChecked());
    EXPECT_FALSE(p->avisoMgv6->isVisibleTo(p));
    shots(QStringLiteral("balanca_etiquetadora_toledo"));
    tecla(Qt::Key_Down);
    settle();
    EXPECT_FALSE(p->versoes->isVisibleTo(p));
    EXPECT_TRUE(p->avisoMgv6->isVisibleTo(p));
    // Leaving Toledo clears the version, so a number chosen for it cannot stay behind on a model
    // that offers no choice.
    EXPECT_EQ(p->balanca().balancaEtiquetadoraConfigStore.peek()->toledoVersao.peek(), std::nullopt);
    shots(QStringLiteral("balanca_etiquetadora_upx"));
    tecla(Qt::Key_Up);
    settle();
    // Coming back to Toledo puts the version on MGV5 again after UPX had emptied it. This is the
    // rule for picking the model in the list; a configuration read from the database starts on
    // MGV6 instead.
    EXPECT_TRUE(p->mgv5->isChecked());
    // The version is chosen by the arrows too, and is no change of the form's.
    ASSERT_TRUE(tabAte(p->mgv5));
    tecla(Qt::Key_Right);
    settle();
    EXPECT_EQ(p->balanca().balancaEtiquetadoraConfigStore.peek()->toledoVersao.peek(), 6);

    // The illustration goes under the radios in a narrow portrait window only, never wider than itself.
    view.window.resize(400, 480);
    settle();
    EXPECT_TRUE(p->ilustracaoAbaixo());
    // The 320 limit leaves room for margins in the 400 wide window; at full size the limit is the
    // illustration's own kLargura.
    EXPECT_LE(p->codigoBarra->width(), 320);
    view.window.resize(1280, 720);
    settle();
    EXPECT_FALSE(p->ilustracaoAbaixo());
    EXPECT_LE(p->codigoBarra->width(), CodigoBarra::kLargura);

    // Saved: the four stored values, and the page closes.
    p->salvarButton()->click();
    // Saving is asynchronous and the page closes by itself afterwards, so the row is read only
    // after the router has moved on.
    ASSERT_TRUE(waitUntil([&] { return pagina() == nullptr; }, 5000));
    // The values are read back through the application's own service instead of the page's store,
    // which proves that they reached the database.
    auto servico = view.injector.get<IConfigBalancaEtiquetadoraService>();
    const std::optional<ConfigBalancaEtiquetadoraDto> salvo = servico->getFirst();
    ASSERT_TRUE(salvo);
    EXPECT_TRUE(salvo->habilitadoBalancaEtiquetadora);
    EXPECT_EQ(salvo->modoUtilizacao, Modo::Peso);
    EXPECT_EQ(salvo->casasDecimais, 3);
    EXPECT_EQ(salvo->modeloBalancaEtiquetadora, M::toledo);

    // Opened again: the saved row, on MGV6 as every opening starts.
    p = abrir();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->habilitar->isChecked());
    EXPECT_TRUE(p->peso->isChecked());
    EXPECT_TRUE(p->mgv6->isChecked());
}

TEST_F(BalancaEtiquetadoraPaginaTest, TheExplanationAndTheNoProductQuestionCloseByKeyboard)
{
    ConfigBalancaEtiquetadoraPage* p = abrir();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(tabAte(p->info));
    tecla(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
    settle();
    // The texts are collected while the dialog is open, because ModalRoute::top() is null once it
    // closes.
    const QString explicacao = textos(ModalRoute::top());
    EXPECT_TRUE(explicacao.contains(QStringLiteral("Retorno do código de barras"))) << explicacao.toStdString();
    EXPECT_TRUE(explicacao.contains(QStringLiteral("<b>Peso: </b>use esta opção quando o valor no código de barras representa o peso "
                                                   "do produto em quilogramas.")));
    EXPECT_TRUE(explicacao.contains(QStringLiteral("<b>Valor: </b>use esta opção quando o valor no código de barras representa o "
                                                   "preço final do produto.")));
    // The dialog stays open while the window changes size. The loop ends on 1280x720, so nothing
    // has to be restored after it.
    for (QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        view.window.resize(tamanho);
        settle();
        view.shot(QStringLiteral("balanca_etiquetadora_explicacao_%1").arg(tamanho.width()), workDir());
    }
    tecla(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));

    // No product yet: "Exportar" asks, and "VOLTAR" (or Esc) writes nothing; at 400 wide the two
    // answers stand one over the other.
    p->habilitar->check()->click();
    settle();
    for (QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        view.window.resize(tamanho);
        settle();
        // The focus is set again in each round, since the dialog took it in the round before.
        p->exportarButton->setFocus();
        tecla(Qt::Key_Space);
        ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
        settle();
        const QString pergunta = textos(ModalRoute::top());
        EXPECT_TRUE(pergunta.contains(QStringLiteral("Ops!")) && pergunta.contains(QStringLiteral("Nenhum produto selecionado.")) &&
                    pergunta.contains(QStringLiteral("SELECIONAR PRODUTOS")) && pergunta.contains(QStringLiteral("VOLTAR")))
            << pergunta.toStdString();
        // A button narrower than its size hint would cut its text, so this catches answers
        // squeezed side by side in the narrow window. Hidden buttons are skipped because their
        // width means nothing.
        for (QPushButton* b : ModalRoute::top()->findChildren<QPushButton*>())
            if (b->isVisible()) EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        view.shot(QStringLiteral("balanca_etiquetadora_sem_produtos_%1").arg(tamanho.width()), workDir());
        tecla(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));
        settle();
    }
    // Dismissing the question must also leave the export state idle. CADTXT.TXT is the file name
    // of Filizola, the model the page opens with.
    EXPECT_FALSE(p->balanca().balancaEtiquetadoraConfigStore.peek()->gerandoArquivo.peek());
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("temp/CADTXT.TXT"))));
}

TEST_F(BalancaEtiquetadoraPaginaTest, TheProductChoiceStoresOnlyWhatChangedAndTheExportHandsTheFileOver)
{
    const QString pao = produto(QStringLiteral("Pão Francês"), true);
    const QString sonho = produto(QStringLiteral("Sonho"), false, 0);
    const QString bolo = produto(QStringLiteral("Bolo"), false);
    auto servico = view.injector.get<IConfigBalancaEtiquetadoraService>();
    // Declared before the controller because the export callback keeps a reference to it, and so
    // it must outlive c.
    std::vector<std::pair<QString, QString>> entregues;
    ConfigBalancaEtiquetadoraController::Dependencias d;
    d.service = servico;
    // The fake delivery records the path and the name it is given. Both parameters are taken by
    // value, so they live in the coroutine's own frame and do not depend on the caller's strings.
    d.exportar = [&](QString arquivo, QString nome) -> QCoro::Task<void> {
        entregues.emplace_back(arquivo, nome);
        co_return;
    };
    ConfigBalancaEtiquetadoraController c(std::move(d));
    {
        auto t = startTask(c.load());
        ASSERT_TRUE(waitUntil([&] { return t->done; }));
    }
    // Of the three products just one was created as enabled for the scale, and load() must pick up
    // that one alone.
    ASSERT_EQ(c.produtos.size(), 1u);
    EXPECT_EQ(ConfigBalancaEtiquetadoraController::textoProdutos(1), QStringLiteral("1 produto selecionado."));
    EXPECT_EQ(ConfigBalancaEtiquetadoraController::textoProdutos(3), QStringLiteral("3 produtos selecionados."));

    // The page's rows: the scale's product kept, one ticked, one left as it was.
    const auto linha = [&](const QString& id, bool antes, bool depois) {
        ProdutoDto p = ProdutoService(std::make_shared<ProdutoRepositoryLocal>()).getByListIds({id}).at(0);
        return std::make_shared<ProdutoSelecionarStore>(p, antes, depois);
    };
    // The last-change time of the untouched product is kept so that it can be compared after the
    // save: a needless update of its row would show there.
    const QString antes = db().scalar(QStringLiteral("SELECT data_hora_ultima_alteracao FROM produto WHERE id_produto = ?"), {bolo}).toString();
    {
        // The lambda is a temporary that ends with this statement, while its coroutine may go on.
        // It therefore reads its captures just once, to build the argument before co_await can
        // suspend; code added after the co_await must not use them.
        auto t = startTask([&]() -> QCoro::Task<void> {
            co_await c.salvarSelecao({linha(pao, true, true), linha(sonho, false, true), linha(bolo, false, false)});
        }());
        ASSERT_TRUE(waitUntil([&] { return t->done; }));
        EXPECT_FALSE(t->error);
    }
    // The controller's list already counts the newly ticked product, with no second load() by the
    // test.
    EXPECT_EQ(c.produtos.size(), 2u);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT data_hora_ultima_alteracao FROM produto WHERE id_produto = ?"), {bolo}).toString(), antes);
    // The triggers numbered the newly enabled product.
    EXPECT_GT(db().scalar(QStringLiteral("SELECT codigo_produto_balanca_etiquetadora FROM produto WHERE id_produto = ?"), {sonho}).toInt(), 0);

    // Unticking takes it off the scale.
    {
        // The argument is a set of changes, not the whole selection: the bread is not passed here
        // and still stays on the scale, as the count of 1 shows.
        auto t = startTask([&]() -> QCoro::Task<void> { co_await c.salvarSelecao({linha(sonho, true, false)}); }());
        ASSERT_TRUE(waitUntil([&] { return t->done; }));
    }
    ASSERT_EQ(c.produtos.size(), 1u);

    // Export: written on a worker, handed over with its name, the state back to idle.
    c.balancaEtiquetadoraConfigStore.peek()->setModeloBalancaEtiquetadora(M::urano);
    {
        auto t = startTask(c.exportarProdutos());
        ASSERT_TRUE(waitUntil([&] { return t->done; }));
        EXPECT_FALSE(t->error);
    }
    ASSERT_EQ(entregues.size(), 1u);
    EXPECT_EQ(entregues[0].second, QStringLiteral("Produtos.TXT"));
    QFile f(entregues[0].first);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // One Urano record is 5+1+1+1+20+9+6 = 43 bytes, and its line feed makes 44, so the file holds
    // exactly the one product still enabled.
    EXPECT_EQ(bytes.size(), 44);
    EXPECT_TRUE(bytes.contains("Pao Frances")) << bytes.toStdString();
    EXPECT_FALSE(c.balancaEtiquetadoraConfigStore.peek()->gerandoArquivo.peek());
    // The application's own temporary folder, owner-only.
    EXPECT_EQ(QFileInfo(entregues[0].first).absolutePath() + QLatin1Char('/'), QFileInfo(getCustomTemporaryDirectory()).absoluteFilePath());
}
