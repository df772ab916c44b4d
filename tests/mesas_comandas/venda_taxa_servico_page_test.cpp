// The fee page of an open sale: clones, the administrator's consent, writing back.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "component_test.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/taxa/controllers/venda_taxa_servico_controller.h"
#include "modules/pdv/submodules/venda/submodules/taxa/pages/venda_taxa_servico_page.h"
#include "modules/pdv/submodules/venda/submodules/taxa/stores/venda_taxa_servico_store.h"
#include "modules/pdv/submodules/venda/submodules/taxa/venda_taxa_servico_route.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/stores/venda_ordem_pagamento_store.h"
#include "shared/module/router.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// Drives the fee selection at three levels: the controller alone, the page by mouse and keyboard,
// and the route through a real router. The controller loads clones of the fees in lista into
// taxas, alterarSelecao changes a clone after asking for consent where needed, and save puts the
// clones into the list. Until then the sale's own fees must stay as they were, which the tests
// check again and again. novaTaxa builds the fees, and the fixture's flags decide who the operator
// is and how consent is answered.
VendaTaxaServicoPtr novaTaxa(const QString& nome, EnumTipoTaxaServico tipo, double valor, bool obrigatoria, bool selecionada = true)
{
    auto t = std::make_shared<VendaTaxaServicoStore>();
    t->idTaxaServico = QStringLiteral("cfg-") + nome;
    t->nome = nome;
    t->tipo = static_cast<int>(tipo);
    t->valor = valor;
    t->obrigatoria = obrigatoria;
    t->selecionada.setValue(selecionada);
    return t;
}

struct PedidoPermissao {
    QString detalhes, mensagem;
    EnumTipoAutenticacao tipo;
};

class VendaTaxaServicoPageTest : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        lista = std::make_shared<ObservableList<VendaTaxaServicoPtr>>();
        // The tests address these by position: 0 is the mandatory 10 % fee, selected, and 1 the
        // optional fee of 5, not selected. Keep the order when adding more.
        lista->set({novaTaxa(QStringLiteral("Serviço"), EnumTipoTaxaServico::percentual, 10, true),
                    novaTaxa(QStringLiteral("Couvert artístico"), EnumTipoTaxaServico::valor, 5, false, false)});
    }
    // Uses the list that lista points to at the time of the call, so a test that swaps the list
    // must do it first. The lambdas hold this and read admin and autorizar when asked, so the
    // flags can still change later, but the controller must not be used after the fixture is gone.
    std::shared_ptr<VendaTaxaServicoController> controller()
    {
        VendaTaxaServicoController::Ambiente a;
        a.operadorAdmin = [this] { return admin; };
        a.solicitarPermissaoAdmin = [this](QString d, QString m, EnumTipoAutenticacao t) -> QCoro::Task<bool> {
            pedidos.push_back({d, m, t});
            // Answers without suspending, so a request is recorded and decided in one go.
            co_return autorizar;
        };
        return std::make_shared<VendaTaxaServicoController>(lista, std::move(a));
    }
    // Runs a coroutine to its end from ordinary test code, waiting up to five seconds, and throws
    // its error again here so that it fails the test.
    template <typename T>
    T executar(QCoro::Task<T> task)
    {
        auto out = startTask(std::move(task));
        // EXPECT and not ASSERT, because ASSERT leaves with a plain return and this function may
        // have to return a T.
        EXPECT_TRUE(waitUntil([&] { return out->done; }, 5000));
        if (out->error) std::rethrow_exception(out->error);
        if constexpr (!std::is_void_v<T>) return *out->value;
    }
    // The page becomes a child of host, yet the tests delete it themselves, so that it is gone
    // before the fixture is torn down or a second page opens.
    VendaTaxaServicoPage* abrir(std::shared_ptr<VendaTaxaServicoController> c, QSize tamanho = {1024, 680})
    {
        host.resize(tamanho);
        auto* p = new VendaTaxaServicoPage(std::move(c), &host);
        p->resize(host.size());
        p->show();
        // The boxes appear only after the controller has loaded. An empty list has no box to wait
        // for, so there settle alone gives the page time to load.
        waitUntil([&] { return p->caixas().size() == lista->size() || lista->size() == 0; });
        settle();
        return p;
    }
    QStringList textos(QWidget* w)
    {
        QStringList out;
        // isVisibleTo asks whether the label would show if w did, so the answer does not depend on
        // the state of the windows above w.
        for (auto* l : w->findChildren<QLabel*>())
            if (l->isVisibleTo(w) && !l->text().isEmpty()) out << l->text();
        return out;
    }

    ListaTaxasServicoVenda lista;
    bool admin = false;
    bool autorizar = false;
    std::vector<PedidoPermissao> pedidos;
};

