/*
 * Drives a card sale end to end through the running application and checks what leaves it: the
 * charge request, the database rows and the print jobs. The fixture prepares company, printer,
 * receipts, product, terminal and an open till before the view starts, because the application
 * reads its hub address and data from there. The test then types keys and polls for each screen.
 * The hub callback answers the charge from inside the request, so the approval comes back while
 * the payment is still pending. The same variables captured by that callback are asserted at the
 * end.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app_module.h"
#include "db_test.h"
#include "escpos_decoder.h"
#include "fake_pagamento_hub.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "modules/pagamento_integrado/services/pagamento_integrado_services.h"
#include "modules/pdv/pagamento/pdv_pagamento_page.h"
#include "modules/pdv/pages/pdv_page.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "road_test_helpers.h"
#include "root_view.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/ui_sound.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/utils/instalacao_settings.h"
#include "shared/utils/perform_action.h"
#include "tcp_sink.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// The fixture gives these three values both to the application's settings and to the fake hub.
// Change them here and both sides stay in step; change one side alone and they no longer share the
// same key material.
const QByteArray kAesKey = "chave-de-teste-0123456789abcdefg";
const QByteArray kAesIv = "vetor-teste-1234";
const QString kChave = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

// The terminal's approval of a request, as the hub relays it.
QByteArray aprovacao(const QString& pedidoJson)
{
    // The reply echoes the request's own terminal serial, value, external code and instalment
    // data, so the approval matches the charge whatever the test asked for. The authorisation
    // code, NSU and brand are fixed, and the later assertions look for them. Note the change of
    // name: the request's numeroParcelas comes back as parcelas, so a request for 3 returns
    // parcelas 3.
    const QJsonObject p = QJsonDocument::fromJson(pedidoJson.toUtf8()).object();
    QJsonObject t{{QStringLiteral("serialPOS"), p.value(QStringLiteral("serialPOS"))},
                  {QStringLiteral("serialCliente"), p.value(QStringLiteral("serialCliente"))},
                  {QStringLiteral("origemConexaoId"), p.value(QStringLiteral("origemConexaoId"))},
                  {QStringLiteral("valor"), p.value(QStringLiteral("valor"))},
                  {QStringLiteral("id"), QStringLiteral("tx-AUT123")},
                  {QStringLiteral("codigoAutorizacao"), QStringLiteral("AUT123")},
                  {QStringLiteral("codigoTransacao"), QStringLiteral("CT1")},
                  {QStringLiteral("nsu"), QStringLiteral("NSU9")},
                  {QStringLiteral("tipoParcelamento"), p.value(QStringLiteral("tipoParcelamento"))},
                  {QStringLiteral("parcelas"), p.value(QStringLiteral("numeroParcelas"))},
                  {QStringLiteral("nomeAdquirente"), QStringLiteral("Stone")},
                  {QStringLiteral("bandeiraCartao"), 2},
                  {QStringLiteral("codigoExterno"), p.value(QStringLiteral("codigoExterno"))},
                  {QStringLiteral("cnpjInstituicaoFinanceira"), QStringLiteral("16501555000157")},
                  {QStringLiteral("dataHoraCriado"), QStringLiteral("2026-12-17T10:00:00")},
                  {QStringLiteral("tipo"), p.value(QStringLiteral("tipo"))},
                  {QStringLiteral("serialDispositivo"), QStringLiteral("DEV-1")}};
    return QJsonDocument(t).toJson(QJsonDocument::Compact);
}

// A counter sale paid by credit card on the one paired terminal, through the real root view by
// keyboard: the hub is a fake on this machine, the printer a sink.
class CartaoRoadTest : public DbTest {
protected:
    void SetUp() override
    {
        // The base class goes first because the rest of the setup writes through db() and the
        // services that use it.
        DbTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        // An empty handler keeps the run silent; TearDown puts the null one back so that later
        // tests do not inherit it.
        UiSound::setBeepErrorHandler([] {});
        InstalacaoSettings::reload();
        InstalacaoSettings::setValue(QStringLiteral("pagamentoHubAesChave"), QString::fromUtf8(kAesKey));
        InstalacaoSettings::setValue(QStringLiteral("pagamentoHubAesIv"), QString::fromUtf8(kAesIv));
        InstalacaoSettings::setValue(QStringLiteral("pagamentoHubChave"), kChave);
        // The hub must exist before the next line, which publishes its URL in the environment.
        // Both must come before the test calls view.start, so that the application connects to
        // this hub.
        hub = std::make_unique<test_support::FakePagamentoHub>(kAesKey, kAesIv, kChave);
        qputenv("WEBSOCKET_PAGAMENTO_URL", hub->url().toUtf8());

        // OR IGNORE lets the city already be there. The company saved below refers to it by the id
        // 'floripa', so the row has to come first.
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
        empresa.endereco.cidade = CidadeDto{.base = {.id = QStringLiteral("floripa")}};
        DadosEmpresaService().saveOrUpdate(empresa);

        ImpressoraConfigDto impressora;
        impressora.impressoraHabilitada = true;
        impressora.tipoComunicacaoImpressora = EnumPrinterType::network;
        // Address and port travel in one string, and the port is the one the sink is listening on,
        // so the print jobs end up in sink.connections().
        impressora.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(sink.port());
        impressora.numeroColunas = 32;
        impressora.tamanhoBobinaImpressora = 58;
        impressora.configuracao = EnumPrinterMode::desabilitado;
        ImpressoraConfigService(std::make_shared<ImpressoraConfigRepositoryLocal>()).saveOrUpdate(impressora);
        ConfigComprovantesService comprovantes;
        // The stored settings are read, two switches turned on and the whole saved back, which
        // leaves the other options as they were. Both switches matter: the test waits for two
        // jobs, one for the card transaction and one for the sale.
        ConfigComprovantesDto cc = comprovantes.getConfig();
        cc.habilitadoVenda = true;
        cc.habilitadoTransacaoPOS = true;
        comprovantes.saveOrUpdate(cc);

        ProdutoDto p = ProdutoDto::novo();
        p.descricao = QStringLiteral("Marmita grande");
        // Unit, group and subgroup ids are looked up in the test database instead of being written
        // here, since the product must point at existing rows.
        p.prodUnidade->base.id = db().scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'")).toString();
        p.prodUnidade->descricao = QStringLiteral("UN");
        p.prodGrupo->base.id = db().scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo LIMIT 1")).toString();
        // The subgroup is searched within the group just chosen, so the pair stays consistent
        // whichever group the previous query returned.
        p.prodSubgrupo->base.id =
            db().scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo WHERE id_prod_grupo = ?"), {*p.prodGrupo->base.id}).toString();
        p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
        // The 45 runs through the whole test: it is the value requested, the total of the stored
        // sale and, split in three, the 15,00 on the terminal's receipt.
        p.precoVenda = 45;
        p.qtdEstoque = 50;
        p.codigosBarras.append(ProdCodBarrasDto(QStringLiteral("7890000000055")));
        ProdutoRepositoryLocal().save(p);

        PagamentoIntegradoPOSDto pos;
        pos.nome = QStringLiteral("Caixa 2");
        // This serial is followed from the pairing to the request's serialPOS, through the hub's
        // echo, and onto the printed "ID POS-77".
        pos.serial = QStringLiteral("POS-77");
        PagamentoIntegradoPOSService().saveOrUpdate(pos);

        // The till is opened for this device before the application starts, so the counter page
        // finds it already open.
        FechamentoCaixaService::criar()->abrirCaixa(BaseCentralizadaContext::idDispositivo(), 0, QDateTime::currentDateTime());
    }
    void TearDown() override
    {
        // The application stops while the hub is still there, and then the hub goes. The
        // environment variable is removed last of the three, so the next test does not try the
        // address of a hub that is gone.
        view.stop();
        hub.reset();
        qunsetenv("WEBSOCKET_PAGAMENTO_URL");
        InstalacaoSettings::reload();
        UiSound::setBeepErrorHandler(nullptr);
        DbTest::TearDown();
    }
    Router& router() { return view.router(); }
    // Gives null when the current page is of another type, which is what lets the waits below poll
    // for a page by asking for it.
    template <typename P>
    P* pagina() { return dynamic_cast<P*>(router().currentPage()); }
    static QWidget* foco() { return road::foco(); }
    static QStringList textos(QWidget* raiz) { return road::textos(raiz); }
    // Joins the texts of the topmost dialog with bars for failure messages, and gives an empty
    // string when none is open. When a wait times out, this shows which dialog was in the way.
    QString topo() const { return ModalRoute::top() ? textos(ModalRoute::top()).join(QLatin1Char('|')) : QString(); }
    void shot(const QString& nome)
    {
        // Pending interface work is let through first, so the picture shows the finished screen.
        settle();
        view.shot(nome, QStringLiteral("/tmp"));
    }
    static QString texto(const std::string& job) { return EscPosDecoder::plainText(QByteArray::fromStdString(job)); }

    RootView view;
    test_support::TcpSink sink;
    std::unique_ptr<test_support::FakePagamentoHub> hub;
};

}  // namespace

// Takes the window size as its parameter and inherits the whole setup, so both layouts run the
// same sale against a fresh fixture.
class CartaoRoadTamanhoTest : public CartaoRoadTest, public ::testing::WithParamInterface<QSize> {};

// The wide window gets the instalments in a dialog, the small one in a frame over the whole window.
TEST_P(CartaoRoadTamanhoTest, ACounterSaleChargedInThreeInstalmentsOnThePairedTerminalPrintsTheTerminalReceiptThenTheSale)
{
    const QSize tamanho = GetParam();
    // The width goes into the picture names, "_1280" and "_400", so that one size does not
    // overwrite the other's.
    const QString sufixo = QStringLiteral("_%1").arg(tamanho.width());
    int pedidos = 0;
    QJsonObject pedido;
    // Installed before the view starts, so no request can come earlier. Calls to other hub methods
    // are ignored; for the charge it counts, keeps the JSON for the final assertions and answers
    // the same user id that asked.
    hub->aoInvocar = [&](test_support::FakePagamentoHub& f, const test_support::InvocacaoHub& inv) {
        if (inv.target != QLatin1String("SolicitarPagamento")) return;
        ++pedidos;
        pedido = QJsonDocument::fromJson(inv.json.toUtf8()).object();
        // The charge's pending row is written before the request leaves.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM transacao_pendente")).toInt(), 1);
        f.enviarEvento(inv.userId, QStringLiteral("PagamentoEfetuado"), aprovacao(inv.json));
    };

    view.start(std::make_shared<AppModule>(), tamanho);
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/dashboard/"); }, 8000))
        << router().stackPaths().join(QLatin1Char(',')).toStdString();
    // The dashboard's own checks reach no server here; their dialogs are not this test's.
    waitUntil([] { return ModalRoute::top() != nullptr; }, 2000);
    // The wait above has its result ignored: having no dialog is fine too. Those that did open
    // must go, or they would cover the dashboard tile and take the keys.
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    settle();

    QWidget* tile = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The tile is looked up again at each poll, and its inner button must exist too, because
        // that button is what gets clicked.
        tile = findIn<QWidget>(router().currentPage(), QStringLiteral("BtnCaixa"));
        return tile && tile->findChild<QToolButton*>();
    }, 8000));
    QTest::mouseClick(tile->findChild<QToolButton*>(), Qt::LeftButton);
    PdvPage* pdv = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The page alone is not enough: the products must be loaded, no filter running and no
        // dialog open, otherwise the scanned code could arrive before the page can use it.
        pdv = pagina<PdvPage>();
        return pdv && !pdv->controller()->produtos().empty() && !pdv->controller()->filtrando.peek() && ModalRoute::top() == nullptr;
    }, 8000)) << router().currentPath().toStdString() << " " << topo().toStdString();
    auto c = pdv->controller();

    // The scanner, then F9.
    QTest::keyClicks(pdv, QStringLiteral("7890000000055"));
    QTest::keyClick(pdv, Qt::Key_Return);
    settle();
    ASSERT_EQ(c->venda.peek()->listaItens().size(), 1u);
    // The condition is always false, so this is a deliberate pause of PerformAction's interval
    // plus 100 ms. It keeps F9 from falling within the interval that follows the previous action.
    waitUntil([] { return false; }, PerformAction::kIntervalo.count() + 100);
    QTest::keyClick(pdv, Qt::Key_F9);
    ASSERT_TRUE(waitUntil([&] { return pagina<PdvPagamentoPage>() && pagina<PdvPagamentoPage>()->controller().pronto.peek(); }, 5000))
        << router().stackPaths().join(QLatin1Char(',')).toStdString() << " " << topo().toStdString();
    auto* pagamento = pagina<PdvPagamentoPage>();

    // "C" for a card, "C" again for credit; the value asked is the rest, confirmed with Enter.
    pagamento->setFocus();
    road::tecla(pagamento, Qt::Key_C, QStringLiteral("c"));
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() && ModalRoute::top()->objectName() == QLatin1String("selecionar tipo cartao"); }))
        << topo().toStdString();
    road::tecla(ModalRoute::top(), Qt::Key_C, QStringLiteral("c"));
    ASSERT_TRUE(waitUntil([&] {
        // This condition also acts: it presses Enter on whatever dialog follows the card type
        // choice. The choice dialog itself is excluded because it may still be closing, and Enter
        // there would not be the value's confirmation. The wait ends with exactly one payment form
        // and no dialog left; the payment pointer is tested first since it may be null.
        if (ModalRoute::top() && ModalRoute::top()->objectName() != QLatin1String("selecionar tipo cartao")) {
            road::tecla(foco(), Qt::Key_Return);
            settle();
        }
        const auto& pg = c->venda.peek()->pagamento();
        return pg && pg->formasPagamentos().size() == 1 && ModalRoute::top() == nullptr;
    }, 5000)) << topo().toStdString();
    EXPECT_EQ(c->venda.peek()->pagamento()->formasPagamentos()[0]->formaPagamento.peek(), EnumFormaPagamento::cartaoCredito);
    shot(QStringLiteral("cartao_road_pagamento") + sufixo);

    // Enter finishes: the charge asks for the instalments, "2" (the store's), "3", Enter.
    pagamento->setFocus();
    road::tecla(pagamento, Qt::Key_Return);
    ModalRoute* parcelas = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // All open routes are searched for the instalment label instead of taking the top one, so
        // the same step finds both the dialog and the full-window frame.
        for (ModalRoute* r : ModalRoute::openRoutes())
            if (r->findChild<QLabel*>(QStringLiteral("numeroParcelas"))) parcelas = r;
        return parcelas != nullptr;
    }, 8000)) << topo().toStdString();
    settle();
    shot(QStringLiteral("cartao_road_parcelamento") + sufixo);
    // The first key chooses the kind of instalment and the second the number. The label must then
    // read exactly "3", which shows that the "2" was not taken as a digit of the count.
    QTest::keyClicks(parcelas, QStringLiteral("2"));
    settle();
    QTest::keyClicks(parcelas, QStringLiteral("3"));
    settle();
    EXPECT_EQ(parcelas->findChild<QLabel*>(QStringLiteral("numeroParcelas"))->text(), QStringLiteral("3"));
    QTest::keyClick(parcelas, Qt::Key_Return);

    // The terminal approves; whatever finishing asks on the way is confirmed as the operator would.
    ASSERT_TRUE(waitUntil([&] {
        // Each poll clicks at most one button, trying "btn fechar step" before "btn confirmar",
        // and returns false at once. The click may close or replace the dialog, so its pointer is
        // not used again and the new state is judged on the next poll.
        if (ModalRoute* t = ModalRoute::top())
            for (const char* nome : {"btn fechar step", "btn confirmar"})
                if (auto* b = t->findChild<QPushButton*>(QString::fromLatin1(nome)); b && b->isVisible() && b->isEnabled()) {
                    b->click();
                    return false;
                }
        // Finished means back at the counter, no dialog open and an empty item list, that is, the
        // controller has moved on from the paid sale.
        return router().currentPath() == QStringLiteral("/pdv/") && ModalRoute::top() == nullptr && c->venda.peek()->listaItens().empty();
    }, 20000)) << router().currentPath().toStdString() << " " << topo().toStdString();
    shot(QStringLiteral("cartao_road_ultima_venda") + sufixo);

    // Exactly one request: a second would mean the customer was charged twice.
    EXPECT_EQ(pedidos, 1);
    EXPECT_EQ(pedido.value(QStringLiteral("numeroParcelas")).toInt(), 3);
    // The 2 matches the key typed for the store's instalments, and the value below is the full 45,
    // not the 15 of one instalment.
    EXPECT_EQ(pedido.value(QStringLiteral("tipoParcelamento")).toInt(), 2);
    EXPECT_EQ(pedido.value(QStringLiteral("valor")).toDouble(), 45);
    EXPECT_EQ(pedido.value(QStringLiteral("serialPOS")).toString(), QStringLiteral("POS-77"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM venda WHERE valor_total = 45")).toInt(), 1);
    // Ties the hub's answer to the stored payment: the authorisation code comes from aprovacao and
    // the 3 from the request it echoed.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM venda_forma_pagamento_transacao WHERE codigo_autorizacao = 'AUT123' "
                                         "AND parcela = 3")).toInt(),
              1);
    // The callback saw one pending row during the charge; none may remain once the sale is stored.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM transacao_pendente")).toInt(), 0);

    // The terminal's receipt printed at the charge, before the sale's.
    ASSERT_TRUE(sink.waitForCloses(2)) << sink.connectionCount();
    const auto jobs = sink.connections();
    int posReceipt = -1, vendaReceipt = -1;
    for (int i = 0; i < static_cast<int>(jobs.size()); ++i) {
        const QString t = texto(jobs[static_cast<size_t>(i)]);
        // Keeps the first job that holds each text, with -1 for not found, so the assertions below
        // can tell a missing receipt from a wrong order.
        if (posReceipt < 0 && t.contains(QStringLiteral("AUT AUT123"))) posReceipt = i;
        if (vendaReceipt < 0 && t.contains(QStringLiteral("NAO E DOCUMENTO FISCAL"))) vendaReceipt = i;
    }
    ASSERT_GE(posReceipt, 0) << jobs.size();
    ASSERT_GE(vendaReceipt, 0) << jobs.size();
    EXPECT_LT(posReceipt, vendaReceipt);
    const QString pos = texto(jobs[static_cast<size_t>(posReceipt)]);
    // 45 in 3 instalments gives 15,00 each, printed with a decimal comma.
    EXPECT_TRUE(pos.contains(QStringLiteral("3x ")) && pos.contains(QStringLiteral("15,00"))) << pos.toStdString();
    // The brand reaches the receipt from the numeric bandeiraCartao in the approval, so this also
    // checks its translation to a name.
    EXPECT_TRUE(pos.contains(QStringLiteral("Mastercard"))) << pos.toStdString();
    EXPECT_TRUE(pos.contains(QStringLiteral("ID POS-77"))) << pos.toStdString();
}

// The generator names the cases "1280x720" and "400x480". GoogleTest wants unique names made of
// letters, digits and underscores, so a new size must not repeat an existing pair.
INSTANTIATE_TEST_SUITE_P(Janelas, CartaoRoadTamanhoTest, ::testing::Values(QSize(1280, 720), QSize(400, 480)),
                         [](const ::testing::TestParamInfo<QSize>& i) { return std::to_string(i.param.width()) + "x" + std::to_string(i.param.height()); });
