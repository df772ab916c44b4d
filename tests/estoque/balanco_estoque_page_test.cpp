/*
 * Drives the stock count screens as a user would, against a real database with three products:
 * list, editor, uncounted products, differences and finalising, plus the group checklist and the
 * panel for entering products. BalancoEstoquePageTest prepares database, injector and page stack,
 * and its helpers find the current page, read visible labels and answer dialogs. Because reads and
 * dialogs finish later, tests start a task or click, wait for a visible condition, and only then
 * check. ServicoFalhando replaces the database where a failing read or an empty service is wanted.
 * The long scenarios run in a large and a small window, since the layout changes above a width of
 * 720.
 */
#include <QApplication>
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "balanco_fixture.h"
#include "component_test.h"
#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_sinc_services.h"
#include "modules/estoque/submodules/balanco_estoque/balanco_estoque_module.h"
#include "modules/estoque/submodules/balanco_estoque/pages/busca/balanco_estoque_busca_controller.h"
#include "modules/estoque/submodules/balanco_estoque/pages/busca/balanco_estoque_busca_page.h"
#include "modules/estoque/submodules/balanco_estoque/pages/cadastro/adicionar_item_balanco_estoque_widget.h"
#include "modules/estoque/submodules/balanco_estoque/pages/cadastro/balanco_estoque_cadastro_controller.h"
#include "modules/estoque/submodules/balanco_estoque/pages/cadastro/balanco_estoque_cadastro_page.h"
#include "modules/estoque/submodules/balanco_estoque/pages/quebra/balanco_estoque_quebra_page.h"
#include "modules/estoque/submodules/balanco_estoque/pages/sem_contagem/balanco_estoque_sem_contagem_controller.h"
#include "modules/estoque/submodules/balanco_estoque/pages/sem_contagem/balanco_estoque_sem_contagem_page.h"
#include "modules/estoque/submodules/balanco_estoque/repositories/balanco_estoque_repository_local.h"
#include "modules/estoque/submodules/balanco_estoque/services/balanco_estoque_service.h"
#include "modules/estoque/submodules/balanco_estoque/stores/balanco_estoque_store.h"
#include "modules/produto/components/busca/buscar_produto_text_form_field.h"
#include "modules/produto/pages/grupo_selecionar/prod_grupo_selecionar_controller.h"
#include "modules/produto/pages/grupo_selecionar/prod_grupo_selecionar_page.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/services/produto_service.h"
#include "modules/produto/stores/produto_store.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/components/form/numeric_up_down_form_field_widget.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/module/router.h"
#include "shared/sqflite/creation_batch.h"

using namespace balanco_teste;

namespace {

// Work on the worker thread takes its time on a loaded machine.
constexpr int kEspera = 15000;

// A minimal root: an empty page at "/" and the stock count module mounted below
// "/balanco_estoque", so that paths such as "/balanco_estoque/adicionar" resolve inside that
// module.
class Raiz : public Module {
public:
    std::vector<ModuleRoute> routes() const override
    {
        return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs&) { return new QWidget; }),
                ModuleRoute::nested(QStringLiteral("/balanco_estoque"), [] { return std::make_shared<BalancoEstoqueModule>(); })};
    }
};

// Matches the whole text and skips hidden buttons. A null root gives null, so it can be polled
// with top() while no dialog is open yet.
QAbstractButton* botao(QWidget* raiz, const QString& texto)
{
    if (!raiz) return nullptr;
    for (auto* b : raiz->findChildren<QAbstractButton*>())
        if (b->text() == texto && b->isVisible()) return b;
    return nullptr;
}

// Joins the visible labels with "|", so one contains() call searches a whole page. Texts of
// buttons and input fields are not included, and a null root gives an empty string.
QString textos(QWidget* raiz)
{
    QStringList t;
    if (raiz)
        for (auto* l : raiz->findChildren<QLabel*>())
            if (l->isVisible()) t << l->text();
    return t.join(u'|');
}

// Rows are drawn after the data arrives, so the texts are waited for.
bool mostra(QWidget* raiz, const QString& texto)
{
    return waitUntil([&] { return textos(raiz).contains(texto); }, kEspera);
}

// A service whose uncounted-products read fails.
class ServicoFalhando : public IBalancoEstoqueService {
public:
    void carregarProdutos() override {}
    std::vector<ProdutoDto> produtos() const override { return {}; }
    std::vector<ProdutoDto> getProdutosByText(const QString&) const override { return {}; }
    // The two outcomes a page must tell apart: an exception while `falhar` is set, and afterwards
    // a successful read that finds nothing uncounted.
    std::vector<ProdutoDto> buscarProdutosSemContagem(const QStringList&, const QStringList&) const override
    {
        if (falhar) throw AppException(QStringLiteral("Banco de dados bloqueado."));
        return {};
    }
    bool existeProdutosNaoAdicionados(const QStringList&, const QStringList&) const override { return true; }
    std::vector<BalancoEstoqueDto> filtrar(const std::optional<QDateTime>&, const std::optional<QDateTime>&,
                                           const std::vector<EnumStatusBalancoEstoque>&) const override
    {
        return {};
    }
    BalancoEstoqueDto saveOrUpdate(const BalancoEstoqueDto& b) override { return b; }
    void deleteRecord(const BalancoEstoqueDto&) override {}
    mutable bool falhar = true;
};