// Only clearing a mandatory fee as a non-administrator asks; a refusal changes nothing.
TEST_F(VendaTaxaServicoPageTest, ClearingAMandatoryFeeAsksOnlyANonAdministrator)
{
    // novo is the selection asked for, pergunta whether consent must be requested, and aplicado
    // both the expected return value and whether the clone changes.
    struct Caso {
        int indice;  // 0 mandatory (selected), 1 optional (not selected)
        bool novo, admin, autorizar;
        bool pergunta, aplicado;
    };
    // In order: refused, consented, administrator, and an optional fee being selected. Only the
    // first leaves the clone alone, and only the first two ask.
    const Caso casos[] = {
        {0, false, false, false, true, false}, {0, false, false, true, true, true}, {0, false, true, false, false, true},
        {1, true, false, false, false, true},
    };
    for (const Caso& k : casos) {
        // Fresh fees and an empty request list for each case, so that a count of 1 belongs to this
        // case and not to an earlier one.
        lista->set({novaTaxa(QStringLiteral("Serviço"), EnumTipoTaxaServico::percentual, 10, true),
                    novaTaxa(QStringLiteral("Couvert artístico"), EnumTipoTaxaServico::valor, 5, false, false)});
        admin = k.admin;
        autorizar = k.autorizar;
        pedidos.clear();
        auto c = controller();
        executar(c->load());
        const auto t = c->taxas.peek()[static_cast<size_t>(k.indice)];
        EXPECT_EQ(executar(c->alterarSelecao(t, k.novo)), k.aplicado) << k.indice << k.admin << k.autorizar;
        EXPECT_EQ(pedidos.size(), k.pergunta ? 1u : 0u);
        // Each case asks for the opposite of the starting value, so !k.novo is the value before
        // the call. For the first case that is true, and it must still be true after the refusal.
        EXPECT_EQ(t->selecionada.peek(), k.aplicado ? k.novo : !k.novo);
        EXPECT_EQ(c->formChanged, k.aplicado);
        // The sale's own fee never moves before "Salvar".
        EXPECT_EQ(lista->items()[static_cast<size_t>(k.indice)]->selecionada.peek(), !k.novo);
    }
}

TEST_F(VendaTaxaServicoPageTest, ConsentTextsNameTheFeeAndItsValue)
{
    auto c = controller();
    executar(c->load());
    // admin and autorizar are both false by default, so this call asks and is refused; only the
    // texts matter here.
    executar(c->alterarSelecao(c->taxas.peek()[0], false));
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].detalhes, QStringLiteral("Permissão concedida para remover a taxa Serviço com valor total de 10,00%"));
    EXPECT_EQ(pedidos[0].mensagem, QStringLiteral("Usuário sem permissão para remover taxa obrigatória."));
    EXPECT_EQ(pedidos[0].tipo, EnumTipoAutenticacao::cancelamentoTaxaObrigatoria);
    // The text for a fixed amount is taken straight from the static method, without a request. A
    // percentage shows as "10,00%", an amount in the money format.
    auto fixa = novaTaxa(QStringLiteral("Rolha"), EnumTipoTaxaServico::valor, 15, true);
    EXPECT_EQ(VendaTaxaServicoController::detalhesPermissao(*fixa),
              QStringLiteral("Permissão concedida para remover a taxa Rolha com valor total de ") + DoubleExtension::money(15));
}

// The page edits clones; "Salvar" hands them to the sale, whose total follows at once.
TEST_F(VendaTaxaServicoPageTest, SaveWritesTheClonesIntoTheSaleList)
{
    auto venda = std::make_shared<VendaStore>(false, 0);
    venda->setTaxasServico(lista->items());
    // From here on the controller works on the sale's own list, so saving reaches the sale's total
    // without another call.
    lista = venda->taxasServico.peek();
    EXPECT_DOUBLE_EQ(venda->valorTotalTaxasServico(), 0);  // 10 % of no items
    admin = true;
    auto c = controller();
    executar(c->load());
    ASSERT_EQ(c->taxas.peek().size(), 2u);
    // A different object with the same id: edits cannot leak into the sale, and the clone can
    // still be matched to its fee.
    EXPECT_NE(c->taxas.peek()[1], lista->items()[1]);
    EXPECT_EQ(c->taxas.peek()[1]->base.id, lista->items()[1]->base.id);
    executar(c->alterarSelecao(c->taxas.peek()[1], true));
    // The clone is already selected, but the total still counts the sale's own fee, which is not.
    EXPECT_DOUBLE_EQ(venda->valorTotalTaxasServico(), 0);
    executar(c->save());
    // Compares pointers: after saving, the sale holds the very objects the controller edited, not
    // copies of them.
    EXPECT_EQ(lista->items(), c->taxas.peek());
    // 10 % of no items gives 0, and the fee of 5 is now selected, so the total is 5.
    EXPECT_DOUBLE_EQ(venda->valorTotalTaxasServico(), 5);
    EXPECT_FALSE(c->formChanged);
}

