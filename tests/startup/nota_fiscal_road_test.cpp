#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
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
#include "modules/administrativo/impressora_config/impressora_config_service.h"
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

// A company of São Paulo with its CNPJ, state registration and NF-e settings in homologation,
// its state's row at the fake authority, the printer on the sink; a counter sale through the
// real root view issues its NFC-e and prints the DANFE.
class NotaFiscalRoadTest : public DbTest {
protected:
    void SetUp() override
    {
        tzAnterior_ = qgetenv("TZ");
        qputenv("TZ", "America/Sao_Paulo");
        tzset();
        DbTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        UiSound::setBeepErrorHandler([] {});
        InstalacaoSettings::reload();
        const QString ca = workDir() + QStringLiteral("/sefaz_ca.pem");
        QFile f(ca);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(fake.caPem()));
        f.close();
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), ca);

        db().execute(QStringLiteral("INSERT OR IGNORE INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES "
                                    "('sp', 3550308, 'São Paulo', 'SP')"));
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
        db().execute(QStringLiteral("INSERT INTO ncm_config (id_ncm_config, sigla_estado, codigo_ncm, excecao, valor_tributos_nacional_federal, "
                                    "valor_tributos_importados_federal, valor_tributos_estadual, valor_tributos_municipal) "
                                    "VALUES ('ncm-sp', 'SP', '21069090', '', 13.45, 15.45, 18, 0)"));

        NfeConfigDto c;
        CertificadoDigitalDto cert;
        cert.senha = QStringLiteral("1234");
        cert.vencimento = QDateTime::currentDateTime().addYears(1);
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

        // The state's shipped row, pointed at the fake.
        NFeWebServiceConfigurationRepositoryLocal linhas;
        std::optional<NFeWebServiceConfigurationDto> linha;
        for (const NFeWebServiceConfigurationDto& r : linhas.getAll())
            if (r.uf == u"SP" && r.modelo == EnumModelo::NFCe && r.ambiente == EnumAmbiente::homologacao && r.versao == u"4.00") linha = r;
        ASSERT_TRUE(linha);
        using Servico = test_support::FakeSefaz::Servico;
        linha->enderecoNfeAutorizacao = QString::fromStdString(fake.url(Servico::autorizacao));
        linha->enderecoNfeRetAutorizacao = QString::fromStdString(fake.url(Servico::retAutorizacao));
        linha->enderecoNfeConsulta = QString::fromStdString(fake.url(Servico::consultaProtocolo));
        linha->enderecoNfeRecepcaoEvento = QString::fromStdString(fake.url(Servico::recepcaoEvento));
        linha->enderecoNfeInutilizacao = QString::fromStdString(fake.url(Servico::inutilizacao));
        linha->transmissaoSincrona = true;
        linhas.update(*linha);

        ImpressoraConfigDto impressora;
        impressora.impressoraHabilitada = true;
        impressora.tipoComunicacaoImpressora = EnumPrinterType::network;
        impressora.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(sink.port());
        impressora.numeroColunas = 48;
        impressora.tamanhoBobinaImpressora = 80;
        impressora.configuracao = EnumPrinterMode::desabilitado;
        ImpressoraConfigService(std::make_shared<ImpressoraConfigRepositoryLocal>()).saveOrUpdate(impressora);
    }
    void TearDown() override
    {
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), QString());
        DbTest::TearDown();
        if (tzAnterior_.isEmpty()) qunsetenv("TZ");
        else qputenv("TZ", tzAnterior_);
        tzset();
    }
    Router& router() { return view.router(); }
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
        QList<EscPosToken> faixas;
        for (const EscPosToken& t : EscPosDecoder::decode(stream))
            if (t.kind == EscPosToken::Kind::Band) faixas << t;
        if (faixas.isEmpty()) return {};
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
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), png});
        zbar.waitForFinished(20000);
        return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
    }

    test_support::FakeSefaz fake;
    test_support::TcpSink sink;
    RootView view;
    QByteArray tzAnterior_;
};

}  // namespace