class BalancoEstoquePageTest : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        // Closed before the creation settings are reset, so that getDb below opens the database
        // with those settings and not one left over from earlier.
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        CreationBatch::setCityRowsSource({});
        db_ = SQFLiteHelper::getDb();
        // Stocks of 10, 2.5 and 3, which the quantities and differences expected further down are
        // worked out from. Only the soft drink names a group here, which lets it stand outside a
        // count's chosen groups later.
        inserir(*db_, {QStringLiteral("arroz"), QStringLiteral("Arroz tipo 1 5kg"), QStringLiteral("UN"), 10});
        inserir(*db_, {QStringLiteral("feijao"), QStringLiteral("Feijão carioca"), QStringLiteral("KG"), 2.5});
        inserir(*db_, {QStringLiteral("refri"), QStringLiteral("Refrigerante 2L"), QStringLiteral("UN"), 3, QStringLiteral("Bebidas")});
        // As the root binds it: the engine's stock count service.
        injector.bindLazySingleton<IBalancoEstoqueSincService>([] { return std::make_shared<BalancoEstoqueSincService>(); });
        pilha_ = new QStackedWidget(&host);
        (new QVBoxLayout(&host))->addWidget(pilha_);
        // Without margins a page is as wide as the host, so resizing the host to 720 or 721 tests
        // exactly that page width.
        host.layout()->setContentsMargins(0, 0, 0, 0);
    }
    // Undone in reverse: the router goes while its page stack still exists, and the fixture's hold
    // on the database is dropped before closeDb.
    void TearDown() override
    {
        router.reset();
        db_.reset();
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        ComponentTest::TearDown();
    }
    // Separate from the service the module builds for itself; the two meet only in the database.
    // Used to store a count before the list is opened.
    BalancoEstoqueService servico()
    {
        return BalancoEstoqueService(std::make_shared<BalancoEstoqueRepositoryLocal>(),
                                     std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>()),
                                     std::make_shared<ProdAjusteEstoqueRepositoryLocal>(), nullptr);
    }
    // Leaves the list as the current page. A failed ASSERT in here ends only this helper, not the
    // test that called it.
    void abrirLista(int largura, int altura)
    {
        host.resize(largura, altura);
        router = std::make_shared<Router>(pilha_, injector, std::make_shared<Raiz>());
        router->navigate(QStringLiteral("/"));
        // The router is handed over as a parameter because a coroutine keeps its parameters in its
        // own frame, while the captures of a temporary lambda would be gone after the first
        // suspension. The task is detached so that the test can carry on while the push is
        // pending.
        detach([](std::shared_ptr<Router> r) -> QCoro::Task<void> { co_await r->push(QStringLiteral("/balanco_estoque/")); }(router));
        ASSERT_TRUE(waitUntil([&] { return lista() != nullptr; }, kEspera));
        settle();
    }
    // Null while another page is on top, so comparing it with null doubles as the signal that the
    // list has been reached.
    BalancoEstoqueBuscaPage* lista() const { return qobject_cast<BalancoEstoqueBuscaPage*>(router->currentPage()); }
    template <typename P>
    P* pagina() const
    {
        return qobject_cast<P*>(router->currentPage());
    }
    // Clicks the button of the open dialog with that text.
    bool responder(const QString& texto)
    {
        // Gives up with false, and without a click, when the button does not appear in time.
        // Callers assert the result, so a missing dialog stops the scenario there.
        if (!waitUntil([&] { return botao(top(), texto) != nullptr; }, kEspera)) return false;
        botao(top(), texto)->click();
        settle();
        return true;
    }

    void fluxoCompleto(int largura, int altura);
    void alterarGrupos(QSize tamanho);

    Injector injector;
    std::shared_ptr<Router> router;
    std::shared_ptr<Database> db_;
    QStackedWidget* pilha_ = nullptr;
};

}  // namespace

