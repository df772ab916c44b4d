#include "mesas_comandas_fixture.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include "component_test.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/repositories/comanda_config_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/services/comanda_config_service.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/repositories/mesa_config_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/services/mesa_config_service.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/stores/mesa_config_store.h"
#include "modules/administrativo/config_taxa_servico/repositories/taxa_servico_repository_local.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/mesas_comandas/components/card_mesa_comanda.h"
#include "modules/mesas_comandas/components/grid_mesas_comandas.h"
#include "modules/mesas_comandas/components/menu_lateral_mesa_comanda_widget.h"
#include "modules/mesas_comandas/components/status_mesa_comanda_badge.h"
#include "modules/mesas_comandas/controllers/mesas_comandas_controller.h"
#include "modules/mesas_comandas/pages/mesas_comandas_page.h"
#include "modules/mesas_comandas/repositories/mesa_comanda_repository.h"
#include "modules/mesas_comandas/services/mesa_comanda_service.h"
#include "modules/mesas_comandas/stores/mesa_comanda_store.h"
#include "modules/mesas_comandas/submodules/finalizar_atendimentos/finalizar_atendimentos_controller.h"
#include "modules/mesas_comandas/submodules/finalizar_atendimentos/finalizar_atendimentos_page.h"
#include "modules/mesas_comandas/submodules/finalizar_atendimentos/repositories/finalizar_atendimentos_repository.h"
#include "modules/mesas_comandas/submodules/finalizar_atendimentos/services/finalizar_atendimentos_service.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/repositories/venda_atendimento_repository.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/services/venda_atendimento_service.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/stores/venda_ordem_pagamento_store.h"
#include "shared/module/router.h"
#include "venda_test_support.h"

using namespace mesas_comandas_test;