TEST_F(NotaFiscalRoadTest, CounterSaleIssuesTheNfceAndPrintsItsDanfe)
{
    // The root as it ships: whether the authority is reached is asked of the fake authority itself.
    view.start(std::make_shared<AppModule>());
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/dashboard/"); }, 8000))
        << router().stackPaths().join(QLatin1Char(',')).toStdString();
    // The dashboard's own checks reach no server here; their dialogs are not this test's.
    waitUntil([] { return ModalRoute::top() != nullptr; }, 2000);
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    settle();

    // The product with its NCM, through its form.
    detach([](Router* r) -> QCoro::Task<void> {
        auto aberta = r->push(QStringLiteral("/produto/"));
        co_await std::move(aberta);
    }(&router()));
    ASSERT_TRUE(waitUntil([&] { return pagina<DefaultList<ProdutoDto>>() != nullptr; }));
    auto* lista = pagina<DefaultList<ProdutoDto>>();
    ASSERT_TRUE(waitUntil([&] { return lista->bodyState() == QStringLiteral("empty"); }));
    lista->fab()->click();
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
    road::adicionarCodigoBarras(formulario(), QStringLiteral("7896005800016"));
    if (HasFatalFailure()) return;
    limparEDigitar(campo(QStringLiteral("TextForm ncm")), QStringLiteral("21069090"));
    limparEDigitar(campo(QStringLiteral("TextForm cest")), QStringLiteral("1709600"));  // the form's CSOSN 500 asks for it
    settle();
    formulario()->salvarButton()->click();
    ASSERT_TRUE(waitUntil([&] { return pagina<DefaultList<ProdutoDto>>() != nullptr && ModalRoute::top() == nullptr; }, 5000))
        << router().currentPath().toStdString() << " " << textos(ModalRoute::top()).join('|').toStdString();
    ASSERT_EQ(db().scalar(QStringLiteral("SELECT ncm FROM produto")).toString(), QStringLiteral("21069090"));
    router().pop();
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/dashboard/"); }));

    // The sale screen, the register opened, the product by the scanner.
    settle();
    auto* caixa = findIn<QWidget>(router().currentPage(), QStringLiteral("BtnCaixa"));
    ASSERT_TRUE(caixa && caixa->findChild<QToolButton*>());
    QTest::mouseClick(caixa->findChild<QToolButton*>(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pagina<PdvPage>() != nullptr; }, 5000)) << router().currentPath().toStdString();
    PdvPage* pdv = pagina<PdvPage>();
    ASSERT_TRUE(waitUntil([&] { return dynamic_cast<AberturaCaixaDialog*>(ModalRoute::top()) != nullptr; }, 5000));
    findIn<QPushButton>(ModalRoute::top(), QStringLiteral("Btn abrir caixa"))->click();
    ASSERT_TRUE(waitUntil([&] {
        auto* l = ModalRoute::top() ? ModalRoute::top()->findChild<QLabel*>(QStringLiteral("stepLabel")) : nullptr;
        return l && l->text() == QStringLiteral("Caixa aberto sem suprimento.");
    }, 5000));
    ModalRoute::top()->findChild<QPushButton*>(QStringLiteral("btn fechar step"))->click();
    auto c = pdv->controller();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr && c->temCaixaAberto.peek(); }, 5000));
    ASSERT_TRUE(waitUntil([&] { return !c->produtos().empty() && !c->filtrando.peek(); }, 5000));
    QTest::keyClicks(pdv, QStringLiteral("7896005800016"));
    QTest::keyClick(pdv, Qt::Key_Return);
    settle();
    ASSERT_EQ(c->venda.peek()->listaItens().size(), 1u);

    // F9, cash, the finish; the stepper issues the note and prints.
    waitUntil([] { return false; }, PerformAction::kIntervalo.count() + 100);
    QTest::keyClick(pdv, Qt::Key_F9);
    ASSERT_TRUE(waitUntil([&] { return pagina<PdvPagamentoPage>() && pagina<PdvPagamentoPage>()->controller().pronto.peek(); }, 5000))
        << router().stackPaths().join(QLatin1Char(',')).toStdString();
    auto* pagamento = pagina<PdvPagamentoPage>();
    pagamento->setFocus();
    tecla(pagamento, Qt::Key_D, QStringLiteral("d"));
    ASSERT_NE(ModalRoute::top(), nullptr);
    for (QChar d : QStringLiteral("1000")) tecla(foco(), Qt::Key_0 + (d.unicode() - u'0'), QString(d));
    tecla(foco(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }));
    settle();
    pagamento->setFocus();
    tecla(pagamento, Qt::Key_Return);
    QStringList passos;
    ASSERT_TRUE(waitUntil([&] {
        if (ModalRoute* topo = ModalRoute::top()) {
            for (const QString& t : textos(topo))
                if (!passos.contains(t)) passos << t;
            // The consumer's CPF on the note, typed and confirmed with Return.
            if (auto* cpf = topo->findChild<QLineEdit*>(QStringLiteral("TextForm CPF/CNPJ")); cpf && cpf->isVisible() && cpf->text().isEmpty()) {
                limparEDigitar(cpf, QStringLiteral("52998224725"));
                tecla(cpf, Qt::Key_Return);
                return false;
            }
            for (const char* nome : {"btn fechar step", "btn confirmar"})
                if (auto* b = topo->findChild<QPushButton*>(QString::fromLatin1(nome)); b && b->isVisible() && b->isEnabled()) {
                    b->click();
                    return false;
                }
        }
        return router().currentPath() == QStringLiteral("/pdv/") && ModalRoute::top() == nullptr &&
               c->venda.peek()->listaItens().empty();
    }, 20000)) << router().currentPath().toStdString() << " " << passos.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(passos.contains(QStringLiteral("Emitir NFC-e"))) << passos.join(QLatin1Char('|')).toStdString();

    // The note: authorised with its protocol, the signed batch and the answer stored, the sale linked.
    const std::vector<NotaFiscalDto> notas = NotaFiscalRepositoryLocal().getAll();
    ASSERT_EQ(notas.size(), 1u);
    const NotaFiscalDto& nota = notas.front();
    EXPECT_EQ(nota.situacao, EnumSituacaoNotaFiscal::autorizada);
    EXPECT_FALSE(nota.offline);
    ASSERT_TRUE(nota.autorizacao.protocolo.has_value());
    EXPECT_EQ(fiskaro::parseXml(nota.autorizacao.xmlEnviado.value_or(QByteArray())).name(), QStringLiteral("enviNFe"));
    EXPECT_EQ(fiskaro::parseXml(nota.autorizacao.xmlRetornado.value_or(QByteArray())).name(), QStringLiteral("retEnviNFe"));
    EXPECT_EQ(fake.chavesAutorizadas().count(nota.chaveAcesso.toStdString()), 1u);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT id_nota_fiscal FROM venda")).toString(), nota.base.id.value_or(QString()));

    // The DANFE on the sink: the key in groups of four, the protocol, the homologation line, plain
    // ASCII, and a QR code that reads back as the stored one.
    QByteArray danfe;
    ASSERT_TRUE(waitUntil([&] {
        for (const std::string& job : sink.connections())
            if (EscPosDecoder::plainText(QByteArray::fromStdString(job)).contains(QStringLiteral("Protocolo de Autorizacao:")))
                danfe = QByteArray::fromStdString(job);
        return !danfe.isEmpty();
    }, 10000)) << sink.connectionCount();
    const QString papel = EscPosDecoder::plainText(danfe);
    // Lines wrapped at the paper's width joined back.
    QString corrido;
    for (const QString& l : papel.split(QLatin1Char('\n'))) corrido += l.trimmed();
    QStringList grupos;
    for (int i = 0; i < nota.chaveAcesso.size(); i += 4) grupos << nota.chaveAcesso.mid(i, 4);
    EXPECT_TRUE(corrido.contains(grupos.join(QLatin1Char(' ')))) << papel.toStdString();
    EXPECT_TRUE(corrido.contains(QStringLiteral("Protocolo de Autorizacao:") + QString::number(*nota.autorizacao.protocolo)));
    EXPECT_TRUE(corrido.contains(QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL")));
    EXPECT_TRUE(corrido.contains(QStringLiteral("CONSUMIDOR - CPF: 52998224725")));
    for (const EscPosToken& t : EscPosDecoder::decode(danfe))
        if (t.kind == EscPosToken::Kind::Text)
            for (unsigned char b : t.data) EXPECT_TRUE(b >= 0x20 && b <= 0x7E) << int(b);
    const QString enviado = QString::fromUtf8(*nota.autorizacao.xmlEnviado);
    const qsizetype ini = enviado.indexOf(QStringLiteral("<qrCode>")), fim = enviado.indexOf(QStringLiteral("</qrCode>"));
    ASSERT_TRUE(ini >= 0 && fim > ini);
    QString qrGravado = enviado.mid(ini + 8, fim - ini - 8).trimmed();
    if (qrGravado.startsWith(QStringLiteral("<![CDATA["))) qrGravado = qrGravado.mid(9, qrGravado.size() - 12);
    EXPECT_EQ(lerQrCode(danfe), qrGravado.replace(QStringLiteral("&amp;"), QStringLiteral("&")));
    view.shot(QStringLiteral("nota_road_ultima_venda"), QStringLiteral("/tmp"));

    // From the sales list: the summary of the sale, its DANFE printed again, then the NFC-e
    // cancelled with the sale.
    const auto danfes = [&] {
        int n = 0;
        for (const std::string& job : sink.connections())
            if (EscPosDecoder::plainText(QByteArray::fromStdString(job)).contains(QStringLiteral("Protocolo de Autorizacao:"))) ++n;
        return n;
    };
    const int impressas = danfes();
    auto vendas = startTask(router().push(QStringLiteral("/pdv/buscar/")));
    PdvListagemPage* listagem = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        listagem = dynamic_cast<PdvListagemPage*>(router().currentPage());
        return listagem && listagem->model()->rowCount() == 1;
    }, 5000)) << router().currentPath().toStdString();
    auto aberta = startTask(listagem->abrirVenda(0));
    PdvVendaResumoPage* resumo = nullptr;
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
    ASSERT_TRUE(waitUntil([&] { return danfes() > impressas; }, 10000)) << textos(ModalRoute::top()).join('|').toStdString();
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
    const std::optional<NotaFiscalDto> cancelada = NotaFiscalLeitura::getById(*nota.base.id);
    ASSERT_TRUE(cancelada);
    EXPECT_EQ(cancelada->situacao, EnumSituacaoNotaFiscal::cancelada);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM venda WHERE data_hora_deletado IS NULL")).toInt(), 0);
    view.shot(QStringLiteral("nota_road_cancelada"), QStringLiteral("/tmp"));
}