// From the list through the editor, the uncounted products and the differences to a finalised
// count.
void BalancoEstoquePageTest::fluxoCompleto(int largura, int altura)
{
    {
        const QString sufixo = QStringLiteral("_%1x%2").arg(largura).arg(altura);
        // Puts stock, adjustments and counts into a known state, whatever ran before. Items are
        // deleted ahead of the counts they belong to.
        db_->execute(QStringLiteral("DELETE FROM prod_ajuste_estoque"));
        db_->execute(QStringLiteral("UPDATE produto SET qtd_estoque = CASE id_produto WHEN 'arroz' THEN 10 WHEN 'feijao' THEN 2.5 ELSE 3 END"));
        db_->execute(QStringLiteral("DELETE FROM balanco_estoque_item"));
        db_->execute(QStringLiteral("DELETE FROM balanco_estoque"));
        auto s = servico();
        // Counted against stock: 8 of 10 is a loss of 2, and 3.25 of 2.5 a surplus of 0.75. The
        // soft drink is left out on purpose, to appear later as uncounted.
        BalancoEstoqueDto pendente = balanco({item(QStringLiteral("arroz"), 8, 10), item(QStringLiteral("feijao"), 3.25, 2.5)});
        // No groups listed stands for all of them, which is what the list is expected to say
        // below.
        pendente.grupos = {};
        pendente = s.saveOrUpdate(pendente);

        abrirLista(largura, altura);
        ASSERT_TRUE(waitUntil([&] { return lista()->linhas() == 1; }, kEspera));
        EXPECT_EQ(lista()->periodo().periodoSelecionado.peek(), 3);
        EXPECT_TRUE(mostra(lista(), QStringLiteral("Grupos: Todos os grupos selecionados")));
        EXPECT_TRUE(mostra(lista(), QStringLiteral("Pendente")));
        shot(lista(), QStringLiteral("balanco_lista") + sufixo);

        detach(lista()->abrir(0));
        // The page becomes current before its list is built, so both are waited for; the first
        // half of the condition also guards the pointer used in the second.
        ASSERT_TRUE(waitUntil([&] { return pagina<BalancoEstoqueCadastroPage>() && pagina<BalancoEstoqueCadastroPage>()->listagem(); }, kEspera));
        auto* editor = pagina<BalancoEstoqueCadastroPage>();
        ASSERT_TRUE(waitUntil([&] { return editor->listagem()->linhas() == 2; }, kEspera));
        EXPECT_EQ(editor->layoutGrande(), largura > 720);
        EXPECT_TRUE(editor->excluirButton()->isVisible());
        shot(editor, QStringLiteral("balanco_editor") + sufixo);

        // The soft drink has stock and was not counted.
        editor->listagem()->continuarButton()->click();
        ASSERT_TRUE(waitUntil([&] { return pagina<BalancoEstoqueSemContagemPage>() && pagina<BalancoEstoqueSemContagemPage>()->linhas() == 1; }, kEspera))
            << router->stackPaths().join(u' ').toStdString() << " | " << textos(top()).toStdString();
        auto* semContagem = pagina<BalancoEstoqueSemContagemPage>();
        EXPECT_TRUE(mostra(semContagem, QStringLiteral("Refrigerante 2L")));
        // Going on is blocked while a product with stock has no count.
        EXPECT_FALSE(semContagem->continuarButton()->clickable());
        shot(semContagem, QStringLiteral("balanco_sem_contagem") + sufixo);
        // Zeroing asks for confirmation first. Once confirmed, the soft drink is counted as 0,
        // which empties this page and opens the way on.
        findIn<ButtonWidget>(semContagem, QStringLiteral("zerarTodos"))->click();
        ASSERT_TRUE(responder(QStringLiteral("ZERAR")));
        ASSERT_TRUE(waitUntil([&] { return semContagem->continuarButton()->clickable(); }, kEspera));
        EXPECT_TRUE(mostra(semContagem, QStringLiteral("Todos os produtos foram contabilizados.")));
        EXPECT_FALSE(semContagem->pularButton()->isVisible());
        shot(semContagem, QStringLiteral("balanco_sem_contagem_vazio") + sufixo);

        semContagem->continuarButton()->click();
        ASSERT_TRUE(waitUntil([&] { return pagina<BalancoEstoqueQuebraPage>() != nullptr; }, kEspera));
        auto* quebra = pagina<BalancoEstoqueQuebraPage>();
        // The two products entered by hand and the one that was zeroed.
        EXPECT_EQ(quebra->linhas(), 3);
        // Losses first (arroz -2, refri -3 → refri first), then the surplus of feijão.
        const QString t = textos(quebra);
        // Counted minus stock: 0 - 3 gives -3 for the soft drink and 3.25 - 2.5 gives 0,750 for
        // the beans, shown with three decimals and a comma. The rice line shows the stock before
        // and after, 10 > 8.
        EXPECT_TRUE(t.contains(QStringLiteral("-3 UN"))) << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("0,750 KG"))) << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("Estoque:  10  >  8 UN"))) << t.toStdString();
        shot(quebra, QStringLiteral("balanco_quebra") + sufixo);

        // This only opens the question. The work starts with the answer "FINALIZAR", so there is
        // time to set up the timer before it.
        quebra->finalizarButton()->click();
        // The finalising runs on a worker: a 5 ms timer of the UI thread keeps ticking meanwhile.
        QElapsedTimer relogio;
        // Longest pause between two ticks. Ticks at 5, 10 and 190 ms would give 180, which passes
        // the limit of 250; work done on the UI thread would hold back the ticks and stretch the
        // pause. These variables are captured by reference and declared before the timer, so they
        // outlive it.
        qint64 ultimo = 0, maiorIntervalo = 0;
        QTimer tique;
        QObject::connect(&tique, &QTimer::timeout, [&] {
            const qint64 agora = relogio.elapsed();
            maiorIntervalo = std::max(maiorIntervalo, agora - ultimo);
            ultimo = agora;
        });
        relogio.start();
        tique.start(5);
        ASSERT_TRUE(responder(QStringLiteral("FINALIZAR")));
        ASSERT_TRUE(waitUntil([&] { return textos(top()).contains(QStringLiteral("Balanço de estoque finalizado com sucesso!")); }, kEspera));
        tique.stop();
        std::printf("maior intervalo do relogio de 5 ms ao finalizar: %lld ms\n", static_cast<long long>(maiorIntervalo));
        EXPECT_LT(maiorIntervalo, 250) << "a loaded machine stretches it; the UI thread is never held by the work";
        ASSERT_TRUE(responder(QStringLiteral("OK")));
        ASSERT_TRUE(waitUntil([&] { return lista() != nullptr; }, kEspera));
        ASSERT_TRUE(waitUntil([&] { return textos(lista()).contains(QStringLiteral("Finalizado")); }, kEspera));
        EXPECT_EQ(lista()->linhas(), 1);
        // Finalising replaces the stock with the counted quantity, up or down; the zeroed product
        // ends at 0.
        EXPECT_DOUBLE_EQ(estoque(*db_, QStringLiteral("arroz")), 8);
        EXPECT_DOUBLE_EQ(estoque(*db_, QStringLiteral("feijao")), 3.25);
        EXPECT_DOUBLE_EQ(estoque(*db_, QStringLiteral("refri")), 0);

        // A finalised count opens on its differences, read-only.
        detach(lista()->abrir(0));
        // The same abrir(0) that led to the editor for the pending count now leads straight to the
        // differences.
        ASSERT_TRUE(waitUntil([&] { return pagina<BalancoEstoqueQuebraPage>() != nullptr; }, kEspera));
        settle();
        EXPECT_FALSE(pagina<BalancoEstoqueQuebraPage>()->finalizarButton()->clickable());
        EXPECT_FALSE(pagina<BalancoEstoqueQuebraPage>()->salvarButton()->clickable());
        shot(pagina<BalancoEstoqueQuebraPage>(), QStringLiteral("balanco_finalizado") + sufixo);
    }
}