namespace {

// What the stub sale screen was opened with.
struct AberturaPagina {
    QVariantMap argumentos;
};
// The list is a function-local static and outlives each test, so SetUp empties it. Openings are
// appended in order: back() is the latest and size() tells whether another one happened. A
// reference into it holds only until the next push, which may reallocate the vector.
std::vector<AberturaPagina>& aberturasPagina()
{
    static std::vector<AberturaPagina> a;
    return a;
}

// Builds the blank page used for routes whose content does not matter here. The route path becomes
// the object name, which tells one blank page from another. The widget has no parent, so ownership
// passes to whoever called the route builder.
QWidget* folhaPagina(const RouteArgs& a)
{
    auto* w = new QWidget;
    w->setObjectName(a.path);
    return w;
}

class FolhaPagina : public Module {
public:
    std::vector<ModuleRoute> routes() const override { return {ModuleRoute::child(QStringLiteral("/"), folhaPagina)}; }
};

// Takes the place of the sale module. Its builder copies the route data into aberturasPagina()
// before returning a blank page, so once an entry is in the list the test can inspect exactly what
// the caller passed.
class PdvFalso : public Module {
public:
    std::vector<ModuleRoute> routes() const override
    {
        return {ModuleRoute::child(QStringLiteral("/"), [](const RouteArgs& a) {
            aberturasPagina().push_back({a.data});
            return folhaPagina(a);
        })};
    }
};

// Carries the two controllers and the router from the fixture to the route builders. The modules
// hold a raw pointer to it, so it must outlive any page build that they perform.
struct ControladoresPagina {
    std::shared_ptr<MesasComandasController> grade;
    std::shared_ptr<FinalizarAtendimentosController> finalizar;
    // Filled in after the router exists, because the router itself is built from the modules that
    // read this struct. Being weak, it does not keep the router alive once TearDown releases the
    // fixture's pointer.
    std::weak_ptr<Router> router;
};

// The tables module's routes over the test's own controllers.
class MesasFalso : public Module {
public:
    explicit MesasFalso(ControladoresPagina* c) : c_(c) {}
    std::vector<ModuleRoute> routes() const override
    {
        // The lambdas capture this local copy of the pointer rather than the module object, so
        // they remain usable even if the module is destroyed before a page is built. The
        // controllers are looked up only when the builder runs.
        ControladoresPagina* c = c_;
        return {ModuleRoute::child(QStringLiteral("/"),
                                   [c](const RouteArgs&) { return new MesasComandasPage(c->grade, MesasComandasPage::Ambiente{c->router}); }),
                ModuleRoute::nested(QStringLiteral("/finalizar_comandas"), [c] {
                    // The closing screen sits in a module of its own, nested below the tables
                    // route, so its full path is /mesas_comandas/finalizar_comandas. The pointer
                    // is assigned right after construction, before anything can ask this module
                    // for its routes.
                    struct Finalizar : Module {
                        ControladoresPagina* c;
                        std::vector<ModuleRoute> routes() const override
                        {
                            ControladoresPagina* cc = c;
                            return {ModuleRoute::child(QStringLiteral("/"), [cc](const RouteArgs&) {
                                return new FinalizarAtendimentosPage(cc->finalizar, FinalizarAtendimentosPage::Ambiente{cc->router});
                            })};
                        }
                    };
                    auto m = std::make_shared<Finalizar>();
                    m->c = c;
                    return m;
                })};
    }

private:
    ControladoresPagina* c_;
};

class RaizPagina : public Module {
public:
    // Must be set before routes() runs, since the value is copied there and the page builders
    // dereference it. SetUp assigns it before handing the module to the Router.
    ControladoresPagina* c = nullptr;
    // Decides whether the settings branch is part of the tree. It is read on each routes() call,
    // so clearing it during a test changes what later calls return, not a list already handed out.
    bool comCadastro = true;
    std::vector<ModuleRoute> routes() const override
    {
        ControladoresPagina* cc = c;
        std::vector<ModuleRoute> r{ModuleRoute::child(QStringLiteral("/"), folhaPagina),
                                   ModuleRoute::nested(QStringLiteral("/mesas_comandas"), [cc] { return std::make_shared<MesasFalso>(cc); }),
                                   ModuleRoute::nested(QStringLiteral("/pdv"), [] { return std::make_shared<PdvFalso>(); })};
        if (comCadastro)
            r.push_back(ModuleRoute::nested(QStringLiteral("/configuracoes"), [] {
                // Two nested modules reproduce the depth of the settings path, so the table
                // settings page answers at /configuracoes/mesas_comandas_config/mesa_config, the
                // path the empty grid test expects.
                struct Config : Module {
                    std::vector<ModuleRoute> routes() const override
                    {
                        return {ModuleRoute::nested(QStringLiteral("/mesas_comandas_config"), [] {
                            struct Mesas : Module {
                                std::vector<ModuleRoute> routes() const override
                                {
                                    return {ModuleRoute::child(QStringLiteral("/"), folhaPagina), ModuleRoute::child(QStringLiteral("mesa_config"), folhaPagina)};
                                }
                            };
                            return std::make_shared<Mesas>();
                        })};
                    }
                };
                return std::make_shared<Config>();
            }));
        return r;
    }
};

// Collects the text of each non-empty label below the given widget. Visibility is judged relative
// to that widget, so a label hidden inside it is left out even though the object exists. A null
// widget gives an empty list, which lets a failed lookup show up as a missing text rather than a
// crash.
QStringList textosPagina(QWidget* raiz)
{
    QStringList out;
    if (!raiz) return out;
    for (auto* l : raiz->findChildren<QLabel*>())
        if (l->isVisibleTo(raiz) && !l->text().isEmpty()) out << l->text();
    return out;
}

// Appends the EAN-13 check digit to twelve digits, which the caller must supply in full. Digits at
// even indexes weigh 1 and those at odd indexes weigh 3. For 200000000012 the sum is 2 + 1 + 2 * 3
// = 9, so the check digit is 1 and the result is 2000000000121.
QString ean13Pagina(const QString& doze)
{
    int soma = 0;
    for (int i = 0; i < 12; ++i) soma += doze.at(i).digitValue() * (i % 2 ? 3 : 1);
    // The outer remainder matters when the sum is a multiple of ten: 10 - 0 would append two
    // digits, and it turns that into a single 0.
    return doze + QString::number((10 - soma % 10) % 10);
}

// The real grid and closing screens over a real database, on a router whose sale screen
// only records what it was opened with.
class MesasComandasPageTest : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        // Openings left by an earlier test in the same process would satisfy the waits for a
        // non-empty list at once.
        aberturasPagina().clear();
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        CreationBatch::setCityRowsSource({});
        db_ = SQFLiteHelper::getDb();
        // Table 9 is the blocked one. Tables 1, 7 and 12 get no sale below, so they start free,
        // while tables 2 and 3 are taken.
        for (const auto& [id, numero, bloqueada] : std::vector<std::tuple<const char*, int, int>>{
                 {"m1", 1, 0}, {"m2", 2, 0}, {"m3", 3, 0}, {"m7", 7, 0}, {"m9", 9, 1}, {"m12", 12, 0}})
            db_->execute(QStringLiteral("INSERT INTO mesa_config (id_mesa_config, numero, bloqueada, versao, data_hora_criado) VALUES (?, ?, ?, 1, '2026-03-01T08:00:00')"),
                         {QString::fromLatin1(id), numero, bloqueada});
        // Number 12 exists both as a table and as a tab, which lets the tests prove that a lookup
        // picks the kind the current mode calls for.
        db_->execute(QStringLiteral("INSERT INTO comanda_config (id_comanda_config, numero) VALUES ('c5', 5), ('c6', 6), ('c12', 12)"));
        // The seeded sales cover the different states: table 2 is occupied, table 3 is being
        // closed with a payment order pending, tabs 5 and 12 are open, and #B has neither table
        // nor tab.
        abrir("a2", "2", QStringLiteral("m2"), {}, 35.5, QStringLiteral("Sem cebola"));
        abrir("a3", "3", QStringLiteral("m3"), {}, 10);
        db_->execute(QStringLiteral("UPDATE venda_atendimento SET em_fechamento = 1 WHERE id_venda_atendimento = 'a3'"));
        // The order belongs to va3, the sale that abrir() derives from attendance a3. Its terminal
        // name and creation time are what the tooltip of card 3 must show.
        db_->execute(QStringLiteral("INSERT INTO venda_ordem_pagamento (id_venda_ordem_pagamento, id_ordem_pagamento, id_venda, status, nome_pos, "
                                    "data_hora_criado) VALUES ('o1', 7, 'va3', 0, 'Caixa 2', '2026-03-06T18:30:00')"));
        abrir("a5", "5", {}, QStringLiteral("c5"), 22);
        abrir("a12", "12", {}, QStringLiteral("c12"), 0);
        abrir("aB", "#B", {}, {}, 8);
        config.habilitado = true;
        config.tipoAtendimento = EnumTipoAtendimentoConfig::mesas;