TEST_F(VendaTaxaServicoPageTest, RowsShowValuesAndTheMandatoryMark)
{
    auto* page = abrir(controller());
    ASSERT_EQ(page->caixas().size(), 2u);
    EXPECT_TRUE(page->caixas()[0]->isChecked());
    EXPECT_FALSE(page->caixas()[1]->isChecked());
    const QStringList t = textos(page);
    EXPECT_TRUE(t.contains(QStringLiteral("Taxas de serviço")));
    EXPECT_TRUE(t.contains(QStringLiteral("10,00%")));
    EXPECT_TRUE(t.contains(DoubleExtension::money(5)));
    // Two fees are listed but one is mandatory, so the mark must appear exactly once.
    EXPECT_EQ(t.count(QStringLiteral("Taxa obrigatória")), 1);
    shot(page, QStringLiteral("taxas_servico_1024"));
    delete page;

    lista->set({});
    // A new controller loads the emptied list, this time in a small window, where a message takes
    // the place of the rows.
    page = abrir(controller(), {400, 480});
    EXPECT_TRUE(page->caixas().empty());
    EXPECT_TRUE(textos(page).contains(QStringLiteral("Nenhuma taxa de serviço configurada.")));
    delete page;
}

// Space on the focused box, Tab to the next; a refused consent leaves the box checked.
TEST_F(VendaTaxaServicoPageTest, KeyboardTogglesAndRefusalKeepsTheBox)
{
    auto c = controller();
    auto* page = abrir(c);
    // Qt gives keyboard focus only in the active window, so without this the waits for hasFocus
    // would run out.
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    QCheckBox* obrigatoria = page->caixas()[0];
    // Nothing is clicked before this: the page itself must put the focus on the first box.
    ASSERT_TRUE(waitUntil([&] { return obrigatoria->hasFocus(); }));
    QTest::keyClick(obrigatoria, Qt::Key_Space);
    // The request proves that the key arrived. settle then lets the refusal be handled before the
    // box is checked, otherwise the check could come too early.
    ASSERT_TRUE(waitUntil([&] { return pedidos.size() == 1; }));
    settle();
    EXPECT_TRUE(obrigatoria->isChecked());
    EXPECT_TRUE(c->taxas.peek()[0]->selecionada.peek());
    EXPECT_FALSE(c->formChanged);

    QTest::keyClick(obrigatoria, Qt::Key_Tab);
    QCheckBox* opcional = page->caixas()[1];
    ASSERT_TRUE(waitUntil([&] { return opcional->hasFocus(); }));
    QTest::keyClick(opcional, Qt::Key_Space);
    // An optional fee needs no consent, so the clone changes without a second request.
    ASSERT_TRUE(waitUntil([&] { return c->taxas.peek()[1]->selecionada.peek(); }));
    EXPECT_TRUE(opcional->isChecked());
    EXPECT_TRUE(c->formChanged);
    EXPECT_FALSE(lista->items()[1]->selecionada.peek());

    // The last Tab reaches "Salvar".
    QTest::keyClick(opcional, Qt::Key_Tab);
    // The null check comes first so that the wait can go on while there is no button yet.
    ASSERT_TRUE(waitUntil([&] { return page->salvarButton() && page->salvarButton()->hasFocus(); }));
    QTest::keyClick(page->salvarButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return lista->items()[1]->selecionada.peek(); }, 5000));
    EXPECT_EQ(lista->items(), c->taxas.peek());
    delete page;
}

