#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "app_module.h"
#include "db_test.h"
#include "modules/administrativo/autorizacao_obter_xml/components/autorizacao_obter_xml_expanded.h"
#include "modules/administrativo/autorizacao_obter_xml/services/autorizacao_obter_xml_service.h"
#include "modules/administrativo/base_centralizada/dispositivo_cliente_repository_local.h"
#include "modules/administrativo/dados_empresa/dados_empresa_page.h"
#include "modules/administrativo/dados_empresa/dados_empresa_repository_local.h"
#include "modules/administrativo/nfe_config/components/campo_texto_form_field.h"
#include "modules/administrativo/nfe_config/components/campos_configuracao_nfe.h"
#include "modules/administrativo/nfe_config/components/instituicao_financeira_pos_expanded.h"
#include "modules/administrativo/nfe_config/nfe_config_controller.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/administrativo/nfe_config/pages/nfe_config_page.h"
#include "modules/administrativo/nfe_config/services/certificado_digital_api_service.h"
#include "nota_fiscal_support.h"
#include "root_view.h"
#include "shared/certificado/certificado_digital_utils.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/form/checkbox_form_field.h"
#include "shared/components/form/numeric_up_down_form_field_widget.h"
#include "shared/components/widgets/drop_down_button_widget.h"
#include "test_pki.h"

namespace {

struct NuvemFalsa : ICertificadoDigitalApiService {
    std::optional<CertificadoDigitalLatestDto> ultimo;
    std::optional<CertificadoDigitalApiDto> contrato;
    std::optional<CertificadoDigitalLatestDto> latest(const QString&) override { return ultimo; }
    std::optional<CertificadoDigitalApiDto> get(const QString&, qint64) override { return contrato; }
};

class UiRoteirizada : public ICertificadoUi {
public:
    QString arquivo;
    std::optional<QString> senha;
    QStringList erros;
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

struct BaseAtiva : IBaseCentralizadaContext {
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return QStringLiteral("disp-1"); }
};

class Raiz : public AppModule {
public:
    explicit Raiz(std::shared_ptr<NuvemFalsa> n) : nuvem(std::move(n)) {}
    void binds(Injector& i) override
    {
        AppModule::binds(i);
        auto n = nuvem;
        i.bindLazySingleton<ICertificadoDigitalApiService>([n] { return n; });
    }
    std::shared_ptr<NuvemFalsa> nuvem;
};

QString textos(QWidget* w)
{
    QStringList out;
    if (!w) return {};
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->isVisibleTo(w) && !l->text().isEmpty()) out << l->text();
    return out.join(QLatin1Char('\n'));
}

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
        DbTest::SetUp();
        UiSound::setBeepErrorHandler([] {});
        db();
        DadosEmpresaDto e;
        e.nome = QStringLiteral("EMPRESA TESTE LTDA");
        e.cpfCnpj = QStringLiteral("11.222.333/0001-81");
        DadosEmpresaRepositoryLocal().save(e);
        shots = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR", workDir());
    }
    void TearDown() override
    {
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        DbTest::TearDown();
    }
    template <typename W>
    W* pagina()
    {
        W* p = nullptr;
        waitUntil([&] { return (p = dynamic_cast<W*>(view.router().currentPage())) != nullptr; }, 5000);
        return p;
    }
    // Pushed over the first screen, so that a save can close it.
    std::shared_ptr<Outcome<QVariant>> abrir(const QString& rota) { return startTask(view.router().push(rota)); }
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
    void tecla(QWidget* w, Qt::Key k)
    {
        w->setFocus();
        QTest::keyClick(w, k);
        settle();
    }
    QString pfx(const test_support::A1Options& o, const QString& nome)
    {
        return escrever(QByteArray::fromStdString(test_support::makeA1Pkcs12(test_support::sharedCa(), o)), nome);
    }
    QString escrever(const QByteArray& bytes, const QString& nome)
    {
        QFile f(workDir() + QLatin1Char('/') + nome);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }

    std::shared_ptr<NuvemFalsa> nuvem = std::make_shared<NuvemFalsa>();
    RootView view;
    QString shots;
};

}  // namespace