        VendaService::Dependencias vd;
        vd.repository = std::make_shared<VendaRepositoryLocal>();
        vd.contas = std::make_shared<ContaPagarReceberService>();
        auto vendas = std::make_shared<VendaService>(std::move(vd));
        auto atendimentos = std::make_shared<VendaAtendimentoService>(std::make_shared<VendaAtendimentoRepository>(), nullptr,
                                                                      std::make_shared<TaxaServicoRepositoryLocal>());
        MesaComandaService::Dependencias d;
        d.repository = std::make_shared<MesaComandaRepository>();
        // Returns a copy of the fixture's config at each call instead of one fixed at setup, so
        // changing the mode in a test takes effect at the next load. The captured fixture must
        // outlive the service.
        d.configMesasComandas = [this] { return std::optional(config); };
        d.vendaRepository = std::make_shared<VendaRepositoryLocal>();
        d.vendaService = vendas;
        d.mesaConfigRepository = std::make_shared<MesaConfigRepositoryLocal>();
        // Reuses the repository assigned on the previous statement, so the two assignments cannot
        // be swapped.
        d.mesaConfigService = std::make_shared<MesaConfigService>(d.mesaConfigRepository, nullptr);
        d.vendaAtendimentoService = atendimentos;
        d.terminais = [] { return std::vector<OrdemPagamentoConfigPosDto>{}; };
        auto service = std::make_shared<MesaComandaService>(std::move(d));