// Back with changes asks; "Descartar" leaves the sale's fees as they were.
TEST_F(VendaTaxaServicoPageTest, LeavingWithChangesAsksAndDiscardKeepsTheSale)
{
    // An administrator clears the mandatory fee without a consent request, so the only question in
    // this test is the one about leaving.
    admin = true;
    auto c = controller();
    auto* page = abrir(c);
    // Copies the pointers, not the fees. Comparing it later shows that the list was not replaced,
    // and the separate look at selecionada shows that the fee was not changed in place.
    const auto antes = lista->items();
    page->caixas()[0]->click();
    ASSERT_TRUE(waitUntil([&] { return c->formChanged; }));
    // The answer is no at once, while the question opens afterwards; leaving happens only through
    // its buttons.
    EXPECT_FALSE(page->podeSair());
    ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
    QLabel* texto = top()->findChild<QLabel*>(QStringLiteral("sheetText"));
    ASSERT_TRUE(texto);
    EXPECT_EQ(texto->text(), QStringLiteral("Suas alterações não foram salvas."));
    QPushButton* descartar = nullptr;
    for (auto* b : top()->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Descartar")) descartar = b;
    ASSERT_TRUE(descartar);
    descartar->click();
    ASSERT_TRUE(waitUntil([&] { return top() == nullptr; }));
    EXPECT_EQ(lista->items(), antes);
    EXPECT_TRUE(lista->items()[0]->selecionada.peek());
    delete page;
}

// The sale screen's route: a pending payment order refuses; otherwise the page opens over the
// sale's own list and "Salvar" closes it with the choice written back.
TEST_F(VendaTaxaServicoPageTest, RouteOpensOverTheSaleListAndSaveClosesIt)
{
    // A small route tree: an empty start page and the fee route under "/pdv", which gives the
    // paths "/pdv/" and "/pdv/pdv_taxa_servico" used below.
    struct Pdv : Module {
        std::vector<ModuleRoute> routes() const override
        {
            return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs&) -> QWidget* { return new QWidget; }), rotaVendaTaxaServico()};
        }
    };
    struct Raiz : Module {
        std::vector<ModuleRoute> routes() const override
        {
            return {ModuleRoute::nested(QStringLiteral("/pdv"), [] { return std::make_shared<Pdv>(); })};
        }
    };
    auto venda = std::make_shared<VendaStore>(false, 0);
    venda->setTaxasServico(lista->items());
    const auto daVenda = venda->taxasServico.peek();
    Injector inj;
    BindingScope& raiz = inj.pushScope("root");
    auto* pilha = new QStackedWidget;
    auto* l = new QVBoxLayout(&host);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(pilha);
    {
        // The inner block ends the router before popScope runs, so the scope outlasts the router
        // that was given the injector.
        Router router(pilha, inj, std::make_shared<Raiz>());
        router.navigate(QStringLiteral("/pdv/"));

        auto pendente = std::make_shared<VendaOrdemPagamentoStore>(BaseStoreFields(), 7, venda->base.peek().id,
                                                                   EnumStatusOrdemPagamento::pendente, QStringLiteral("POS 1"));
        venda->ordensPagamento.peek()->set({pendente});
        // startTask keeps the exception in the result instead of throwing it, so the refusal can
        // be inspected here.
        auto recusada = startTask(abrirTaxasServicoVenda(venda, &router));
        ASSERT_TRUE(waitUntil([&] { return recusada->done; }));
        ASSERT_TRUE(recusada->error);
        try {
            std::rethrow_exception(recusada->error);
        } catch (const std::exception& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Não é permitido alterar as taxas com ordem de pagamento pendente."));
        }
        // Only the start page is on the stack, so the refusal came before any navigation.
        EXPECT_EQ(router.stackPaths().size(), 1);

        // The same order object is already in the sale's list, so the second attempt differs from
        // the first in its status alone.
        action([&] { pendente->status = EnumStatusOrdemPagamento::finalizada; });
        // This task stays open as long as the page does and ends when the page closes, so it is
        // waited for only after "Salvar" is clicked.
        auto aberta = startTask(abrirTaxasServicoVenda(venda, &router));
        ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/pdv/pdv_taxa_servico"); }));
        auto* page = dynamic_cast<VendaTaxaServicoPage*>(router.currentPage());
        ASSERT_TRUE(page);
        ASSERT_TRUE(waitUntil([&] { return page->caixas().size() == 2; }));
        page->caixas()[1]->click();
        ASSERT_TRUE(waitUntil([&] { return page->caixas()[1]->isChecked(); }));
        // The box on the page is checked, but the sale's list must not follow before saving.
        EXPECT_FALSE(daVenda->items()[1]->selecionada.peek());
        page->salvarButton()->click();
        ASSERT_TRUE(waitUntil([&] { return aberta->done; }, 5000));
        EXPECT_FALSE(aberta->error);
        EXPECT_EQ(router.stackPaths(), QStringList{QStringLiteral("/pdv/")});
        EXPECT_TRUE(daVenda->items()[1]->selecionada.peek());
        EXPECT_DOUBLE_EQ(venda->valorTotalTaxasServico(), 5);
    }
    inj.popScope(raiz);
}

}  // namespace