TEST_F(BalancoEstoquePageTest, ACountGoesFromTheListToFinalisedInALargeWindow) { fluxoCompleto(1280, 720); }
TEST_F(BalancoEstoquePageTest, ACountGoesFromTheListToFinalisedInASmallWindow) { fluxoCompleto(400, 480); }

TEST_F(BalancoEstoquePageTest, ANewCountHasNothingToContinueWithAndNoDelete)
{
    // The two sides of the limit: 720 is still the small layout, 721 the first large one.
    const std::pair<int, bool> larguras[] = {{720, false}, {721, true}};
    for (const auto& [largura, grande] : larguras) {
        host.resize(largura, 600);
        auto controller = std::make_shared<BalancoEstoqueCadastroController>(std::make_shared<ServicoFalhando>());
        // Null where an existing count would be given, which makes this a new one: nothing to
        // delete and no products yet.
        auto* page = new BalancoEstoqueCadastroPage(controller, nullptr, {});
        pilha_->addWidget(page);
        pilha_->setCurrentWidget(page);
        ASSERT_TRUE(waitUntil([&] { return page->listagem() != nullptr; }, kEspera));
        settle();
        EXPECT_EQ(page->layoutGrande(), grande) << largura;
        EXPECT_FALSE(page->excluirButton()->isVisible());
        EXPECT_FALSE(page->listagem()->continuarButton()->clickable());
        const QString t = textos(page);
        EXPECT_TRUE(t.contains(QStringLiteral("Todos os grupos selecionados")));
        EXPECT_TRUE(t.contains(QStringLiteral("Nenhum produto adicionado.")));
        // Deleting the page also takes it out of the stack, so the next width starts with a newly
        // built page.
        delete page;
    }
}