        MesasComandasController::Dependencias c;
        c.service = service;
        c.vendaAtendimentoService = atendimentos;
        c.comandaConfigService = std::make_shared<ComandaConfigService>(std::make_shared<ComandaConfigRepositoryLocal>(), nullptr);
        c.configComprovantes = std::make_shared<ConfigComprovantesService>(std::make_shared<ConfigComprovantesRepositoryLocal>());
        c.configMesasComandas = [this] { return std::optional(config); };
        c.vendasSalvas = nullptr;
        c.mesasSalvas = nullptr;
        c.atendimentosSalvos = nullptr;
        controladores.grade = std::make_shared<MesasComandasController>(std::move(c));
        FinalizarAtendimentosController::Dependencias f;
        // The closing service shares the sale service and the table service with the grid, so both
        // screens work through the same instances.
        f.service = std::make_shared<FinalizarAtendimentosService>(std::make_shared<FinalizarAtendimentosRepository>(), vendas, service);
        controladores.finalizar = std::make_shared<FinalizarAtendimentosController>(std::move(f));

        // The layout installed on the host here is also used by the badge test, which adds its row
        // through host.layout().
        pilha = new QStackedWidget(&host);
        (new QVBoxLayout(&host))->addWidget(pilha);
        raiz = std::make_shared<RaizPagina>();
        raiz->c = &controladores;
        router = std::make_shared<Router>(pilha, injector, raiz);
        // Has to follow the router's construction and precede the first navigation, because the
        // page builders copy this pointer into the page they create.
        controladores.router = router;
        host.activateWindow();
        // Keyboard focus is only granted inside an active window, and several tests check
        // hasFocus(). If activation fails, this fatal assertion keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    }
    void TearDown() override
    {
        // The router goes first, then the controllers with their services, then the fixture's
        // database handle, so these holders are released before the database is closed.
        router.reset();
        controladores = {};
        db_.reset();
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        ComponentTest::TearDown();
    }
    // Inserts an open sale and its attendance as a linked pair. The sale id is the attendance id
    // with a leading v, so a2 gives va2, and later queries rely on that. The one value fills the
    // gross, net and total columns, with discounts and payments at zero. Leaving both the table
    // and the tab empty makes a loose attendance such as #B.
    void abrir(const char* id, const char* identificador, const QVariant& idMesa, const QVariant& idComanda, double valor,
               const QVariant& observacao = {})
    {
        const QString idVenda = QStringLiteral("v") + QString::fromLatin1(id);
        db_->execute(QStringLiteral("INSERT INTO venda (id_venda, data_hora_criado, codigo_venda, codigo_dispositivo, id_dispositivo, "
                                    "valor_total_bruto_itens, valor_total_complementos_itens, valor_total_desconto_reais_itens, "
                                    "valor_total_liquido_itens, desconto_percentual, desconto_reais, informado_desconto_percentual_ou_reais, "
                                    "valor_total_liquido, valor_total_liquido_recebimentos, valor_total, valor_pago, valor_troco, tipo_venda, "
                                    "versao, observacao) VALUES (?, '2026-03-06T18:00:00', ?, 9, 'outro', ?, 0, 0, ?, 0, 0, 0, ?, 0, ?, 0, 0, 3, 1, ?)"),
                     {idVenda, ++codigo_, valor, valor, valor, valor, observacao});
        db_->execute(QStringLiteral("INSERT INTO venda_atendimento (id_venda_atendimento, data_hora_criado, id_venda, id_mesa_config, "
                                    "id_comanda_config, identificador, em_fechamento, versao) VALUES (?, '2026-03-06T18:00:00', ?, ?, ?, ?, 0, 1)"),
                     {QString::fromLatin1(id), idVenda, idMesa, idComanda, QString::fromLatin1(identificador)});
    }
    // Starts from the root, pushes the grid and returns only after the first load has ended, so
    // the cards can be read straight away. Set config before calling it if the first load should
    // use another mode. It returns null when the page never appears, which is why callers assert
    // on the result.
    MesasComandasPage* abrirGrade()
    {
        router->navigate(QStringLiteral("/"));
        // The router is a parameter, not a capture: parameters are copied into the coroutine
        // frame, whereas captures would die with the temporary lambda while the push is still
        // suspended.
        detach([](std::shared_ptr<Router> r) -> QCoro::Task<void> { co_await r->push(QStringLiteral("/mesas_comandas/")); }(router));
        EXPECT_TRUE(waitUntil([&] { return qobject_cast<MesasComandasPage*>(router->currentPage()) != nullptr; }));
        auto* page = qobject_cast<MesasComandasPage*>(router->currentPage());
        EXPECT_TRUE(waitUntil([&] { return page && !page->controller().loading.peek(); }));
        settle();
        return page;
    }
    // Photographs the current page in a narrow and a wide window, with the size added to the name,
    // as in mesas_grade_400x480. The host stays at 1280x720 afterwards, so widget positions may
    // differ from those before the call.
    void fotos(const QString& nome)
    {
        for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
            host.resize(tamanho);
            settle();
            shot(router->currentPage(), QStringLiteral("%1_%2x%3").arg(nome).arg(tamanho.width()).arg(tamanho.height()));
        }
    }
    // Types as a scanner does, into whatever has the keys.
    static void digitar(QWidget* alvo, const QString& texto)
    {
        QTest::keyClicks(alvo, texto);
        QTest::keyClick(alvo, Qt::Key_Return);
        settle();
    }

    venda_test::TimersManuais relogio;
    ConfigMesasComandasDto config;
    ControladoresPagina controladores;
    Injector injector;
    QStackedWidget* pilha = nullptr;
    std::shared_ptr<RaizPagina> raiz;
    std::shared_ptr<Router> router;

