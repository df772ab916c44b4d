#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <nlohmann/json.hpp>

#include "app_module.h"
#include "db_test.h"
#include "escpos_decoder.h"
#include "fake_ordem_pagamento.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/config_mesas_comandas/repositories/config_mesas_comandas_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/services/config_mesas_comandas_service.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/repositories/mesa_config_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/services/mesa_config_service.h"
#include "modules/administrativo/config_taxa_servico/repositories/taxa_servico_repository_local.h"
#include "modules/administrativo/config_taxa_servico/services/taxa_servico_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "modules/mesas_comandas/components/card_mesa_comanda.h"
#include "modules/mesas_comandas/components/grid_mesas_comandas.h"
#include "modules/mesas_comandas/pages/mesas_comandas_page.h"
#include "modules/mesas_comandas/stores/mesa_comanda_store.h"
#include "modules/ordem_pagamento/controllers/ordem_pagamento_config_controller.h"
#include "modules/ordem_pagamento/pages/ordem_pagamento_config_page.h"
#include "modules/pdv/pagamento/ordem_pagamento_load_controller.h"
#include "modules/pdv/pagamento/pdv_pagamento_page.h"
#include "modules/pdv/pages/pdv_page.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/transacao/stores/venda_forma_pagamento_transacao_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/stores/venda_ordem_pagamento_store.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "road_test_helpers.h"
#include "root_view.h"
#include "shared/api/ordem_pagamento_api.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/ui_sound.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/utils/instalacao_settings.h"
#include "shared/utils/perform_action.h"
#include "tcp_sink.h"

