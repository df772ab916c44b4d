/*
 * Drives the real root view through a counter sale, by simulated keys, mouse clicks and direct
 * button calls, then checks what reached the database, the fake tax authority and the printer's
 * TCP sink. The fixture prepares time zone, settings and web service addresses before a test
 * starts the view; a test then configures the shop through its pages or by storing the same data
 * directly. After that cadastrarProduto, abrirCaixa, escanearEPagar and conduzirFinalizacao run in
 * that order, because each leaves the application on the screen the next one expects. An ASSERT in
 * a helper returns from that helper alone, so the tests look at HasFatalFailure before they go on.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QFileDialog>
#include <QListView>
#include <QMenu>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <ctime>

#include "app_module.h"
#include "db_test.h"
#include "fake_sefaz.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_page.h"
#include "modules/administrativo/nfe_config/nfe_config_controller.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/administrativo/nfe_config/pages/nfe_config_page.h"
#include "modules/cidade/endereco/endereco_widget.h"
#include "modules/nota_fiscal_pendente/pages/nota_fiscal_pendente_page.h"
#include "shared/components/filtros/filtros_widget.h"
#include "shared/components/form/cep_form_field_widget.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/form/checkbox_form_field.h"
#include "shared/components/form/numeric_up_down_form_field_widget.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/busca/busca_widget.h"
#include "shared/components/list/default_list.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/components/widgets/drop_down_button_widget.h"
#include "shared/components/dialogs/editar_ncm_dialog.h"
#include "modules/administrativo/nfe_config/components/campo_texto_form_field.h"
#include "modules/pdv/components/stepper_negociacao_dialog.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "modules/administrativo/impressora_config/components/impressora_conexao_widgets.h"
#include "modules/administrativo/impressora_config/pages/impressora_config_page.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_repository_local.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/nota_fiscal/nota_fiscal_service.h"
#include "modules/pdv/components/abertura_caixa_dialog.h"
#include "modules/pdv/pagamento/pdv_pagamento_page.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem/pdv_listagem_page.h"
#include "modules/pdv/pages/pdv_listagem/pdv_venda_resumo/pdv_venda_resumo_controller.h"
#include "modules/pdv/pages/pdv_listagem/pdv_venda_resumo/pdv_venda_resumo_page.h"
#include "modules/pdv/components/menu_lateral_resumo_venda.h"
#include "modules/pdv/pages/pdv_page.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/produto/controllers/produto_cadastro_controller.h"
#include "modules/produto/pages/catalogo_pages.h"
#include "modules/produto/pages/produto_cadastro_page.h"
#include "road_test_helpers.h"
#include "root_view.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/ui_sound.h"
#include "shared/utils/instalacao_settings.h"
#include "shared/utils/perform_action.h"
#include "escpos_decoder.h"
#include "tcp_sink.h"
#include "test_pki.h"

namespace {

// A new shop of São Paulo driven through the real root view: its company and NF-e settings
// entered on their pages (homologation), its state's shipped row pointed at the fake authority,
// the printer on the sink. Whether the authority is reached is asked of the fake itself.
class NotaFiscalRoadTest : public DbTest {
protected:
    void SetUp() override
    {
        // The process's zone is saved for TearDown, then replaced before DbTest::SetUp, so that
        // code run from there on already sees São Paulo time. The C library picks up a changed TZ
        // dependably through tzset, which is why that call follows.
        tzAnterior_ = qgetenv("TZ");
        qputenv("TZ", "America/Sao_Paulo");
        tzset();
        DbTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        // An empty handler replaces the one for beep errors for the length of the test; TearDown
        // hands back nullptr.
        UiSound::setBeepErrorHandler([] {});
        InstalacaoSettings::reload();
        // The fake authority has a CA of its own. Its PEM is written under workDir and the
        // installation setting holds the path, not the certificate, so the file has to stay there
        // while the view runs. TearDown blanks the setting again, since it is kept outside the
        // fixture.
        const QString ca = workDir() + QStringLiteral("/sefaz_ca.pem");
        QFile f(ca);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(fake.caPem()));
        f.close();
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), ca);

        // OR IGNORE lets the insert pass when a conflicting row is already there. The id 'sp' is
        // the one empresaENfeComoLinhas refers to, and the code 3550308 is the one
        // cadastrarEmpresa expects behind the city it picks.
        db().execute(QStringLiteral("INSERT OR IGNORE INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES "
                                    "('sp', 3550308, 'São Paulo', 'SP')"));
        // Tax shares for the very NCM that cadastrarProduto types, in the company's state. Change
        // the code in one place and the other has to follow.
        db().execute(QStringLiteral("INSERT INTO ncm_config (id_ncm_config, sigla_estado, codigo_ncm, excecao, valor_tributos_nacional_federal, "
                                    "valor_tributos_importados_federal, valor_tributos_estadual, valor_tributos_municipal) "
                                    "VALUES ('ncm-sp', 'SP', '21069090', '', 13.45, 15.45, 18, 0)"));

        // The state's shipped row, pointed at the fake.
        NFeWebServiceConfigurationRepositoryLocal linhas;
        std::optional<NFeWebServiceConfigurationDto> linha;
        // Four conditions pick the row: state, model, environment and version. Should several
        // match, the last one read is kept; with none the ASSERT below ends SetUp, and Google Test
        // then skips the test body but still runs TearDown.
        for (const NFeWebServiceConfigurationDto& r : linhas.getAll())
            if (r.uf == u"SP" && r.modelo == EnumModelo::NFCe && r.ambiente == EnumAmbiente::homologacao && r.versao == u"4.00") linha = r;
        ASSERT_TRUE(linha);
        using Servico = test_support::FakeSefaz::Servico;
        // All five addresses are replaced, so that authorisation, its deferred answer, the
        // protocol query, events and number voiding go to the fake. An address left as it was
        // would still name whatever the stored row held.
        linha->enderecoNfeAutorizacao = QString::fromStdString(fake.url(Servico::autorizacao));
        linha->enderecoNfeRetAutorizacao = QString::fromStdString(fake.url(Servico::retAutorizacao));
        linha->enderecoNfeConsulta = QString::fromStdString(fake.url(Servico::consultaProtocolo));
        linha->enderecoNfeRecepcaoEvento = QString::fromStdString(fake.url(Servico::recepcaoEvento));
        linha->enderecoNfeInutilizacao = QString::fromStdString(fake.url(Servico::inutilizacao));
        // Synchronous transmission is switched on in the row, beside the addresses. The first test
        // later expects the stored request and answer to be enviNFe and retEnviNFe.
        linha->transmissaoSincrona = true;
        linhas.update(*linha);
    }
    // The printer on the sink as its page stores it, for the tests that are not about that page.
    void impressoraComoLinha()
    {
        // Has to agree with what configurarImpressora checks after saving through the page:
        // network type, server and port joined by a colon in one field, 48 columns. The sink picks
        // the port, so it is read from there and not written as a constant.
        ImpressoraConfigDto impressora;
        impressora.impressoraHabilitada = true;
        impressora.tipoComunicacaoImpressora = EnumPrinterType::network;
        impressora.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(sink.port());
        impressora.numeroColunas = 48;
        impressora.tamanhoBobinaImpressora = 80;
        impressora.configuracao = EnumPrinterMode::desabilitado;
        ImpressoraConfigService(std::make_shared<ImpressoraConfigRepositoryLocal>()).saveOrUpdate(impressora);
    }
    // The printer through its page, by keyboard: printing on, network, the sink's server and
    // port, the 80 mm roll.
    void configurarImpressora()
    {
        // The push is a task that stays pending while the page is open. Its done flag is what
        // tells, further down, that saving has closed the page.
        auto aberta = startTask(router().push(QStringLiteral("/configuracoes/impressora_config/")));
        ImpressoraConfigPage* page = nullptr;
        // The predicate also assigns page, so the pointer is good as soon as the wait succeeds.
        // The null checks come first because the predicate is polled while another page may still
        // be showing.
        ASSERT_TRUE(waitUntil([&] { return (page = pagina<ImpressoraConfigPage>()) && page->habilitar && page->habilitar->isVisible(); }, 5000))
            << router().currentPath().toStdString();
        view.window.activateWindow();
        // Focus is set before the key and the event loop settles after it, so that the next step
        // sees the widgets as the key left them.
        const auto teclar = [](QWidget* w, Qt::Key k) {
            w->setFocus();
            QTest::keyClick(w, k);
            settle();
        };
        teclar(page->habilitar, Qt::Key_Space);
        ASSERT_TRUE(page->habilitar->isChecked());
        teclar(page->rede, Qt::Key_Space);
        // The server and port fields are asked for after the network option is chosen, and
        // campoRede can return null until then. Hence the wait before typing.
        ImpressoraConfiguracaoRedeWidget* rede = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (rede = page->campoRede()) != nullptr; }));
        rede->servidor()->edit()->setFocus();
        QTest::keyClicks(rede->servidor()->edit(), QStringLiteral("127.0.0.1"));
        rede->porta()->edit()->setFocus();
        QTest::keyClicks(rede->porta()->edit(), QString::number(sink.port()));
        QComboBox* bobina = page->bobina->combo();
        const int oitenta = bobina->findData(static_cast<int>(EnumTamanhoBobinaImpressora::bobina80MM));
        ASSERT_GE(oitenta, 0);
        // Walks the list with the Down key as a user would, instead of setting the index. The loop
        // ends on the 80 mm entry or after count() presses: with three entries, the current one at
        // 0 and the wanted one at 2, two presses are sent. The bound keeps a list that ignores the
        // key from looping forever, and the ASSERT below then reports it.
        for (int i = 0; i < bobina->count() && bobina->currentIndex() != oitenta; ++i) teclar(bobina, Qt::Key_Down);
        ASSERT_EQ(bobina->currentIndex(), oitenta);
        settle();
        view.window.grab().save(workDir() + QStringLiteral("/nota_road_impressora.png"));
        page->salvarButton()->click();
        // Texts of dialogs that show up during the save are gathered once each. They serve the
        // failure message alone, which then tells what the page said instead of just that time ran
        // out.
        QStringList vistos;
        ASSERT_TRUE(waitUntil([&] {
            if (ModalRoute* topo = ModalRoute::top())
                for (const QString& t : textos(topo))
                    if (!vistos.contains(t)) vistos << t;
            return aberta->done;
        }, 8000)) << vistos.join('|').toStdString();
        // Read back through a fresh service and not from the page, so the check covers what was
        // stored. The column count was not entered above: the 48 has to come from the page itself.
        const std::optional<ImpressoraConfigDto> linha = ImpressoraConfigService(std::make_shared<ImpressoraConfigRepositoryLocal>()).getFirst();
        ASSERT_TRUE(linha.has_value());
        EXPECT_TRUE(linha->impressoraHabilitada);
        EXPECT_EQ(linha->tipoComunicacaoImpressora, EnumPrinterType::network);
        EXPECT_EQ(linha->ipComunicacao, QStringLiteral("127.0.0.1:%1").arg(sink.port()));
        EXPECT_EQ(linha->numeroColunas, 48);
        ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/dashboard/"); }));
    }
    // The company and its NF-e settings as their pages store them, for the tests that are not
    // about those pages.
    void empresaENfeComoLinhas()
    {
        // The same company that cadastrarEmpresa types, here with the punctuation already in the
        // values. The CNPJ digits also appear in the certificate's subject below, so the two have
        // to be changed together.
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
        // The city is named by the id of the row SetUp inserts. The other fields repeat that row.
        e.endereco.cidade = CidadeDto{.base = {.id = QStringLiteral("sp")}, .codigoCidade = 3550308,
                                      .descricao = QStringLiteral("São Paulo"), .siglaEstado = QStringLiteral("SP")};
        DadosEmpresaService().saveOrUpdate(e);

        NfeConfigDto c;
        CertificadoDigitalDto cert;
        cert.senha = QStringLiteral("1234");
        cert.vencimento = QDateTime::currentDateTime().addYears(1);
        cert.sujeito = QStringLiteral("EMPRESA TESTE LTDA:11222333000181");
        // Built from the shared test CA with default options, as in configurarNotaFiscal. The
        // password above is the one typed there into the certificate dialog, so both routes
        // describe the same certificate.
        cert.certificadoDigitalArquivo = QByteArray::fromStdString(test_support::makeA1Pkcs12(test_support::sharedCa(), {}));
        c.certificadoDigital = cert;
        c.nfcHabilitada = true;
        c.versaoQrCode = EnumVersaoQrCode::versao2;
        c.idCsc = 1;
        c.csc = QStringLiteral("CSCTESTE0123456789");
        c.ambiente = EnumAmbiente::homologacao;
        c.serieNfce = 1;
        c.serieNfe = 1;
        // The last numbers used are zero: no note has been issued yet in either series.
        c.ultimoNumeroNfce = 0;
        c.ultimoNumeroNfe = 0;
        NfeConfigRepositoryLocal().save(c);
    }
    void TearDown() override
    {
        // The view is stopped before anything it uses is taken away: first the sound handler and
        // the settings, then the database in DbTest::TearDown. The time zone goes last, so that
        // the base class still cleans up in the zone it was set up in.
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), QString());
        DbTest::TearDown();
        // qgetenv gives an empty array when the variable is unset, and that case is restored by
        // unsetting TZ. Any other value is put back, and tzset makes the C library read it again.
        if (tzAnterior_.isEmpty()) qunsetenv("TZ");
        else qputenv("TZ", tzAnterior_);
        tzset();
    }
    Router& router() { return view.router(); }
    // Null when the current page is of another type or there is none, which makes it usable as a
    // wait condition during navigation. The pointer is not owned, and it should be fetched again
    // after a page is reopened.
    template <typename P>
    P* pagina() { return dynamic_cast<P*>(router().currentPage()); }
    static void limparEDigitar(QLineEdit* e, const QString& texto) { road::limparEDigitar(e, texto); }
    QLineEdit* campo(const QString& nome) { return road::campo(router().currentPage(), nome); }
    static QWidget* foco() { return road::foco(); }
    static void tecla(QWidget* alvo, int k, const QString& texto = {}) { road::tecla(alvo, k, texto); }
    static QStringList textos(QWidget* raiz) { return road::textos(raiz); }
    // The picture of the stream's raster bands, four times larger on a white margin, read by zbarimg.
    QString lerQrCode(const QByteArray& stream)
    {
        // The raster bands are kept in print order and the text tokens dropped. A stream without
        // bands gives an empty string, which a comparison with the stored code then reports.
        QList<EscPosToken> faixas;
        for (const EscPosToken& t : EscPosDecoder::decode(stream))
            if (t.kind == EscPosToken::Kind::Band) faixas << t;
        if (faixas.isEmpty()) return {};
        // Each band is 24 dots high and the first one gives the width for all. Six bands of 200
        // dots make a 200 x 144 picture, drawn on a canvas of 200 * 4 + 80 = 880 by 144 * 4 + 80 =
        // 656 pixels.
        const int largura = faixas.front().value, altura = 24 * int(faixas.size()), escala = 4, margem = 40;
        QImage img(largura * escala + 2 * margem, altura * escala + 2 * margem, QImage::Format_Grayscale8);
        img.fill(255);
        for (int y = 0; y < altura; ++y)
            for (int x = 0; x < largura; ++x)
                if (EscPosDecoder::ponto(faixas, x, y))
                    for (int dy = 0; dy < escala; ++dy)
                        for (int dx = 0; dx < escala; ++dx) img.setPixel(margem + x * escala + dx, margem + y * escala + dy, 0);
        const QString png = workDir() + QStringLiteral("/qr_danfe.png");
        img.save(png);
        QProcess zbar;
        // zbarimg has to be installed and on the PATH. With --raw it writes just the decoded data,
        // and trimming removes the line end. If it cannot start or finds no code the result is
        // empty, so the test fails on the comparison and not here.
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), png});
        zbar.waitForFinished(20000);
        return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
    }

    // The company from the welcome screen, through its page: the CNPJ of the test certificate,
    // the state registration, the address typed by hand (no CEP service here) and the city from
    // its list by keyboard; the operator step skipped, the dashboard reached.
    void cadastrarEmpresa()
    {
        QTest::mouseClick(findIn<QWidget>(router().currentPage(), QStringLiteral("Btn cadastrar empresa")), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return pagina<DadosEmpresaPage>() != nullptr; }, 3000));
        settle();
        DadosEmpresaPage* empresa = pagina<DadosEmpresaPage>();
        empresa->cpfCnpj()->edit()->clear();
        QTest::keyClicks(empresa->cpfCnpj()->edit(), QStringLiteral("11222333000181"));
        // The company's name and state registration are waited for after the CNPJ is typed, since
        // keys sent to fields not yet shown could be lost.
        ASSERT_TRUE(waitUntil([&] { return empresa->razaoSocial()->isVisible() && empresa->inscricaoEstadual()->isVisible(); }));
        QTest::keyClicks(empresa->razaoSocial()->edit(), QStringLiteral("EMPRESA TESTE LTDA"));
        empresa->nome()->edit()->clear();
        QTest::keyClicks(empresa->nome()->edit(), QStringLiteral("Loja Teste"));
        QTest::keyClicks(empresa->inscricaoEstadual()->edit(), QStringLiteral("110042490114"));
        QTest::keyClicks(empresa->email()->edit(), QStringLiteral("loja@teste.com.br"));
        EnderecoWidget* endereco = empresa->enderecoWidget();
        endereco->cep()->edit()->setFocus();
        // Typing the CEP starts a lookup, which ends here in a dialog saying it could not be
        // consulted. The dialog is dismissed and the search seen to be over before the address is
        // typed, so that a late end of the lookup cannot interfere with the fields.
        QTest::keyClicks(endereco->cep()->edit(), QStringLiteral("01001000"));
        ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() && textos(ModalRoute::top()).join(' ').contains("consultar o CEP"); }, 5000));
        ModalRoute::top()->dismiss();
        ASSERT_TRUE(waitUntil([&] { return !endereco->procurando(); }, 5000));
        QTest::keyClicks(endereco->logradouro()->edit(), QStringLiteral("Rua das Flores"));
        QTest::keyClicks(endereco->numero()->edit(), QStringLiteral("100"));
        QTest::keyClicks(endereco->bairro()->edit(), QStringLiteral("Centro"));
        QTest::mouseClick(endereco->cidade()->edit(), Qt::LeftButton);
        DefaultListPage* cidades = nullptr;
        // Three things are waited for: the list page, its loaded rows, and focus in the search
        // field. Typing before the rows are there would search a list still loading.
        ASSERT_TRUE(waitUntil([&] {
            cidades = dynamic_cast<DefaultListPage*>(router().currentPage());
            return cidades && cidades->bodyState() == QStringLiteral("rows") && cidades->searchBar() &&
                   cidades->searchBar()->field()->hasFocus();
        }, 5000)) << router().currentPath().toStdString();
        // Typed without the accent, and the search must still narrow the list to the single row
        // "São Paulo". With one row left, Down and Return can pick no other city.
        QTest::keyClicks(cidades->searchBar()->field(), QStringLiteral("sao paulo"));
        ASSERT_TRUE(waitUntil([&] { return cidades->listView()->model()->rowCount() == 1; }, 3000));
        QTest::keyClick(cidades->searchBar()->field(), Qt::Key_Down);
        QTest::keyClick(cidades->listView(), Qt::Key_Return);
        // The pointer is compared, not just the type: the form has to be the same instance, with
        // what was typed into it before the city was chosen.
        ASSERT_TRUE(waitUntil([&] { return pagina<DadosEmpresaPage>() == empresa; }, 3000));
        EXPECT_EQ(endereco->cidade()->text(), QStringLiteral("São Paulo-SP"));
        settle();
        QTest::mouseClick(findIn<QWidget>(empresa, QStringLiteral("btnScaffoldForm")), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/operador/primeiros_passos"); }, 8000))
            << router().stackPaths().join(QLatin1Char(',')).toStdString() << " " << textos(ModalRoute::top()).join('|').toStdString();
        auto* pular = router().currentPage()->findChild<QPushButton*>(QStringLiteral("PULAR"));
        ASSERT_TRUE(pular);
        settle();
        QTest::mouseClick(pular, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/dashboard/"); }, 8000))
            << router().stackPaths().join(QLatin1Char(',')).toStdString();
        // The join proves that the company is linked to the city row, not merely showing its name.
        // It also makes a company without a city come back as no row at all, which the size check
        // catches.
        const auto linha = db().query(QStringLiteral("SELECT e.cpf_cnpj, e.inscricao_estadual, c.codigo_cidade FROM dados_empresa e "
                                                     "JOIN cidade c ON c.id_cidade = e.id_cidade"));
        ASSERT_EQ(linha.size(), 1u);
        EXPECT_EQ(linha[0].value(QStringLiteral("codigo_cidade")).toInt(), 3550308);
        dispensarAvisosDoPainel();
    }
    // The dashboard's own checks reach no server here; their dialogs are not this test's.
    void dispensarAvisosDoPainel()
    {
        // The result is ignored on purpose: no dialog within two seconds is fine, and the loop
        // then has nothing to dismiss. All open routes are closed, not just the top one, since
        // several checks can stack their dialogs.
        waitUntil([] { return ModalRoute::top() != nullptr; }, 2000);
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
    }

    // "Nota fiscal" through its page, by keyboard: issuing on, the certificate chosen in the real
    // file dialog and its password, QR code version 2 with its CSC, the NFC-e series, homologation.
    void configurarNotaFiscal()
    {
        // The bytes are kept as well as written to disk: at the end the certificate in the
        // database must equal them exactly.
        const QByteArray pfx = QByteArray::fromStdString(test_support::makeA1Pkcs12(test_support::sharedCa(), {}));
        const QString arquivo = workDir() + QStringLiteral("/client.pfx");
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pfx);
        f.close();
        auto aberta = startTask(router().push(QStringLiteral("/nfe_config/")));
        NfeConfigPage* page = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (page = pagina<NfeConfigPage>()) && page->campos(); }, 5000)) << router().currentPath().toStdString();
        CamposConfiguracaoNfe* c = page->campos();
        view.window.activateWindow();
        const auto teclar = [](QWidget* w, Qt::Key k) {
            w->setFocus();
            QTest::keyClick(w, k);
            settle();
        };
        teclar(c->emissaoSwitch(), Qt::Key_Space);
        QStringList avisos;
        // Dialogs that open after the switch is pressed are noted and dismissed so the flow can go
        // on, but a single one still fails the test through the EXPECT below. The wait ends when
        // the certificate field is enabled and no route is left open.
        ASSERT_TRUE(waitUntil([&] {
            if (ModalRoute* topo = ModalRoute::top()) {
                avisos << textos(topo);
                topo->dismiss();
            }
            return c->certificadoField()->isEnabled() && ModalRoute::openRoutes().isEmpty();
        }, 5000));
        EXPECT_TRUE(avisos.isEmpty()) << avisos.join('|').toStdString();

        teclar(c->certificadoField()->edit(), Qt::Key_Return);
        QFileDialog* dialogo = nullptr;
        // The file dialog is a window of its own, not a route of the application, so it is looked
        // for among the top-level widgets. That works with Qt's own dialog; a native one would not
        // offer its fields as widgets.
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialogo = d;
            return dialogo != nullptr;
        }, 5000));
        // fileNameEdit is the object name Qt gives the name field in its own file dialog. The full
        // path is set in one go, as Return then accepts the file whatever folder is showing.
        auto* nome = dialogo->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(nome);
        nome->setFocus();
        nome->setText(arquivo);
        QTest::keyClick(nome, Qt::Key_Return);
        QLineEdit* senha = nullptr;
        ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() && (senha = ModalRoute::top()->findChild<QLineEdit*>(QStringLiteral("senha"))); }, 5000))
            << textos(ModalRoute::top()).join('|').toStdString();
        senha->setFocus();
        QTest::keyClicks(senha, QStringLiteral("1234"));
        QTest::keyClick(senha, Qt::Key_Return);
        NfeConfigStore& store = page->nfeConfig().store();
        // Loading the certificate goes on after Return, so the wait is for the result: the store
        // holds the file and the password dialog is gone. The error text of a dialog still open
        // ends up in the failure message.
        ASSERT_TRUE(waitUntil([&] {
            return store.certificadoDigital.peek() && store.certificadoDigital.peek()->arquivo.peek().has_value() &&
                   ModalRoute::openRoutes().isEmpty();
        }, 10000)) << textos(ModalRoute::top()).join('|').toStdString();

        // One Down press may land on another entry, depending on where the combo starts. If
        // version 2.0 is not the current text the first entry is chosen by index, and the wait for
        // the CSC row confirms that the choice took effect.
        teclar(c->qrCodeField()->combo(), Qt::Key_Down);
        if (c->qrCodeField()->currentText() != QStringLiteral("Versão 2.0")) c->qrCodeField()->combo()->setCurrentIndex(0);
        ASSERT_TRUE(waitUntil([&] { return c->cscRow()->isVisibleTo(c); }));
        // The CSC's id is not typed: the page has to offer 1 by itself.
        EXPECT_EQ(c->idCscField()->text(), QStringLiteral("1"));
        c->cscField()->edit()->setFocus();
        QTest::keyClicks(c->cscField()->edit(), QStringLiteral("CSCTESTE0123456789"));
        // The series field may already hold a number. Selecting its text first makes the typed 1
        // replace it instead of being added to it.
        QLineEdit* serie = c->serieNfceField()->edit();
        serie->setFocus();
        serie->selectAll();
        QTest::keyClicks(serie, QStringLiteral("1"));
        // Space toggles the box, so the result depends on its starting state. The ASSERT makes
        // sure it ended checked before anything is saved, as the tests are meant for homologation.
        teclar(c->homologacaoField()->checkBox(), Qt::Key_Space);
        ASSERT_TRUE(c->homologacaoField()->checkBox()->isChecked());
        settle();
        view.window.grab().save(workDir() + QStringLiteral("/nota_road_nfe_config.png"));
        page->salvarButton()->click();
        QStringList vistos;
        ASSERT_TRUE(waitUntil([&] {
            if (ModalRoute* topo = ModalRoute::top())
                for (const QString& t : textos(topo))
                    if (!vistos.contains(t)) vistos << t;
            return aberta->done;
        }, 8000)) << vistos.join('|').toStdString();
        // The stored settings are read again and compared with what was entered, down to the
        // certificate's bytes. Only after that is the return to the dashboard awaited, from where
        // the next helper starts.
        const std::optional<NfeConfigDto> linha = NfeConfigService().getFirst();
        ASSERT_TRUE(linha.has_value());
        EXPECT_TRUE(linha->habilitada());
        EXPECT_EQ(linha->ambiente, EnumAmbiente::homologacao);
        EXPECT_EQ(linha->csc, QStringLiteral("CSCTESTE0123456789"));
        EXPECT_EQ(linha->serieNfce, 1);
        ASSERT_TRUE(linha->certificadoDigital.has_value());
        EXPECT_EQ(linha->certificadoDigital->certificadoDigitalArquivo, pfx);
        ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/dashboard/"); }));
    }

    // The product through its form: NCM and CEST typed (the default tax rule, CSOSN 500, asks
    // for the CEST), or stored without them as a product registered elsewhere would be.
    void cadastrarProduto(bool comNcmECest)
    {
        // The router is passed as an argument and not captured: a coroutine copies its parameters
        // into its frame, while the captures live in the lambda object, which is gone at the end
        // of this statement. The coroutine itself stays suspended until the product list is
        // popped.
        detach([](Router* r) -> QCoro::Task<void> {
            auto aberta = r->push(QStringLiteral("/produto/"));
            co_await std::move(aberta);
        }(&router()));
        ASSERT_TRUE(waitUntil([&] { return pagina<DefaultList<ProdutoDto>>() != nullptr; }));
        auto* lista = pagina<DefaultList<ProdutoDto>>();
        ASSERT_TRUE(waitUntil([&] { return lista->bodyState() == QStringLiteral("empty"); }));
        lista->fab()->click();
        // The page is looked up anew at each call and given back only once its controller has
        // finished loading. Fields filled earlier could be overwritten by the load.
        auto formulario = [&] {
            auto* f = pagina<ProdutoCadastroPage>();
            return f && !f->controller()->isLoading.peek() ? f : nullptr;
        };
        ASSERT_TRUE(waitUntil([&] { return formulario() != nullptr; }));
        settle();
        road::concluirTutorialCadastroAutomatico();
        if (HasFatalFailure()) return;
        limparEDigitar(campo(QStringLiteral("TextForm descricao")), QStringLiteral("Café coado"));
        limparEDigitar(campo(QStringLiteral("TextForm preco venda")), QStringLiteral("450"));
        limparEDigitar(campo(QStringLiteral("TextForm estoque")), QStringLiteral("12"));
        // This is the code escanearEPagar sends as the scanner, so it has to be the same there for
        // the product to be found.
        road::adicionarCodigoBarras(formulario(), QStringLiteral("7896005800016"));
        if (HasFatalFailure()) return;
        limparEDigitar(campo(QStringLiteral("TextForm ncm")), QStringLiteral("21069090"));
        limparEDigitar(campo(QStringLiteral("TextForm cest")), QStringLiteral("1709600"));
        settle();
        formulario()->salvarButton()->click();
        ASSERT_TRUE(waitUntil([&] { return pagina<DefaultList<ProdutoDto>>() != nullptr && ModalRoute::top() == nullptr; }, 5000))
            << router().currentPath().toStdString() << " " << textos(ModalRoute::top()).join('|').toStdString();
        // The form must have stored the NCM before the columns are cleared, so a fault in saving
        // is not hidden by the update that follows.
        ASSERT_EQ(db().scalar(QStringLiteral("SELECT ncm FROM produto")).toString(), QStringLiteral("21069090"));
        // The codes are removed in the database because the form is filled with them like any
        // other product. The sale reads the product later, and its note then lacks both.
        if (!comNcmECest) db().execute(QStringLiteral("UPDATE produto SET ncm = NULL, cest = NULL"));
        router().pop();
        ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/dashboard/"); }));
    }

    // The sale screen from the "Caixa" tile, the register opened without a float.
    PdvPage* abrirCaixa()
    {
        // ASSERT cannot be used in a function that returns a value, so failures come back as
        // nullptr and the caller asserts on the pointer.
        settle();
        auto* caixa = findIn<QWidget>(router().currentPage(), QStringLiteral("BtnCaixa"));
        if (!caixa || !caixa->findChild<QToolButton*>()) return nullptr;
        QTest::mouseClick(caixa->findChild<QToolButton*>(), Qt::LeftButton);
        if (!waitUntil([&] { return pagina<PdvPage>() != nullptr; }, 5000)) return nullptr;
        PdvPage* pdv = pagina<PdvPage>();
        if (!waitUntil([&] { return dynamic_cast<AberturaCaixaDialog*>(ModalRoute::top()) != nullptr; }, 5000)) return nullptr;
        findIn<QPushButton>(ModalRoute::top(), QStringLiteral("Btn abrir caixa"))->click();
        // Opening the register runs as a step shown in the dialog. Its closing text is awaited
        // before the step is closed, because the button pressed next belongs to the finished step.
        if (!waitUntil([&] {
                auto* l = ModalRoute::top() ? ModalRoute::top()->findChild<QLabel*>(QStringLiteral("stepLabel")) : nullptr;
                return l && l->text() == QStringLiteral("Caixa aberto sem suprimento.");
            }, 5000))
            return nullptr;
        ModalRoute::top()->findChild<QPushButton*>(QStringLiteral("btn fechar step"))->click();
        auto c = pdv->controller();
        // Both the closed dialog and the controller's open register are required. The dialog alone
        // says nothing about whether the sale screen already knows the register is open.
        if (!waitUntil([&] { return ModalRoute::top() == nullptr && c->temCaixaAberto.peek(); }, 5000)) return nullptr;
        return pdv;
    }

    // The product by the scanner, F9, R$ 10,00 in cash, and Return to finish.
    void escanearEPagar(PdvPage* pdv)
    {
        auto c = pdv->controller();
        // A scan is looked up among the loaded products, so the list must be filled and no
        // filtering under way. On the second sale this also waits for the screen to be ready
        // again.
        ASSERT_TRUE(waitUntil([&] { return !c->produtos().empty() && !c->filtrando.peek(); }, 5000));
        pdv->setFocus();
        // A scanner acts as a keyboard: the digits arrive as key presses on the page itself and
        // Return ends the code.
        QTest::keyClicks(pdv, QStringLiteral("7896005800016"));
        QTest::keyClick(pdv, Qt::Key_Return);
        settle();
        ASSERT_EQ(c->venda.peek()->listaItens().size(), 1u);
        // The predicate is never true, so this is a pause that keeps events running. It lasts 100
        // ms longer than PerformAction::kIntervalo, so that F9 falls outside that interval after
        // the scan.
        waitUntil([] { return false; }, PerformAction::kIntervalo.count() + 100);
        QTest::keyClick(pdv, Qt::Key_F9);
        ASSERT_TRUE(waitUntil([&] { return pagina<PdvPagamentoPage>() && pagina<PdvPagamentoPage>()->controller().pronto.peek(); }, 5000))
            << router().stackPaths().join(QLatin1Char(',')).toStdString();
        auto* pagamento = pagina<PdvPagamentoPage>();
        pagamento->setFocus();
        tecla(pagamento, Qt::Key_D, QStringLiteral("d"));
        ASSERT_NE(ModalRoute::top(), nullptr);
        // The amount goes in digit by digit with the cents last: 1000 is R$ 10,00. Key codes are
        // derived from the character, so '1' gives Key_0 + 1, and focus is asked for again at each
        // key.
        for (QChar d : QStringLiteral("1000")) tecla(foco(), Qt::Key_0 + (d.unicode() - u'0'), QString(d));
        tecla(foco(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }));
        settle();
        pagamento->setFocus();
        // Starts the finishing without waiting for it. The dialogs that follow are handled by
        // conduzirFinalizacao, which has to be called next.
        tecla(pagamento, Qt::Key_Return);
    }

    // Drives the finishing to its end: the consumer's CPF typed and confirmed with Return, each
    // step's "OK" and each confirmation pressed. `antes` sees the top dialog first and returns
    // whether it acted on it. True once the sale screen is back with an empty sale.
    bool conduzirFinalizacao(const std::shared_ptr<PdvController>& c, QStringList& passos, const std::function<bool(ModalRoute*)>& antes)
    {
        // The predicate does the driving as well as the waiting. It takes at most one action per
        // poll and then returns false, because a click may close or replace the dialog and
        // pointers into it would no longer hold.
        const bool fim = waitUntil([&] {
            if (ModalRoute* topo = ModalRoute::top()) {
                for (const QString& t : textos(topo))
                    if (!passos.contains(t)) passos << t;
                // The caller's hook goes before the general handling, so a test can take a button
                // of its own before "OK" or a confirmation is pressed. Returning false passes the
                // dialog on to the steps below.
                if (antes && antes(topo)) return false;
                // The check for empty text keeps the CPF from being typed again while the dialog
                // is still closing.
                if (auto* cpf = topo->findChild<QLineEdit*>(QStringLiteral("TextForm CPF/CNPJ")); cpf && cpf->isVisible() && cpf->text().isEmpty()) {
                    limparEDigitar(cpf, QStringLiteral("52998224725"));
                    tecla(cpf, Qt::Key_Return);
                    return false;
                }
                // "Btn Confirmar": a new shop is told once that its notes go to homologation.
                for (const char* nome : {"btn fechar step", "btn confirmar", "Btn Confirmar"})
                    if (auto* b = topo->findChild<QPushButton*>(QString::fromLatin1(nome)); b && b->isVisible() && b->isEnabled()) {
                        // Pressed buttons are logged in brackets among the texts seen, and
                        // repeated presses are repeated in the log. It shows the path taken when
                        // the wait fails.
                        passos << QStringLiteral("[%1]").arg(QString::fromLatin1(nome));
                        b->click();
                        return false;
                    }
            }
            // All three conditions matter. Between two dialogs there may be no route open for a
            // moment, but the sale still has its items then, so the wait does not end too early.
            return router().currentPath() == QStringLiteral("/pdv/") && ModalRoute::top() == nullptr && c->venda.peek()->listaItens().empty();
        }, 20000);
        if (!fim && ModalRoute::top()) {
            // What was left on screen, for the failure's message.
            passos << QStringLiteral("[topo: %1]").arg(ModalRoute::top()->objectName());
            for (QPushButton* b : ModalRoute::top()->findChildren<QPushButton*>())
                if (b->isVisible()) passos << QStringLiteral("[botão %1 \"%2\"%3]").arg(b->objectName(), b->text(), b->isEnabled() ? QString() : QStringLiteral(" inativo"));
        }
        return fim;
    }
    // The window at both sizes, for a look.
    void fotos(const QString& nome)
    {
        // The size is put back at the end, since the test goes on with the same window. The width
        // is part of the file name: "nota_road_offline" gives nota_road_offline_400.png and
        // nota_road_offline_1280.png.
        const QSize antes = view.window.size();
        for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
            view.window.resize(tamanho);
            settle();
            view.window.grab().save(QStringLiteral("/tmp/%1_%2.png").arg(nome).arg(tamanho.width()));
        }
        view.window.resize(antes);
        settle();
    }
    int danfesImpressas(const QString& marca = QStringLiteral("Protocolo de Autorizacao:"))
    {
        // Counts connections, not occurrences: a job with the mark twice adds one. The sink keeps
        // earlier jobs, so callers take the count before an action and wait for it to grow.
        int n = 0;
        for (const std::string& job : sink.connections())
            if (EscPosDecoder::plainText(QByteArray::fromStdString(job)).contains(marca)) ++n;
        return n;
    }

    // The fake and the sink are declared before the view and therefore destroyed after it, so the
    // application has both ends for as long as it lives. They also exist before SetUp, which needs
    // the fake's addresses.
    test_support::FakeSefaz fake;
    test_support::TcpSink sink;
    RootView view;
    QByteArray tzAnterior_;
};

}  // namespace

// One shop's life in a single run: set up through the pages, a note issued and printed, reprinted
// and cancelled, then a sale whose answer is lost and which goes out in contingency. Later parts
// count on what earlier ones left, such as the first sale being deleted when the second is looked
// up.
TEST_F(NotaFiscalRoadTest, CounterSaleIssuesTheNfceAndPrintsItsDanfe)
{
    // The root as it ships: whether the authority is reached is asked of the fake authority itself.
    view.start(std::make_shared<AppModule>());
    ASSERT_EQ(router().currentPath(), QStringLiteral("/apresentacao_aplicativo/"));
    cadastrarEmpresa();
    if (HasFatalFailure()) return;
    configurarNotaFiscal();
    if (HasFatalFailure()) return;
    configurarImpressora();
    if (HasFatalFailure()) return;
    cadastrarProduto(true);
    if (HasFatalFailure()) return;

    PdvPage* pdv = abrirCaixa();
    ASSERT_TRUE(pdv);
    auto c = pdv->controller();
    escanearEPagar(pdv);
    if (HasFatalFailure()) return;
    QStringList passos;
    ASSERT_TRUE(conduzirFinalizacao(c, passos, {})) << router().currentPath().toStdString() << " " << passos.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(passos.contains(QStringLiteral("Emitir NFC-e"))) << passos.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(passos.contains(QStringLiteral("NFC-e será transmitida em ambiente de homologação.")));

    // The note: authorised with its protocol, the signed batch and the answer stored, the sale linked.
    const std::vector<NotaFiscalDto> notas = NotaFiscalRepositoryLocal().getAll();
    ASSERT_EQ(notas.size(), 1u);
    const NotaFiscalDto& nota = notas.front();
    EXPECT_EQ(nota.situacao, EnumSituacaoNotaFiscal::autorizada);
    EXPECT_FALSE(nota.offline);
    ASSERT_TRUE(nota.autorizacao.protocolo.has_value());
    // The names of the root elements show that both the sent batch and the answer were stored,
    // each in its own field. A missing document is parsed as an empty one instead of dereferencing
    // an empty optional.
    EXPECT_EQ(fiskaro::parseXml(nota.autorizacao.xmlEnviado.value_or(QByteArray())).name(), QStringLiteral("enviNFe"));
    EXPECT_EQ(fiskaro::parseXml(nota.autorizacao.xmlRetornado.value_or(QByteArray())).name(), QStringLiteral("retEnviNFe"));
    // The authority's own record is compared with the local note, so a note marked authorised
    // without having been received would fail here.
    EXPECT_EQ(fake.chavesAutorizadas().count(nota.chaveAcesso.toStdString()), 1u);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT id_nota_fiscal FROM venda")).toString(), nota.base.id.value_or(QString()));

    // The DANFE on the sink: the key in groups of four, the protocol, the homologation line, plain
    // ASCII, and a QR code that reads back as the stored one.
    QByteArray danfe;
    // The sale screen can be back before the printer's job has arrived, so the sink is polled. If
    // several jobs carry the protocol line the last one is used.
    ASSERT_TRUE(waitUntil([&] {
        for (const std::string& job : sink.connections())
            if (EscPosDecoder::plainText(QByteArray::fromStdString(job)).contains(QStringLiteral("Protocolo de Autorizacao:")))
                danfe = QByteArray::fromStdString(job);
        return !danfe.isEmpty();
    }, 10000)) << sink.connectionCount();
    const QString papel = EscPosDecoder::plainText(danfe);
    // Lines wrapped at the paper's width joined back.
    QString corrido;
    // The access key has 44 digits, so eleven groups with ten spaces take 54 characters, more than
    // the 48 columns configured. Joining the trimmed lines makes the key searchable wherever the
    // paper broke it.
    for (const QString& l : papel.split(QLatin1Char('\n'))) corrido += l.trimmed();
    QStringList grupos;
    for (int i = 0; i < nota.chaveAcesso.size(); i += 4) grupos << nota.chaveAcesso.mid(i, 4);
    EXPECT_TRUE(corrido.contains(grupos.join(QLatin1Char(' ')))) << papel.toStdString();
    EXPECT_TRUE(corrido.contains(QStringLiteral("Protocolo de Autorizacao:") + QString::number(*nota.autorizacao.protocolo)));
    EXPECT_TRUE(corrido.contains(QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL")));
    EXPECT_TRUE(corrido.contains(QStringLiteral("CONSUMIDOR - CPF: 52998224725")));
    // Just the text tokens are checked, since raster bands and commands hold arbitrary bytes. The
    // range 0x20 to 0x7E leaves out control characters and accented letters.
    for (const EscPosToken& t : EscPosDecoder::decode(danfe))
        if (t.kind == EscPosToken::Kind::Text)
            for (unsigned char b : t.data) EXPECT_TRUE(b >= 0x20 && b <= 0x7E) << int(b);
    const QString enviado = QString::fromUtf8(*nota.autorizacao.xmlEnviado);
    // The code is cut out of the sent XML as text. The 8 used below is the length of "<qrCode>":
    // with the tag at 100 and its end tag at 300, the content starts at 108 and is 192 characters
    // long.
    const qsizetype ini = enviado.indexOf(QStringLiteral("<qrCode>")), fim = enviado.indexOf(QStringLiteral("</qrCode>"));
    ASSERT_TRUE(ini >= 0 && fim > ini);
    QString qrGravado = enviado.mid(ini + 8, fim - ini - 8).trimmed();
    // "<![CDATA[" has 9 characters and "]]>" has 3, so the content starts at 9 and is 12 shorter
    // than the whole.
    if (qrGravado.startsWith(QStringLiteral("<![CDATA["))) qrGravado = qrGravado.mid(9, qrGravado.size() - 12);
    // Escaped ampersands are turned back first, because the printed code carries the plain address
    // while XML text has to escape them.
    EXPECT_EQ(lerQrCode(danfe), qrGravado.replace(QStringLiteral("&amp;"), QStringLiteral("&")));
    view.shot(QStringLiteral("nota_road_ultima_venda"), QStringLiteral("/tmp"));

    // From the sales list: the summary of the sale, its DANFE printed again, then the NFC-e
    // cancelled with the sale.
    const int impressas = danfesImpressas();
    auto vendas = startTask(router().push(QStringLiteral("/pdv/buscar/")));
    PdvListagemPage* listagem = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        listagem = dynamic_cast<PdvListagemPage*>(router().currentPage());
        return listagem && listagem->model()->rowCount() == 1;
    }, 5000)) << router().currentPath().toStdString();
    auto aberta = startTask(listagem->abrirVenda(0));
    PdvVendaResumoPage* resumo = nullptr;
    // The page alone is not enough: its menu depends on the note, which is loaded after the page
    // opens.
    ASSERT_TRUE(waitUntil([&] {
        resumo = dynamic_cast<PdvVendaResumoPage*>(router().currentPage());
        return resumo && resumo->controller().notaFiscal.peek().has_value();
    }, 5000)) << router().currentPath().toStdString();
    settle();
    QPushButton* imprimir = resumo->menuLateral()->botao(ItemMenuResumoVenda::Acao::imprimir);
    ASSERT_TRUE(imprimir && imprimir->isEnabled());
    imprimir->click();
    QCheckBox* nfce = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        nfce = ModalRoute::top() ? ModalRoute::top()->findChild<QCheckBox*>(QStringLiteral("NFC-e")) : nullptr;
        return nfce != nullptr;
    }, 5000)) << textos(ModalRoute::top()).join('|').toStdString();
    nfce->setChecked(true);
    findIn<QPushButton>(ModalRoute::top(), QStringLiteral("Btn Imprimir"))->click();
    ASSERT_TRUE(waitUntil([&] { return danfesImpressas() > impressas; }, 10000)) << textos(ModalRoute::top()).join('|').toStdString();
    // Closes whatever finished step is still showing until no route is open; the side menu is used
    // again right after.
    ASSERT_TRUE(waitUntil([] {
        if (ModalRoute* topo = ModalRoute::top()) {
            if (auto* b = findIn<QPushButton>(topo, QStringLiteral("btn fechar step")); b && b->isVisible()) b->click();
            return false;
        }
        return true;
    }, 5000)) << textos(ModalRoute::top()).join('|').toStdString();

    QPushButton* cancelar = resumo->menuLateral()->botao(ItemMenuResumoVenda::Acao::cancelarNFCe);
    ASSERT_TRUE(cancelar && cancelar->isVisible() && cancelar->isEnabled());
    EXPECT_EQ(cancelar->text(), QStringLiteral("Cancelar NFC-e"));
    cancelar->click();
    QStringList vistos;
    // Confirms the deletion and closes the steps, one click per poll. It ends when the fake has
    // recorded this key's cancellation and the summary has gone back to the sales list.
    ASSERT_TRUE(waitUntil([&] {
        if (ModalRoute* topo = ModalRoute::top()) {
            for (const QString& t : textos(topo))
                if (!vistos.contains(t)) vistos << t;
            for (const char* nome : {"BtnConfirmarExclusaoNegociacao", "btn fechar step"})
                if (auto* b = topo->findChild<QPushButton*>(QString::fromLatin1(nome)); b && b->isVisible() && b->isEnabled()) {
                    b->click();
                    return false;
                }
            return false;
        }
        return fake.chavesCanceladas().count(nota.chaveAcesso.toStdString()) == 1 && dynamic_cast<PdvListagemPage*>(router().currentPage());
    }, 20000)) << vistos.join('|').toStdString() << " " << router().currentPath().toStdString();
    // The variable nota is still the copy read after the sale, so the new state has to be fetched
    // by its id.
    const std::optional<NotaFiscalDto> cancelada = NotaFiscalLeitura::getById(*nota.base.id);
    ASSERT_TRUE(cancelada);
    EXPECT_EQ(cancelada->situacao, EnumSituacaoNotaFiscal::cancelada);
    // Cancelling the note also deletes the sale, by marking the row with a deletion time and not
    // by removing it. That is why the list can still show it.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM venda WHERE data_hora_deletado IS NULL")).toInt(), 0);
    // The authority's side of the cancellation: an event request must have been answered with
    // cStat 135, whatever the local note says.
    bool evento135 = false;
    for (const test_support::FakeSefaz::Recebido& r : fake.recebidos())
        if (r.servico == test_support::FakeSefaz::Servico::recepcaoEvento && r.cStat == 135) evento135 = true;
    EXPECT_TRUE(evento135);
    // The list is read again on return: the sale is there, marked cancelled.
    auto* listaVendas = dynamic_cast<PdvListagemPage*>(router().currentPage());
    ASSERT_TRUE(listaVendas);
    // Gives the row's accessible text, or an empty string unless there is exactly one row, so the
    // model can be asked safely while the list is being read again.
    const auto linhaVenda = [&] {
        return listaVendas->model()->rowCount() == 1 ? listaVendas->model()->index(0, 0).data(Qt::AccessibleTextRole).toString() : QString();
    };
    EXPECT_TRUE(waitUntil([&] { return linhaVenda().contains(QStringLiteral("Cancelada")); }, 5000)) << linhaVenda().toStdString();
    fotos(QStringLiteral("nota_road_cancelada"));

    // A lost answer: "EMITIR OFFLINE" on the panel, the DANFE printed in contingency; then the
    // pending notes send it once the authority answers again.
    router().pop();
    ASSERT_TRUE(waitUntil([&] { return pagina<PdvPage>() != nullptr && ModalRoute::top() == nullptr; }, 5000)) << router().currentPath().toStdString();
    // The page and its controller are fetched again after navigating back, instead of relying on
    // the pointers from before the list was opened.
    pdv = pagina<PdvPage>();
    c = pdv->controller();
    using Servico = test_support::FakeSefaz::Servico;
    // The script has to be in place before the sale is finished. The fake then takes the request
    // and closes the connection without a reply, which leaves the application not knowing whether
    // the note was authorised.
    fake.roteirizar(Servico::autorizacao, test_support::FakeSefaz::Roteiro::comFalha(test_support::FakeSefaz::Falha::fecharSemResposta));
    escanearEPagar(pdv);
    if (HasFatalFailure()) return;
    const int contingencias = danfesImpressas(QStringLiteral("CONTINGENCIA"));
    bool offline = false;
    passos.clear();
    // The hook presses "btn emitir offline" once and notes it. Afterwards it returns false, so the
    // rest of the finishing is driven as in an ordinary sale.
    ASSERT_TRUE(conduzirFinalizacao(c, passos, [&](ModalRoute* topo) {
        auto* b = topo->findChild<QPushButton*>(QStringLiteral("btn emitir offline"));
        if (offline || !b || !b->isVisible() || !b->isEnabled()) return false;
        fotos(QStringLiteral("nota_road_offline"));
        b->click();
        offline = true;
        return true;
    })) << router().currentPath().toStdString() << " " << passos.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(offline) << passos.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(passos.contains(QStringLiteral("Tempo de espera de resposta excedido."))) << passos.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(waitUntil([&] { return danfesImpressas(QStringLiteral("CONTINGENCIA")) > contingencias; }, 10000));
    // The lost answer leaves two notes: the original one, indefinida, and its replacement issued
    // offline. The cancelled note of the first sale is neither, so it falls through both branches.
    std::optional<NotaFiscalDto> contingencia, indefinida;
    for (const NotaFiscalDto& n : NotaFiscalRepositoryLocal().getAll()) {
        if (n.offline) contingencia = n;
        else if (n.situacao == EnumSituacaoNotaFiscal::indefinida) indefinida = n;
    }
    ASSERT_TRUE(contingencia && indefinida);
    EXPECT_EQ(contingencia->situacao, EnumSituacaoNotaFiscal::naoEnviada);
    // The first sale is marked deleted, so the one row left is the second sale. It must point at
    // the contingency note and not at the one whose fate is unknown.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT id_nota_fiscal FROM venda WHERE data_hora_deletado IS NULL")).toString(),
              contingencia->base.id.value_or(QString()));

    auto pendentes = startTask(router().push(QStringLiteral("/configuracoes/nota_fiscal_pendente/")));
    NotaFiscalPendentePage* pendentesPage = nullptr;
    // The filters are a side panel or a drawer, and either will do. The page counts as ready when
    // one of them exists, and the button is then pressed on the one found.
    ASSERT_TRUE(waitUntil([&] {
        pendentesPage = pagina<NotaFiscalPendentePage>();
        return pendentesPage && (pendentesPage->filtros()->sidePanel() || pendentesPage->filtros()->drawerPanel());
    }, 5000)) << router().currentPath().toStdString();
    // "Filtrar": the first load settles the note whose answer was lost, sending the offline one.
    if (auto* lateral = pendentesPage->filtros()->sidePanel()) lateral->filtrarButton()->click();
    else pendentesPage->filtros()->drawerPanel()->filtrar();
    // The offline note sent first, then the one whose answer was lost cancelled by substitution.
    ASSERT_TRUE(waitUntil([&] {
        // Both notes are read from the database at each poll, and both final states are required
        // in the same poll, since settling them takes more than one request.
        const std::optional<NotaFiscalDto> n = NotaFiscalLeitura::getById(*contingencia->base.id);
        const std::optional<NotaFiscalDto> i = NotaFiscalLeitura::getById(*indefinida->base.id);
        return n && n->situacao == EnumSituacaoNotaFiscal::autorizada && i && i->situacao == EnumSituacaoNotaFiscal::cancelada;
    }, 15000)) << textos(router().currentPage()).join('|').toStdString();
    fotos(QStringLiteral("nota_road_pendentes"));
    EXPECT_EQ(fake.chavesAutorizadas().count(contingencia->chaveAcesso.toStdString()), 1u);
    EXPECT_EQ(NotaFiscalLeitura::getById(*indefinida->base.id)->situacao, EnumSituacaoNotaFiscal::cancelada);
    // Covers all three notes, the cancelled one of the first sale included: nothing may be left
    // waiting to be sent.
    for (const NotaFiscalDto& n : NotaFiscalRepositoryLocal().getAll()) EXPECT_FALSE(n.pendente) << n.numero;
}

// A product stored without NCM and CEST: the note fails on each in turn, and "EDITAR PRODUTO" in
// the panel's menu opens that code's dialog above the panel, which stays out of sight meanwhile;
// on return the panel is back and the note is tried again, until it is authorised.
TEST_F(NotaFiscalRoadTest, EditarProdutoOpensAboveThePanelAndTheNoteIsRetried)
{
    // The rows are stored before the view starts, so the application finds a company and goes
    // straight to the dashboard instead of the welcome screen.
    empresaENfeComoLinhas();
    impressoraComoLinha();
    view.start(std::make_shared<AppModule>());
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/dashboard/"); }, 8000))
        << router().stackPaths().join(QLatin1Char(',')).toStdString();
    dispensarAvisosDoPainel();
    cadastrarProduto(false);
    if (HasFatalFailure()) return;
    PdvPage* pdv = abrirCaixa();
    ASSERT_TRUE(pdv);
    auto c = pdv->controller();
    escanearEPagar(pdv);
    if (HasFatalFailure()) return;

    // The expected failures in order: the word sought in the panel's text, the object name of the
    // dialog that must open, and the code typed there. The index feitos walks this table, so the
    // order of the entries is part of the test.
    const struct {
        QString erro, dialogo, codigo;
    } pedidos[] = {{QStringLiteral("NCM"), QStringLiteral("EditarNcmDialog"), QStringLiteral("21069090")},
                   {QStringLiteral("CEST"), QStringLiteral("EditarCestDialog"), QStringLiteral("1709600")}};
    size_t feitos = 0;
    bool aguardando = false;
    QPointer<QWidget> painel;
    QStringList erros, passos;
    // The hook alternates between two states. With aguardando false it waits for the panel to
    // offer "EDITAR PRODUTO" and triggers it; with it true it waits for the dialog of the current
    // entry. The flag keeps the menu from being triggered twice for the same failure.
    ASSERT_TRUE(conduzirFinalizacao(c, passos, [&](ModalRoute* topo) {
        if (auto* p = qobject_cast<StepperNegociacaoDialog*>(topo)) {
            // Once both codes are given the hook steps aside, and the general handling closes the
            // panel's last step.
            if (aguardando || feitos == std::size(pedidos) || !p->isVisible()) return false;
            auto* menu = p->findChild<QMenu*>(QStringLiteral("menu opcoes nota fiscal"));
            QAction* editar = menu ? menu->findChild<QAction*>(QStringLiteral("EDITAR PRODUTO")) : nullptr;
            if (!editar || !editar->isEnabled()) return false;
            // Keeps the panel's texts that mention the code in question. If none does, an empty
            // string is added, and the check after the run fails on it, showing that the note
            // stopped for another reason.
            erros << textos(p).filter(pedidos[feitos].erro).join(QLatin1Char(' '));
            painel = p;
            aguardando = true;
            editar->trigger();
            return true;
        }
        // Other dialogs, such as the one asking for the CPF, are left to the general handling.
        if (!aguardando || topo->objectName() != pedidos[feitos].dialogo) return false;
        settle();
        EXPECT_TRUE(topo->isVisible());
        EXPECT_TRUE(painel && !painel->isVisible()) << "the dialog is above the panel, which hides";
        if (feitos == 1) fotos(QStringLiteral("nota_road_editar_produto_cest"));
        QWidget* alvo = foco() ? foco() : topo;
        QTest::keyClicks(alvo, pedidos[feitos].codigo);
        QTest::keyClick(alvo, Qt::Key_Return);
        // Waiting inside the hook is what ties the panel's return to this dialog. The QPointer
        // turns null if the panel is destroyed instead of hidden, so the condition fails without
        // touching a deleted widget.
        EXPECT_TRUE(waitUntil([&] { return painel && painel->isVisible(); }, 5000)) << "the panel is back on return";
        ++feitos;
        aguardando = false;
        return true;
    })) << passos.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(feitos, std::size(pedidos)) << passos.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(erros.size(), 2);
    for (size_t i = 0; i < std::size(pedidos); ++i) EXPECT_TRUE(erros[int(i)].contains(pedidos[i].erro)) << erros[int(i)].toStdString();
    // In SQL a NULL on either side makes the whole concatenation NULL, so this one value proves
    // that both codes were saved to the product.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ncm || '/' || cest FROM produto")).toString(), QStringLiteral("21069090/1709600"));
    const std::vector<NotaFiscalDto> notas = NotaFiscalRepositoryLocal().getAll();
    // The retries must go on with the same note: two failures and a success leave one row, not
    // three.
    ASSERT_EQ(notas.size(), 1u);
    EXPECT_EQ(notas.front().situacao, EnumSituacaoNotaFiscal::autorizada);
}