private:
    // Private, so test bodies fetch the database through SQFLiteHelper::getDb() instead.
    std::shared_ptr<Database> db_;
    int codigo_ = 0;
};

}  // namespace

TEST_F(MesasComandasPageTest, CardsShowTheirStateAndAScanTypedAnywhereOpensTheSaleScreen)
{
    auto* page = abrirGrade();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->appBar()->title(), QStringLiteral("Mesas"));
    QStringList chaves;
    for (CardMesaComanda* c : page->grid()->cards()) chaves << c->objectName();
    // In tables mode the open tabs 5 and 12 get no card of their own, the loose attendance does,
    // and it comes after the tables. Numbers sort by value, so 12 follows 9.
    EXPECT_EQ(chaves, (QStringList{QStringLiteral("MesaComanda1"), QStringLiteral("MesaComanda2"), QStringLiteral("MesaComanda3"),
                                   QStringLiteral("MesaComanda7"), QStringLiteral("MesaComanda9"), QStringLiteral("MesaComanda12"),
                                   QStringLiteral("MesaComanda#B")}));
    CardMesaComanda* tres = page->grid()->card(QStringLiteral("3"));
    ASSERT_TRUE(tres);
    EXPECT_EQ(tres->tooltipOrdemPagamento(), QStringLiteral("Ordem de pagamento criada em 06/03/2026 18:30 no POS \"Caixa 2\""));
    EXPECT_FALSE(page->grid()->card(QStringLiteral("9"))->podeAbrir()) << "blocked";
    fotos(QStringLiteral("mesas_grade"));
    host.resize(1280, 720);
    settle();

    // Digits typed with the field unfocused fill it; Backspace takes the last one back.
    ASSERT_TRUE(page->hasFocus());
    QTest::keyClicks(page, QStringLiteral("0029"));
    EXPECT_EQ(page->campoIdentificador()->text(), QStringLiteral("0029"));
    // Removing the 9 leaves 002, which must resolve to table 2 despite the leading zeros and open
    // its existing sale, va2.
    QTest::keyClick(page, Qt::Key_Backspace);
    QTest::keyClick(page, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !aberturasPagina().empty(); }));
    // This reference points into the recorded list, so it must not be used after the next scan
    // adds an opening.
    const QVariantMap& args = aberturasPagina().back().argumentos;
    EXPECT_EQ(args.value(QStringLiteral("tipoVenda")).toInt(), static_cast<int>(EnumTipoVenda::atendimento));
    EXPECT_EQ(args.value(QStringLiteral("statusMesaComanda")).toInt(), static_cast<int>(EnumStatusMesaComanda::ocupada));
    EXPECT_EQ(args.value(QStringLiteral("venda")).value<std::shared_ptr<VendaStore>>()->base.peek().id, QStringLiteral("va2"));

    // Leaving the sale screen comes back to a reloaded grid with the field cleared.
    router->pop();
    ASSERT_TRUE(waitUntil([&] { return router->currentPage() == page; }));
    EXPECT_TRUE(waitUntil([&] { return page->campoIdentificador()->text().isEmpty(); }));

    // A table label (EAN-13 beginning with 2) names table 12.
    digitar(page, ean13Pagina(QStringLiteral("200000000012")));
    ASSERT_TRUE(waitUntil([&] { return aberturasPagina().size() == 2; }));
    EXPECT_EQ(aberturasPagina().back().argumentos.value(QStringLiteral("venda")).value<std::shared_ptr<VendaStore>>()->atendimento.peek()->idMesa,
              QStringLiteral("m12"));
    router->pop();
    ASSERT_TRUE(waitUntil([&] { return router->currentPage() == page; }));

    // A failed submit keeps the text and says why.
    digitar(page, QStringLiteral("44"));
    ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
    EXPECT_TRUE(textosPagina(top()).contains(QStringLiteral("Mesa não encontrada.")));
    top()->dismiss();
    settle();
    EXPECT_EQ(page->campoIdentificador()->text(), QStringLiteral("44"));
    // Still the two earlier openings, so the refused number never reached the sale screen.
    EXPECT_EQ(aberturasPagina().size(), 2u);
}