// The count's groups are chosen on the checklist of the module's "selecionar" route, by keyboard:
// nothing ticked is refused, one group is kept, every group ticked means all groups again.
void BalancoEstoquePageTest::alterarGrupos(QSize tamanho)
{
    // An accented and a lower-case name, to check the order of the checklist. By plain character
    // codes it would run Bebidas, Geral, limpeza, Águas; the rows expected below have Águas first.
    idGrupo(*db_, QStringLiteral("Águas"));
    idGrupo(*db_, QStringLiteral("limpeza"));
    {
        const QString sufixo = QStringLiteral("_%1x%2").arg(tamanho.width()).arg(tamanho.height());
        SCOPED_TRACE(sufixo.toStdString());
        abrirLista(tamanho.width(), tamanho.height());
        // Keyboard focus needs an active window. Without this the hasFocus() checks further down
        // could not succeed.
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        detach([](std::shared_ptr<Router> r) -> QCoro::Task<void> { co_await r->push(QStringLiteral("/balanco_estoque/adicionar")); }(router));
        ASSERT_TRUE(waitUntil([&] { return pagina<BalancoEstoqueCadastroPage>() && pagina<BalancoEstoqueCadastroPage>()->listagem(); }, kEspera));
        auto* editor = pagina<BalancoEstoqueCadastroPage>();
        EXPECT_TRUE(mostra(editor, QStringLiteral("Todos os grupos selecionados")));
        // The small layout builds its list again once laid out: the button is asked for each time.
        auto alterar = [&] { return editor->listagem()->alterarGruposButton(); };
        // Waits for the layout that belongs to this width as well as for the button, since a
        // button found earlier may belong to a list about to be replaced.
        ASSERT_TRUE(waitUntil([&] { return editor->layoutGrande() == (tamanho.width() > 720) && alterar()->isVisible(); }, kEspera));
        settle();

        // A focused button is pressed by Space, so the whole way to the checklist is covered
        // without the mouse.
        alterar()->setFocus();
        QTest::keyClick(alterar(), Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return pagina<ProdGrupoSelecionarPage>() != nullptr; }, kEspera))
            << router->stackPaths().join(u' ').toStdString() << " | " << textos(top()).toStdString();
        // From here on the name means the checklist page and hides the fixture's lista().
        auto* lista = pagina<ProdGrupoSelecionarPage>();
        EXPECT_EQ(router->currentPath(), QStringLiteral("/balanco_estoque/selecionar"));
        // Loading may be over before it is seen, so the picture is taken only if the state is
        // still there and nothing is asserted about it.
        if (lista->bodyState() == QStringLiteral("loading")) shot(lista, QStringLiteral("grupos_carregando") + sufixo);
        ASSERT_TRUE(waitUntil([&] { return lista->bodyState() == QStringLiteral("rows"); }, kEspera));
        settle();
        EXPECT_EQ(lista->searchBar()->closedBar()->title(), QStringLiteral("Grupos"));
        EXPECT_TRUE(mostra(lista, QStringLiteral("O sistema notificará caso informe um produto que não esteja em um dos grupos selecionados.\n"
                                                 "Além disso, exibirá os produtos que possuem estoque e não foram contados.")));
        QListView* linhas = lista->listView();
        // "Selecionar todos", then Águas, Bebidas, Geral, limpeza; every one ticked for a count of all groups.
        ASSERT_EQ(linhas->model()->rowCount(), 5);
        EXPECT_EQ(linhas->model()->index(1, 0).data().toString(), QStringLiteral("Águas"));
        EXPECT_EQ(linhas->model()->index(4, 0).data().toString(), QStringLiteral("limpeza"));
        EXPECT_EQ(linhas->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
        shot(lista, QStringLiteral("grupos_linhas") + sufixo);

        // Space on "Selecionar todos" unticks every row; Enter confirms and is refused. The list
        // takes the focus once its rows are laid out, a moment after they arrive.
        EXPECT_TRUE(waitUntil([&] { return linhas->hasFocus(); }, kEspera));
        // Space acts on the current row, so the current row is set explicitly.
        linhas->setCurrentIndex(linhas->model()->index(0, 0));
        QTest::keyClick(linhas, Qt::Key_Space);
        // A group row is checked and not row 0, to show that unticking reaches the groups
        // themselves.
        EXPECT_EQ(linhas->model()->index(2, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
        QTest::keyClick(linhas, Qt::Key_Return);
        ASSERT_TRUE(mostra(top(), QStringLiteral("Selecione ao menos um grupo.")));
        // The error dialog leaves by Escape.
        QTest::keyClick(top(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return top() == nullptr; }, kEspera));
        // The same page object, so the checklist was neither closed nor built again by the
        // refusal.
        EXPECT_EQ(pagina<ProdGrupoSelecionarPage>(), lista) << "refused, the page stays";

        // A search by the accent-free word shows one row; one with no match the empty state.
        QTest::keyClick(linhas, Qt::Key_Up);
        lista->searchBar()->searchButton()->click();
        ASSERT_TRUE(waitUntil([&] { return lista->searchBar()->searchOpen(); }, kEspera));
        // Occurs in none of the four group names.
        QTest::keyClicks(lista->searchBar()->field(), QStringLiteral("zz"));
        ASSERT_TRUE(waitUntil([&] { return lista->bodyState() == QStringLiteral("empty"); }, kEspera));
        EXPECT_TRUE(mostra(lista, QStringLiteral("Nenhum grupo cadastrado.")));
        shot(lista, QStringLiteral("grupos_vazio") + sufixo);
        // Emptied first, otherwise the next word would be added to the old one and search for
        // "zzaguas".
        lista->searchBar()->field()->clear();
        QTest::keyClicks(lista->searchBar()->field(), QStringLiteral("aguas"));
        ASSERT_TRUE(waitUntil([&] { return linhas->model()->rowCount() == 2; }, kEspera));
        shot(lista, QStringLiteral("grupos_busca") + sufixo);
        // Down goes to the row, Space ticks it, Enter confirms.
        QTest::keyClick(lista->searchBar()->field(), Qt::Key_Down);
        EXPECT_TRUE(linhas->hasFocus());
        QTest::keyClick(linhas, Qt::Key_Space);
        EXPECT_EQ(linhas->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
        QTest::keyClick(linhas, Qt::Key_Return);
        // Compared with the pointer from before: the editor stayed alive under the checklist and
        // receives the choice, so `editor` remains usable.
        ASSERT_TRUE(waitUntil([&] { return pagina<BalancoEstoqueCadastroPage>() == editor; }, kEspera));
        EXPECT_TRUE(mostra(editor, QStringLiteral("Águas")));
        // Looks at the label that holds the groups, since the text could otherwise be found
        // elsewhere in the editor.
        ASSERT_EQ(editor->listagem()->findChild<QLabel*>(QStringLiteral("grupos"))->text(), QStringLiteral("Águas"));
        shot(editor, QStringLiteral("grupos_escolhidos") + sufixo);

        // Again: Águas comes ticked; ticking every row gives back all groups.
        QTest::keyClick(alterar(), Qt::Key_Space);
        // Each visit builds a new checklist, so page and view have to be fetched again; the
        // pointers of the first visit must not be used any more.
        ASSERT_TRUE(waitUntil([&] { return pagina<ProdGrupoSelecionarPage>() && pagina<ProdGrupoSelecionarPage>()->bodyState() == QStringLiteral("rows"); }, kEspera));
        lista = pagina<ProdGrupoSelecionarPage>();
        linhas = lista->listView();
        EXPECT_EQ(linhas->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
        EXPECT_EQ(linhas->model()->index(2, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
        linhas->setFocus();
        linhas->setCurrentIndex(linhas->model()->index(0, 0));
        // With only some groups ticked, Space on row 0 ticks them all. With all ticked, as on the
        // first visit, it unticks them.
        QTest::keyClick(linhas, Qt::Key_Space);
        QTest::keyClick(linhas, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return pagina<BalancoEstoqueCadastroPage>() == editor; }, kEspera));
        // A full selection is shown as all groups and not as a list of four names.
        EXPECT_TRUE(mostra(editor, QStringLiteral("Todos os grupos selecionados")));
        EXPECT_TRUE(editor->listagem()->findChild<QLabel*>(QStringLiteral("grupos"))->text() == QStringLiteral("Todos os grupos selecionados"));

        // Left by the back action, nothing changes.
        QTest::keyClick(alterar(), Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return pagina<ProdGrupoSelecionarPage>() && pagina<ProdGrupoSelecionarPage>()->bodyState() == QStringLiteral("rows"); }, kEspera));
        // Closing without Enter hands back no choice, so the editor must keep what it had.
        router->pop();
        ASSERT_TRUE(waitUntil([&] { return pagina<BalancoEstoqueCadastroPage>() == editor; }, kEspera));
        EXPECT_EQ(editor->listagem()->findChild<QLabel*>(QStringLiteral("grupos"))->text(), QStringLiteral("Todos os grupos selecionados"));
    }
}

TEST_F(BalancoEstoquePageTest, AlterarChoosesTheGroupsOnTheChecklistByKeyboardInALargeWindow) { alterarGrupos(QSize(1280, 720)); }
TEST_F(BalancoEstoquePageTest, AlterarChoosesTheGroupsOnTheChecklistByKeyboardInASmallWindow) { alterarGrupos(QSize(400, 480)); }

