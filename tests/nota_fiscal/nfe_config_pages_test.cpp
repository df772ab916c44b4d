/*
 * Drives the nota fiscal settings page and its first-steps variant through the real interface,
 * with key presses and clicks, and checks both what the screen shows and what reaches the
 * database. The fixture gives each test a company row and a local HTTP server in place of the
 * account service, then runs the application in a RootView. A test stores the rows it needs before
 * starting the view, pushes a route, waits for the page, acts on it and reads the result back
 * through fresh services. The page loads and saves asynchronously, so nearly each step is followed
 * by a settle or a bounded wait. Pictures of the main states are written along the way at two
 * window sizes.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QFile>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "app_module.h"
#include "db_test.h"
#include "modules/administrativo/autorizacao_obter_xml/components/autorizacao_obter_xml_expanded.h"
#include "modules/administrativo/autorizacao_obter_xml/services/autorizacao_obter_xml_service.h"
#include "modules/administrativo/base_centralizada/dispositivo_cliente_repository_local.h"
#include "modules/administrativo/dados_empresa/dados_empresa_page.h"
#include "modules/administrativo/instituicao_financeira/services/instituicao_financeira_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_repository_local.h"
#include "modules/administrativo/nfe_config/components/campo_texto_form_field.h"
#include "modules/administrativo/nfe_config/components/campos_configuracao_nfe.h"
#include "modules/administrativo/nfe_config/components/instituicao_financeira_pos_expanded.h"
#include "modules/administrativo/nfe_config/nfe_config_controller.h"
#include "modules/administrativo/nfe_config/nfe_config_module.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/administrativo/nfe_config/pages/nfe_config_page.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/administrativo/nfe_config/services/certificado_digital_api_service.h"
#include "nota_fiscal_support.h"
#include "root_view.h"
#include "shared/certificado/certificado_digital_utils.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/form/checkbox_form_field.h"
#include "shared/components/form/numeric_up_down_form_field_widget.h"
#include "shared/components/widgets/drop_down_button_widget.h"
#include "fake_http_server.h"
#include "test_pki.h"

namespace {

// Answers the certificate prompts from its fields instead of opening dialogs. The fields are read
// at the moment of the call, so a test can change arquivo and senha between attempts on the same
// instance, which the page keeps through a shared_ptr.
class UiRoteirizada : public ICertificadoUi {
public:
    QString arquivo;
    std::optional<QString> senha;
    QStringList erros;
    // Counts the calls to openFile. A wait compares it with an earlier value to know that the
    // picker was reached in this attempt and not in the one before.
    int aberturas = 0;
    QCoro::Task<QString> openFile(const QString&, const QString&) override
    {
        ++aberturas;
        QString copia = arquivo;
        co_return copia;
    }
    QCoro::Task<std::optional<QString>> askPassword() override
    {
        std::optional<QString> copia = senha;
        co_return copia;
    }
    QCoro::Task<void> showError(const QString& text, const QString&) override
    {
        erros << text;
        co_return;
    }
};

// Reports the centralised base as active, with this machine as "disp-1". That id has to match the
// row stored for "Caixa 1", so that a series held by "disp-2" counts as another device's.
struct BaseAtiva : IBaseCentralizadaContext {
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return QStringLiteral("disp-1"); }
};

// Joins the non-empty label texts with line breaks, so a search with contains() matches inside one
// label and not across two. Visibility is taken relative to w, which ignores whether its ancestors
// are shown. A null widget gives an empty string, so the result of ModalRoute::top() can be passed
// as it is.
QString textos(QWidget* w)
{
    QStringList out;
    if (!w) return {};
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->isVisibleTo(w) && !l->text().isEmpty()) out << l->text();
    return out.join(QLatin1Char('\n'));
}

// The whole text must match, and hidden buttons are skipped. The first match wins; null means that
// w was null or no such button is showing, and callers assert on it before clicking.
QAbstractButton* botao(QWidget* w, const QString& texto)
{
    if (!w) return nullptr;
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (b->text() == texto && b->isVisibleTo(w)) return b;
    return nullptr;
}

class NfeConfigPagesTest : public DbTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the steps below use the work directory and the
        // database it prepares. The beep handler is replaced by one that does nothing, and
        // TearDown puts null back.
        DbTest::SetUp();
        UiSound::setBeepErrorHandler([] {});
        db();
        DadosEmpresaDto e;
        e.nome = QStringLiteral("EMPRESA TESTE LTDA");
        // The certificate tests depend on this CNPJ: a file built with default options is accepted
        // for this company, while one made for 99888777000155 is refused.
        e.cpfCnpj = QStringLiteral("11.222.333/0001-81");
        DadosEmpresaRepositoryLocal().save(e);
        // Pictures go to the folder named in the environment, or to the test's work directory when
        // the variable is not set.
        shots = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR", workDir());
        // The account service, on this machine: no certificate in the cloud unless a test says so.
        conta = std::make_unique<test_support::FakeHttpServer>();
        // The address has to be in the environment before a test calls view.start(), since the
        // server is created anew for each test and its base URL is only known here.
        qputenv("QUELVO_API_URL", QByteArray::fromStdString(conta->baseUrl() + "/public/api/"));
        conta->answer("POST", "/public/api/v1/token/generate", test_support::ScriptedAnswer(200, R"({"token":"conta-T1"})"));
        // An empty data object means there is no certificate to offer. A test that wants an offer
        // scripts this same path again before starting the view.
        conta->answer("POST", "/public/api/v1/certificado_digital/latest", test_support::ScriptedAnswer(200, R"({"data":{}})"));
    }
    void TearDown() override
    {
        // The view stops before the address is unset and the base fixture is torn down, so the
        // running application does not lose either of them while it is still working.
        view.stop();
        qunsetenv("QUELVO_API_URL");
        UiSound::setBeepErrorHandler(nullptr);
        DbTest::TearDown();
    }
    template <typename W>
    W* pagina()
    {
        // Each poll overwrites p with the result of the cast, so a page of another type leaves it
        // null. After 5 seconds without the wanted page the caller gets null and must assert on
        // it.
        W* p = nullptr;
        waitUntil([&] { return (p = dynamic_cast<W*>(view.router().currentPage())) != nullptr; }, 5000);
        return p;
    }
    // Pushed over the first screen, so that a save can close it.
    std::shared_ptr<Outcome<QVariant>> abrir(const QString& rota) { return startTask(view.router().push(rota)); }
    // Writes one file for each width, for example nome_1280.png and nome_400.png. The window goes
    // back to 1280 by 720 at the end, so the steps after a picture run in the same layout as those
    // before it.
    void foto(const QString& nome)
    {
        for (const QSize tamanho : {QSize(1280, 720), QSize(400, 480)}) {
            view.window.resize(tamanho);
            settle();
            view.window.grab().save(shots + QLatin1Char('/') + nome + QLatin1Char('_') + QString::number(tamanho.width()) +
                                    QStringLiteral(".png"));
        }
        view.window.resize(1280, 720);
        settle();
    }
    // Focus is set first so that the widget reacts as it would to a user. Qt gives real focus only
    // in an active window, which is why the tests call activateWindow() before their first key.
    void tecla(QWidget* w, Qt::Key k)
    {
        w->setFocus();
        QTest::keyClick(w, k);
        settle();
    }
    // Builds a PKCS#12 file signed by the shared test authority and returns its path. Default
    // options give a valid file with the password "1234".
    QString pfx(const test_support::A1Options& o, const QString& nome)
    {
        return escrever(QByteArray::fromStdString(test_support::makeA1Pkcs12(test_support::sharedCa(), o)), nome);
    }
    // The file is flushed and closed when f goes out of scope, so the path can be opened as soon
    // as the call returns. WriteOnly truncates, so reusing a name replaces the earlier content.
    QString escrever(const QByteArray& bytes, const QString& nome)
    {
        QFile f(workDir() + QLatin1Char('/') + nome);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }

    // The top dialog, once it is up and its content laid out.
    ModalRoute* dialogo(const QString& comTexto)
    {
        ModalRoute* d = nullptr;
        waitUntil([&] { return (d = ModalRoute::top()) && textos(d).contains(comTexto); }, 5000);
        // The text is checked again because the wait can run out with d pointing at some other
        // dialog. In that case the failure lists what the top dialog does say. ADD_FAILURE is used
        // since a function that returns a value cannot use the ASSERT macros; callers assert on
        // the null.
        if (d && textos(d).contains(comTexto)) return d;
        ADD_FAILURE() << "top: " << (ModalRoute::top() ? textos(ModalRoute::top()).toStdString() : std::string("none"));
        return nullptr;
    }
    void clicar(ModalRoute* d, const QString& texto)
    {
        QAbstractButton* b = botao(d, texto);
        // A failed ASSERT returns from this helper only. The test is marked as failed but carries
        // on with its next line.
        ASSERT_TRUE(b) << texto.toStdString();
        b->click();
        settle();
    }
    // Like foto, but scrolls the form until alvo is in view. The scrolling is repeated for each
    // size because a resize lays the form out again, and the second settle lets the new position
    // be painted before the grab.
    void fotoRolada(ScaffoldForm* page, QWidget* alvo, const QString& nome)
    {
        for (const QSize tamanho : {QSize(1280, 720), QSize(400, 480)}) {
            view.window.resize(tamanho);
            settle();
            if (auto* area = page->findChild<QScrollArea*>(QStringLiteral("formScroll"))) area->ensureWidgetVisible(alvo, 0, 0);
            settle();
            view.window.grab().save(shots + QLatin1Char('/') + nome + QLatin1Char('_') + QString::number(tamanho.width()) +
                                    QStringLiteral(".png"));
        }
        view.window.resize(1280, 720);
        settle();
    }
    // Stores a complete configuration with issuing on. The uuid "uuid-antigo" differs from the
    // "uuid-novo" that the cloud test serves, and this difference is what makes that certificate a
    // new one. Call it before view.start(), so the application finds the row when it opens.
    NfeConfigDto linhaLigada()
    {
        NfeConfigDto c = nota_test::configCompleta();
        c.nfcHabilitada = true;
        c.uuidCertificadoDigital = QStringLiteral("uuid-antigo");
        NfeConfigRepositoryLocal().save(c);
        return c;
    }

    // Declared before view, so it is destroyed after it: members go in reverse order, and the
    // server outlives the application that calls it.
    std::unique_ptr<test_support::FakeHttpServer> conta;
    RootView view;
    QString shots;
};

}  // namespace

// Issuing off: everything grey, "Salvar" closes without a row. Then, by keyboard: issuing on,
// QR version 2 with its CSC row, a refused save that shows the field's message, every kind of
// certificate file, and a save that stores the row and closes.
TEST_F(NfeConfigPagesTest, NotaFiscalPeloTeclado)
{
    view.start(std::make_shared<AppModule>(), QSize(1280, 720));
    auto aberta = abrir(QStringLiteral("/nfe_config/"));
    auto* page = pagina<NfeConfigPage>();
    ASSERT_TRUE(page);
    // The page becomes current before its fields exist, so campos() is null until loading is done.
    // Reading the fields without this wait would dereference null.
    ASSERT_TRUE(waitUntil([&] { return page->campos() != nullptr; }));
    CamposConfiguracaoNfe* c = page->campos();
    EXPECT_FALSE(c->emissaoSwitch()->isChecked());
    EXPECT_TRUE(c->emissaoSwitch()->isEnabled());
    // With issuing off only the switch itself reacts; these six stand for the fields that depend
    // on it.
    for (QWidget* w : std::initializer_list<QWidget*>{c->certificadoField(), c->qrCodeField(), c->serieNfceField(), c->motivoField(),
                                                      c->regimeField(), c->homologacaoField()})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_EQ(c->certificadoField()->text(), QStringLiteral("Nenhum certificado selecionado"));
    EXPECT_FALSE(c->cscRow()->isVisibleTo(c)) << "no QR version chosen yet";
    EXPECT_EQ(c->regimeField()->currentText(), QStringLiteral("Simples Nacional"));
    EXPECT_EQ(c->autorizacoes()->linhas(), QStringList{QStringLiteral("Nenhum CPF/CNPJ autorizado.")});
    foto(QStringLiteral("nfe_config_desligada"));
    page->salvarButton()->click();
    ASSERT_TRUE(waitUntil([&] { return aberta->done; }, 5000)) << "issuing off and no row: closes";
    EXPECT_FALSE(NfeConfigService().getFirst().has_value());

    aberta = abrir(QStringLiteral("/nfe_config/"));
    // The first page has closed, so both the page and its fields must be fetched again; the
    // earlier pointers belong to the old one.
    page = pagina<NfeConfigPage>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->campos() != nullptr; }));
    c = page->campos();
    auto ui = std::make_shared<UiRoteirizada>();
    // Has to be in place before Enter is pressed on the certificate field, otherwise the page
    // would open its real dialogs.
    c->setCertificadoUi(ui);
    view.window.activateWindow();
    tecla(c->emissaoSwitch(), Qt::Key_Space);
    // Waiting for the open routes to empty as well makes sure that no panel is left over the page
    // to take the next key.
    ASSERT_TRUE(waitUntil([&] { return c->certificadoField()->isEnabled() && ModalRoute::openRoutes().isEmpty(); }));
    EXPECT_TRUE(c->emissaoSwitch()->isChecked());
    tecla(c->qrCodeField()->combo(), Qt::Key_Down);
    // The arrow key is expected to land on version 2.0. If it lands elsewhere, the first entry is
    // chosen directly, so the CSC checks below do not depend on where the combo started.
    if (c->qrCodeField()->currentText() != QStringLiteral("Versão 2.0")) c->qrCodeField()->combo()->setCurrentIndex(0);
    ASSERT_TRUE(waitUntil([&] { return c->cscRow()->isVisibleTo(c); }));
    EXPECT_EQ(c->idCscField()->text(), QStringLiteral("1"));
    // The empty CSC matters later: it is what makes the first save be refused.
    EXPECT_EQ(c->cscField()->text(), QString());

    // Each refused file leaves the working certificate as it was; legacy and modern exports pass.
    test_support::A1Options vencido;
    vencido.expired = true;
    test_support::A1Options outra;
    outra.cnpj = "99888777000155";
    test_support::A1Options legado;
    legado.legacy = true;
    // Kept as bytes because it is used three times: half of it makes the truncated case, the whole
    // is the last file accepted, and the stored row is compared with it at the end.
    const QByteArray bom = QByteArray::fromStdString(test_support::makeA1Pkcs12(test_support::sharedCa(), {}));
    // The order matters, since each case starts from the certificate the previous ones left. The
    // refusals before "legado" run with none chosen, "senha errada depois" runs with the legacy
    // file in use, and "válido" comes last so that the save stores bom. The "grande" file is one
    // byte over 1 MiB, 1,048,577 bytes.
    const struct {
        const char* nome;
        QString arquivo;
        const char* senha;
        const char* erro;  // nullptr: accepted
    } casos[] = {
        {"senha errada", pfx({}, QStringLiteral("a.pfx")), "errada", "Senha inválida"},
        {"vazio", escrever({}, QStringLiteral("vazio.pfx")), "1234", "Certificado inválido"},
        {"pem", escrever("-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n", QStringLiteral("pem.pfx")), "1234",
         "Certificado inválido"},
        {"imagem", escrever(QByteArray::fromHex("89504E470D0A1A0A0000000D49484452"), QStringLiteral("foto.pfx")), "1234",
         "Certificado inválido"},
        {"cortado", escrever(bom.left(bom.size() / 2), QStringLiteral("cortado.pfx")), "1234", "Certificado inválido"},
        {"grande", escrever(QByteArray(1024 * 1024 + 1, 'x'), QStringLiteral("grande.pfx")), "1234", "Certificado inválido"},
        {"vencido", pfx(vencido, QStringLiteral("vencido.pfx")), "1234", "Certificado digital está vencido."},
        {"outra empresa", pfx(outra, QStringLiteral("outra.pfx")), "1234",
         "O CNPJ deste certificado não confere com o da empresa cadastrada."},
        {"legado", pfx(legado, QStringLiteral("legado.pfx")), "1234", nullptr},
        {"senha errada depois", pfx({}, QStringLiteral("b.pfx")), "errada", "Senha inválida"},
        {"válido", escrever(bom, QStringLiteral("bom.pfx")), "1234", nullptr},
    };
    // A reference into the page, valid only while the page is open; the checks after the final
    // save read the database instead.
    NfeConfigStore& store = page->nfeConfig().store();
    const auto arquivo = [&] { return store.certificadoDigital.peek()->arquivo.peek(); };
    // The certificate content expected to be in use, empty until a file is accepted. A refused
    // case must leave the store equal to it.
    std::optional<QByteArray> emUso;
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        ui->arquivo = k.arquivo;
        ui->senha = QString::fromUtf8(k.senha);
        // Both counts are taken before the key press, so the wait below reacts to this attempt and
        // not to an error left by an earlier one.
        const int erros = int(ui->erros.size());
        const int aberturas = ui->aberturas;
        tecla(c->certificadoField()->edit(), Qt::Key_Return);
        // An attempt is over when the picker was asked, no panel is open, and there is either one
        // more error or a different file in the store. Two accepted files in a row must therefore
        // differ in content, or this wait would run out.
        ASSERT_TRUE(waitUntil([&] { return ui->aberturas > aberturas && ModalRoute::openRoutes().isEmpty() &&
                                           (ui->erros.size() > erros || arquivo() != emUso); }, 10000));
        if (k.erro) {
            // Exactly one message for each refused file: a second one, or none, fails here.
            ASSERT_EQ(ui->erros.size(), erros + 1);
            EXPECT_EQ(ui->erros.back(), QString::fromUtf8(k.erro));
            EXPECT_EQ(arquivo(), emUso);
        } else {
            EXPECT_EQ(ui->erros.size(), erros);
            ASSERT_TRUE(arquivo().has_value());
            emUso = arquivo();
            // The field shows the subject read from the certificate, not the name of the file.
            EXPECT_EQ(c->certificadoField()->text(), store.certificadoDigital.peek()->sujeito.peek().value_or(QString()));
            EXPECT_TRUE(c->vencimentoLabel()->text().startsWith(QStringLiteral("Vencimento: "))) << c->vencimentoLabel()->text().toStdString();
        }
    }
    // Cancelling the file picker changes nothing and shows nothing.
    ui->arquivo.clear();
    tecla(c->certificadoField()->edit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::openRoutes().isEmpty(); }));
    EXPECT_EQ(arquivo(), emUso);

    // The CSC is required with version 2: the save stops at the field and types it in.
    page->salvarButton()->click();
    // The refusal shows up as text on the field and not as a dialog, so the wait looks for the
    // message with no route open. The page must still be there, which the check on aberta covers.
    ASSERT_TRUE(waitUntil([&] { return c->cscField()->errorText().has_value() && ModalRoute::openRoutes().isEmpty(); }));
    EXPECT_EQ(*c->cscField()->errorText(), QStringLiteral("Campo obrigatório"));
    EXPECT_FALSE(aberta->done);
    c->cscField()->edit()->setFocus();
    QTest::keyClicks(c->cscField()->edit(), QStringLiteral("CSC0123"));
    settle();
    EXPECT_FALSE(c->cscField()->errorText().has_value()) << "validated again on every change";
    // The typed text reaches the store at once, before any save.
    EXPECT_EQ(store.csc.peek(), QStringLiteral("CSC0123"));
    foto(QStringLiteral("nfe_config_ligada_v2"));

    page->salvarButton()->click();
    ASSERT_TRUE(waitUntil([&] { return aberta->done; }, 5000));
    // Read through a new service, so these values come from the database and not from the page's
    // store.
    const std::optional<NfeConfigDto> linha = NfeConfigService().getFirst();
    ASSERT_TRUE(linha.has_value());
    EXPECT_TRUE(linha->habilitada());
    EXPECT_EQ(linha->versaoQrCode, EnumVersaoQrCode::versao2);
    EXPECT_EQ(linha->idCsc, 1);
    EXPECT_EQ(linha->csc, QStringLiteral("CSC0123"));
    ASSERT_TRUE(linha->certificadoDigital.has_value());
    EXPECT_EQ(linha->certificadoDigital->certificadoDigitalArquivo, bom);
    // The test never typed this reason; it is the page's default, and the save stores it with the
    // rest.
    EXPECT_EQ(linha->motivoCancelamentoNfce, QStringLiteral("Operação cancelada pelo cliente"));
}

// Settings stored with issuing on and a newer certificate in the cloud: it is offered on
// opening and taken. Then a series another device uses asks first, and declining saves nothing.
TEST_F(NfeConfigPagesTest, NovoCertificadoDaNuvemESerieDeOutroDispositivo)
{
    linhaLigada();
    const QByteArray pfxNuvem = QByteArray::fromStdString(test_support::makeA1Pkcs12(test_support::sharedCa(), {}));
    // Replaces the empty answer scripted in SetUp. The uuid differs from the one in the stored
    // row, and id 7 is the number the next request asks for.
    conta->answer("POST", "/public/api/v1/certificado_digital/latest",
                  test_support::ScriptedAnswer(200, R"({"data":{"id":7,"data_hora":"2026-05-01T10:00:00","uuid":"uuid-novo"}})"));
    // The full record carries the file in base64 together with its password, and a CSC of its own.
    // Here id_csc is text, "5", and the page must still show it in the number field.
    conta->answer("POST", "/public/api/v1/certificado_digital/7",
                  test_support::ScriptedAnswer(200, R"({"data":{"id":7,"data_hora":"2026-05-01T10:00:00","nome":"EMPRESA TESTE LTDA:11222333000181",)"
                                                    R"("senha":"1234","id_csc":"5","csc":"CSC-NUVEM","uuid":"uuid-novo","certificado_digital":")" +
                                                        pfxNuvem.toBase64().toStdString() + R"("}})"));
    // Installed before the view starts, so the context is already active when the settings page
    // checks the series.
    BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
    // The global state follows the saved row once it starts: the row says so too.
    SQFLiteHelper::getDb()->execute(QStringLiteral("UPDATE base_centralizada SET ativada = 1, id_dispositivo = 'disp-1'"));
    // This machine, disp-1, holds series 1 and disp-2 holds series 2. Typing 2 further down
    // therefore collides with "Caixa 2", while the stored series 1 is this device's own.
    for (const auto& [id, nome, serie] : {std::tuple{"disp-1", "Caixa 1", 1}, std::tuple{"disp-2", "Caixa 2", 2}}) {
        DispositivoClienteDto d;
        d.idDispositivo = QString::fromLatin1(id);
        d.nome = QString::fromUtf8(nome);
        d.numeroSerieNfce = serie;
        DispositivoClienteRepositoryLocal().save(d);
    }

    view.start(std::make_shared<AppModule>(), QSize(1280, 720));
    // The dashboard makes its own offer first; this test is about the settings page's.
    if (waitUntil([] { return ModalRoute::top() && textos(ModalRoute::top()).contains(QStringLiteral("Novo certificado")); }, 3000))
        ModalRoute::top()->dismiss();
    settle();
    auto aberta = abrir(QStringLiteral("/nfe_config/"));
    auto* page = pagina<NfeConfigPage>();
    ASSERT_TRUE(page);
    ModalRoute* oferta = dialogo(QStringLiteral("Novo certificado digital disponível."));
    ASSERT_TRUE(oferta);
    EXPECT_TRUE(textos(oferta).contains(QStringLiteral("Deseja atualizá-lo?")));
    foto(QStringLiteral("nfe_config_novo_certificado"));
    clicar(oferta, QStringLiteral("ATUALIZAR"));
    // The update ends in a second dialog, which has to be dismissed before the fields can be used
    // again.
    ModalRoute* sucesso = dialogo(QStringLiteral("Certificado digital atualizado."));
    ASSERT_TRUE(sucesso);
    sucesso->dismiss();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::openRoutes().isEmpty(); }));
    NfeConfigStore& store = page->nfeConfig().store();
    EXPECT_EQ(store.uuidCertificadoDigital, QStringLiteral("uuid-novo"));
    // The fields follow the store a moment later, hence the wait. The CSC and its id come from the
    // cloud record and replace those of the stored row.
    EXPECT_TRUE(waitUntil([&] { return page->campos()->cscField()->text() == QStringLiteral("CSC-NUVEM"); }));
    EXPECT_EQ(page->campos()->idCscField()->text(), QStringLiteral("5"));

    // Series 2 belongs to "Caixa 2".
    QLineEdit* serie = page->campos()->serieNfceField()->edit();
    serie->setFocus();
    // The old value is selected so that the typed 2 replaces it; without this the digit would be
    // added to the 1 already there.
    serie->selectAll();
    QTest::keyClicks(serie, QStringLiteral("2"));
    settle();
    page->salvarButton()->click();
    ModalRoute* pergunta = dialogo(QStringLiteral("Série está configurada para o dispositivo \"Caixa 2\"."));
    ASSERT_TRUE(pergunta);
    EXPECT_TRUE(textos(pergunta).contains(QStringLiteral("Série NFC-e em utilização")));
    foto(QStringLiteral("nfe_config_serie_em_uso"));
    clicar(pergunta, QStringLiteral("CANCELAR"));
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::openRoutes().isEmpty(); }, 5000));
    EXPECT_FALSE(aberta->done) << "declining keeps the page open";
    // The row still has series 1 and its own CSC, although the page shows CSC-NUVEM. Taking the
    // cloud certificate fills in the page, but these values reach the row only with a save that
    // goes through.
    EXPECT_EQ(NfeConfigService().getFirst()->serieNfce, 1);
    EXPECT_EQ(NfeConfigService().getFirst()->csc, QStringLiteral("CSCTESTE0123456789"));
}

// The panels by keyboard and mouse: CPF/CNPJ entries with their duplicates, cancel on a clone,
// removal; POS data on with the institution required and none listed is refused at the save.
TEST_F(NfeConfigPagesTest, PaineisDeAutorizacaoEPos)
{
    linhaLigada();
    view.start(std::make_shared<AppModule>(), QSize(1280, 720));
    auto aberta = abrir(QStringLiteral("/nfe_config/"));
    auto* page = pagina<NfeConfigPage>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->campos() != nullptr; }));
    AutorizacaoObterXmlExpanded* xml = page->campos()->autorizacoes();
    view.window.activateWindow();

    // Opens the entry dialog, types the digits and presses Enter. The returned route is meant for
    // the refused numbers, where the dialog stays open; after an accepted one it has closed and
    // the pointer must not be used.
    const auto adicionar = [&](const char* digitos) {
        xml->adicionarButton()->click();
        ModalRoute* d = dialogo(QStringLiteral("CPF/CNPJ autorizado"));
        EXPECT_TRUE(d);
        // The cast gives both return statements the same type, which the lambda needs to deduce
        // its result.
        if (!d) return static_cast<ModalRoute*>(nullptr);
        auto* campo = d->findChild<QLineEdit*>(QStringLiteral("CPF/CNPJ"));
        EXPECT_TRUE(campo);
        campo->setFocus();
        QTest::keyClicks(campo, QString::fromLatin1(digitos));
        QTest::keyClick(campo, Qt::Key_Return);
        settle();
        return d;
    };
    adicionar("52998224725");
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::openRoutes().isEmpty(); }));
    adicionar("11222333000181");
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::openRoutes().isEmpty(); }));
    // Entries keep the order in which they were added, and the bare digits are shown with their
    // punctuation.
    EXPECT_EQ(xml->linhas(), (QStringList{QStringLiteral("CPF: 529.982.247-25"), QStringLiteral("CNPJ: 11.222.333/0001-81")}));
    for (const auto& [digitos, erro] : {std::pair{"52998224725", "Já foi adicionado esse CPF."},
                                        std::pair{"11222333000181", "Já foi adicionado esse CNPJ."}}) {
        ModalRoute* d = adicionar(digitos);
        // The error opens above the entry dialog, so it is the top route while d waits underneath.
        // Both have to be dismissed, the error first, before the next number is tried.
        ModalRoute* falha = dialogo(QString::fromUtf8(erro));
        ASSERT_TRUE(falha) << erro;
        falha->dismiss();
        settle();
        EXPECT_FALSE(d->isClosed()) << "the dialog stays open under the error";
        d->dismiss();
        settle();
    }
    // An invalid number never leaves the dialog.
    ModalRoute* invalido = adicionar("12345678900");
    // The nine digits 123456789 take the check digits 09, so a CPF ending in 00 fails the check.
    EXPECT_FALSE(invalido->isClosed());
    invalido->dismiss();
    settle();

    // Editing works on a clone: cancelling leaves the entry.
    QAbstractButton* linha = botao(xml, QStringLiteral("CPF: 529.982.247-25"));
    ASSERT_TRUE(linha);
    linha->click();
    ModalRoute* edicao = dialogo(QStringLiteral("CPF/CNPJ autorizado"));
    ASSERT_TRUE(edicao);
    auto* campo = edicao->findChild<QLineEdit*>(QStringLiteral("CPF/CNPJ"));
    campo->selectAll();
    // This is a valid CPF, so the only reason for the entry to stay as it was is that the dialog
    // was dismissed without confirming.
    QTest::keyClicks(campo, QStringLiteral("11144477735"));
    settle();
    edicao->dismiss();
    settle();
    EXPECT_EQ(xml->linhas().front(), QStringLiteral("CPF: 529.982.247-25"));

    // The first row is the CPF, as the order above shows. The button is looked up inside that row
    // because the other row has one with the same name.
    QWidget* primeira = xml->findChildren<QWidget*>(QStringLiteral("linhaCpfCnpjAutorizado")).front();
    primeira->findChild<QToolButton*>(QStringLiteral("Excluir"))->click();
    ModalRoute* excluir = dialogo(QStringLiteral("Excluir CPF/CNPJ autorizado?"));
    ASSERT_TRUE(excluir);
    clicar(excluir, QStringLiteral("EXCLUIR"));
    ASSERT_TRUE(waitUntil([&] { return xml->linhas() == QStringList{QStringLiteral("CNPJ: 11.222.333/0001-81")}; }));

    InstituicaoFinanceiraPOSExpanded* pos = page->campos()->pos();
    EXPECT_FALSE(pos->badge()->isVisible());
    // The institution option stays disabled until the POS switch is on.
    EXPECT_FALSE(pos->instituicaoCheck()->isEnabled());
    tecla(pos->habilitarSwitch(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return pos->instituicaoCheck()->isEnabled(); }));
    EXPECT_TRUE(pos->badge()->isVisibleTo(pos));
    tecla(pos->instituicaoCheck(), Qt::Key_Space);
    EXPECT_EQ(page->nfeConfig().store().obrigatorioInformarInstituicaoFinanceira.peek(), true);
    fotoRolada(page, pos, QStringLiteral("nfe_config_paineis"));
    page->salvarButton()->click();
    ModalRoute* recusa = dialogo(QStringLiteral("É necessário cadastrar pelo menos uma instituição financeira"));
    ASSERT_TRUE(recusa);
    foto(QStringLiteral("nfe_config_recusa"));
    recusa->dismiss();
    settle();
    EXPECT_FALSE(aberta->done);
    // One CNPJ is still listed in the panel at this point. Finding no stored entry shows that the
    // refusal comes before the lists are written.
    EXPECT_TRUE(AutorizacaoObterXmlService().getAll().empty()) << "nothing written";

    // An institution through its dialog, as the default; declining its removal keeps it.
    pos->adicionarButton()->click();
    ModalRoute* inst = dialogo(QStringLiteral("Instituição financeira"));
    ASSERT_TRUE(inst);
    auto* nome = inst->findChild<QLineEdit*>(QStringLiteral("Nome"));
    ASSERT_TRUE(nome);
    nome->setFocus();
    QTest::keyClicks(nome, QStringLiteral("Adquirente"));
    // Enter in the name does not close the dialog; the CNPJ is still filled in afterwards, and it
    // is Enter there that confirms.
    QTest::keyClick(nome, Qt::Key_Return);
    auto* cnpj = inst->findChild<QLineEdit*>(QStringLiteral("CNPJ"));
    ASSERT_TRUE(cnpj);
    QTest::keyClicks(cnpj, QStringLiteral("11222333000181"));
    if (auto* padrao = inst->findChild<QCheckBox*>()) padrao->click();
    QTest::keyClick(cnpj, Qt::Key_Return);
    // Confirming takes a moment, so the row is awaited before its text is read.
    ASSERT_TRUE(waitUntil([&] { return pos->linhas().size() == 1; }));
    EXPECT_EQ(pos->linhas().front(), QStringLiteral("Adquirente — 11.222.333/0001-81 — Padrão"));
    pos->findChild<QToolButton*>(QStringLiteral("Excluir"))->click();
    ModalRoute* excluirInst = dialogo(QStringLiteral("Excluir instituição financeira?"));
    ASSERT_TRUE(excluirInst);
    clicar(excluirInst, QStringLiteral("CANCELAR"));
    EXPECT_EQ(pos->linhas().size(), 1u);
    fotoRolada(page, pos, QStringLiteral("nfe_config_pos"));

    page->salvarButton()->click();
    // If the page does not close, the message prints the dialog in the way, which usually names
    // the field or rule that stopped the save.
    ASSERT_TRUE(waitUntil([&] { return aberta->done; }, 5000))
        << (ModalRoute::top() ? textos(ModalRoute::top()).toStdString() : std::string("none"));
    const auto gravadas = AutorizacaoObterXmlService().getAll();
    // Of all that was typed only the CNPJ remains: the CPF was removed, the duplicates were
    // refused and the invalid number never entered the list.
    ASSERT_EQ(gravadas.size(), 1u);
    EXPECT_EQ(gravadas[0].cpfCnpj, QStringLiteral("11.222.333/0001-81"));
    EXPECT_TRUE(NfeConfigService().getFirst()->informacoesPosHabilitado);
    EXPECT_EQ(NfeConfigService().getFirst()->obrigatorioInformarInstituicaoFinanceira, true);
    const auto instituicoes = InstituicaoFinanceiraService().getAll();
    ASSERT_EQ(instituicoes.size(), 1u);
    EXPECT_TRUE(instituicoes[0].padrao);
}

// First steps: issuing follows the stored certificate file; "PULAR" goes on at once when nothing
// was typed, asks first otherwise; "Continuar" saves and goes on to the company page.
TEST_F(NfeConfigPagesTest, PrimeirosPassos)
{
    view.start(std::make_shared<AppModule>(), QSize(1280, 720));
    abrir(NfeConfigModule::rotaPrimeirosPassos());
    auto* page = pagina<NfeConfigPagePrimeirosPassos>();
    ASSERT_TRUE(page);
    // The switch only means something once loading has ended; before that it could be off simply
    // because nothing has been read.
    ASSERT_TRUE(waitUntil([&] { return !page->nfeConfig().isLoading.peek(); }));
    EXPECT_FALSE(page->campos()->emissaoSwitch()->isChecked()) << "no stored file";
    EXPECT_EQ(page->pularButton()->objectName(), QStringLiteral("btn pular config nfce/nfe"));
    foto(QStringLiteral("nfe_config_primeiros_passos"));
    page->pularButton()->click();
    ASSERT_TRUE(pagina<DadosEmpresaPage>()) << "nothing typed: on at once";
    view.router().pop();
    settle();

    NfeConfigDto guardada = nota_test::configCompleta();
    // Issuing is off in the row although a certificate file is stored. If the page went by the
    // flag, the switch would stay off and the wait below would run out.
    guardada.nfcHabilitada = false;
    NfeConfigRepositoryLocal().save(guardada);
    abrir(NfeConfigModule::rotaPrimeirosPassos());
    page = pagina<NfeConfigPagePrimeirosPassos>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->campos()->emissaoSwitch()->isChecked(); })) << "the stored file switches issuing on";
    view.window.activateWindow();
    QLineEdit* motivo = page->campos()->motivoField()->edit();
    motivo->setFocus();
    motivo->selectAll();
    QTest::keyClicks(motivo, QStringLiteral("Desistencia do cliente"));
    settle();
    // This is the state that makes "PULAR" ask first, unlike the untouched page above, which went
    // straight on.
    EXPECT_TRUE(page->alterado());
    page->pularButton()->click();
    ModalRoute* pergunta = dialogo(QStringLiteral("Pular configuração da nota fiscal?"));
    ASSERT_TRUE(pergunta);
    EXPECT_TRUE(pergunta->findChild<QAbstractButton*>(QStringLiteral("btn confirma pular config nfce/nfe")));
    foto(QStringLiteral("nfe_config_pular"));
    clicar(pergunta, QStringLiteral("CANCELAR"));
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::openRoutes().isEmpty(); }));
    // Compared by pointer: it is the same page with its typed reason, not a new one opened after
    // the question.
    EXPECT_EQ(view.router().currentPage(), page);

    QAbstractButton* continuar = page->findChild<QAbstractButton*>(QStringLiteral("btnScaffoldForm"));
    ASSERT_TRUE(continuar);
    continuar->click();
    ASSERT_TRUE(pagina<DadosEmpresaPage>());
    const std::optional<NfeConfigDto> linha = NfeConfigService().getFirst();
    ASSERT_TRUE(linha.has_value());
    // The row was saved with nfcHabilitada false, so this shows that "Continuar" stores the state
    // the page switched on by itself.
    EXPECT_TRUE(linha->habilitada());
    EXPECT_EQ(linha->motivoCancelamentoNfce, QStringLiteral("Desistencia do cliente"));
}

// A new series suggests its highest stored number; the saved series the larger of that and the
// saved last number. Series stop at 999, last numbers do not.
TEST_F(NfeConfigPagesTest, SerieSugereOUltimoNumero)
{
    // The saved configuration is for series 1 with 80 as its last number, higher than the note
    // stored for it below.
    NfeConfigDto guardada = nota_test::configCompleta(80);
    guardada.nfcHabilitada = true;
    NfeConfigRepositoryLocal().save(guardada);
    NotaFiscalRepositoryLocal notas;
    // Stored notes give series 3 a highest number of 57 and series 1 a highest of 60. The helper's
    // own series is overwritten before each note is saved.
    for (const auto& [serie, numero] : {std::pair{3, 57}, std::pair{1, 60}}) {
        NotaFiscalDto n = nota_test::nfce(numero, 1, true);
        n.serie = serie;
        notas.save(n);
    }
    view.start(std::make_shared<AppModule>(), QSize(1280, 720));
    abrir(QStringLiteral("/nfe_config/"));
    auto* page = pagina<NfeConfigPage>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->campos() != nullptr; }));
    CamposConfiguracaoNfe* c = page->campos();
    view.window.activateWindow();
    // On opening, series 1 takes the larger of 60 from the notes and 80 from the configuration.
    EXPECT_EQ(c->ultimoNumeroNfceField()->value(), 80);
    const auto serie = [&](const char* texto) {
        QLineEdit* e = c->serieNfceField()->edit();
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, QString::fromLatin1(texto));
        settle();
    };
    serie("3");
    // Series 3 is not the saved one, so the 80 plays no part and the highest stored note, 57, is
    // suggested.
    EXPECT_EQ(c->ultimoNumeroNfceField()->value(), 57);
    serie("1");
    EXPECT_EQ(c->ultimoNumeroNfceField()->value(), 80) << "the saved series: the larger of 60 and 80";
    // Goes from 1 to 2 by the arrow key, to show that stepping updates the suggestion just as
    // typing does. Series 2 has no notes, so its last number becomes 0.
    tecla(c->serieNfceField()->edit(), Qt::Key_Up);
    EXPECT_EQ(c->serieNfceField()->value(), 2);
    EXPECT_EQ(c->ultimoNumeroNfceField()->value(), 0);
    c->serieNfeField()->setValue(5000);
    // A series above the limit is brought down to it, 5000 to 999, and not rejected. The last
    // number takes 123456 unchanged.
    EXPECT_EQ(c->serieNfeField()->value(), 999);
    c->ultimoNumeroNfeField()->setValue(123456);
    EXPECT_EQ(c->ultimoNumeroNfeField()->value(), 123456);
}

// The certificate chosen in the real file dialog: cancelled, then chosen by naming the file and
// pressing "Open", then by typing its whole path and Enter. Every time the progress panel over the page closes with the
// dialog, and the keys reach the page again.
TEST_F(NfeConfigPagesTest, CertificadoEscolhidoNoDialogoDeArquivos)
{
    view.start(std::make_shared<AppModule>(), QSize(1280, 720));
    abrir(QStringLiteral("/nfe_config/"));
    auto* page = pagina<NfeConfigPage>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->campos() != nullptr; }));
    CamposConfiguracaoNfe* c = page->campos();
    view.window.activateWindow();
    tecla(c->emissaoSwitch(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return c->certificadoField()->isEnabled() && ModalRoute::openRoutes().isEmpty(); }));
    const QString arquivo = pfx({}, QStringLiteral("client.pfx"));
    NfeConfigStore& store = page->nfeConfig().store();
    // Both levels can be empty: the store may hold no certificate at all, or one without file
    // content. Either way the result is no value.
    const auto escolhido = [&]() -> std::optional<QByteArray> {
        return store.certificadoDigital.peek() ? store.certificadoDigital.peek()->arquivo.peek() : std::nullopt;
    };
    // The page opens the dialog itself and gives no pointer to it, so it is searched for among the
    // application's visible top-level windows. Finding its name field and button box later relies
    // on Qt's own dialog, not the platform's.
    const auto dialogoDeArquivos = [] {
        QFileDialog* d = nullptr;
        waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<QFileDialog*>(w); f && f->isVisible()) d = f;
            return d != nullptr;
        }, 5000);
        return d;
    };
    // An ASSERT in here ends only the lambda, so the test checks HasFatalFailure() after each call
    // and stops there.
    const auto senha = [&](const QString& texto) {
        ModalRoute* d = dialogo(QStringLiteral("Senha do certificado"));
        ASSERT_TRUE(d);
        auto* e = d->findChild<QLineEdit*>(QStringLiteral("senha"));
        ASSERT_TRUE(e);
        e->setFocus();
        QTest::keyClicks(e, texto);
        QTest::keyClick(e, Qt::Key_Return);
        settle();
    };

    // Cancelled: the panel goes with the dialog, nothing changes.
    tecla(c->certificadoField()->edit(), Qt::Key_Return);
    QFileDialog* d = dialogoDeArquivos();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Selecione o arquivo"));
    foto(QStringLiteral("nfe_config_certificado_dialogo"));
    // Closes the file dialog as the user's cancel would. The password is not asked, so no route
    // may remain open.
    d->reject();
    ASSERT_TRUE(waitUntil([] { return ModalRoute::openRoutes().isEmpty(); }, 5000))
        << (ModalRoute::top() ? textos(ModalRoute::top()).toStdString() : std::string());
    EXPECT_FALSE(escolhido().has_value());

    // Selected and accepted, then the password.
    tecla(c->certificadoField()->edit(), Qt::Key_Return);
    d = dialogoDeArquivos();
    ASSERT_TRUE(d);
    // Selected in the list once the dialog has read the folder, as a click on its row would.
    // The file named in the dialog's field and its "Open" button pressed.
    auto* nomeArquivo = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(nomeArquivo);
    // Only the name is given, so the dialog resolves it against the folder it is showing. The last
    // round types the whole path and does not depend on that folder.
    nomeArquivo->setText(QFileInfo(arquivo).fileName());
    auto* botoes = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_TRUE(botoes && botoes->button(QDialogButtonBox::Open));
    // The dialog may be deleted after it is accepted, which would leave d dangling. The QPointer
    // turns null in that case, so it can be tested after the click.
    QPointer<QFileDialog> aberto(d);
    botoes->button(QDialogButtonBox::Open)->click();
    settle();
    // Closed, and deleted once its answer was read.
    ASSERT_TRUE(!aberto || !aberto->isVisible());
    senha(QStringLiteral("1234"));
    if (HasFatalFailure()) return;
    // Reading the file and closing the panel both happen after the password, so the wait asks for
    // the two together.
    ASSERT_TRUE(waitUntil([&] { return escolhido().has_value() && ModalRoute::openRoutes().isEmpty(); }, 10000))
        << (ModalRoute::top() ? textos(ModalRoute::top()).toStdString() : std::string());
    EXPECT_NE(c->certificadoField()->text(), QStringLiteral("Nenhum certificado selecionado"));

    // The path typed into the dialog's name field and Enter; the page has the keys afterwards.
    store.certificadoDigital.peek()->arquivo = std::nullopt;
    tecla(c->certificadoField()->edit(), Qt::Key_Return);
    d = dialogoDeArquivos();
    ASSERT_TRUE(d);
    auto* nome = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(nome);
    nome->setFocus();
    nome->setText(arquivo);
    QTest::keyClick(nome, Qt::Key_Return);
    senha(QStringLiteral("1234"));
    if (HasFatalFailure()) return;
    // The file content was cleared before this round, so a value here comes from the typed path
    // and not from the earlier choice.
    ASSERT_TRUE(waitUntil([&] { return escolhido().has_value() && ModalRoute::openRoutes().isEmpty(); }, 10000));
    // The window's keys are the page's again (no layer keeps them once the window is active).
    QWidget* foco = view.window.focusWidget();
    // focusWidget() can be null, and a widget outside the page would mean that the closed dialog
    // or panel still holds the keys. The name of the widget found is printed on failure.
    EXPECT_TRUE(foco && page->isAncestorOf(foco)) << (foco ? foco->objectName().toStdString() : std::string("none"));
}