TEST_F(MesasComandasPageTest, EachCardOffersTheMenuItsStateAllows)
{
    auto* page = abrirGrade();
    ASSERT_TRUE(page);
    const auto itens = [&](const QString& id) {
        QStringList out;
        for (const auto& i : page->itensMenu(page->grid()->card(id)->entrada())) out << i.texto;
        return out;
    };
    // One card for each situation: free, occupied, being closed, blocked and loose. The comparison
    // is exact, so an additional entry or a different order fails too.
    const std::vector<std::pair<QString, QStringList>> casos{
        {QStringLiteral("1"), {QStringLiteral("Bloquear")}},
        {QStringLiteral("2"), {QStringLiteral("Fechar conta"), QStringLiteral("Imprimir conferência")}},
        {QStringLiteral("3"), {QStringLiteral("Reabrir conta"), QStringLiteral("Imprimir conferência")}},
        {QStringLiteral("9"), {QStringLiteral("Desbloquear")}},
        {QStringLiteral("#B"), {QStringLiteral("Fechar conta"), QStringLiteral("Imprimir conferência")}},
    };
    for (const auto& [id, esperado] : casos) EXPECT_EQ(itens(id), esperado) << id.toStdString();
    const auto fechar = page->itensMenu(page->grid()->card(QStringLiteral("2"))->entrada());
    EXPECT_EQ(fechar.front().key, QStringLiteral("Btn fechar conta"));

    // The real menu at the pointer; its entry keeps the card busy until the action ends.
    CardMesaComanda* um = page->grid()->card(QStringLiteral("1"));
    QTest::mousePress(um, Qt::RightButton, {}, QPoint(20, 20));
    ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
    fotos(QStringLiteral("mesas_menu_card"));
    QWidget* bloquear = top()->findChild<QWidget*>(QStringLiteral("Btn bloquear"));
    ASSERT_TRUE(bloquear);
    EXPECT_TRUE(bloquear->hasFocus()) << "the menu is driven by keyboard";
    QTest::keyClick(bloquear, Qt::Key_Return);
    // The same card and entry are read before and after, so the test relies on blocking to update
    // the entry in place instead of rebuilding the grid. The busy flag gets its own wait because
    // it may clear later than the table changes.
    ASSERT_TRUE(waitUntil([&] { return um->entrada()->mesa.peek()->bloqueada(); }));
    EXPECT_TRUE(waitUntil([&] { return um->entrada()->loading.peek() == false; }));
    EXPECT_EQ(um->entrada()->status(), EnumStatusMesaComanda::bloqueada);
    EXPECT_FALSE(um->podeAbrir());
}