// Issuing off: everything grey, "Salvar" closes without a row. Then, by keyboard: issuing on,
// QR version 2 with its CSC row, a refused save that shows the field's message, every kind of
// certificate file, and a save that stores the row and closes.
TEST_F(NfeConfigPagesTest, NotaFiscalPeloTeclado)
{
    view.start(std::make_shared<Raiz>(nuvem), QSize(1280, 720));
    auto aberta = abrir(QStringLiteral("/nfe_config/"));
    auto* page = pagina<NfeConfigPage>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->campos() != nullptr; }));
    CamposConfiguracaoNfe* c = page->campos();
    EXPECT_FALSE(c->emissaoSwitch()->isChecked());
    EXPECT_TRUE(c->emissaoSwitch()->isEnabled());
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
    page = pagina<NfeConfigPage>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->campos() != nullptr; }));
    c = page->campos();
    auto ui = std::make_shared<UiRoteirizada>();
    c->setCertificadoUi(ui);
    view.window.activateWindow();
    tecla(c->emissaoSwitch(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return c->certificadoField()->isEnabled() && ModalRoute::openRoutes().isEmpty(); }));
    EXPECT_TRUE(c->emissaoSwitch()->isChecked());
    tecla(c->qrCodeField()->combo(), Qt::Key_Down);
    if (c->qrCodeField()->currentText() != QStringLiteral("Versão 2.0")) c->qrCodeField()->combo()->setCurrentIndex(0);
    ASSERT_TRUE(waitUntil([&] { return c->cscRow()->isVisibleTo(c); }));
    EXPECT_EQ(c->idCscField()->text(), QStringLiteral("1"));
    EXPECT_EQ(c->cscField()->text(), QString());

    // Each refused file leaves the working certificate as it was; legacy and modern exports pass.
    test_support::A1Options vencido;
    vencido.expired = true;
    test_support::A1Options outra;
    outra.cnpj = "99888777000155";
    test_support::A1Options legado;
    legado.legacy = true;
    const QByteArray bom = QByteArray::fromStdString(test_support::makeA1Pkcs12(test_support::sharedCa(), {}));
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
    NfeConfigStore& store = page->nfeConfig().store();
    const auto arquivo = [&] { return store.certificadoDigital.peek()->arquivo.peek(); };
    std::optional<QByteArray> emUso;
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        ui->arquivo = k.arquivo;
        ui->senha = QString::fromUtf8(k.senha);
        const int erros = int(ui->erros.size());
        const int aberturas = ui->aberturas;
        tecla(c->certificadoField()->edit(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return ui->aberturas > aberturas && ModalRoute::openRoutes().isEmpty() &&
                                           (ui->erros.size() > erros || arquivo() != emUso); }, 10000));
        if (k.erro) {
            ASSERT_EQ(ui->erros.size(), erros + 1);
            EXPECT_EQ(ui->erros.back(), QString::fromUtf8(k.erro));
            EXPECT_EQ(arquivo(), emUso);
        } else {
            EXPECT_EQ(ui->erros.size(), erros);
            ASSERT_TRUE(arquivo().has_value());
            emUso = arquivo();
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
    ASSERT_TRUE(waitUntil([&] { return c->cscField()->errorText().has_value() && ModalRoute::openRoutes().isEmpty(); }));
    EXPECT_EQ(*c->cscField()->errorText(), QStringLiteral("Campo obrigatório"));
    EXPECT_FALSE(aberta->done);
    c->cscField()->edit()->setFocus();
    QTest::keyClicks(c->cscField()->edit(), QStringLiteral("CSC0123"));
    settle();
    EXPECT_FALSE(c->cscField()->errorText().has_value()) << "validated again on every change";
    EXPECT_EQ(store.csc.peek(), QStringLiteral("CSC0123"));
    foto(QStringLiteral("nfe_config_ligada_v2"));

    page->salvarButton()->click();
    ASSERT_TRUE(waitUntil([&] { return aberta->done; }, 5000));
    const std::optional<NfeConfigDto> linha = NfeConfigService().getFirst();
    ASSERT_TRUE(linha.has_value());
    EXPECT_TRUE(linha->habilitada());
    EXPECT_EQ(linha->versaoQrCode, EnumVersaoQrCode::versao2);
    EXPECT_EQ(linha->idCsc, 1);
    EXPECT_EQ(linha->csc, QStringLiteral("CSC0123"));
    ASSERT_TRUE(linha->certificadoDigital.has_value());
    EXPECT_EQ(linha->certificadoDigital->certificadoDigitalArquivo, bom);
    EXPECT_EQ(linha->motivoCancelamentoNfce, QStringLiteral("Operação cancelada pelo cliente"));
}