// A failed read is no empty list: it says so, offers a retry and "Continuar" stays off.
TEST_F(BalancoEstoquePageTest, AFailedUncountedLoadShowsTheErrorAndKeepsContinuarOff)
{
    const std::pair<int, int> tamanhos[] = {{1280, 720}, {400, 480}};
    for (const auto& [largura, altura] : tamanhos) {
        host.resize(largura, altura);
        // One service behind both controllers, so a single flag decides how the page's reads end.
        auto service = std::make_shared<ServicoFalhando>();
        auto cadastro = std::make_shared<BalancoEstoqueCadastroController>(service);
        auto* page = new BalancoEstoqueSemContagemPage(std::make_shared<BalancoEstoqueSemContagemController>(service), cadastro);
        pilha_->addWidget(page);
        pilha_->setCurrentWidget(page);
        // The failure is announced in a dialog first. After "OK" the message must still be
        // readable on the page itself.
        ASSERT_TRUE(responder(QStringLiteral("OK")));
        EXPECT_TRUE(mostra(page, QStringLiteral("Banco de dados bloqueado.")));
        // A failed read also leaves zero rows, and this text would wrongly tell the user that the
        // count is complete.
        EXPECT_FALSE(textos(page).contains(QStringLiteral("Todos os produtos foram contabilizados.")));
        EXPECT_FALSE(page->continuarButton()->clickable());
        shot(page, QStringLiteral("balanco_sem_contagem_erro_%1x%2").arg(largura).arg(altura));
        // The retry now succeeds with an empty list, which really means nothing is left to count,
        // so going on is allowed.
        service->falhar = false;
        findIn<ButtonWidget>(page, QStringLiteral("tentarNovamente"))->click();
        ASSERT_TRUE(waitUntil([&] { return page->continuarButton()->clickable(); }, kEspera));
        EXPECT_TRUE(mostra(page, QStringLiteral("Todos os produtos foram contabilizados.")));
        delete page;
    }
}

// The list follows what the editor closes with.
TEST(BalancoEstoqueBuscaControllerTest, ANewCountGoesOnTopASavedOneIsRefreshedADeletedOneLeaves)
{
    // What the editor is pretended to close with. The navigation lambda captures it by reference,
    // so changing it between calls changes the next answer.
    BalancoEstoqueDto resposta;
    // When false, the answer is an invalid QVariant, as when the editor is left without saving.
    bool comResposta = true;
    BalancoEstoqueBuscaController c(std::make_shared<ServicoFalhando>(), [&](const QString&, const QVariantMap&) -> QCoro::Task<QVariant> {
        co_return comResposta ? QVariant::fromValue(resposta) : QVariant();
    });
    auto existente = BalancoEstoqueStoreFactory::novo();
    c.balancos.set({existente});
    resposta.status = EnumStatusBalancoEstoque::finalizado;
    // Runs a task to its end and throws again what it failed with, so an error inside the
    // controller fails the test and is not lost.
    auto rodar = [](QCoro::Task<void> t) {
        auto o = startTask(std::move(t));
        waitUntil([&] { return o->done; });
        if (o->error) std::rethrow_exception(o->error);
    };
    // Null means the editor was opened for a new count, so its answer is inserted at the top.
    rodar(c.adicionarOuAtualizar(nullptr));
    ASSERT_EQ(c.balancos.size(), 2u);
    EXPECT_EQ(c.balancos.items()[0]->base.id, resposta.base.id);

    // With the id of a listed count, the answer updates that entry in place: the size stays 2 and
    // the store held by the test shows the new status.
    resposta.base.id = existente->base.id;
    rodar(c.adicionarOuAtualizar(existente));
    EXPECT_EQ(existente->status.peek(), EnumStatusBalancoEstoque::finalizado);
    EXPECT_EQ(c.balancos.size(), 2u);

    // Leaving without an answer touches nothing.
    comResposta = false;
    rodar(c.adicionarOuAtualizar(existente));
    EXPECT_EQ(c.balancos.size(), 2u);

    comResposta = true;
    // A deletion date in the answer removes the entry. Of the two, the count added first in this
    // test is the one that stays.
    resposta.base.dataHoraDeletado = QDateTime::currentDateTime();
    rodar(c.adicionarOuAtualizar(existente));
    ASSERT_EQ(c.balancos.size(), 1u);
    EXPECT_NE(c.balancos.items()[0], existente);
}

// ---- entry panel ----

namespace {

// Works on the entry panel with a controller over the real database but without router or list.
// The controller is loaded during SetUp, so product searches find the three products as soon as a
// panel exists. embutido() places a panel in the page stack; after that, what was entered is read
// from the controller through contados() and not from the screen.
class BalancoEstoquePainelTest : public BalancoEstoquePageTest {
protected:
    void SetUp() override
    {
        BalancoEstoquePageTest::SetUp();
        auto s = std::make_shared<BalancoEstoqueService>(std::make_shared<BalancoEstoqueRepositoryLocal>(),
                                                         std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>()),
                                                         std::make_shared<ProdAjusteEstoqueRepositoryLocal>(), nullptr);
        controller = std::make_shared<BalancoEstoqueCadastroController>(s);
        // Starts a new, empty count. Waiting for the end matters, as the tests search products
        // right away.
        auto carga = startTask(controller->load(nullptr));
        ASSERT_TRUE(waitUntil([&] { return carga->done; }, kEspera));
    }
    // The embedded form of the panel, which has its own add button; the full-screen form used by
    // the small editor has none.
    AdicionarItemBalancoEstoqueWidget* embutido()
    {
        host.resize(420, 480);
        auto* p = new AdicionarItemBalancoEstoqueWidget(controller, false);
        pilha_->addWidget(p);
        pilha_->setCurrentWidget(p);
        settle();
        return p;
    }
    // The counted products, "description=quantity".
    QString contados() const
    {
        QStringList out;
        for (const auto& i : controller->itensAdicionados.peek()) out << i->produto.peek()->descricao.peek() + u'=' + QString::number(i->qtdEstoque.peek());
        return out.join(u',');
    }
    // Waits for an error dialog in particular, reads its text while it is still open, then closes
    // it. An empty result means that none came.
    QString erroMostrado()
    {
        if (!waitUntil([&] { return dynamic_cast<ErrorDialog*>(top()) != nullptr; }, kEspera)) return QString();
        const QString t = textos(top());
        top()->dismiss();
        settle();
        return t;
    }