TEST_F(MesasComandasPageTest, EmptyGridsSayWhyAndOfferTheSettingsOnlyWhenTheyExist)
{
    // Finishing the five seeded sales and marking the tables as deleted leaves nothing to show. It
    // must happen before the grid opens, since its first load reads these rows.
    for (const char* id : {"va2", "va3", "va5", "va12", "vaB"})
        SQFLiteHelper::getDb()->execute(QStringLiteral("UPDATE venda SET data_hora_finalizada = '2026-03-06T19:00:00' WHERE id_venda = ?"),
                                        {QString::fromLatin1(id)});
    SQFLiteHelper::getDb()->execute(QStringLiteral("UPDATE mesa_config SET data_hora_deletado = '2026-03-06T19:00:00'"));
    auto* page = abrirGrade();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->vazio()->isVisible());
    EXPECT_TRUE(textosPagina(page->vazio()).contains(QStringLiteral("Nenhuma mesa cadastrada.")));
    EXPECT_TRUE(page->cadastrarMesas()->isVisible());
    fotos(QStringLiteral("mesas_vazia"));
    page->cadastrarMesas()->click();
    ASSERT_TRUE(waitUntil([&] { return router->currentPath() == QStringLiteral("/configuracoes/mesas_comandas_config/mesa_config"); }));
    router->pop();
    ASSERT_TRUE(waitUntil([&] { return router->currentPage() == page; }));

    // The same page is switched to tabs mode and reloaded, so both the title and the empty message
    // must follow the mode. Tabs mode does not offer the button for registering tables.
    config.tipoAtendimento = EnumTipoAtendimentoConfig::comandas;
    page->controller().load();
    settle();
    EXPECT_EQ(page->appBar()->title(), QStringLiteral("Comandas"));
    EXPECT_TRUE(textosPagina(page->vazio()).contains(QStringLiteral("Nenhuma comanda aberta.")));
    EXPECT_FALSE(page->cadastrarMesas()->isVisible());
    fotos(QStringLiteral("comandas_vazia"));

    // Returning to tables mode restores the condition under which the button was visible earlier,
    // so the absent settings route is the only reason left for hiding it.
    raiz->comCadastro = false;
    config.tipoAtendimento = EnumTipoAtendimentoConfig::mesas;
    page->controller().load();
    settle();
    EXPECT_FALSE(page->cadastrarMesas()->isVisible()) << "the table settings are not mounted";
}

