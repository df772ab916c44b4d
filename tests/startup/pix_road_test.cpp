/*
 * Drives the Pix settings, a counter sale paid by Pix and the digital account screens in the
 * running application, mostly by keyboard. The fixture stores a company, a network printer that
 * points at a local TCP sink, one product priced 12 and an open cash session. Each test starts the
 * view itself, because the balance test must first set its service URL and account. A test then
 * waits for the dashboard, clears startup dialogs and goes on to its screen. Results are read
 * where they leave the program: database rows, QR pictures decoded by an external reader, and the
 * bytes the printer sink received.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "app_module.h"
#include "db_test.h"
#include "escpos_decoder.h"
#include "fake_conta_digital.h"
#include "modules/administrativo/catalogo_online/services/configuracao_catalogo_service.h"
#include "modules/administrativo/config_conta_digital/services/conta_digital_config_service.h"
#include "modules/dashboard/dashboard_page.h"
#include "utilvano/extensions/double_extension.h"
#include "modules/administrativo/config_conta_digital/conta_digital_config_page.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "modules/administrativo/pix_config/components/qr_code_pix_dialog.h"
#include "modules/administrativo/pix_config/pix_config_controller.h"
#include "modules/administrativo/pix_config/pix_config_page.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/administrativo/pix_config/repositories/config_pix_repository_local.h"
#include "modules/configuracoes/configuracoes_page.h"
#include "modules/pdv/pagamento/pdv_pagamento_page.h"
#include "modules/pdv/pages/pdv_page.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "road_test_helpers.h"
#include "root_view.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/ativacao_dialog.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/form/line_edit_form_field.h"
#include "shared/components/ui_sound.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/utils/perform_action.h"
#include "tcp_sink.h"
#include "utilvano/utils/pix_payload.h"

namespace {

// A counter sale paid with two PIX payments through the real root view, by keyboard: the "Pix"
// settings page first, then the sale, its static QR codes, the print and the confirmation.
class PixRoadTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        UiSound::setBeepErrorHandler([] {});
        // The city goes in before the company, whose address refers to it by the id 'floripa'. OR
        // IGNORE leaves a row that already exists as it is.
        db().execute(QStringLiteral("INSERT OR IGNORE INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES "
                                    "('floripa', 4205407, 'Florianópolis', 'SC')"));
        DadosEmpresaDto empresa;
        empresa.nome = QStringLiteral("Café São João");
        empresa.cpfCnpj = QStringLiteral("529.982.247-25");
        empresa.endereco.logradouro = QStringLiteral("Rua das Flores");
        empresa.endereco.numero = QStringLiteral("10");
        empresa.endereco.cep = QStringLiteral("88000-000");
        empresa.endereco.bairro = QStringLiteral("Centro");
        empresa.endereco.cidade = CidadeDto{.base = {.id = QStringLiteral("floripa")}};
        DadosEmpresaService().saveOrUpdate(empresa);
        ImpressoraConfigDto impressora;
        impressora.impressoraHabilitada = true;
        impressora.tipoComunicacaoImpressora = EnumPrinterType::network;
        // Print jobs go over loopback to the port the sink reports, so the test can read what a
        // real printer would have received.
        impressora.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(sink.port());
        impressora.numeroColunas = 32;
        impressora.tamanhoBobinaImpressora = 58;
        impressora.configuracao = EnumPrinterMode::desabilitado;
        ImpressoraConfigService(std::make_shared<ImpressoraConfigRepositoryLocal>()).saveOrUpdate(impressora);
        ProdutoDto p = ProdutoDto::novo();
        p.descricao = QStringLiteral("Bolo de fubá");
        // Unit, group and subgroup come from rows the test database already holds. The subgroup is
        // queried with the chosen group's id, so the two belong together.
        p.prodUnidade->base.id = db().scalar(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'")).toString();
        p.prodUnidade->descricao = QStringLiteral("UN");
        p.prodGrupo->base.id = db().scalar(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo LIMIT 1")).toString();
        p.prodSubgrupo->base.id =
            db().scalar(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo WHERE id_prod_grupo = ?"), {*p.prodGrupo->base.id}).toString();
        p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(0);
        // The sale test depends on this price: its two payments must add up to 12 and the stored
        // sale must have a total of 12.
        p.precoVenda = 12;
        p.qtdEstoque = 50;
        // The sale test types this same code at the counter to find the product.
        p.codigosBarras.append(ProdCodBarrasDto(QStringLiteral("7890000000055")));
        ProdutoRepositoryLocal().save(p);
        FechamentoCaixaService::criar()->abrirCaixa(BaseCentralizadaContext::idDispositivo(), 0, QDateTime::currentDateTime());
    }
    void TearDown() override
    {
        // Stops the application before the base fixture takes down the database it works on.
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        DbTest::TearDown();
    }
    Router& router() { return view.router(); }
    // Null when another page is showing, so a call can serve directly as a wait condition.
    template <typename P>
    P* pagina() { return dynamic_cast<P*>(router().currentPage()); }
    static QWidget* foco() { return road::foco(); }
    static void tecla(QWidget* alvo, int k, const QString& texto = {}) { road::tecla(alvo, k, texto); }
    static QStringList textos(QWidget* raiz) { return road::textos(raiz); }
    // Text of the top dialog, or empty when none is open. Failure messages print it to show which
    // dialog was in the way.
    QString topo() const { return ModalRoute::top() ? textos(ModalRoute::top()).join(QLatin1Char('|')) : QString(); }
    // Returns before the page is there, so callers wait for it afterwards. The route is a by-value
    // parameter and is therefore copied into the coroutine's frame; a reference to the caller's
    // temporary string, or a capture of this lambda, would dangle after the first suspension.
    void abrir(const QString& rota)
    {
        detach([](Router* r, QString rota) -> QCoro::Task<void> { (void)co_await r->push(rota); }(&router(), rota));
    }
    // Both sizes of the brief, the window's picture at each.
    void shots(const QString& nome)
    {
        const QSize antes = view.window.size();
        for (const QSize s : {QSize(400, 480), QSize(1280, 720)}) {
            view.window.resize(s);
            settle();
            settle();
            // The size goes into the file name, for example pix_qr_dialog_400x480, so the two
            // pictures do not overwrite each other.
            view.shot(QStringLiteral("%1_%2x%3").arg(nome).arg(s.width()).arg(s.height()), QStringLiteral("/tmp"));
        }
        // Puts the earlier size back, so that the steps after the pictures run in the window they
        // started with.
        view.window.resize(antes);
        settle();
    }
    // What zbarimg reads on the page's QR picture, on a white margin.
    QString lerQr(QrCodePixWidget* w)
    {
        const QImage qr = w->qrLabel()->pixmap().toImage();
        // 80 pixels more each way, with the code drawn at 40,40, leaves 40 on each side. Readers
        // need such a quiet zone to find the code.
        QImage img(qr.width() + 80, qr.height() + 80, QImage::Format_RGB32);
        img.fill(Qt::white);
        // The painter is a temporary that ends with this statement, so the drawing is finished
        // before the image is saved.
        QPainter(&img).drawImage(40, 40, qr);
        const QString png = workDir() + QStringLiteral("/qr_pix.png");
        img.save(png);
        QProcess zbar;
        // The raw option prints the decoded text without the symbology prefix, and trimmed()
        // removes the line end. The program must be on the path: if it does not start, the result
        // is empty and the comparison in the test fails.
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), png});
        zbar.waitForFinished(20000);
        return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
    }
    // Sends a press and then a release straight to the widget, whatever has the focus. sendEvent
    // delivers before it returns, so the events can live on the stack. The QR dialog's Escape, F9
    // and F10 go through here.
    static void soltar(QWidget* w, int k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QApplication::sendEvent(w, &release);
        settle();
    }

    RootView view;
    // Destroyed before the view, since members go in reverse order. By then TearDown has already
    // stopped the view.
    test_support::TcpSink sink;
};

}  // namespace

TEST_F(PixRoadTest, TwoPixPaymentsShowTheirCodesAndTheSaleGoesOnWhenConfirmed)
{
    view.start(std::make_shared<AppModule>());
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/dashboard/"); }, 8000))
        << router().stackPaths().join(QLatin1Char(',')).toStdString();
    // A startup dialog is optional, so a timeout here is no failure. Dismissing what is open lets
    // the keys reach the pages.
    waitUntil([] { return ModalRoute::top() != nullptr; }, 2000);
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    settle();

    // "Pix": counter on, the phone key, the beneficiary, by keyboard.
    abrir(QStringLiteral("/configuracoes/pix_config/"));
    PixConfigPage* pix = nullptr;
    // The condition also stores the page in pix, and it holds once the settings have loaded.
    // Typing earlier could be overwritten by the load.
    ASSERT_TRUE(waitUntil([&] { return (pix = pagina<PixConfigPage>()) && !pix->controller().isLoading.peek(); }, 5000))
        << router().currentPath().toStdString();
    settle();
    shots(QStringLiteral("pix_config_vazio"));
    pix->caixa()->setFocus();
    tecla(pix->caixa(), Qt::Key_Space, QStringLiteral(" "));
    ASSERT_TRUE(pix->caixa()->isChecked());
    pix->tipoChave()->setFocus();
    // One step down the list selects the phone type, which decides how the key typed next is
    // formatted.
    tecla(pix->tipoChave(), Qt::Key_Down);
    ASSERT_EQ(pix->tipoChave()->currentText(), QStringLiteral("Telefone"));
    road::limparEDigitar(pix->chave()->edit(), QStringLiteral("11987654321"));
    // The field puts the first two digits in parentheses: 11987654321 becomes (11) 987654321. The
    // row is stored in this form as well, while the QR code carries the number as +5511987654321.
    EXPECT_EQ(pix->chave()->edit()->text(), QStringLiteral("(11) 987654321"));
    road::limparEDigitar(pix->titular()->edit(), QStringLiteral("João Confeitaria"));
    road::limparEDigitar(pix->cidade()->edit(), QStringLiteral("Florianópolis"));
    shots(QStringLiteral("pix_config_preenchido"));
    pix->salvarButton()->click();
    // Saving leaves the page by itself. The page was pushed over the dashboard, so that is where
    // the router returns.
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/dashboard/") && ModalRoute::top() == nullptr; }, 5000))
        << router().currentPath().toStdString() << " " << topo().toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT chave_pix FROM config_pix")).toString(), QStringLiteral("(11) 987654321"));

    // The sale: one item, F9, two PIX payments, Enter.
    abrir(QStringLiteral("/pdv/"));
    PdvPage* pdv = nullptr;
    // The counter is ready when its products are loaded, no filter is running and no dialog covers
    // it. Keys sent before that could be lost.
    ASSERT_TRUE(waitUntil([&] {
        pdv = pagina<PdvPage>();
        return pdv && !pdv->controller()->produtos().empty() && !pdv->controller()->filtrando.peek() && ModalRoute::top() == nullptr;
    }, 8000)) << router().currentPath().toStdString() << " " << topo().toStdString();
    auto c = pdv->controller();
    QTest::keyClicks(pdv, QStringLiteral("7890000000055"));
    QTest::keyClick(pdv, Qt::Key_Return);
    settle();
    ASSERT_EQ(c->venda.peek()->listaItens().size(), 1u);
    // A condition that is never true turns waitUntil into a plain pause. It lasts 100 ms longer
    // than PerformAction's interval, so F9 does not fall within the interval of the action before
    // it.
    waitUntil([] { return false; }, PerformAction::kIntervalo.count() + 100);
    QTest::keyClick(pdv, Qt::Key_F9);
    ASSERT_TRUE(waitUntil([&] { return pagina<PdvPagamentoPage>() && pagina<PdvPagamentoPage>()->controller().pronto.peek(); }, 5000))
        << router().stackPaths().join(QLatin1Char(',')).toStdString() << " " << topo().toStdString();
    auto* pagamento = pagina<PdvPagamentoPage>();
    // "P" turns the free payment into PIX; "P" again splits the amount with a second one.
    for (int i = 0; i < 2; ++i) {
        // Focus is given back to the page on each round, as the previous P may have moved it
        // elsewhere.
        pagamento->setFocus();
        tecla(pagamento, Qt::Key_P, QStringLiteral("p"));
        // Round i ends with i + 1 payments, 1 and then 2, and with no dialog left open. The
        // payment is tested for null before its list is read.
        ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr && c->venda.peek()->pagamento.peek() &&
                                           c->venda.peek()->pagamento.peek()->formasPagamentos().size() == size_t(i + 1); }, 5000))
            << topo().toStdString();
        settle();
    }
    const auto& formas = c->venda.peek()->pagamento.peek()->formasPagamentos();
    ASSERT_EQ(formas.size(), 2u);
    // Copies of the two amounts, kept for the code checks further down. How the 12 is divided is
    // left open: just the sum is asserted.
    const double v1 = formas[0]->valor.peek(), v2 = formas[1]->valor.peek();
    EXPECT_DOUBLE_EQ(v1 + v2, 12.0);
    pagamento->setFocus();
    tecla(pagamento, Qt::Key_Return);
    QrCodePixDialog* qr = nullptr;
    // The cast gives null for no dialog and for a dialog of another type, so the wait goes on
    // until the QR dialog itself is on top.
    ASSERT_TRUE(waitUntil([&] { return (qr = qobject_cast<QrCodePixDialog*>(ModalRoute::top())) != nullptr; }, 5000)) << topo().toStdString();
    settle();
    ASSERT_EQ(qr->quantidade(), 2);
    shots(QStringLiteral("pix_qr_dialog"));

    // Each page's code reads back as the payload of its amount.
    auto conferir = [&](int pagina, const QString& valor) {
        QrCodePixWidget* w = qr->pagina(pagina);
        const QString lido = lerQr(w);
        EXPECT_EQ(lido, w->payload());
        // Fields are written as id, two-digit length and value. Here the id is 01 and the length
        // 14: the plus sign and 13 digits.
        EXPECT_TRUE(lido.contains(QStringLiteral("0114+5511987654321"))) << lido.toStdString();
        // Field 54 holds the amount, with its length padded to two digits: 6.00 has 4 characters
        // and gives 54046.00, while 12.00 has 5 and gives 540512.00.
        EXPECT_TRUE(lido.contains(QStringLiteral("54") + QStringLiteral("%1").arg(valor.size(), 2, 10, QLatin1Char('0')) + valor))
            << lido.toStdString();
        // The name was typed with an accent and must be in the code without it. Upper case and
        // mixed case are both accepted, here and for the city.
        EXPECT_TRUE(lido.contains(QStringLiteral("JOAO CONFEITARIA")) || lido.contains(QStringLiteral("Joao Confeitaria"))) << lido.toStdString();
        EXPECT_TRUE(lido.contains(QStringLiteral("FLORIANOPOLIS")) || lido.contains(QStringLiteral("Florianopolis"))) << lido.toStdString();
        EXPECT_TRUE(lido.contains(QStringLiteral("VENDA"))) << lido.toStdString();
        // The last four characters are the checksum of everything before them, so they are cut off
        // before it is computed again.
        EXPECT_EQ(lido.right(4), utilvano::PixPayload::crc16Text(lido.left(lido.size() - 4).toUtf8()));
        EXPECT_EQ(lido, QrCodePix::payload(PixConfigRepositoryLocal().getFirst().value(), valor.toDouble(), QStringLiteral("VENDA")));
    };
    conferir(0, QString::number(v1, 'f', 2));

    // "Imprimir QR Code" prints this page's code at the counter's printer.
    const int antes = static_cast<int>(sink.connectionCount());
    qr->pagina(0)->imprimirButton()->click();
    ASSERT_TRUE(sink.waitForCloses(antes + 1)) << sink.connectionCount() << " " << topo().toStdString();
    // Printing must leave the same dialog open, ready for the next key.
    EXPECT_TRUE(ModalRoute::top() == qr) << topo().toStdString();

    // Escape cancels: the sale stays open on the payment page.
    soltar(qr, Qt::Key_Escape);
    // The page must be ready again before the second Enter is sent.
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr && pagamento->controller().pronto.peek(); }, 5000)) << topo().toStdString();
    // The same page object is still current, so the pagamento pointer stays valid for the steps
    // below.
    EXPECT_EQ(pagina<PdvPagamentoPage>(), pagamento);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM venda WHERE data_hora_finalizada IS NOT NULL")).toInt(), 0);

    // Enter again: the dialog opens on its first page; F9 and F10 confirm and the sale is saved.
    pagamento->setFocus();
    tecla(pagamento, Qt::Key_Return);
    // This is a new dialog, so qr is assigned again and the old pointer is not used after the
    // cancel. conferir(1, ...) below reads this one.
    ASSERT_TRUE(waitUntil([&] { return (qr = qobject_cast<QrCodePixDialog*>(ModalRoute::top())) != nullptr; }, 5000)) << topo().toStdString();
    settle();
    EXPECT_EQ(qr->pageActive(), 0);
    soltar(qr, Qt::Key_F9);
    ASSERT_EQ(qr->pageActive(), 1);
    // The second page must carry the second payment's amount, which shows that each code belongs
    // to its own payment.
    conferir(1, QString::number(v2, 'f', 2));
    soltar(qr, Qt::Key_F10);
    // This condition also acts. While a dialog with one of these buttons is on top, it clicks the
    // button and returns false, so the next poll looks at the new state. The names are tried in
    // order, and a hidden or disabled button is passed over. The wait ends on the counter page
    // with no dialog and an empty sale.
    ASSERT_TRUE(waitUntil([&] {
        if (ModalRoute* t = ModalRoute::top())
            for (const char* nome : {"btn fechar step", "btn confirmar"})
                if (auto* b = t->findChild<QPushButton*>(QString::fromLatin1(nome)); b && b->isVisible() && b->isEnabled()) {
                    b->click();
                    return false;
                }
        return router().currentPath() == QStringLiteral("/pdv/") && ModalRoute::top() == nullptr && c->venda.peek()->listaItens().empty();
    }, 10000)) << router().currentPath().toStdString() << " " << topo().toStdString();
    // One row for each of the two payments, and below just one sale of 12: the attempt cancelled
    // with Escape left no second one.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM venda_forma_pagamento WHERE forma_pagamento = 3")).toInt(), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM venda WHERE valor_total = 12")).toInt(), 1);

    // The finished sale printed its PIX receipt by itself, both payments on one slip.
    auto recibo = [&]() -> QString {
        for (const std::string& c : sink.connections()) {
            const QString papel = EscPosDecoder::plainText(QByteArray::fromStdString(c));
            for (const QString& linha : papel.split(QLatin1Char('\n')))
                if (linha.trimmed() == QLatin1String("PIX")) return papel;
        }
        return {};
    };
    // The receipt can arrive after the counter is back on screen, so the sink is polled until it
    // is there.
    ASSERT_TRUE(waitUntil([&] { return !recibo().isEmpty(); }, 10000)) << sink.connectionCount();
    const QString papel = recibo();
    EXPECT_TRUE(papel.contains(QStringLiteral("VENDA "))) << papel.toStdString();
    EXPECT_FALSE(papel.contains(QStringLiteral("CANCELAMENTO"))) << papel.toStdString();
}

// With the account on, the real dashboard shows the balance the service gives, first of the cards.
TEST_F(PixRoadTest, TheDashboardShowsTheDigitalAccountBalance)
{
    test_support::FakeContaDigital fake;
    // Has to be set before the view starts, because the dashboard asks this service for the
    // balance.
    qputenv("CONTA_DIGITAL_URL", QByteArray::fromStdString(fake.url()));
    fake.aceitarToken("tok-painel");
    // The first amount is sent as a JSON number and the second as a quoted string, so the test
    // covers both forms. The two must come out as money on the card.
    fake.saldo("12.5", "\"3.4\"");
    ContaDigitalConfigService::Dependencias d;
    d.repository = std::make_shared<ContaDigitalConfigRepositoryLocal>();
    d.formasPagamento = std::make_shared<ConfiguracaoCatalogoFormasPagamentoService>(std::make_shared<ConfiguracaoCatalogoRepositoryLocal>());
    ContaDigitalConfigDto conta;
    conta.habilitado = true;
    // The same token the fake service was told to accept above. The account is saved before the
    // view starts, so the dashboard finds it enabled.
    conta.token = QStringLiteral("tok-painel");
    conta.catalogoFormasPagamento = {EnumCatalogoFormaPagamento::cartao, EnumCatalogoFormaPagamento::pix};
    ContaDigitalConfigService(std::move(d)).saveOrUpdate(conta);

    view.start(std::make_shared<AppModule>());
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/dashboard/"); }, 8000));
    waitUntil([] { return ModalRoute::top() != nullptr; }, 2000);
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    settle();
    // Collects the amounts shown on the card, and gives an empty list while the page or the card
    // is missing or hidden. isVisibleTo(card) leaves out labels that are hidden within the card.
    auto valores = [&]() -> QStringList {
        auto* page = pagina<DashboardPage>();
        QFrame* card = page ? page->findChild<QFrame*>(QStringLiteral("contaDigitalSaldoCard")) : nullptr;
        if (!card || !card->isVisible()) return {};
        QStringList r;
        for (auto* l : card->findChildren<QLabel*>(QStringLiteral("cardValor")))
            if (l->isVisibleTo(card)) r << l->text();
        return r;
    };
    // Built with the application's own money formatting, so the test does not fix how a currency
    // value is written. List equality also checks the order and that no further amount is visible.
    const QStringList esperado{DoubleExtension::money(12.5), DoubleExtension::money(3.4)};
    ASSERT_TRUE(waitUntil([&] { return valores() == esperado; }, 8000)) << valores().join(QLatin1Char('|')).toStdString();
    // One balance request with the stored token is enough. The service may receive other requests
    // as well.
    bool comBearer = false;
    for (const auto& r : fake.requests())
        comBearer = comBearer || (r.path == "/api/usuario/saldo" && r.header("Authorization") == "Bearer tok-painel");
    EXPECT_TRUE(comBearer);
    shots(QStringLiteral("dashboard_conta_digital"));
    // Read again after the pictures, since the window was resized twice and the card must still
    // show the same amounts.
    EXPECT_EQ(valores(), esperado);
    qunsetenv("CONTA_DIGITAL_URL");
}

TEST_F(PixRoadTest, DigitalAccountPageAndItsActivationFromTheSettings)
{
    view.start(std::make_shared<AppModule>());
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/dashboard/"); }, 8000));
    waitUntil([] { return ModalRoute::top() != nullptr; }, 2000);
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    settle();
    abrir(QStringLiteral("/configuracoes/catalogo_online_menu_digital/conta_digital_config/"));
    ContaDigitalConfigPage* conta = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (conta = pagina<ContaDigitalConfigPage>()) != nullptr; }, 5000)) << router().currentPath().toStdString();
    settle();
    shots(QStringLiteral("conta_digital_config"));
    conta->habilitar()->setFocus();
    // Space on the box does not simply enable the account: it brings up the activation dialog,
    // which the next wait expects.
    tecla(conta->habilitar(), Qt::Key_Space, QStringLiteral(" "));
    AtivacaoDialog* ativacao = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (ativacao = qobject_cast<AtivacaoDialog*>(ModalRoute::top())) != nullptr; }, 5000)) << topo().toStdString();
    settle();
    // Characters are sent as text with an unknown key code, so the field works from the text
    // alone. It turns them into capitals: ab12c3 becomes AB12C3.
    for (QChar ch : QStringLiteral("ab12c3")) tecla(ativacao->edit(), Qt::Key_unknown, QString(ch));
    EXPECT_EQ(ativacao->edit()->text(), QStringLiteral("AB12C3"));
    shots(QStringLiteral("conta_digital_ativacao"));
    // Escape leaves without activating.
    tecla(ativacao, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }, 3000)) << topo().toStdString();
    // The box must be off again, since the activation was not completed.
    EXPECT_FALSE(conta->habilitar()->isChecked());
}

TEST_F(PixRoadTest, PixEntryOfTheSettingsHubAndLeavingWithUnsavedChanges)
{
    view.start(std::make_shared<AppModule>());
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/dashboard/"); }, 8000));
    waitUntil([] { return ModalRoute::top() != nullptr; }, 2000);
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    settle();
    abrir(QStringLiteral("/configuracoes/"));
    ConfiguracoesPage* hub = nullptr;
    QWidget* entrada = nullptr;
    // Both the page and its entry are stored by the condition. The entry is looked up only after
    // the page is known not to be null.
    ASSERT_TRUE(waitUntil([&] {
        hub = pagina<ConfiguracoesPage>();
        return hub && (entrada = hub->entrada(QStringLiteral("Pix"))) != nullptr;
    }, 5000)) << router().currentPath().toStdString() << " " << topo().toStdString();
    // The entry shows now that its route exists; Enter on it opens the page.
    waitUntil([] { return false; }, PerformAction::kIntervalo.count() + 100);
    entrada->setFocus();
    tecla(entrada, Qt::Key_Return);
    PixConfigPage* pix = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (pix = pagina<PixConfigPage>()) && !pix->controller().isLoading.peek(); }, 5000))
        << router().currentPath().toStdString();
    settle();
    pix->caixa()->setFocus();
    tecla(pix->caixa(), Qt::Key_Space, QStringLiteral(" "));
    // The back step below depends on this flag: the toggle has to be registered as a change for
    // the question to appear.
    ASSERT_TRUE(pix->controller().formChanged);
    // Back with a change: the sheet asks; "Descartar" leaves and nothing is stored.
    EXPECT_FALSE(router().maybePop());
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() && ModalRoute::top()->findChild<QPushButton*>(QStringLiteral("Descartar")); }, 3000))
        << topo().toStdString();
    // The button is looked up again here because the wait above tests for it without keeping the
    // pointer.
    ModalRoute::top()->findChild<QPushButton*>(QStringLiteral("Descartar"))->click();
    ASSERT_TRUE(waitUntil([&] { return pagina<ConfiguracoesPage>() != nullptr && ModalRoute::top() == nullptr; }, 3000))
        << router().currentPath().toStdString() << " " << topo().toStdString();
    // The fixture stores no Pix settings, so a row here could only come from the discarded page.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM config_pix")).toInt(), 0);
}