namespace {

using Json = nlohmann::ordered_json;

// A table's bill paid on a card terminal through the payment-order service, through the real root
// view: the terminal paired on "Ordem de Pagamento", table 5 closes on it (an order reaches the
// fake service), is reopened (the order withdrawn), closes again, the terminal pays, and the
// payment page brings the payment back and finishes the sale with its receipt.
class OrdemPagamentoRoadTest : public DbTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the seeding below works through db() and the local
        // repositories.
        DbTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        // The handler is process-wide, so a silent one is set here and TearDown puts nullptr back.
        UiSound::setBeepErrorHandler([] {});
        InstalacaoSettings::reload();
        // The test CA is written to a PEM file because the setting takes a path, not the
        // certificate. The file is closed before the path is registered, so its content is flushed
        // by the time anything reads it.
        const QString caPath = pathOf(QStringLiteral("ca-testes.pem"));
        QFile ca(caPath);
        ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
        ca.write(QByteArray::fromStdString(test_support::sharedCa().certPem()));
        ca.close();
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), caPath);
        fake = std::make_unique<test_support::FakeOrdemPagamento>(
            test_support::FakeOrdemPagamento::Empresa{"Cantina da Praça", "52998224725", std::nullopt});
        fake->terminal("AB12CD", {31, "Smart 31", "SER-31"});
        // The address is known only once the fake exists, so the variable is set after it is built
        // and before the view starts in the test body.
        qputenv("ORDEM_PAGAMENTO_URL", QByteArray::fromStdString(fake->baseUrl()));
        // The token is static state that outlives a test. Clearing it here and again in TearDown
        // keeps one test's login from reaching the next.
        OrdemPagamentoApi::setToken(QString());

        // OR IGNORE leaves a conflicting row as it is. The company below refers to the city by its
        // id alone, so the row has to exist first.
        db().execute(QStringLiteral("INSERT OR IGNORE INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES "
                                    "('floripa', 4205407, 'Florianópolis', 'SC')"));
        DadosEmpresaDto empresa;
        empresa.nome = QStringLiteral("Cantina da Praça");
        // The same digits as in the fake's Empresa, here with punctuation.
        empresa.cpfCnpj = QStringLiteral("529.982.247-25");
        empresa.email = QStringLiteral("contato@cantina.com.br");
        empresa.endereco.logradouro = QStringLiteral("Rua das Flores");
        empresa.endereco.numero = QStringLiteral("10");
        empresa.endereco.cep = QStringLiteral("88000-000");
        empresa.endereco.bairro = QStringLiteral("Centro");
        empresa.endereco.cidade = CidadeDto{.base = {.id = QStringLiteral("floripa")}};
        DadosEmpresaService().saveOrUpdate(empresa);

        ConfigMesasComandasDto config;
        config.habilitado = true;
        config.tipoAtendimento = EnumTipoAtendimentoConfig::mesas;
        ConfigMesasComandasService(std::make_shared<ConfigMesasComandasRepositoryLocal>(), nullptr).saveOrUpdate(config);
        MesaConfigService mesas(std::make_shared<MesaConfigRepositoryLocal>(), nullptr);
        // Tables 1 to 6: the test works on table 5, and grade() takes the card of table 1 as the
        // sign that the grid is filled.
        for (int n = 1; n <= 6; ++n) {
            MesaConfigDto m;
            m.numero = n;
            mesas.saveOrUpdate(m);
        }
        TaxaServicoDto taxa;
        taxa.nome = QStringLiteral("Serviço de mesa");
        taxa.tipo = EnumTipoTaxaServico::percentual;
        // With the percentual type this is 10 percent: on items of 46.00 it adds 4.60.
        taxa.valor = 10;
        TaxaServicoService(std::make_shared<TaxaServicoRepositoryLocal>(), nullptr).saveOrUpdate(taxa);

        ImpressoraConfigDto impressora;
        impressora.impressoraHabilitada = true;
        impressora.tipoComunicacaoImpressora = EnumPrinterType::network;
        // The printer is configured as a network one at the sink's local port, so each byte sent
        // to it can be read back at the end of the test.
        impressora.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(principal.port());
        // The receipt check at the end depends on this width: "Cartao de credito" (17), 7 spaces
        // and "R$ 50,60" (8) fill exactly 32 columns.
        impressora.numeroColunas = 32;
        impressora.tamanhoBobinaImpressora = 58;
        impressora.configuracao = EnumPrinterMode::desabilitado;
        ImpressoraConfigService(std::make_shared<ImpressoraConfigRepositoryLocal>()).saveOrUpdate(impressora);
        ConfigComprovantesService comprovantes;
        // The stored configuration is read, changed in one field and saved, so the other receipt
        // settings keep their values.
        ConfigComprovantesDto cc = comprovantes.getConfig();
        cc.habilitadoVenda = true;
        comprovantes.saveOrUpdate(cc);

        produto(QStringLiteral("Pizza calabresa"), 40, QStringLiteral("7890000000024"));
        produto(QStringLiteral("Refrigerante lata"), 6, QStringLiteral("7890000000048"));
        FechamentoCaixaService::criar()->abrirCaixa(BaseCentralizadaContext::idDispositivo(), 0, QDateTime::currentDateTime());
    }
    void TearDown() override
    {
        // The view stops first, while the fake service and the database it may still be using are
        // alive; the database is torn down last.
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        OrdemPagamentoApi::setToken(QString());
        qunsetenv("ORDEM_PAGAMENTO_URL");
        // gtest runs TearDown even after a fatal failure in SetUp, so the pointer may still be
        // null here; reset() accepts that.
        fake.reset();
        InstalacaoSettings::reload();
        DbTest::TearDown();
    }
    // Saves a product with a price, a stock of 50 and one barcode, which is what the test later
    // types to sell it. The unit, group and subgroup are looked up among rows already in the
    // database.
    void produto(const QString& descricao, double preco, const QString& codigo)
    {
        ProdutoDto p = ProdutoDto::novo();
        p.descricao = descricao;
        p.prodUnidade->base.id = db().scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'")).toString();
        p.prodUnidade->descricao = QStringLiteral("UN");
        p.prodGrupo->base.id = db().scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo LIMIT 1")).toString();
        // The subgroup is searched under the group chosen just above, so the two belong together.
        // The group id must be set before this line because it is dereferenced here.
        p.prodSubgrupo->base.id =
            db().scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo WHERE id_prod_grupo = ?"), {*p.prodGrupo->base.id}).toString();
        p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
        p.precoVenda = preco;
        p.qtdEstoque = 50;
        p.codigosBarras.append(ProdCodBarrasDto(codigo));
        ProdutoRepositoryLocal().save(p);
    }

    Router& router() { return view.router(); }
    template <typename P>
    P* pagina() { return dynamic_cast<P*>(router().currentPage()); }
    static QWidget* foco() { return road::foco(); }
    static void tecla(QWidget* alvo, int k, const QString& texto = {}) { road::tecla(alvo, k, texto); }
    static QStringList textos(QWidget* raiz) { return road::textos(raiz); }
    // The texts of the topmost modal joined by '|', or an empty string when none is open. It
    // serves dialogo() for matching and the assertions as a failure message.
    QString topo() const { return ModalRoute::top() ? textos(ModalRoute::top()).join(QLatin1Char('|')) : QString(); }
    void shots(const QString& nome)
    {
        // One picture per width, with the width as suffix: "x" gives "x_400" and "x_1280". The
        // layout settles after each resize before the shot, and the window is left at 1280x720,
        // the size the test starts with.
        for (QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
            view.window.resize(tamanho);
            settle();
            view.shot(nome + QStringLiteral("_%1").arg(tamanho.width()), QStringLiteral("/tmp"));
        }
        view.window.resize(1280, 720);
        settle();
    }
    // The table grid once it can take input: loading is over, no modal covers it and its cards
    // exist. In other cases it is nullptr, so callers wait on it rather than on the route alone.
    MesasComandasPage* grade()
    {
        auto* g = pagina<MesasComandasPage>();
        return g && !g->controller().loading.peek() && ModalRoute::top() == nullptr && g->grid()->card(QStringLiteral("1")) ? g : nullptr;
    }
    // The sale page once it can take input. Besides loading, it waits for a product list that is
    // not empty and for filtering to end, because barcodes are typed right afterwards.
    PdvPage* pdvPronto()
    {
        auto* p = pagina<PdvPage>();
        return p && !p->controller()->isLoading.peek() && !p->controller()->produtos().empty() && !p->controller()->filtrando.peek() &&
                       ModalRoute::top() == nullptr
                   ? p
                   : nullptr;
    }
    // Presses through whatever dialogs appear until fim holds or ms runs out, so the caller need
    // not know how many there are. Each poll clicks at most one button, trying "btn fechar step"
    // before "btn confirmar".
    bool confirmarAte(const std::function<bool()>& fim, int ms)
    {
        return waitUntil([&] {
            if (ModalRoute* t = ModalRoute::top())
                for (const char* nome : {"btn fechar step", "btn confirmar"})
                    if (auto* b = t->findChild<QPushButton*>(QString::fromLatin1(nome)); b && b->isVisible() && b->isEnabled()) {
                        // The click may close the dialog and destroy the button, so the poll ends
                        // here without touching either again; the next one looks up the top modal
                        // afresh.
                        b->click();
                        return false;
                    }
            return fim();
        }, ms);
    }
    // Reaches the widget by Tab, as a keyboard user would, instead of calling setFocus, so success
    // also shows that it is in the tab order. It gives up after 40 presses, which stops an endless
    // cycle when the widget cannot be reached.
    bool focar(QWidget* alvo)
    {
        for (int i = 0; i < 40; ++i) {
            if (QApplication::focusWidget() == alvo) return true;
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &view.window, Qt::Key_Tab);
            settle();
        }
        return QApplication::focusWidget() == alvo;
    }
    bool dialogo(const QString& titulo)
    {
        // The text may stand anywhere in the modal, not just in its title. A LoadingDialog is
        // passed over, since it can be on top briefly before the dialog that is awaited.
        return waitUntil([&] { return ModalRoute::top() && !qobject_cast<LoadingDialog*>(ModalRoute::top()) && topo().contains(titulo); },
                         8000);
    }
    // The card's menu, and one of its entries by Enter.
    void menuDoCartao(CardMesaComanda* card, const char* entrada)
    {
        QTest::mousePress(card, Qt::RightButton, {}, QPoint(20, 20));
        // The entry is found by object name. Waiting for it, and not just for some modal, avoids
        // sending Enter to a menu that is not built yet.
        ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() && ModalRoute::top()->findChild<QWidget*>(QString::fromLatin1(entrada)); }))
            << topo().toStdString();
        QTest::keyClick(ModalRoute::top()->findChild<QWidget*>(QString::fromLatin1(entrada)), Qt::Key_Return);
    }
    QVariant coluna(const QString& sql) { return db().scalar(sql); }

    // Created in SetUp and released in TearDown, after the view has stopped.
    std::unique_ptr<test_support::FakeOrdemPagamento> fake;
    RootView view;
    // Receives the print jobs. As a member it exists before SetUp, which needs its port for the
    // printer configuration.
    test_support::TcpSink principal;
};

}  // namespace