    std::shared_ptr<BalancoEstoqueCadastroController> controller;
};

}  // namespace

TEST_F(BalancoEstoquePainelTest, AScannerWithoutFocusAddsTheOneMatchWithTheStarQuantity)
{
    auto* p = embutido();
    // A fresh panel starts at 0, whereas after an added product it is reset to 1.
    EXPECT_EQ(p->quantidadeField()->edit()->text(), QStringLiteral("0"));
    EXPECT_TRUE(p->produtoField()->edit()->hasFocus());
    shot(p, QStringLiteral("balanco_painel_420x480"));
    // Nothing focused: the keys reach the panel, "12*" sets the quantity and clears the text.
    p->setFocus();
    QTest::keyClicks(p, QStringLiteral("12*"));
    settle();
    EXPECT_EQ(p->quantidadeField()->edit()->text(), QStringLiteral("12"));
    EXPECT_EQ(p->produtoField()->edit()->text(), QString());
    p->setFocus();
    // The text fits just one of the three products, so Enter adds it without a choice from the
    // suggestions, using the 12 set before.
    QTest::keyClicks(p, QStringLiteral("Refrig"));
    QTest::keyClick(p, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return controller->itensAdicionados.peek().size() == 1; }, kEspera));
    EXPECT_EQ(contados(), QStringLiteral("Refrigerante 2L=12"));
    EXPECT_TRUE(controller->alteracoesPendentes);
    // Ready for the next: quantity 1, empty product, the product field focused a moment later.
    EXPECT_EQ(p->quantidadeField()->edit()->text(), QStringLiteral("1"));
    EXPECT_EQ(p->produtoField()->edit()->text(), QString());
    EXPECT_TRUE(waitUntil([&] { return p->produtoField()->edit()->hasFocus(); }, kEspera));

    // A number in front of the star becomes the quantity, with the point shown as a comma. If what
    // precedes it is not a number, or nothing does, the star stays as ordinary text and the
    // quantity is left alone.
    const struct {
        const char* texto;
        const char* quantidade;
        const char* produto;
    } atalhos[] = {{"5*", "5", ""}, {"2.5*", "2,5", ""}, {"ab*", "1", "ab*"}, {"*", "1", "*"}};
    for (const auto& a : atalhos) {
        // Reset before each case, so the "1" expected for "ab*" and "*" shows that the quantity
        // was not touched.
        p->quantidadeField()->edit()->setText(QStringLiteral("1"));
        p->produtoField()->edit()->clear();
        p->produtoField()->edit()->setFocus();
        QTest::keyClicks(p->produtoField()->edit(), QString::fromLatin1(a.texto));
        settle();
        EXPECT_EQ(p->quantidadeField()->edit()->text(), QString::fromLatin1(a.quantidade)) << a.texto;
        EXPECT_EQ(p->produtoField()->edit()->text(), QString::fromLatin1(a.produto)) << a.texto;
    }
}

TEST_F(BalancoEstoquePainelTest, TypedTextsThatMatchSeveralOrNoneAddNothing)
{
    auto* p = embutido();
    const struct {
        const char* texto;
        // "r" occurs in all three descriptions, "xyz" in none.
        const char* erro;
    } casos[] = {{"r", "Mais de um produto encontrado.\nSelecione qual deseja inserir."}, {"xyz", "Nenhum produto encontrado."}};
    for (const auto& c : casos) {
        // Started but not waited for yet: the task finishes only after its dialog is closed, which
        // erroMostrado() does. Waiting for it first would run into the timeout.
        auto t = startTask(p->onSubmitted(QString::fromLatin1(c.texto)));
        EXPECT_TRUE(erroMostrado().contains(QString::fromUtf8(c.erro))) << c.texto;
        ASSERT_TRUE(waitUntil([&] { return t->done; }, kEspera));
        // The focus returns to the product field, so the next code can be entered straight away.
        EXPECT_TRUE(p->produtoField()->edit()->hasFocus());
    }
    EXPECT_EQ(contados(), QString());
}

