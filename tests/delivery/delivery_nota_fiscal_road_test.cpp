/*
 * Drives the application through its real window to get a note issued for a finished delivery
 * order, with a fake authority answering the fiscal requests. The fixture stores the company,
 * settings, certificate, product and open cash session in a test database and points the stored
 * service addresses at the fake. The first test then saves an order, starts the window, goes from
 * the dashboard to the desk and answers the dialogs by keyboard, and at the end compares the
 * database with what the authority recorded. The second test opens a single dialog over a bare
 * window and checks what two keys answer.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QTest>
#include <QToolButton>

#include <ctime>

#include "app_module.h"
#include "component_test.h"
#include "db_test.h"
#include "fake_sefaz.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/integracoes/delivery/controllers/delivery_controller.h"
#include "modules/integracoes/delivery/controllers/delivery_pedido_controller.h"
#include "modules/integracoes/delivery/pages/components/delivery_pedido_widget.h"
#include "modules/integracoes/delivery/pages/delivery_nota_fiscal_ui.h"
#include "modules/integracoes/delivery/pages/delivery_page.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_repository_local.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "road_test_helpers.h"
#include "root_view.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/ui_sound.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/utils/instalacao_settings.h"
#include "test_pki.h"

namespace {

// Used in assertion messages after a failed wait, when there may be no dialog at all, so a null
// route gives "(nenhum)" instead of being dereferenced.
QString textosDe(ModalRoute* r) { return r ? road::textos(r).join(QLatin1Char('|')) : QStringLiteral("(nenhum)"); }

// A shop of São Paulo in homologation with its company, NF-e settings and certificate stored, the
// state's NFC-e row pointed at the fake authority, and one finished delivery order on the desk.
class DeliveryNotaFiscalRoadTest : public DbTest {
protected:
    // The stored rows depend on one another: the city id "sp" is used by the company and the
    // customer, the NCM row must match the product's NCM and state, and the cash session must
    // carry the device id that the sale gets. Change one of them and its partners have to follow.
    void SetUp() override
    {
        // TZ belongs to the whole process, so the old value is kept for TearDown to put back. The
        // C library rereads the variable at tzset(), which is why that call follows the change
        // here and again in TearDown.
        tzAnterior_ = qgetenv("TZ");
        qputenv("TZ", "America/Sao_Paulo");
        tzset();
        DbTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        UiSound::setBeepErrorHandler([] {});
        InstalacaoSettings::reload();
        // The setting takes the path of a PEM file and not its contents, so the fake's CA is
        // written to disk first. The file is closed before its path is registered, so that its
        // bytes are flushed by the time somebody opens it.
        const QString ca = workDir() + QStringLiteral("/sefaz_ca.pem");
        QFile f(ca);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(fake.caPem()));
        f.close();
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), ca);

        // OR IGNORE leaves an existing row alone where this one would collide with it, so the
        // insert works whether or not the database was seeded with the city.
        db().execute(QStringLiteral("INSERT OR IGNORE INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES "
                                    "('sp', 3550308, 'São Paulo', 'SP')"));
        db().execute(QStringLiteral("INSERT INTO ncm_config (id_ncm_config, sigla_estado, codigo_ncm, excecao, valor_tributos_nacional_federal, "
                                    "valor_tributos_importados_federal, valor_tributos_estadual, valor_tributos_municipal) "
                                    "VALUES ('ncm-sp', 'SP', '21069090', '', 13.45, 15.45, 18, 0)"));
        // The row is chosen by state, model, environment and version together, since the table
        // holds rows for other combinations. Were several to match, the last would win; with none,
        // the assertion ends the set-up before the optional is dereferenced.
        NFeWebServiceConfigurationRepositoryLocal linhas;
        std::optional<NFeWebServiceConfigurationDto> linha;
        for (const NFeWebServiceConfigurationDto& r : linhas.getAll())
            if (r.uf == u"SP" && r.modelo == EnumModelo::NFCe && r.ambiente == EnumAmbiente::homologacao && r.versao == u"4.00") linha = r;
        ASSERT_TRUE(linha);
        using Servico = test_support::FakeSefaz::Servico;
        // The existing row is changed in place and saved back, so the application finds the fake
        // through its ordinary lookup and needs no test switch.
        linha->enderecoNfeAutorizacao = QString::fromStdString(fake.url(Servico::autorizacao));
        linha->enderecoNfeRetAutorizacao = QString::fromStdString(fake.url(Servico::retAutorizacao));
        linha->enderecoNfeConsulta = QString::fromStdString(fake.url(Servico::consultaProtocolo));
        linha->enderecoNfeRecepcaoEvento = QString::fromStdString(fake.url(Servico::recepcaoEvento));
        linha->enderecoNfeInutilizacao = QString::fromStdString(fake.url(Servico::inutilizacao));
        linha->transmissaoSincrona = true;
        linhas.update(*linha);

        DadosEmpresaDto e;
        e.razaoSocial = QStringLiteral("EMPRESA TESTE LTDA");
        e.nome = QStringLiteral("Loja Teste");
        e.cpfCnpj = QStringLiteral("11.222.333/0001-81");  // the test A1's company
        e.inscricaoEstadual = QStringLiteral("110.042.490.114");
        e.email = QStringLiteral("loja@teste.com.br");
        e.fone = QStringLiteral("1133334444");
        e.endereco.logradouro = QStringLiteral("Rua das Flores");
        e.endereco.numero = QStringLiteral("100");
        e.endereco.bairro = QStringLiteral("Centro");
        e.endereco.cep = QStringLiteral("01001-000");
        e.endereco.cidade = CidadeDto{.base = {.id = QStringLiteral("sp")}, .codigoCidade = 3550308,
                                      .descricao = QStringLiteral("São Paulo"), .siglaEstado = QStringLiteral("SP")};
        DadosEmpresaService().saveOrUpdate(e);

        NfeConfigDto c;
        CertificadoDigitalDto cert;
        cert.senha = QStringLiteral("1234");
        // Counted from the current moment, so the stored expiry does not lapse as the test ages.
        cert.vencimento = QDateTime::currentDateTime().addYears(1);
        // The digits after the colon are the company's CNPJ above without its punctuation:
        // 11.222.333/0001-81 gives 11222333000181.
        cert.sujeito = QStringLiteral("EMPRESA TESTE LTDA:11222333000181");
        cert.certificadoDigitalArquivo = QByteArray::fromStdString(test_support::makeA1Pkcs12(test_support::sharedCa(), {}));
        c.certificadoDigital = cert;
        c.nfcHabilitada = true;
        c.versaoQrCode = EnumVersaoQrCode::versao2;
        c.idCsc = 1;
        c.csc = QStringLiteral("CSCTESTE0123456789");
        c.ambiente = EnumAmbiente::homologacao;
        c.serieNfce = 1;
        c.serieNfe = 1;
        c.ultimoNumeroNfce = 0;
        c.ultimoNumeroNfe = 0;
        NfeConfigRepositoryLocal().save(c);
        // The session is opened for the device id that pedidoFinalizado() also writes on the sale
        // and its payment, so they belong to the same till.
        db().execute(QStringLiteral("INSERT INTO fechamento_caixa (id_fechamento_caixa, data_abertura, id_dispositivo) VALUES ('cx1', ?, ?)"),
                     {QStringLiteral("2000-01-01T00:00:00"), BaseCentralizadaContext::idDispositivo()});

        // The unit, subgroup and group ids are looked up in rows the database already has. A
        // subselect that finds nothing yields NULL, so the seed must contain a unit "UN" and at
        // least one group and subgroup. The price of 20 is the unit price the order below uses.
        db().execute(QStringLiteral("INSERT INTO produto (id_produto, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, "
                                    "origem_mercadoria, codigo_produto, qtd_estoque, ncm, cst_icms, cst_pis_cofins, preco_venda) VALUES "
                                    "('hamb', 'X-Burguer', (SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'), "
                                    "(SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1), (SELECT id_prod_grupo FROM prod_grupo LIMIT 1), "
                                    "0, 1, 10, '21069090', '102', '07', 20)"));
    }
    // The window is stopped before the database is taken down, because its pages work on that
    // database. Handler, setting and time zone outlive a single test and are therefore put back by
    // hand.
    void TearDown() override
    {
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), QString());
        DbTest::TearDown();
        // qgetenv gives an empty array for a variable that was not set. Writing that back would
        // leave TZ defined but empty, which C libraries commonly read as UTC, so the variable is
        // removed instead.
        if (tzAnterior_.isEmpty()) qunsetenv("TZ");
        else qputenv("TZ", tzAnterior_);
        tzset();
    }

    // A delivery order delivered and paid in cash, to a customer with a CPF.
    VendaDto pedidoFinalizado()
    {
        // A service of its own with just the repository and the accounts is enough to store a
        // sale, and lets the order exist before the application is started.
        VendaService::Dependencias d;
        d.repository = std::make_shared<VendaRepositoryLocal>();
        d.contas = std::make_shared<ContaPagarReceberService>();
        VendaService vendas(std::move(d));
        VendaDto v;
        v.tipoVenda = EnumTipoVenda::delivery;
        v.idDispositivo = BaseCentralizadaContext::idDispositivo();
        v.codigoDispositivo = 1;
        // The sale is marked finished by this time and, further down, by the delivery status. The
        // two are set together so that the order is finished from both points of view.
        v.dataHoraFinalizada = QDateTime::currentDateTime();
        // The amounts are written out and must agree by hand: 2 units at 20 make 40 gross, and
        // with complements, discount, delivery and service fees at 0 the net and final totals are
        // 40 as well. The sale's totals and the cash payment repeat that 40, so changing quantity
        // or price means changing them all.
        VendaItemDto i;
        i.idProduto = QStringLiteral("hamb");
        i.descricao = QStringLiteral("X-Burguer");
        i.unidade = QStringLiteral("UN");
        i.valorUnitario = 20;
        i.qtd = 2;
        i.valorTotalBruto = 40;
        i.valorTotalComplementos = 0;
        i.valorTotalLiquido = 40;
        i.descontoReaisOperacao = 0;
        i.taxaEntregaReaisOperacao = 0;
        i.taxaServicoReaisOperacao = 0;
        i.valorTotalOperacao = 40;
        v.vendaItens.append(i);
        v.valorTotalComplementosItens = 0;
        v.valorTotalDescontoReaisItens = 0;
        v.valorTotalTaxasServico = 0;
        v.valorTotalBrutoItens = 40;
        v.valorTotalLiquidoItens = 40;
        v.valorTotalLiquido = 40;
        v.valorTotal = 40;
        v.valorPago = 40;
        VendaFormaPagamentoDto pg;
        pg.formaPagamento = EnumFormaPagamento::dinheiro;
        pg.valor = 40;
        pg.valorVenda = 40;
        pg.idDispositivo = v.idDispositivo;
        v.pagamento.formasPagamento.append(pg);
        // With a CPF and a full address the customer gives the flow no reason to stop and ask for
        // a document, so the dialogs of the test are limited to the question and the environment
        // warning.
        VendaClienteDto c;
        c.nomeCliente = QStringLiteral("Maria Souza");
        c.cpfCliente = QStringLiteral("123.456.789-09");
        EnderecoDto e;
        e.logradouro = QStringLiteral("Avenida Paulista");
        e.numero = QStringLiteral("1000");
        e.cep = QStringLiteral("01310-100");
        e.bairro = QStringLiteral("Bela Vista");
        e.cidade = CidadeDto{.base = {.id = QStringLiteral("sp")}, .codigoCidade = 3550308, .descricao = QStringLiteral("São Paulo"),
                             .siglaEstado = QStringLiteral("SP")};
        c.endereco = e;
        v.cliente = c;
        VendaDelivery del;
        del.status = EnumDeliveryPedidoStatus::finalizado;
        del.statusDataHora = QDateTime::currentDateTime();
        del.tipoEntrega = EnumDeliveryTipoEntrega::entregaNoEndereco;
        del.pagamento = VendaDeliveryPagamento{EnumDeliveryMomentoCobranca::cobrancaNaEntrega, EnumDeliveryFormaPagamentoEntrega::dinheiro, 50,
                                               std::nullopt};
        v.delivery = del;
        // The saved copy is returned since the test needs its id to find the sale row again.
        return vendas.saveOrUpdate(v);
    }
    Router& router() { return view.router(); }
    // Gives null while another page is current or the desk is still loading, which makes it usable
    // as a wait condition. A caller that looks during a reload has to expect null.
    DeliveryPage* desk()
    {
        auto* p = dynamic_cast<DeliveryPage*>(router().currentPage());
        return p && !p->desk().isLoading.peek() ? p : nullptr;
    }
    // Returns void because the ASSERT macros need that. A failed ASSERT leaves just this method,
    // so the caller has to check HasFatalFailure() before going on.
    void abrirPeloPainel()
    {
        ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/dashboard/"); }, 8000))
            << router().stackPaths().join(QLatin1Char(',')).toStdString();
        // A dialog may or may not open over the dashboard, so the result of this wait is ignored.
        // Whatever has appeared within 2 seconds is dismissed, as an open modal would stand
        // between the click and the tile.
        waitUntil([] { return ModalRoute::top() != nullptr; }, 2000);
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        QWidget* tile = nullptr;
        // The named widget is the tile's frame and the clickable part is a tool button inside it,
        // so the wait lasts until both exist.
        ASSERT_TRUE(waitUntil([&] {
            tile = findIn<QWidget>(router().currentPage(), QStringLiteral("BtnDelivery"));
            return tile && tile->findChild<QToolButton*>();
        }, 8000));
        QTest::mouseClick(tile->findChild<QToolButton*>(), Qt::LeftButton);
        // Being on the page is not enough: the order has to be listed too, hence the check for at
        // least one tile.
        ASSERT_TRUE(waitUntil([&] { return desk() != nullptr && !desk()->tiles().empty(); }, 8000)) << router().currentPath().toStdString();
    }
    // The text must match exactly, and buttons that are hidden, or sit in a hidden parent, are
    // passed over. With several matches the first found is returned, with none null.
    QAbstractButton* botaoComTexto(QWidget* raiz, const QString& texto)
    {
        for (auto* b : raiz->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->text() == texto) return b;
        return nullptr;
    }
    // The top dialog once it shows `texto`.
    ModalRoute* dialogoCom(const QString& texto, int ms = 8000)
    {
        // After a timeout `r` still holds whichever dialog was on top at the last poll. The text
        // is therefore checked once more, so that a different dialog comes back as null and not as
        // a match.
        ModalRoute* r = nullptr;
        waitUntil([&] { return (r = ModalRoute::top()) && road::textos(r).join(QLatin1Char('|')).contains(texto); }, ms);
        return r && road::textos(r).join(QLatin1Char('|')).contains(texto) ? r : nullptr;
    }

    // Members are destroyed in reverse order, so the window declared after the authority goes
    // before it, and the fake is still there while the view is being destroyed.
    test_support::FakeSefaz fake;
    RootView view;
    QByteArray tzAnterior_;
};

}  // namespace

// The road: dashboard, "BtnDelivery", the finished order in the detail, "TRANSMITIR NOTA FISCAL"
// by keyboard, the question, the homologation warning, the fiscal step against the fake
// authority; the note is authorised and linked to the sale, and the desk reloads without the button.
TEST_F(DeliveryNotaFiscalRoadTest, FinishedOrderGetsItsNfceAuthorisedFromTheDesk)
{
    // Stored before the window starts, so the desk's first load already finds it.
    const VendaDto pedido = pedidoFinalizado();
    view.start(std::make_shared<AppModule>(), QSize(1280, 720));
    abrirPeloPainel();
    if (HasFatalFailure()) return;
    DeliveryPage* d = desk();
    // No tile is clicked here: the wait relies on the desk putting an order in the detail by
    // itself. The permission to issue is awaited as well, since the button depends on it.
    ASSERT_TRUE(waitUntil([&] { return d->desk().pedidoController().pedido.peek() != nullptr && d->desk().podeEmitirNotaFiscal.peek(); }));
    QAbstractButton* transmitir = nullptr;
    // The button is looked up afresh at each poll, because the detail may be rebuilt while the
    // desk settles and an earlier pointer would then be stale.
    ASSERT_TRUE(waitUntil([&] { return (transmitir = botaoComTexto(d->detalhe(), QStringLiteral("TRANSMITIR NOTA FISCAL"))) && transmitir->isEnabled(); }));
    view.window.activateWindow();
    transmitir->setFocus();
    // Space presses the focused Qt button, so this goes through the keyboard path; the window is
    // activated first so that it can hold focus.
    QTest::keyClick(transmitir, Qt::Key_Space);

    ModalRoute* pergunta = dialogoCom(QStringLiteral("Transmitir nota fiscal?"));
    ASSERT_TRUE(pergunta) << textosDe(ModalRoute::top()).toStdString();
    QTest::keyClick(pergunta, Qt::Key_Return);
    // The step runs against the fake authority; the homologation warning, when the environment in
    // force asks for it, is confirmed with Enter. The dialog stays until the operator closes it.
    ASSERT_TRUE(waitUntil([&] {
        // The condition also acts: whenever the homologation warning is on top it is confirmed,
        // and if it does not come the wait simply goes on. It ends when the authority holds
        // exactly one authorised key, so a second authorisation would make it time out.
        ModalRoute* topo = ModalRoute::top();
        if (topo && road::textos(topo).join(QLatin1Char('|')).contains(QStringLiteral("NFC-e será transmitida em ambiente de homologação."))) {
            settle();
            view.shot(QStringLiteral("delivery_nota_homologacao_1280x720"), QStringLiteral("/tmp"));
            QTest::keyClick(topo, Qt::Key_Return);
        }
        return fake.chavesAutorizadas().size() == 1u;
    }, 20000)) << textosDe(ModalRoute::top()).toStdString();
    // The key at the authority shows that the request was answered there, not that the application
    // has dealt with the reply. The enabled button is what tells that the step is over on this
    // side.
    QAbstractButton* voltar = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        ModalRoute* passos = ModalRoute::top();
        voltar = passos ? botaoComTexto(passos, QStringLiteral("VOLTAR")) : nullptr;
        return voltar && voltar->isEnabled();
    }, 10000)) << textosDe(ModalRoute::top()).toStdString();
    settle();
    view.shot(QStringLiteral("delivery_nota_stepper_1280x720"), QStringLiteral("/tmp"));
    voltar->setFocus();
    QTest::keyClick(voltar, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }, 5000)) << textosDe(ModalRoute::top()).toStdString();

    // One finished order must leave exactly one note. Its access key has to be among those the
    // authority authorised, so a status set locally without a real exchange would not pass.
    const std::vector<NotaFiscalDto> notas = NotaFiscalRepositoryLocal().getAll();
    ASSERT_EQ(notas.size(), 1u);
    EXPECT_EQ(notas[0].situacao, EnumSituacaoNotaFiscal::autorizada);
    EXPECT_EQ(notas[0].modelo, EnumModelo::NFCe);
    EXPECT_FALSE(notas[0].offline);
    EXPECT_EQ(fake.chavesAutorizadas().count(notas[0].chaveAcesso.toStdString()), 1u);
    // Read by SQL straight from the sale row, so the link is proved to be stored and not just
    // present in an object in memory.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT id_nota_fiscal FROM venda WHERE id_venda = ?"), {*pedido.base.id}).toString(),
              notas[0].base.id.value_or(QString()));
    // Reloaded: the order now holds its note and no longer offers to transmit one.
    ASSERT_TRUE(waitUntil([&] {
        // The page is fetched again at each poll because desk() gives null during the reload, and
        // the open order may be absent for a moment too.
        DeliveryPage* p = desk();
        auto aberto = p ? p->desk().pedidoController().pedido.peek() : nullptr;
        return aberto && aberto->idNotaFiscal.peek() == notas[0].base.id && !botaoComTexto(p->detalhe(), QStringLiteral("TRANSMITIR NOTA FISCAL"));
    }, 8000));
    EXPECT_EQ(router().currentPath(), QStringLiteral("/delivery/"));
}

// "Dados incompletos" of an order's NF-e, at a small and a large window, by keyboard: Enter
// edits, Escape cancels.
TEST_F(DeliveryNotaFiscalRoadTest, IncompleteDataDialogAnswersByKeyboard)
{
    // Two sizes and two keys give four runs, each with a new dialog, since an answer closes it.
    for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        QWidget janela;
        janela.resize(tamanho);
        janela.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
        for (const auto& [tecla, esperado] : {std::pair{Qt::Key_Return, true}, std::pair{Qt::Key_Escape, false}}) {
            DeliveryNotaFiscalUiPadrao ui(&janela, nullptr);
            // The task is started without waiting for it. Waiting here would block the test before
            // it could press the key that ends the dialog.
            auto t = startTask(ui.dadosIncompletos());
            ModalRoute* r = dialogoCom(QStringLiteral("Cliente com dados incompletos para emissão da NF-e."), 3000);
            ASSERT_TRUE(r);
            EXPECT_TRUE(road::textos(r).contains(QStringLiteral("Dados incompletos")));
            settle();
            // The name carries the size but not the key, so the Escape run writes over the picture
            // of the Return run, for example delivery_dados_incompletos_400x480.png. Both are
            // taken before the key is pressed.
            janela.grab().save(QStringLiteral("/tmp/delivery_dados_incompletos_%1x%2.png").arg(tamanho.width()).arg(tamanho.height()));
            QTest::keyClick(r, tecla);
            // The value is read after `done`, because until then the task has no answer to give.
            ASSERT_TRUE(waitUntil([&] { return t->done; }, 3000));
            EXPECT_EQ(*t->value, esperado);
        }
    }
}