// One long scenario in which each stage relies on the state left by the one before. ASSERT is used
// where going on would be pointless or would dereference null, EXPECT where later checks still
// tell something.
TEST_F(OrdemPagamentoRoadTest, TableFiveIsPaidOnThePairedTerminalAndThePaymentComesBack)
{
    view.start(std::make_shared<AppModule>(), QSize(1280, 720));
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/dashboard/"); }, 8000))
        << router().stackPaths().join(QLatin1Char(',')).toStdString();
    // The result is ignored on purpose: a dialog may or may not open after the start. Those open
    // after up to two seconds are dismissed, because the ready checks demand that no modal is
    // left.
    waitUntil([] { return ModalRoute::top() != nullptr; }, 2000);
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    settle();

    // ---- pairing, on the settings page, by keyboard ----
    startTask(router().push(QStringLiteral("/configuracoes/ordem_pagamento_config/")));
    ASSERT_TRUE(waitUntil([&] { return pagina<OrdemPagamentoConfigPage>() && !pagina<OrdemPagamentoConfigPage>()->controller().isLoading.peek(); }, 5000))
        << router().currentPath().toStdString();
    auto* config = pagina<OrdemPagamentoConfigPage>();
    view.window.activateWindow();
    // Keyboard focus exists only in an active window, so focar() would find no focused widget
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view.window));
    settle();
    ASSERT_TRUE(focar(config->vincularPos));
    tecla(foco(), Qt::Key_Space);
    ASSERT_TRUE(dialogo(QStringLiteral("Código de vinculação"))) << topo().toStdString();
    // Typed in lowercase while the fake knows the terminal as "AB12CD", so pairing succeeds only
    // if the difference in case is bridged on the way.
    QTest::keyClicks(foco(), QStringLiteral("ab12cd"));
    tecla(foco(), Qt::Key_Return);
    ASSERT_TRUE(dialogo(QStringLiteral("Como você deseja chamá-lo?"))) << topo().toStdString();
    auto* nome = qobject_cast<QLineEdit*>(foco());
    ASSERT_TRUE(nome);
    // Selecting everything makes the typed name replace any suggested one. "Caixa 2" is then the
    // name expected on the terminal's button, in the stored order and on the imported payment.
    nome->selectAll();
    QTest::keyClicks(nome, QStringLiteral("Caixa 2"));
    tecla(nome, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return config->controller().possVinculados.peek().size() == 1 && ModalRoute::top() == nullptr; }, 5000));
    router().pop();
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/dashboard/"); }, 5000));

    // ---- table 5 orders the pizza and the can ----
    QWidget* tile = nullptr;
    // The tile is looked up again on each poll because the dashboard's content may appear after
    // its route does. Its inner QToolButton is awaited too, since that is what gets clicked.
    ASSERT_TRUE(waitUntil([&] {
        tile = findIn<QWidget>(router().currentPage(), QStringLiteral("BtnMesasComandas"));
        return tile && tile->findChild<QToolButton*>();
    }, 8000));
    QTest::mouseClick(tile->findChild<QToolButton*>(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return grade() != nullptr; }, 5000)) << router().currentPath().toStdString() << " " << topo().toStdString();
    MesasComandasPage* g = grade();
    // The condition is never true, so this is a plain pause, 100 ms longer than PerformAction's
    // interval, which separates the next input from the previous action. The same pause returns
    // before later steps.
    waitUntil([] { return false; }, PerformAction::kIntervalo.count() + 100);
    QTest::keyClicks(g, QStringLiteral("5"));
    QTest::keyClick(g, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return pdvPronto() != nullptr; }, 8000)) << router().currentPath().toStdString() << " " << topo().toStdString();
    PdvPage* pdv = pdvPronto();
    for (const char* codigo : {"7890000000024", "7890000000048"}) {
        QTest::keyClicks(pdv, QString::fromLatin1(codigo));
        QTest::keyClick(pdv, Qt::Key_Return);
        settle();
    }
    // Two different barcodes must give two lines; this is checked before saving so that a misread
    // code is noticed here and not in the totals.
    ASSERT_EQ(pdv->controller()->venda.peek()->listaItens().size(), 2u);
    QTest::keyClick(pdv, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(confirmarAte([&] { return grade() != nullptr; }, 20000)) << router().currentPath().toStdString() << " " << topo().toStdString();
    // The grid's card of table 5 as it is now (a reload makes new cards).
    const auto cartao5 = [&]() -> CardMesaComanda* {
        auto* grid = pagina<MesasComandasPage>();
        return grid ? grid->grid()->card(QStringLiteral("5")) : nullptr;
    };
    // An optional, so that a missing card during a reload compares unequal to any status instead
    // of being dereferenced.
    const auto status5 = [&] { return cartao5() ? std::optional(cartao5()->entrada()->status()) : std::nullopt; };
    ASSERT_TRUE(waitUntil([&] { return status5() == EnumStatusMesaComanda::ocupada; }, 8000));

    // ---- "Fechar conta": confirmed, the terminal chosen, the order at the service ----
    const auto fecharNoTerminal = [&] {
        menuDoCartao(cartao5(), "Btn fechar conta");
        ASSERT_TRUE(dialogo(QStringLiteral("Enquanto o atendimento estiver fechado, nenhum item poderá ser inserido."))) << topo().toStdString();
        tecla(findIn<QPushButton>(ModalRoute::top(), QStringLiteral("btn confirmar")), Qt::Key_Return);
        ASSERT_TRUE(dialogo(QStringLiteral("Selecione o POS que realizará a cobrança:"))) << topo().toStdString();
        QPushButton* caixa2 = ModalRoute::top()->findChild<QPushButton*>(QStringLiteral("pos Caixa 2"));
        ASSERT_TRUE(caixa2);
        EXPECT_TRUE(ModalRoute::top()->findChild<QPushButton*>(QStringLiteral("Btn Ignorar")));
        shots(QStringLiteral("ordem_road_escolher_pos"));
        const size_t antes = fake->ordens().size();
        QTest::mouseClick(caixa2, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return fake->ordens().size() == antes + 1; }, 8000)) << topo().toStdString();
        // The order reaching the service is not the end of the work: the dialogs must also close,
        // the card must show the closing state and the local row must be stored before the next
        // step touches the table.
        ASSERT_TRUE(waitUntil([&] {
            return ModalRoute::top() == nullptr && status5() == EnumStatusMesaComanda::emFechamento &&
                   coluna(QStringLiteral("SELECT COUNT(*) FROM venda_ordem_pagamento")).toUInt() == antes + 1;
        }, 8000)) << topo().toStdString();
    };
    fecharNoTerminal();
    // A failed ASSERT inside the lambda leaves only the lambda, so the count is asserted again
    // here before the first order is read.
    ASSERT_EQ(fake->ordens().size(), 1u);
    // gtest evaluates the streamed message only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(fake->recusas().empty()) << fake->recusas().front();
    const Json primeira = Json::parse(fake->ordens()[0]);
    EXPECT_EQ(primeira["idPOS"], 31);
    EXPECT_EQ(primeira["titulo"], "Mesa 5");
    // 40 + 6 = 46 for the items, plus 10 percent service (4.60), makes 50.60.
    EXPECT_EQ(primeira["total"], 50.6);
    EXPECT_TRUE(primeira["pagamentos"].empty());
    ASSERT_EQ(primeira["itens"].size(), 2u);
    ASSERT_EQ(primeira["taxas"].size(), 1u);
    EXPECT_EQ(primeira["taxas"][0]["nome"], "Serviço de mesa");
    EXPECT_EQ(primeira["taxas"][0]["valor"], 4.6);
    const long long idPrimeira = primeira["id"].get<long long>();
    // Three columns are joined into one string so that a single comparison covers them. Without a
    // WHERE this relies on there being just one row so far, and its status is 0 while the order is
    // pending.
    EXPECT_EQ(coluna(QStringLiteral("SELECT id_ordem_pagamento || '/' || status || '/' || nome_pos FROM venda_ordem_pagamento")).toString(),
              QStringLiteral("%1/0/Caixa 2").arg(idPrimeira));
    EXPECT_TRUE(waitUntil([&] { return cartao5() && cartao5()->entrada()->loading.peek() == false; }));
    shots(QStringLiteral("ordem_road_mesa5_fechando"));

    // ---- reopened before it was paid: the order withdrawn at the service, stored cancelled ----
    waitUntil([] { return false; }, PerformAction::kIntervalo.count() + 100);
    menuDoCartao(cartao5(), "Btn reabrir conta");
    ASSERT_TRUE(dialogo(QStringLiteral("A conta está em fechamento. Deseja reabrir a conta?"))) << topo().toStdString();
    tecla(findIn<QPushButton>(ModalRoute::top(), QStringLiteral("btn confirmar")), Qt::Key_Return);
    ASSERT_TRUE(dialogo(QStringLiteral("O atendimento possui uma ordem de pagamento pendente. Deseja excluir a ordem de pagamento?")))
        << topo().toStdString();
    tecla(findIn<QPushButton>(ModalRoute::top(), QStringLiteral("btn confirmar")), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr && status5() == EnumStatusMesaComanda::ocupada; }, 8000))
        << topo().toStdString();
    // The withdrawal is awaited separately at the service and in the database, because the card
    // may be shown as occupied before both are done. The stored status goes from 0 to 2, and the
    // row is kept.
    EXPECT_TRUE(waitUntil([&] { return fake->retirada(idPrimeira); }, 8000));
    EXPECT_TRUE(waitUntil([&] {
        return coluna(QStringLiteral("SELECT status FROM venda_ordem_pagamento WHERE id_ordem_pagamento = %1").arg(idPrimeira)).toInt() == 2;
    }, 8000));
    EXPECT_TRUE(waitUntil([&] { return cartao5() && cartao5()->entrada()->loading.peek() == false; }));

    // ---- closed again on the terminal, which pays it: credit, 2 instalments by the shop ----
    waitUntil([] { return false; }, PerformAction::kIntervalo.count() + 100);
    fecharNoTerminal();
    ASSERT_EQ(fake->ordens().size(), 2u);
    // Orders are kept in order of arrival, so index 1 is the new one and index 0 the withdrawn
    // one.
    const long long idSegunda = Json::parse(fake->ordens()[1])["id"].get<long long>();
    // The payments are passed as a JSON array, hence the brackets around the single one. Its 50.6
    // covers the whole bill, so nothing is left to pay on the payment page.
    fake->pagar(idSegunda, "[" +
                               test_support::FakeOrdemPagamento::pagamentoCartao("Cartão de crédito", 50.6, 2, 2, "NSU-77", "AUT-55",
                                                                                "SERIAL-POS-31") +
                               "]");

    // Opened from its card and F9: the payment page asks the service and imports the payment.
    waitUntil([] { return false; }, PerformAction::kIntervalo.count() + 100);
    QTest::mouseClick(cartao5(), Qt::LeftButton);
    // The page can be ready before the table's sale is loaded into it, so the two saved items are
    // awaited as well.
    ASSERT_TRUE(waitUntil([&] { return pdvPronto() != nullptr && pdvPronto()->controller()->venda.peek()->listaItens().size() == 2; }, 8000))
        << router().currentPath().toStdString() << " " << topo().toStdString();
    pdv = pdvPronto();
    // Kept in a variable because pdvPronto() returns nullptr once the payment page is on top,
    // while the sale is still read through this controller.
    auto c = pdv->controller();
    waitUntil([] { return false; }, PerformAction::kIntervalo.count() + 100);
    QTest::keyClick(pdv, Qt::Key_F9);
    ASSERT_TRUE(waitUntil([&] { return pagina<PdvPagamentoPage>() && pagina<PdvPagamentoPage>()->controller().pronto.peek(); }, 5000))
        << router().stackPaths().join(QLatin1Char(',')).toStdString() << " " << topo().toStdString();
    auto* pagamento = pagina<PdvPagamentoPage>();
    auto* elemento = pagamento->findChild<OrdemPagamentoLoadWidget*>();
    ASSERT_TRUE(elemento) << "no order element on the payment page";
    // Counts 0 while the sale has no payment object yet, which lets the wait below poll from the
    // start.
    const auto pagamentos = [&] { return c->venda.peek()->pagamento() ? c->venda.peek()->pagamento()->formasPagamentos().size() : 0u; };
    ASSERT_TRUE(waitUntil([&] { return pagamentos() == 1; }, 8000)) << textos(elemento).join(QLatin1Char('|')).toStdString();
    const auto& cartao = c->venda.peek()->pagamento()->formasPagamentos()[0];
    EXPECT_EQ(cartao->formaPagamento(), EnumFormaPagamento::cartaoCredito);
    EXPECT_EQ(cartao->valor(), 50.6);
    // The name given at pairing, not the terminal's own "Smart 31".
    EXPECT_EQ(cartao->nomeOrdemPagamentoAplicativo(), QStringLiteral("Caixa 2"));
    ASSERT_NE(cartao->transacao(), nullptr);
    EXPECT_EQ(cartao->transacao()->tipoParcelamento, posquin::EnumTipoParcelamentoPos::parceladoLojista);
    // Looks for the second order by id, since the sale's list may also hold the cancelled one. A
    // missing order counts as not yet imported and the poll goes on.
    EXPECT_TRUE(waitUntil([&]() -> bool {
        for (const auto& o : c->venda.peek()->ordensPagamento()->items())
            if (o->idOrdemPagamento == idSegunda) return o->importada();
        return false;
    }));
    shots(QStringLiteral("ordem_road_pagamento_importado"));

    // Finished with Enter: the sale closes with the terminal's transaction, the receipt prints.
    pagamento->setFocus();
    tecla(pagamento, Qt::Key_Return);
    ASSERT_TRUE(confirmarAte([&] { return grade() != nullptr; }, 15000)) << router().stackPaths().join(QLatin1Char(',')).toStdString() << " "
                                                                       << topo().toStdString();
    // Leaving the grid and coming back may have built a new page, so the old pointer is replaced
    // before it is used.
    g = grade();
    ASSERT_TRUE(waitUntil([&] { return g->grid()->card(QStringLiteral("5"))->entrada()->status() == EnumStatusMesaComanda::livre; }, 5000));
    // Exactly one finished sale for table 5 with the full 50.6: reopening the bill must not have
    // left a second one behind.
    EXPECT_EQ(coluna(QStringLiteral("SELECT COUNT(*) FROM venda v JOIN venda_atendimento a ON a.id_venda = v.id_venda "
                                    "WHERE a.identificador = '5' AND v.data_hora_finalizada IS NOT NULL AND v.valor_total = 50.6"))
                  .toInt(),
              1);
    // Imported on the page, the order is stored finished with the sale.
    EXPECT_EQ(coluna(QStringLiteral("SELECT status FROM venda_ordem_pagamento WHERE id_ordem_pagamento = %1").arg(idSegunda)).toInt(), 1);
    // In SQL, joining with a NULL gives NULL, so any column left unfilled makes the whole
    // comparison fail. The two 2s are the instalment type and the instalment number given to the
    // fake's payment.
    EXPECT_EQ(coluna(QStringLiteral("SELECT t.id_transacao || '/' || t.nsu_transacao || '/' || t.codigo_autorizacao || '/' || t.tipo_parcelamento "
                                    "|| '/' || t.parcela || '/' || t.modelo_pos || '/' || t.serial_dispositivo "
                                    "FROM venda_forma_pagamento_transacao t"))
                  .toString(),
              QStringLiteral("TX-NSU-77/NSU-77/AUT-55/2/2/1/SERIAL-POS-31"));
    // The main printer: the table's order ticket when it was saved, then the terminal's receipt.
    ASSERT_TRUE(principal.waitForCloses(2)) << principal.connectionCount();
    QString impresso;
    // The jobs are decoded to plain text and joined, so the checks below do not depend on which
    // job holds a line.
    for (const std::string& job : principal.connections()) impresso += EscPosDecoder::plainText(QByteArray::fromStdString(job));
    EXPECT_TRUE(impresso.contains(QStringLiteral("MESA 5 - VENDA"))) << impresso.toStdString();
    // The printed text carries no accents, unlike the "Cartão de crédito" sent by the terminal.
    EXPECT_TRUE(impresso.contains(QStringLiteral("Cartao de credito       R$ 50,60"))) << impresso.toStdString();
    // 50.60 in two instalments is 25.30 each.
    EXPECT_TRUE(impresso.contains(QStringLiteral("2x R$ 25,30")));
    // The first AUT is the printed label; the code itself is "AUT-55".
    EXPECT_TRUE(impresso.contains(QStringLiteral("AUT AUT-55")));
}