TEST_F(MesasComandasPageTest, TabsModeSideMenuLeadsToTheClosingScreenWhichSendsTheMergedSale)
{
    config.tipoAtendimento = EnumTipoAtendimentoConfig::comandas;
    auto* page = abrirGrade();
    ASSERT_TRUE(page);
    page->abrirMenuLateral();
    // The menu accessor is tested for null first because the wait can run before the menu has been
    // created.
    ASSERT_TRUE(waitUntil([&] { return page->menuLateral() && page->menuLateral()->isVisible(); }));
    ASSERT_TRUE(page->menuLateral()->finalizarAtendimentos());
    fotos(QStringLiteral("comandas_menu_lateral"));
    page->menuLateral()->finalizarAtendimentos()->click();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<FinalizarAtendimentosPage*>(router->currentPage()) != nullptr; }));
    auto* fin = qobject_cast<FinalizarAtendimentosPage*>(router->currentPage());
    settle();
    EXPECT_FALSE(fin->finalizar()->isEnabled());
    EXPECT_TRUE(fin->vazio()->isVisible());

    // Typed on the page, the number builds up in the field and offers its matches.
    ASSERT_TRUE(waitUntil([&] { return fin->hasFocus(); }));
    QTest::keyClicks(fin, QStringLiteral("1"));
    EXPECT_EQ(fin->campo()->text(), QStringLiteral("1"));
    ASSERT_TRUE(fin->sugestoes()->isVisible());
    EXPECT_EQ(fin->sugestoes()->count(), 1) << "only tab 12 begins with 1";
    fotos(QStringLiteral("finalizar_sugestoes"));
    // Completes 12 and submits it. With 5 and #B added next, the list holds two tabs and one loose
    // attendance.
    QTest::keyClicks(fin, QStringLiteral("2"));
    QTest::keyClick(fin, Qt::Key_Return);
    settle();
    digitar(fin, QStringLiteral("5"));
    digitar(fin, QStringLiteral("#B"));
    EXPECT_EQ(fin->controller().atendimentos.size(), 3u);
    EXPECT_TRUE(fin->finalizar()->isEnabled());

    // Tab 5 is already on the list, so adding it again must raise a message.
    digitar(fin, QStringLiteral("5"));
    ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
    EXPECT_TRUE(textosPagina(top()).contains(QStringLiteral("Atendimento já adicionado.")));
    top()->dismiss();
    settle();
    // Emptied by hand so that no typed text remains in the picture of the list.
    fin->campo()->clear();
    fotos(QStringLiteral("finalizar_lista"));

    // F9 triggers the closing from the keyboard. The sale it opens carries the three originals in
    // vendasFinalizadas and, unlike one opened from a card, has no table status among its
    // arguments.
    QTest::keyClick(fin, Qt::Key_F9);
    ASSERT_TRUE(waitUntil([&] { return !aberturasPagina().empty(); }));
    const auto venda = aberturasPagina().back().argumentos.value(QStringLiteral("venda")).value<std::shared_ptr<VendaStore>>();
    ASSERT_TRUE(venda);
    EXPECT_TRUE(venda->finalizacaoAtendimentos);
    EXPECT_EQ(venda->vendasFinalizadas.size(), 3u);
    EXPECT_FALSE(aberturasPagina().back().argumentos.contains(QStringLiteral("statusMesaComanda")));

    // Leaving the closing sale returns to the list as it was.
    router->pop();
    ASSERT_TRUE(waitUntil([&] { return router->currentPage() == fin; }));
    EXPECT_EQ(fin->controller().atendimentos.size(), 3u);
    // The second pop leaves the closing screen and must return to the same grid page instance that
    // opened it.
    router->pop();
    ASSERT_TRUE(waitUntil([&] { return router->currentPage() == page; }));
}

TEST_F(MesasComandasPageTest, TheBadgeShowsEveryStatusInItsColour)
{
    auto* linha = new QWidget(&host);
    auto* l = new QHBoxLayout(linha);
    for (auto s : {EnumStatusMesaComanda::livre, EnumStatusMesaComanda::ocupada, EnumStatusMesaComanda::aberta, EnumStatusMesaComanda::emFechamento,
                   EnumStatusMesaComanda::bloqueada, EnumStatusMesaComanda::atendimentoAvulso})
        l->addWidget(new StatusMesaComandaBadge(s));
    host.layout()->addWidget(linha);
    settle();
    QStringList rotulos;
    for (auto* b : linha->findChildren<StatusMesaComandaBadge*>()) rotulos << b->text();
    EXPECT_EQ(rotulos, (QStringList{QStringLiteral("Livre"), QStringLiteral("Ocupada"), QStringLiteral("Aberta"), QStringLiteral("Em Fechamento"),
                                    QStringLiteral("Bloqueada"), QStringLiteral("Avulso")}));
    // The assertions cover the labels, while the colours are recorded in this picture.
    shot(linha, QStringLiteral("status_badges"));
}