TEST_F(BalancoEstoquePainelTest, HighQuantitiesAndProductsOutsideTheGroupsAreConfirmed)
{
    auto* p = embutido();
    // Selects each suggestion in turn. The texts used here fit one product each, so that is a
    // single selection.
    const auto escolher = [&](const char* texto) {
        for (const ProdutoDto& d : controller->getSuggestions(QString::fromUtf8(texto))) p->onSelectProduto(d);
    };
    // 10000 passes; above it the question, declined: nothing added, the fields kept.
    escolher("Arroz");
    // The limit itself is still accepted: the task ends with no dialog to answer.
    p->quantidadeField()->edit()->setText(QStringLiteral("10000"));
    auto t1 = startTask(p->adicionarProduto());
    ASSERT_TRUE(waitUntil([&] { return t1->done; }, kEspera));
    escolher("Arroz");
    p->quantidadeField()->edit()->setText(QStringLiteral("10000,5"));
    auto t2 = startTask(p->adicionarProduto());
    ASSERT_TRUE(waitUntil([&] { return textos(top()).contains(QStringLiteral("Quantidade muito alta!")); }, kEspera));
    shot(top(), QStringLiteral("balanco_painel_quantidade_alta"));
    // Closing the question without a choice counts as a no.
    top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return t2->done; }, kEspera));
    EXPECT_EQ(contados(), QStringLiteral("Arroz tipo 1 5kg=10000"));
    // The refused value stays in the field, so it can be corrected instead of typed again.
    EXPECT_EQ(p->quantidadeField()->edit()->text(), QStringLiteral("10000,5"));

    // A count of one group: the soft drink of "Bebidas" asks once, while the count has none of it.
    controller->balanco.peek()->grupos.add(std::make_shared<GrupoBalancoEstoqueStore>(QStringLiteral("grupo-mercearia"), QStringLiteral("Mercearia"), true));
    // The first round has to confirm the foreign group. The second does not ask, because the
    // product is already in the count by then.
    for (int vez = 0; vez < 2; ++vez) {
        // Clears the rice still selected from the declined entry.
        p->onClearProduto();
        escolher("Refrig");
        p->quantidadeField()->edit()->setText(QStringLiteral("2"));
        auto t = startTask(p->adicionarProduto());
        if (vez == 0) {
            ASSERT_TRUE(waitUntil([&] { return textos(top()).contains(QStringLiteral("Grupo não selecionado!")); }, kEspera));
            EXPECT_TRUE(textos(top()).contains(QStringLiteral("• Grupo: \"Bebidas\""))) << textos(top()).toStdString();
            ASSERT_TRUE(responder(QStringLiteral("ADICIONAR PRODUTO")));
        }
        ASSERT_TRUE(waitUntil([&] { return t->done; }, kEspera));
    }
    // Adding the same product twice keeps two entries of 2, not one of 4.
    EXPECT_EQ(contados(), QStringLiteral("Arroz tipo 1 5kg=10000,Refrigerante 2L=2,Refrigerante 2L=2"));

    // A blank quantity counts 1; a finalised count locks the panel.
    escolher("Feij");
    p->quantidadeField()->edit()->clear();
    auto t3 = startTask(p->adicionarProduto());
    ASSERT_TRUE(waitUntil([&] { return t3->done; }, kEspera));
    // The blank quantity was rejected by the form, which from now on validates while typing. The
    // count still has the three entries from above.
    EXPECT_TRUE(p->autovalidate());
    EXPECT_EQ(controller->itensAdicionados.peek().size(), 3u);
    // Only the status changes and the panel is not rebuilt, so the locking has to follow the
    // status on its own.
    action([&] { controller->balanco.peek()->status = EnumStatusBalancoEstoque::finalizado; });
    settle();
    EXPECT_FALSE(p->produtoField()->isEnabled());
    EXPECT_FALSE(p->quantidadeField()->isEnabled());
    EXPECT_FALSE(p->adicionarButton()->isEnabled());
}

TEST_F(BalancoEstoquePainelTest, TheSmallEditorOpensThePanelOverTheWindowAndItClosesAfterOneProduct)
{
    host.resize(400, 480);
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    abrirLista(400, 480);
    detach([](std::shared_ptr<Router> r) -> QCoro::Task<void> { co_await r->push(QStringLiteral("/balanco_estoque/adicionar")); }(router));
    ASSERT_TRUE(waitUntil([&] { return pagina<BalancoEstoqueCadastroPage>() && pagina<BalancoEstoqueCadastroPage>()->listagem(); }, kEspera));
    auto* editor = pagina<BalancoEstoqueCadastroPage>();
    ASSERT_TRUE(waitUntil([&] { return editor->listagem()->adicionarButton() && editor->listagem()->adicionarButton()->isVisible(); }, kEspera));
    // The products are read behind the loading view first.
    ASSERT_TRUE(waitUntil([&] {
        // One visible loading view is enough to keep waiting; clicking sooner would come before
        // the products are there.
        for (LoadWidget* l : editor->findChildren<LoadWidget*>())
            if (l->isVisible()) return false;
        return true;
    }, kEspera));
    static_cast<QAbstractButton*>(editor->listagem()->adicionarButton())->click();
    // Checks the object name too, so another dialog on top is not taken for the entry panel.
    ASSERT_TRUE(waitUntil([&] { return top() && top()->objectName() == QStringLiteral("AdicionarItemBalancoEstoqueTelaCheia"); }, kEspera));
    auto* painel = top()->findChild<AdicionarItemBalancoEstoqueWidget*>();
    ASSERT_NE(painel, nullptr);
    // With no add button, Enter in the product field is what adds the product below.
    EXPECT_EQ(painel->adicionarButton(), nullptr);
    // The panel has a window of its own, and its field can only take the focus once that window is
    // active.
    painel->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(painel->window()));
    ASSERT_TRUE(waitUntil([&] { return painel->produtoField()->edit()->hasFocus(); }, kEspera))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    painel->produtoField()->edit()->setText(QStringLiteral("Arroz"));
    settle();
    // The suggestions that the text sets off must not replace or complete it before Enter is
    // pressed.
    EXPECT_EQ(painel->produtoField()->edit()->text(), QStringLiteral("Arroz"));
    QTest::keyClick(painel->produtoField()->edit(), Qt::Key_Return);
    // The Enter the field let through must not reach the panel once it has closed.
    ASSERT_TRUE(waitUntil([&] { return !top(); }, kEspera)) << textos(top()).toStdString();
    settle();
    EXPECT_EQ(top(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return editor->listagem()->linhas() == 1; }, kEspera));
    // Opened again it starts at 0.
    static_cast<QAbstractButton*>(editor->listagem()->adicionarButton())->click();
    // Fetched anew, as the first panel is closed and its pointer no longer valid to use.
    ASSERT_TRUE(waitUntil([&] { return top() && top()->findChild<AdicionarItemBalancoEstoqueWidget*>(); }, kEspera));
    settle();
    // Back at 0 and not at the 1 that an embedded panel shows after adding, so nothing carries
    // over from the closed panel.
    EXPECT_EQ(top()->findChild<AdicionarItemBalancoEstoqueWidget*>()->quantidadeField()->edit()->text(), QStringLiteral("0"));
    shot(top(), QStringLiteral("balanco_painel_dialogo_400x480"));
    top()->dismiss();
    settle();
}
