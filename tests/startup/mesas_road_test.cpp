/*
 * Plays one table-service scenario through the real root view and checks it on the screen, in the
 * database and on paper. SetUp stores the settings and products and points two printers at local
 * TCP sinks, one for the main printer and one for the kitchen. The test then works as an operator
 * would, with keys and clicks, polling after each action until the page or dialog it needs is
 * ready. Each step builds on the sale the previous one left, so their order matters. The printed
 * jobs are read at the end, when every step that could have printed is over.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app_module.h"
#include "db_test.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/config_mesas_comandas/repositories/config_mesas_comandas_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/services/config_mesas_comandas_service.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/repositories/mesa_config_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/services/mesa_config_service.h"
#include "modules/administrativo/config_taxa_servico/repositories/taxa_servico_repository_local.h"
#include "modules/administrativo/config_taxa_servico/services/taxa_servico_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "modules/administrativo/ponto_impressao_config/services/ponto_impressao_config_service.h"
#include "modules/administrativo/ponto_impressao_config/stores/ponto_impressao_config_store.h"
#include "modules/mesas_comandas/components/card_config_mesa_comanda.h"
#include "modules/mesas_comandas/components/card_mesa_comanda.h"
#include "modules/mesas_comandas/components/grid_mesas_comandas.h"
#include "modules/mesas_comandas/components/transferir_produtos_dialog.h"
#include "modules/mesas_comandas/pages/mesas_comandas_page.h"
#include "modules/mesas_comandas/stores/mesa_comanda_store.h"
#include "modules/pdv/components/menu_lateral.h"
#include "modules/pdv/pagamento/pdv_pagamento_page.h"
#include "modules/pdv/pages/pdv_page.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "modules/produto/services/produto_service.h"
#include "road_test_helpers.h"
#include "root_view.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/ui_sound.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/utils/perform_action.h"
#include "escpos_decoder.h"
#include "tcp_sink.h"

namespace {

// A restaurant's evening through the real root view: tables 1 to 10 with the 8 % table fee, the
// kitchen on its own printer; table 4 orders, two of its items move to table 7, table 7 closes its
// bill and pays in cash.
class MesasRoadTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        // An empty handler stands in for the error beep during the test; TearDown hands back
        // nullptr.
        UiSound::setBeepErrorHandler([] {});
        db().execute(QStringLiteral("INSERT OR IGNORE INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES "
                                    "('floripa', 4205407, 'Florianópolis', 'SC')"));
        DadosEmpresaDto empresa;
        empresa.nome = QStringLiteral("Cantina da Praça");
        empresa.cpfCnpj = QStringLiteral("529.982.247-25");
        empresa.email = QStringLiteral("contato@cantina.com.br");
        empresa.endereco.logradouro = QStringLiteral("Rua das Flores");
        empresa.endereco.numero = QStringLiteral("10");
        empresa.endereco.cep = QStringLiteral("88000-000");
        empresa.endereco.bairro = QStringLiteral("Centro");
        // Only the id is filled in; it points to the city row inserted above.
        empresa.endereco.cidade = CidadeDto{.base = {.id = QStringLiteral("floripa")}};
        DadosEmpresaService().saveOrUpdate(empresa);

        ConfigMesasComandasDto config;
        config.habilitado = true;
        config.tipoAtendimento = EnumTipoAtendimentoConfig::mesas;
        ConfigMesasComandasService(std::make_shared<ConfigMesasComandasRepositoryLocal>(), nullptr).saveOrUpdate(config);
        MesaConfigService mesas(std::make_shared<MesaConfigRepositoryLocal>(), nullptr);
        // The grid must later show exactly these ten cards.
        for (int n = 1; n <= 10; ++n) {
            MesaConfigDto m;
            m.numero = n;
            mesas.saveOrUpdate(m);
        }
        TaxaServicoDto taxa;
        taxa.nome = QStringLiteral("Serviço de mesa");
        taxa.tipo = EnumTipoTaxaServico::percentual;
        // Eight percent: on table 7's 36.00 it gives 2.88.
        taxa.valor = 8;
        TaxaServicoService(std::make_shared<TaxaServicoRepositoryLocal>(), nullptr).saveOrUpdate(taxa);

        ImpressoraConfigDto impressora;
        impressora.impressoraHabilitada = true;
        impressora.tipoComunicacaoImpressora = EnumPrinterType::network;
        // Address and port go in one string here, with the port the sink is listening on. The
        // print point below takes them separately.
        impressora.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(principal.port());
        // The receipt checks at the end depend on this width: amounts are right-aligned to column
        // 32.
        impressora.numeroColunas = 32;
        impressora.tamanhoBobinaImpressora = 58;
        impressora.configuracao = EnumPrinterMode::desabilitado;
        ImpressoraConfigService(std::make_shared<ImpressoraConfigRepositoryLocal>()).saveOrUpdate(impressora);
        auto produtos = std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>());
        PontoImpressaoConfigService pontos(std::make_shared<PontoImpressaoConfigRepositoryLocal>(), nullptr, produtos);
        auto ponto = PontoImpressaoConfigStoreFactory::novo();
        ponto->setDescricao(QStringLiteral("Cozinha"));
        ponto->setServidor(QStringLiteral("127.0.0.1"));
        ponto->setPorta(QString::number(cozinha.port()));
        ponto->setNumeroColunas(32);
        ponto->setImpressaoHabilitada(true);
        PontoImpressaoConfigDto p = ponto->toDto();
        // The saved copy is kept for its id, which the products need, so the print point has to be
        // stored before them.
        const PontoImpressaoConfigDto salvo = pontos.saveOrUpdate(p);

        ConfigComprovantesService comprovantes;
        // The current settings are read first and only two switches are changed, so the rest stays
        // as it was.
        ConfigComprovantesDto cc = comprovantes.getConfig();
        cc.habilitadoVenda = true;
        cc.habilitadoPedidoAtendimento = true;
        comprovantes.saveOrUpdate(cc);

        // Pizza and lasagne are routed to the kitchen; the can has no print point, so it must not
        // show up on the kitchen's order.
        produto(QStringLiteral("Pizza calabresa"), 40, QStringLiteral("7890000000024"), salvo.base.id);
        produto(QStringLiteral("Lasanha"), 30, QStringLiteral("7890000000031"), salvo.base.id);
        produto(QStringLiteral("Refrigerante lata"), 6, QStringLiteral("7890000000048"), std::nullopt);

        FechamentoCaixaService::criar()->abrirCaixa(BaseCentralizadaContext::idDispositivo(), 0, QDateTime::currentDateTime());
    }
    void TearDown() override
    {
        // The view stops before the base class takes the test's database down.
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        DbTest::TearDown();
    }
    // Stores a product with a barcode, so it can be sold by typing the code. An empty idPonto
    // leaves it without a print point.
    void produto(const QString& descricao, double preco, const QString& codigo, const std::optional<QString>& idPonto)
    {
        ProdutoDto p = ProdutoDto::novo();
        p.descricao = descricao;
        p.prodUnidade->base.id = db().scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'")).toString();
        p.prodUnidade->descricao = QStringLiteral("UN");
        p.prodGrupo->base.id = db().scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo LIMIT 1")).toString();
        // Picks a subgroup of the group chosen above; the dereference needs that group id to be
        // set already.
        p.prodSubgrupo->base.id =
            db().scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo WHERE id_prod_grupo = ?"), {*p.prodGrupo->base.id}).toString();
        p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
        p.precoVenda = preco;
        p.qtdEstoque = 50;
        p.codigosBarras.append(ProdCodBarrasDto(codigo));
        if (idPonto) {
            p.pontoImpressao = std::make_shared<PontoImpressaoConfigDto>();
            p.pontoImpressao->base.id = idPonto;
        }
        ProdutoRepositoryLocal().save(p);
    }

    Router& router() { return view.router(); }
    template <typename P>
    P* pagina() { return dynamic_cast<P*>(router().currentPage()); }
    static QWidget* foco() { return road::foco(); }
    static void tecla(QWidget* alvo, int k, const QString& texto = {}) { road::tecla(alvo, k, texto); }
    static QStringList textos(QWidget* raiz) { return road::textos(raiz); }
    // The texts of the topmost dialog joined with "|", or an empty string when none is open. It
    // serves both to find a message and to explain a failed wait.
    QString topo() const { return ModalRoute::top() ? textos(ModalRoute::top()).join(QLatin1Char('|')) : QString(); }
    void shot(const QString& nome)
    {
        settle();
        view.shot(nome, QStringLiteral("/tmp"));
    }
    // The grid, loaded and with nothing over it.
    MesasComandasPage* grade()
    {
        auto* g = pagina<MesasComandasPage>();
        return g && !g->controller().loading.peek() && ModalRoute::top() == nullptr && g->grid()->card(QStringLiteral("1")) ? g : nullptr;
    }
    // The sale screen of the attendance, its products loaded.
    PdvPage* pdvPronto()
    {
        // An empty product list counts as not ready, because the barcodes typed next need the
        // products.
        auto* p = pagina<PdvPage>();
        return p && !p->controller()->isLoading.peek() && !p->controller()->produtos().empty() && !p->controller()->filtrando.peek() &&
                       ModalRoute::top() == nullptr
                   ? p
                   : nullptr;
    }
    // Confirms whatever the saving or finishing asks on the way, until `fim` holds.
    bool confirmarAte(const std::function<bool()>& fim, int ms)
    {
        return waitUntil([&] {
            if (ModalRoute* t = ModalRoute::top())
                for (const char* nome : {"btn fechar step", "btn confirmar"})
                    if (auto* b = t->findChild<QPushButton*>(QString::fromLatin1(nome)); b && b->isVisible() && b->isEnabled()) {
                        b->click();
                        // One click per pass: the click may close the dialog or open another, so
                        // the next pass looks up the top route afresh.
                        return false;
                    }
            return fim();
        }, ms);
    }
    // Lines keep their leading spaces, which the checks on right-aligned amounts need.
    static QStringList linhas(const std::string& job) { return EscPosDecoder::plainText(QByteArray::fromStdString(job)).split(QLatin1Char('\n')); }

    RootView view;
    // Separate sinks keep the two printers' jobs apart. Each connection is kept as one string, so
    // the number of connections is the number of jobs.
    test_support::TcpSink principal;
    test_support::TcpSink cozinha;
};

}  // namespace

// ASSERT guards what later steps depend on and ends the test there; EXPECT records a wrong value
// and lets the scenario go on.
TEST_F(MesasRoadTest, TableFourOrdersMovesTwoItemsToTableSevenWhichClosesAndPaysInCash)
{
    view.start(std::make_shared<AppModule>());
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/dashboard/"); }, 8000))
        << router().stackPaths().join(QLatin1Char(',')).toStdString();
    // The dashboard's own checks reach no server here; their dialogs are not this test's.
    waitUntil([] { return ModalRoute::top() != nullptr; }, 2000);
    // Every open route is dismissed, not just the top one, because grade() and pdvPronto() return
    // null while any dialog is up.
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    settle();

    // The "Mesas" tile opens the grid of the ten free tables.
    // The tiles follow the operator and the settings the dashboard reads after it opens.
    QWidget* tile = nullptr;
    // The lookup is repeated on each pass, and the inner button must exist too, since it receives
    // the click.
    ASSERT_TRUE(waitUntil([&] {
        tile = findIn<QWidget>(router().currentPage(), QStringLiteral("BtnMesasComandas"));
        return tile && tile->findChild<QToolButton*>();
    }, 8000));
    QTest::mouseClick(tile->findChild<QToolButton*>(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return grade() != nullptr; }, 5000)) << router().currentPath().toStdString() << " " << topo().toStdString();
    MesasComandasPage* g = grade();
    ASSERT_EQ(g->grid()->cards().size(), 10u);
    for (const auto* card : g->grid()->cards()) EXPECT_EQ(card->entrada()->status(), EnumStatusMesaComanda::livre);
    shot(QStringLiteral("mesas_road_grade_livre"));

    // "4" and Enter, typed at the page, open a new attendance on table 4.
    waitUntil([] { return false; }, PerformAction::kIntervalo.count() + 100);
    QTest::keyClicks(g, QStringLiteral("4"));
    QTest::keyClick(g, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return pdvPronto() != nullptr; }, 8000)) << router().currentPath().toStdString() << " " << topo().toStdString();
    PdvPage* pdv = pdvPronto();
    auto c = pdv->controller();
    ASSERT_TRUE(c->isAtendimento());
    // Pizza, lasagne and can, in that order; the transfer below picks its lines by this order.
    // Each code is settled before the next is typed.
    for (const char* codigo : {"7890000000024", "7890000000031", "7890000000048"}) {
        QTest::keyClicks(pdv, QString::fromLatin1(codigo));
        QTest::keyClick(pdv, Qt::Key_Return);
        settle();
    }
    ASSERT_EQ(c->venda.peek()->listaItens().size(), 3u);
    shot(QStringLiteral("mesas_road_mesa4"));

    // Saved with Ctrl+S: the kitchen gets its order, the screen goes back to the grid.
    QTest::keyClick(pdv, Qt::Key_S, Qt::ControlModifier);
    // Saving may ask questions on the way, so the wait also answers dialogs until the grid is
    // back.
    ASSERT_TRUE(confirmarAte([&] { return grade() != nullptr; }, 20000)) << router().currentPath().toStdString() << " " << topo().toStdString();
    // Fetched again rather than reusing the pointer from before the sale screen opened.
    g = grade();
    ASSERT_TRUE(waitUntil([&] { return g->grid()->card(QStringLiteral("4"))->entrada()->status() == EnumStatusMesaComanda::ocupada; }));
    // Waits for the kitchen's connection to close, so its job is complete before the transfer
    // starts.
    ASSERT_TRUE(cozinha.waitForCloses(1)) << cozinha.connectionCount();

    // Table 4 again, and "Transferir produtos" from the side menu: the lasagne and the can to table 7.
    waitUntil([] { return false; }, PerformAction::kIntervalo.count() + 100);
    QTest::keyClicks(g, QStringLiteral("4"));
    QTest::keyClick(g, Qt::Key_Return);
    // Three items again: the sale was reopened with what had been saved, not started anew.
    ASSERT_TRUE(waitUntil([&] { return pdvPronto() != nullptr && pdvPronto()->controller()->venda.peek()->listaItens().size() == 3; }, 8000))
        << router().currentPath().toStdString() << " " << topo().toStdString();
    pdv = pdvPronto();
    c = pdv->controller();
    // Opening the menu is not waited for here; the next line polls until it is the top route.
    detach(pdv->abrirMenuLateral());
    ASSERT_TRUE(waitUntil([&] { return dynamic_cast<MenuLateralWidget*>(ModalRoute::top()) != nullptr; }));
    settle();
    QWidget* transferir = dynamic_cast<MenuLateralWidget*>(ModalRoute::top())->entrada(MenuLateralComando::transferirProdutos);
    ASSERT_TRUE(transferir && transferir->isVisible());
    QTest::mouseClick(transferir, Qt::LeftButton);
    auto dialogo = [] { return qobject_cast<TransferirProdutosDialog*>(ModalRoute::top()); };
    ASSERT_TRUE(waitUntil([&] { return dialogo() && dialogo()->linhas().size() == 3; }, 5000)) << topo().toStdString();
    TransferirProdutosDialog* d = dialogo();
    settle();
    shot(QStringLiteral("mesas_road_transferir_produtos"));
    for (int linha : {1, 2}) {
        auto* mais = d->linhas()[linha]->findChild<QToolButton*>(QStringLiteral("BtnAumentarQtdTransferencia"));
        ASSERT_TRUE(mais);
        mais->click();
    }
    ASSERT_TRUE(d->botaoTransferir()->isEnabled());
    // The same button serves twice: this press leads to the choice of destination, and the click
    // further down carries out the transfer.
    QTest::keyClick(d->botaoTransferir(), Qt::Key_Space);
    CardConfigMesaComanda* sete = nullptr;
    // The card is found by its object name, and must be visible as well, since it may exist before
    // its step is shown.
    ASSERT_TRUE(waitUntil([&] { return (sete = d->findChild<CardConfigMesaComanda*>(QStringLiteral("MesaComandaDestino7"))) && sete->isVisible(); }));
    sete->setFocus();
    QTest::keyClick(sete, Qt::Key_Return);
    // Checked first because click() does nothing on a disabled button, and the wait below would
    // then fail without showing why.
    ASSERT_TRUE(d->botaoTransferir()->isEnabled());
    d->botaoTransferir()->click();
    // The transfer dialog and the loading dialog may be on top in the meantime, so both are ruled
    // out before the success message is looked for.
    ASSERT_TRUE(waitUntil([&] {
        return ModalRoute::top() && ModalRoute::top() != d && !qobject_cast<LoadingDialog*>(ModalRoute::top()) &&
               textos(ModalRoute::top()).contains(QStringLiteral("Transferência realizada com sucesso!"));
    }, 8000)) << topo().toStdString();
    ModalRoute::top()->dismiss();
    // The side menu stays open under it; Escape closes it.
    ASSERT_TRUE(waitUntil([&] { return dynamic_cast<MenuLateralWidget*>(ModalRoute::top()) != nullptr; })) << topo().toStdString();
    QTest::keyClick(ModalRoute::top(), Qt::Key_Escape);
    // The sale screen stays on table 4 with what is left.
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr && c->venda.peek()->listaItens().size() == 1; }, 5000))
        << topo().toStdString() << " " << c->venda.peek()->listaItens().size();
    EXPECT_EQ(c->venda.peek()->listaItens()[0]->descricao.peek(), QStringLiteral("Pizza calabresa"));

    // Back on the grid: table 7 occupied, table 4 keeps the pizza.
    router().pop();
    ASSERT_TRUE(waitUntil([&] { return grade() != nullptr; }, 5000)) << router().currentPath().toStdString() << " " << topo().toStdString();
    g = grade();
    ASSERT_TRUE(waitUntil([&] { return g->grid()->card(QStringLiteral("7"))->entrada()->status() == EnumStatusMesaComanda::ocupada; }, 5000));
    EXPECT_EQ(g->grid()->card(QStringLiteral("4"))->entrada()->status(), EnumStatusMesaComanda::ocupada);
    for (const QString& livre : {QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("10")})
        EXPECT_EQ(g->grid()->card(livre)->entrada()->status(), EnumStatusMesaComanda::livre) << livre.toStdString();
    // Lists a table's items as "name xquantity", leaving out deleted sales and deleted or
    // cancelled items. The quantity comes out as a decimal, so one pizza reads "Pizza calabresa
    // x1.0".
    const auto itensDaMesa = [&](int mesa) {
        return db().scalar(QStringLiteral("SELECT group_concat(i.descricao || ' x' || i.qtd, ', ') FROM venda_item i "
                                          "JOIN venda_atendimento a ON a.id_venda = i.id_venda JOIN mesa_config m ON m.id_mesa_config = a.id_mesa_config "
                                          "JOIN venda v ON v.id_venda = i.id_venda WHERE m.numero = ? AND v.data_hora_deletado IS NULL "
                                          "AND i.data_hora_deletado IS NULL AND NOT i.cancelado ORDER BY i.descricao"),
                           {mesa})
            .toString();
    };
    EXPECT_EQ(itensDaMesa(4), QStringLiteral("Pizza calabresa x1.0"));
    // One transfer row for each of the two items moved.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM venda_item_transferencia")).toInt(), 2);
    shot(QStringLiteral("mesas_road_grade_transferida"));

    // "Fechar conta" on table 7's card: no terminal to send an order to, the bill is closing.
    CardMesaComanda* card7 = g->grid()->card(QStringLiteral("7"));
    // A right-button press, without a release, is enough to bring up the card's menu.
    QTest::mousePress(card7, Qt::RightButton, {}, QPoint(20, 20));
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() && ModalRoute::top()->findChild<QWidget*>(QStringLiteral("Btn fechar conta")); }));
    QWidget* fechar = ModalRoute::top()->findChild<QWidget*>(QStringLiteral("Btn fechar conta"));
    QTest::keyClick(fechar, Qt::Key_Return);
    // The warning is awaited before confirming, so the click below answers this dialog and not the
    // card's menu.
    ASSERT_TRUE(waitUntil([&] { return topo().contains(QStringLiteral("Enquanto o atendimento estiver fechado, nenhum item poderá ser inserido.")); }, 5000))
        << topo().toStdString();
    findIn<QPushButton>(ModalRoute::top(), QStringLiteral("btn confirmar"))->click();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr && card7->entrada()->status() == EnumStatusMesaComanda::emFechamento; }, 5000))
        << topo().toStdString();
    // The status can change while the card is still busy, so the end of loading is awaited on its
    // own.
    EXPECT_TRUE(waitUntil([&] { return card7->entrada()->loading.peek() == false; }));
    shot(QStringLiteral("mesas_road_mesa7_fechando"));

    // Opened from its card, paid in cash with F9, finished.
    waitUntil([] { return false; }, PerformAction::kIntervalo.count() + 100);
    QTest::mouseClick(card7, Qt::LeftButton);
    // Two items prove that this is the transferred sale: the lasagne and the can.
    ASSERT_TRUE(waitUntil([&] { return pdvPronto() != nullptr && pdvPronto()->controller()->venda.peek()->listaItens().size() == 2; }, 8000))
        << router().currentPath().toStdString() << " " << topo().toStdString();
    pdv = pdvPronto();
    c = pdv->controller();
    // Another full pause, this time between opening the sale and F9.
    waitUntil([] { return false; }, PerformAction::kIntervalo.count() + 100);
    QTest::keyClick(pdv, Qt::Key_F9);
    // The page being current is not enough; its controller must also report that it is ready
    // before keys are sent.
    ASSERT_TRUE(waitUntil([&] { return pagina<PdvPagamentoPage>() && pagina<PdvPagamentoPage>()->controller().pronto.peek(); }, 5000))
        << router().stackPaths().join(QLatin1Char(',')).toStdString() << " " << topo().toStdString();
    auto* pagamento = pagina<PdvPagamentoPage>();
    pagamento->setFocus();
    tecla(pagamento, Qt::Key_D, QStringLiteral("d"));
    // Checked without waiting, so the "d" key has to open the dialog before tecla returns.
    ASSERT_NE(ModalRoute::top(), nullptr);
    // The amount is typed in cents: 5, 0, 0, 0 becomes 50,00. Qt's digit keys are consecutive, so
    // '5' gives Key_0 + 5, which is Key_5. The focused widget is read anew for each key.
    for (QChar dig : QStringLiteral("5000")) tecla(foco(), Qt::Key_0 + (dig.unicode() - u'0'), QString(dig));
    tecla(foco(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }));
    settle();
    // 50,00 is more than the 38,88 due, so the label speaks of change instead of an amount still
    // owed.
    EXPECT_EQ(pagamento->findChild<QLabel*>(QStringLiteral("rotulo restante"))->text(), QStringLiteral("Troco"));
    shot(QStringLiteral("mesas_road_pagamento"));
    pagamento->setFocus();
    tecla(pagamento, Qt::Key_Return);
    // Finishing may raise dialogs too, so they are answered until the grid shows.
    ASSERT_TRUE(confirmarAte([&] { return grade() != nullptr; }, 15000)) << router().stackPaths().join(QLatin1Char(',')).toStdString() << " "
                                                                       << topo().toStdString();
    g = grade();
    ASSERT_TRUE(waitUntil([&] { return g->grid()->card(QStringLiteral("7"))->entrada()->status() == EnumStatusMesaComanda::livre; }, 5000));
    // The card's text is polled separately from its status, as it may follow a little later.
    EXPECT_TRUE(waitUntil([&] { return g->grid()->card(QStringLiteral("7"))->entrada()->display() == QStringLiteral("LIVRE"); }, 3000));
    EXPECT_EQ(g->grid()->card(QStringLiteral("4"))->entrada()->status(), EnumStatusMesaComanda::ocupada);
    // The sale and payment pages must have left the stack, leaving the grid directly over the
    // dashboard.
    EXPECT_EQ(router().stackPaths(), (QStringList{QStringLiteral("/dashboard/"), QStringLiteral("/mesas_comandas/")}));
    // 30 + 6 = 36; 8 % of that is 2.88, which gives 38.88; and 50.00 - 38.88 leaves 11.12 in
    // change.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM venda v JOIN venda_atendimento a ON a.id_venda = v.id_venda "
                                         "WHERE a.identificador = '7' AND v.data_hora_finalizada IS NOT NULL AND v.valor_total = 38.88 "
                                         "AND v.valor_troco = 11.12")).toInt(),
              1);
    shot(QStringLiteral("mesas_road_grade_final"));

    // The kitchen: one order, table 4's two routed items; the transfer and the payment printed nothing there.
    ASSERT_TRUE(principal.waitForCloses(1)) << principal.connectionCount();
    // Half a second more for a stray late job to arrive, so that the counts below would catch it.
    waitUntil([] { return false; }, 500);
    ASSERT_EQ(cozinha.connections().size(), 1u);
    const QStringList pedido = linhas(cozinha.connections()[0]);
    const QString pedidoTexto = pedido.join(QLatin1Char('|'));
    // value(0) yields an empty string for an empty list, so a blank job fails the check instead of
    // crashing.
    EXPECT_EQ(pedido.value(0).trimmed(), QStringLiteral("Cozinha")) << pedidoTexto.toStdString();
    EXPECT_TRUE(pedidoTexto.contains(QStringLiteral("MESA 4 - VENDA 0"))) << pedidoTexto.toStdString();
    EXPECT_TRUE(pedidoTexto.contains(QStringLiteral("Pizza calabresa")));
    EXPECT_TRUE(pedidoTexto.contains(QStringLiteral("Lasanha")));
    EXPECT_FALSE(pedidoTexto.contains(QStringLiteral("Refrigerante")));

    // The main printer: table 7's receipt with the two items, the fee, the total and the cash.
    ASSERT_EQ(principal.connections().size(), 1u);
    const QStringList recibo = linhas(principal.connections()[0]);
    const QString reciboTexto = recibo.join(QLatin1Char('|'));
    // Finds the first line that starts with the given text, ignoring indentation, but returns it
    // untrimmed so its columns can be compared. The match is case-sensitive and from the start, so
    // "TOTAL R$" does not pick up "Sub Total R$". No match gives an empty string.
    auto linhaCom = [&recibo](const QString& inicio) {
        for (const QString& l : recibo)
            if (l.trimmed().startsWith(inicio)) return l;
        return QString();
    };
    // Device code padded to three digits, a dot, then the sale code: device 1 and sale 2 would
    // read "001.2".
    const QString codigo7 = db().scalar(QStringLiteral("SELECT printf('%03d.%d', v.codigo_dispositivo, v.codigo_venda) FROM venda v "
                                                       "JOIN venda_atendimento a ON a.id_venda = v.id_venda WHERE a.identificador = '7'"))
                                .toString();
    EXPECT_EQ(linhaCom(QStringLiteral("VENDA ")).trimmed(), QStringLiteral("VENDA ") + codigo7) << reciboTexto.toStdString();
    // On the list, contains() needs a whole line to match; on the joined text below it finds the
    // word anywhere, which suits a check that the pizza is absent.
    EXPECT_TRUE(recibo.contains(QStringLiteral("Lasanha"))) << reciboTexto.toStdString();
    EXPECT_TRUE(recibo.contains(QStringLiteral("Refrigerante lata")));
    EXPECT_FALSE(reciboTexto.contains(QStringLiteral("Pizza")));
    EXPECT_TRUE(recibo.contains(QStringLiteral("1UN X 30,00 30,00").rightJustified(32))) << reciboTexto.toStdString();
    EXPECT_TRUE(recibo.contains(QStringLiteral("1UN X 6,00 6,00").rightJustified(32)));
    // Label and padding add up to the 32 columns: 12 + 20 here, 15 + 17 for the fee, and 8 + 24
    // for the lines after it.
    EXPECT_EQ(linhaCom(QStringLiteral("Sub Total R$")), QStringLiteral("Sub Total R$") + QStringLiteral("36,00").rightJustified(20));
    // The fee's name was stored as "Serviço de mesa", but the receipt is expected to carry it
    // without the cedilla.
    EXPECT_EQ(linhaCom(QStringLiteral("Servico de mesa")), QStringLiteral("Servico de mesa") + QStringLiteral("2,88").rightJustified(17));
    EXPECT_EQ(linhaCom(QStringLiteral("TOTAL R$")), QStringLiteral("TOTAL R$") + QStringLiteral("38,88").rightJustified(24));
    EXPECT_EQ(linhaCom(QStringLiteral("Dinheiro")), QStringLiteral("Dinheiro") + QStringLiteral("50,00").rightJustified(24));
    EXPECT_EQ(linhaCom(QStringLiteral("TROCO R$")), QStringLiteral("TROCO R$") + QStringLiteral("11,12").rightJustified(24));
}
