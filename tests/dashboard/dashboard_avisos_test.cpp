// The home screen's notices over the NF-e settings: contingency, a newer certificate in the
// cloud, the sale-screen tile and the minimum version.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include "utilvano/utils/encrypt.h"

#include "component_test.h"
#include "db_test.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "shared/dtos/customizacao_app.h"
#include "modules/configuracoes/configuracoes_menu.h"
#include "modules/dashboard/certificado_digital_disponivel.h"
#include "modules/dashboard/dashboard_controller.h"
#include "modules/dashboard/dashboard_dialogs.h"
#include "modules/dashboard/dashboard_module.h"
#include "modules/dashboard/dashboard_page.h"
#include "shared/dtos/customizacao_app.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqlite_database.h"
#include "test_pki.h"

namespace avisos_test {

// One fixed moment for the stored rows and the expected texts: the dialogs show it as "20/11/2026
// 08:15".
const QDateTime kEntrada(QDate(2026, 11, 20), QTime(8, 15));

// Runs a task to its end with the event loop going; its error is thrown here.
template <typename T>
T esperar(QCoro::Task<T> tarefa)
{
    // The result object carries three things read in a fixed order: done, then error, then value.
    // The value exists only when the task ended without an error.
    auto saida = startTask(std::move(tarefa));
    // Gives up after ten seconds with a plain runtime_error, so a task that hangs is not mistaken
    // for the AppException some tests expect.
    if (!waitUntil([&] { return saida->done; }, 10000)) throw std::runtime_error("a tarefa não terminou");
    if (saida->error) std::rethrow_exception(saida->error);
    // A void task has no value to unpack; if constexpr leaves this line out of that instantiation,
    // which would not compile otherwise.
    if constexpr (!std::is_void_v<T>) return std::move(*saida->value);
}

// Searches all descendants and returns the first label whose entire text is equal, or null. A
// label that merely contains the text does not count, so callers spell out line breaks and final
// stops too.
QLabel* rotuloComTexto(QWidget* w, const QString& texto)
{
    for (auto* l : w->findChildren<QLabel*>())
        if (l->text() == texto) return l;
    return nullptr;
}

// The single config_nfe row with a certificate, NFC-e on and in contingency.
void semearNfe(Database& db, const QString& uuid = QStringLiteral("uuid-antigo"), bool nfc = true)
{
    // The password and the CSC go in as plain text and the certificate is just the two bytes 01
    // 02, enough to be read back but not to be opened. Code 9 is contingency, as the first test
    // reads it. The five placeholders are, in order, creation time, expiry a year later, entry
    // into contingency, the NFC-e switch and the certificate's uuid.
    db.execute(QStringLiteral("INSERT INTO config_nfe (id_config_nfe, data_hora_criado, senha, vencimento, sujeito, "
                              "certificado_digital_arquivo, id_csc, csc, motivo_cancelamento_nfce, tipo_emissao_nfce, "
                              "justificativa_contingencia_nfce, serie_nfce, ultimo_numero_nfce, data_hora_entrada_em_contingencia, "
                              "nfc_habilitada, uuid_certificado_digital, serie_nfe, ultimo_numero_nfe) "
                              "VALUES ('nfe1', ?, 'senha-antiga', ?, 'ANTIGO', X'0102', 7, 'CSC-ANTIGO', 'x', 9, "
                              "'Sem internet no momento', 1, 42, ?, ?, ?, 1, 3)"),
               {DbTime::toText(kEntrada), DbTime::toText(kEntrada.addYears(1)), DbTime::toText(kEntrada), nfc ? 1 : 0, uuid});
}

// The account service's certificates from memory; counts the calls.
class ApiFake : public ICertificadoDigitalApiService {
public:
    // An empty optional here or in the next field stands for a service that has nothing to offer.
    std::optional<CertificadoDigitalLatestDto> ultimo;
    std::optional<CertificadoDigitalApiDto> certificado;
    int chamadas = 0;
    // Affects latest() alone; get() goes on answering.
    bool falhar = false;
    std::optional<CertificadoDigitalLatestDto> latest(const QString& cnpj) override
    {
        // Counted before the failure is thrown, so a call that fails is still a call made.
        ++chamadas;
        cnpjs << cnpj;
        if (falhar) throw AppException(QStringLiteral("Não foi possível se comunicar com o servidor."));
        return ultimo;
    }
    std::optional<CertificadoDigitalApiDto> get(const QString&, qint64 id) override
    {
        ++chamadas;
        // The id is recorded so a test can check that the certificate asked for is the one
        // latest() announced.
        ids << id;
        return certificado;
    }
    QStringList cnpjs;
    QList<qint64> ids;
};

// A good answer: the password opens the PKCS#12 file, the file carries the company's CNPJ and is
// within its validity. CSC and CSC id are left unset. The cases further down spoil one part of it
// at a time.
CertificadoDigitalApiDto certificadoDaNuvem(const char* senha = "1234")
{
    CertificadoDigitalApiDto c;
    c.nome = QStringLiteral("EMPRESA TESTE LTDA:11222333000181");
    // Just the date stated by the answer. The expired case below leaves it in 2027 and swaps the
    // file, so the refusal there has to come from the file's own dates.
    c.vencimento = QDateTime(QDate(2027, 12, 1), QTime(0, 0));
    c.senha = QString::fromLatin1(senha);
    c.uuid = QStringLiteral("uuid-novo");
    test_support::A1Options o;
    c.certificadoDigital = QByteArray::fromStdString(test_support::makeA1Pkcs12(test_support::sharedCa(), o));
    return c;
}

// A controller over the real NF-e service and the test's database, with the company data and the
// account service replaced by members each test can change at will.
class CertificadoTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db();
        CertificadoDigitalDisponivelController::Fontes f;
        // Reads the member at each call, so the company assigned a few lines below counts even
        // though the controller is built before it.
        f.dadosEmpresa = [this]() -> std::optional<DadosEmpresaDto> { return empresa; };
        f.nfeConfig = service;
        // The controller and the test share this object; changing its answers later needs no new
        // controller.
        f.api = api;
        controller = std::make_shared<CertificadoDigitalDisponivelController>(f);
        empresa = DadosEmpresaDto{};
        empresa->cpfCnpj = QStringLiteral("11222333000181");
        // The uuid differs from the seeded "uuid-antigo", so by default there is a newer
        // certificate, under id 55.
        api->ultimo = CertificadoDigitalLatestDto{55, std::nullopt, QStringLiteral("uuid-novo")};
        api->certificado = certificadoDaNuvem();
    }
    std::optional<DadosEmpresaDto> empresa;
    std::shared_ptr<NfeConfigService> service = std::make_shared<NfeConfigService>();
    std::shared_ptr<ApiFake> api = std::make_shared<ApiFake>();
    std::shared_ptr<CertificadoDigitalDisponivelController> controller;
};

}  // namespace avisos_test

using namespace avisos_test;

// The record reads and writes its columns; the others of the row stay; its text form leaves out
// CSC, password and file.
TEST_F(CertificadoTest, RegistroDaNfeLidoGravadoESemSegredosNoTexto)
{
    semearNfe(db());
    std::optional<NfeConfigDto> c = service->getFirst();
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->habilitada());
    EXPECT_EQ(c->tipoEmissaoNfce, EnumTipoEmissaoNfce::contingencia);
    EXPECT_EQ(c->dataHoraEntradaEmContingencia, kEntrada);
    EXPECT_EQ(c->idCsc, 7);
    EXPECT_EQ(c->csc, QStringLiteral("CSC-ANTIGO"));
    ASSERT_TRUE(c->certificadoDigital);
    // The length is passed explicitly, so the comparison covers exactly these two bytes.
    EXPECT_EQ(c->certificadoDigital->certificadoDigitalArquivo, QByteArray("\x01\x02", 2));
    const QString texto = c->toString();
    for (const char* segredo : {"CSC-ANTIGO", "senha-antiga"}) EXPECT_FALSE(texto.contains(QString::fromLatin1(segredo))) << segredo;
    // The uuid does appear, which shows that the secrets are left out on purpose and the text is
    // not simply empty.
    EXPECT_TRUE(texto.contains(QStringLiteral("uuid-antigo")));

    // Leaves contingency and saves the whole record. The row below must show these two columns
    // changed and the rest as seeded.
    c->tipoEmissaoNfce = EnumTipoEmissaoNfce::normal;
    c->dataHoraEntradaEmContingencia.reset();
    service->saveOrUpdate(*c);
    const Row linha = db().query(QStringLiteral("SELECT * FROM config_nfe")).front();
    // 1 is normal emission, against the 9 the row was seeded with.
    EXPECT_EQ(linha.integer(u"tipo_emissao_nfce"), 1);
    EXPECT_TRUE(linha.isNull(u"data_hora_entrada_em_contingencia"));
    // The justification stays although the contingency it explained is over.
    EXPECT_EQ(linha.text(u"justificativa_contingencia_nfce"), QStringLiteral("Sem internet no momento"));
    // The last number used must survive a save of the settings, since numbering continues from it.
    EXPECT_EQ(linha.integer(u"ultimo_numero_nfce"), 42);

    // A default-constructed record is refused with an exception rather than silently accepted.
    NfeConfigDto novo;
    EXPECT_THROW(service->saveOrUpdate(novo), AppException);
}

// Walks one row through the states that decide the answer: no row, NFC-e off, an older uuid, a
// null uuid, the same uuid, nothing in the cloud and a cloud that fails. Each step changes a
// single thing from the one before.
TEST_F(CertificadoTest, NovoCertificadoSoComNfceLigadaEUuidDiferente)
{
    EXPECT_FALSE(esperar(controller->temNovoCertificadoDigitalDisponivel()));  // no settings
    semearNfe(db(), QStringLiteral("uuid-antigo"), false);
    EXPECT_FALSE(esperar(controller->temNovoCertificadoDigitalDisponivel()));
    EXPECT_EQ(api->chamadas, 0) << "NFC-e off: the cloud is not asked";

    db().execute(QStringLiteral("UPDATE config_nfe SET nfc_habilitada = 1"));
    // NFC-e is now on and "uuid-antigo" differs from "uuid-novo", so a certificate is available.
    EXPECT_TRUE(esperar(controller->temNovoCertificadoDigitalDisponivel()));
    // value(0) gives an empty string if no call was made, which fails the comparison instead of
    // reading past the list.
    EXPECT_EQ(api->cnpjs.value(0), QStringLiteral("11222333000181"));
    // A row that never recorded a uuid counts as different, so the certificate is offered.
    db().execute(QStringLiteral("UPDATE config_nfe SET uuid_certificado_digital = NULL"));
    EXPECT_TRUE(esperar(controller->temNovoCertificadoDigitalDisponivel()));
    db().execute(QStringLiteral("UPDATE config_nfe SET uuid_certificado_digital = 'uuid-novo'"));
    EXPECT_FALSE(esperar(controller->temNovoCertificadoDigitalDisponivel()));
    // With no certificate in the cloud the answer is a plain no.
    api->ultimo.reset();
    EXPECT_FALSE(esperar(controller->temNovoCertificadoDigitalDisponivel()));
    // A communication failure reaches the caller as an exception; it is not turned into "nothing
    // new".
    api->falhar = true;
    EXPECT_THROW(esperar(controller->temNovoCertificadoDigitalDisponivel()), AppException);
}

// What the update writes, and that nothing is written when there is nothing sound to take.
TEST_F(CertificadoTest, AtualizacaoGravaSoUmCertificadoQueAbre)
{
    using R = CertificadoDigitalDisponivelController::Resultado;
    semearNfe(db());
    // Queries again on each call, so every check reads what is in the database at that moment.
    const auto linha = [this] { return db().query(QStringLiteral("SELECT * FROM config_nfe")).front(); };

    // Each case spoils one part of an otherwise good answer and names the exact message expected,
    // which tells which check refused it.
    struct Caso {
        const char* nome;
        std::function<void(ApiFake&)> preparar;
        const char* erro;
    } falhas[] = {
        {"sem certificado na nuvem", [](ApiFake& a) { a.ultimo.reset(); }, "Nenhum certificado digital disponível."},
        {"resposta vazia", [](ApiFake& a) { a.certificado.reset(); }, "Não foi possível obter o certificado digital."},
        {"arquivo vazio", [](ApiFake& a) { a.certificado->certificadoDigital.clear(); }, "Não foi possível obter o certificado digital."},
        {"senha errada", [](ApiFake& a) { a.certificado->senha = QStringLiteral("errada"); },
         "O certificado digital recebido não pôde ser aberto com a sua senha."},
        {"não é um pfx", [](ApiFake& a) { a.certificado->certificadoDigital = QByteArray("-----BEGIN CERTIFICATE-----"); },
         "O certificado digital recebido não pôde ser aberto com a sua senha."},
        {"vencido",
         [](ApiFake& a) {
             test_support::A1Options o;
             // Only the file is expired; its password and its CNPJ are still right, so the
             // validity check alone can refuse it.
             o.expired = true;
             a.certificado->certificadoDigital = QByteArray::fromStdString(test_support::makeA1Pkcs12(test_support::sharedCa(), o));
         },
         "Certificado digital está vencido."},
        {"de outra empresa",
         [](ApiFake& a) {
             test_support::A1Options o;
             // The name in the answer still shows the company's CNPJ, 11222333000181. The mismatch
             // is inside the certificate, so that is where the comparison has to look.
             o.cnpj = "99888777000155";
             a.certificado->certificadoDigital = QByteArray::fromStdString(test_support::makeA1Pkcs12(test_support::sharedCa(), o));
         },
         "O CNPJ deste certificado não confere com o da empresa cadastrada."},
    };
    for (const Caso& c : falhas) {
        SCOPED_TRACE(c.nome);
        // The previous case left its damage in the shared fake, so both answers are restored
        // before the next one is applied.
        api->ultimo = CertificadoDigitalLatestDto{55, std::nullopt, QStringLiteral("uuid-novo")};
        api->certificado = certificadoDaNuvem();
        c.preparar(*api);
        try {
            esperar(controller->atualizarCertificadoDigitalFromApi());
            // Reached when the update raised nothing. It records the failure without stopping, so
            // the remaining cases still run.
            ADD_FAILURE() << "no failure";
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.erro));
        }
        // Both columns keep their seeded values after each failure: the checks come before the
        // first write.
        EXPECT_EQ(linha().text(u"uuid_certificado_digital"), QStringLiteral("uuid-antigo"));
        EXPECT_EQ(linha().text(u"senha"), QStringLiteral("senha-antiga"));
    }

    // No CSC id and a blank CSC in the answer keep the stored ones.
    api->ultimo = CertificadoDigitalLatestDto{55, std::nullopt, QStringLiteral("uuid-novo")};
    api->certificado = certificadoDaNuvem();
    api->certificado->csc = QStringLiteral("   ");
    EXPECT_EQ(esperar(controller->atualizarCertificadoDigitalFromApi()), R::atualizado);
    // 55 is the id latest() announced, so the download asks for that certificate.
    EXPECT_EQ(api->ids.last(), 55);
    Row r = linha();
    EXPECT_EQ(r.text(u"uuid_certificado_digital"), QStringLiteral("uuid-novo"));
    EXPECT_EQ(Encrypt::decrypt(r.text(u"senha")), QStringLiteral("1234")) << "stored encrypted";
    // The file is stored byte for byte as received, and not encrypted like the password.
    EXPECT_EQ(r.value(u"certificado_digital_arquivo").toByteArray(), api->certificado->certificadoDigital);
    EXPECT_EQ(r.integer(u"id_csc"), 7);
    // The seed held this CSC in plain text. The value is kept, but saving the record wrote it back
    // encrypted.
    EXPECT_EQ(Encrypt::decrypt(r.text(u"csc")), QStringLiteral("CSC-ANTIGO")) << "stored encrypted";
    EXPECT_EQ(r.integer(u"tipo_emissao_nfce"), 9) << "contingency is not this update's business";

    // The same uuid by now: nothing written, and the caller is told so.
    db().execute(QStringLiteral("UPDATE config_nfe SET senha = 'outra'"));
    // A CSC id and a CSC are offered now, but the stored uuid already equals the cloud's, so they
    // must not be taken yet.
    api->certificado->idCsc = 9;
    api->certificado->csc = QStringLiteral("CSC-NOVO");
    EXPECT_EQ(esperar(controller->atualizarCertificadoDigitalFromApi()), R::jaAtualizado);
    // "outra" was put there as a marker; any write of the record would have replaced it with the
    // certificate's password.
    EXPECT_EQ(linha().text(u"senha"), QStringLiteral("outra"));

    // With a differing uuid the same answer is taken in full: id 9 replaces 7 and "CSC-NOVO"
    // replaces "CSC-ANTIGO".
    db().execute(QStringLiteral("UPDATE config_nfe SET uuid_certificado_digital = 'x'"));
    EXPECT_EQ(esperar(controller->atualizarCertificadoDigitalFromApi()), R::atualizado);
    EXPECT_EQ(linha().integer(u"id_csc"), 9);
    EXPECT_EQ(Encrypt::decrypt(linha().text(u"csc")), QStringLiteral("CSC-NOVO"));
}

// "ATUALIZAR": a failure is shown and the dialog stays; a success says so and closes it.
TEST_F(CertificadoTest, DialogoMostraErroEFicaOuConfirmaEFecha)
{
    AppTheme::apply(CustomizacaoApp::padrao());
    semearNfe(db());
    QWidget janela;
    janela.resize(900, 650);
    janela.show();
    bool fechou = false;
    // The lambda captures nothing and takes all it needs as parameters. Parameters are copied into
    // the coroutine's frame, while captures would live in the temporary lambda, gone at the end of
    // this statement with the coroutine still suspended. show() finishes when the dialog closes,
    // so the flag marks that moment.
    detach([](QWidget* w, std::shared_ptr<CertificadoDigitalDisponivelController> c, bool* f) -> QCoro::Task<void> {
        co_await CertificadoDigitalDisponivelDialog::show(w, c);
        *f = true;
    }(&janela, controller, &fechou));
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
    // Kept to tell later that this same dialog is on top again, and not a new one.
    ModalRoute* dialogo = ModalRoute::top();
    dialogo->tapOutside();
    settle();
    EXPECT_FALSE(dialogo->isClosed()) << "not dismissed by a tap outside";
    janela.grab().save(QStringLiteral("/tmp/dashboard_certificado_disponivel.png"));

    // The certificate can no longer be opened, so the controller throws and the dialog has an
    // error to show.
    api->certificado->senha = QStringLiteral("errada");
    dialogo->findChild<QPushButton*>(QStringLiteral("btn atualizar certificado digital"))->click();
    ASSERT_TRUE(waitUntil([] { return qobject_cast<ErrorDialog*>(ModalRoute::top()) != nullptr; }, 5000));
    ModalRoute::top()->dismiss();
    // Closing the error uncovers the original dialog, still open and still awaited by the task
    // above.
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == dialogo; }));
    EXPECT_FALSE(fechou);

    // The answer is good again and the same button is pressed, so a failed attempt must leave it
    // usable.
    api->certificado = certificadoDaNuvem();
    dialogo->findChild<QPushButton*>(QStringLiteral("btn atualizar certificado digital"))->click();
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() && rotuloComTexto(ModalRoute::top(), QStringLiteral("Certificado digital atualizado.")); },
                          5000));
    janela.grab().save(QStringLiteral("/tmp/dashboard_certificado_atualizado.png"));
    // The dialog goes away after the success message is dismissed, and the awaiting task then sets
    // the flag.
    ModalRoute::top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return fechou; }));
    EXPECT_EQ(db().query(QStringLiteral("SELECT uuid_certificado_digital FROM config_nfe")).front().text(u"uuid_certificado_digital"),
              QStringLiteral("uuid-novo"));
}

namespace avisos_test {

// The dashboard's collaborators as the contingency and the tile need them.
class AmbienteContingencia : public IDashboardAmbiente {
public:
    // What nfeConfig() answers, copied out at each call. The controller sees a change here once it
    // loads again.
    std::optional<NfeConfigDto> nfe;
    // Successful saves only, in order.
    std::vector<NfeConfigDto> salvos;
    bool falharSalvar = false;
    // Empty until setModoOffline is called, so a test can tell "never called" from "set to false".
    std::optional<bool> modoOffline;
    // Answered by hasToUpdate(): the running version is under the minimum.
    bool abaixoMinima = false;
    int versaoMinimaRegistrada = 0;
    QCoro::Task<bool> verificaOperadorLogado() override { co_return true; }
    void irParaLogin() override {}
    bool dadosEmpresaCarregados() override { return true; }
    void carregarDadosEmpresa() override {}
    QCoro::Task<std::optional<NfeConfigDto>> nfeConfig() override
    {
        std::optional<NfeConfigDto> copia = nfe;  // a member named in co_return would be moved from
        co_return copia;
    }
    QCoro::Task<void> salvarNfeConfig(NfeConfigDto c) override
    {
        // Thrown before the record is added, so a failed save leaves no trace in salvos. Whoever
        // awaits the task receives the exception.
        if (falharSalvar) throw AppException(QStringLiteral("Não foi possível salvar as configurações da NF-e."));
        salvos.push_back(c);
        co_return;
    }
    void setModoOffline(bool v) override { modoOffline = v; }
    std::optional<bool> hideValoresDashboardSalvo() override { return false; }
    void salvarHideValoresDashboard(bool) override {}
    QCoro::Task<bool> needUpdate() override { co_return false; }
    QCoro::Task<bool> hasToUpdate() override { co_return abaixoMinima; }
    QCoro::Task<void> registrarVersaoMinima() override
    {
        ++versaoMinimaRegistrada;
        co_return;
    }
    void enviarLogsApi() override {}
};

// The least the contingency flow needs: an id, NFC-e switched on, the emission type and the moment
// it began. The dialogs derive their "Em contingência desde" line from that last one.
NfeConfigDto nfeEmContingencia()
{
    NfeConfigDto c;
    c.base.id = QStringLiteral("nfe1");
    c.nfcHabilitada = true;
    c.tipoEmissaoNfce = EnumTipoEmissaoNfce::contingencia;
    c.dataHoraEntradaEmContingencia = kEntrada;
    return c;
}

}  // namespace avisos_test

TEST(DashboardContingenciaTest, RemoverContingenciaEVersaoMinima)
{
    auto amb = std::make_shared<AmbienteContingencia>();
    DashboardController c(amb);
    EXPECT_TRUE(c.isContingencia) << "the box starts ticked";
    EXPECT_THROW(esperar(c.removerNfeConfigEmContingencia()), AppException) << "nothing loaded yet";

    // Set before load(), which takes both the settings and the version flag from the environment.
    amb->nfe = nfeEmContingencia();
    amb->abaixoMinima = true;
    esperar(c.load());
    esperar(c.removerNfeConfigEmContingencia());
    ASSERT_EQ(amb->salvos.size(), 1u);
    EXPECT_EQ(amb->salvos[0].tipoEmissaoNfce, EnumTipoEmissaoNfce::normal);
    EXPECT_FALSE(amb->salvos[0].dataHoraEntradaEmContingencia);
    // Ending contingency also switches offline mode off, beside saving the record.
    EXPECT_EQ(amb->modoOffline, std::optional<bool>(false));
    // The text form shows the version flag and, nested, the loaded record.
    EXPECT_TRUE(c.toString().contains(QStringLiteral("hasToUpdate: true,\nnfeConfigDto: NfeConfigDto(")));

    // The minimum version is kept only when the running one is below it.
    EXPECT_TRUE(esperar(c.estaAbaixoDaVersaoMinima()));
    EXPECT_EQ(amb->versaoMinimaRegistrada, 1);
    amb->abaixoMinima = false;
    // The flag was changed in the environment; the controller has to load again to notice it.
    esperar(c.load());
    EXPECT_FALSE(esperar(c.estaAbaixoDaVersaoMinima()));
    // Still 1: the second question was answered no and registered nothing.
    EXPECT_EQ(amb->versaoMinimaRegistrada, 1);
}

// Unticked and confirmed ends contingency; "IGNORAR" keeps it whatever the box says; a failed
// save is shown and the dialog stays.
TEST(DashboardContingenciaTest, DialogoIgnorarConfirmarEFalha)
{
    AppTheme::apply(CustomizacaoApp::padrao());
    auto amb = std::make_shared<AmbienteContingencia>();
    amb->nfe = nfeEmContingencia();
    auto controller = std::make_shared<DashboardController>(amb);
    esperar(controller->load());
    QWidget janela;
    janela.resize(900, 650);
    janela.show();
    // The caller supplies this sentence and the dialog shows it as given, so the 25 need not agree
    // with the entry date.
    const QString texto = QStringLiteral("A emissão da NFC-e está em contingência offline a 25 dias.");
    const auto abrir = [&] {
        esperar(AvisoDiasEmContingenciaDialog::show(&janela, controller, texto));  // returns once open
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // lambda that returns one. The caller asserts the pointer instead.
        EXPECT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
        return ModalRoute::top();
    };

    ModalRoute* d = abrir();
    ASSERT_TRUE(d);
    EXPECT_TRUE(rotuloComTexto(d, texto));
    // This second line is not passed in; it comes from the loaded settings.
    EXPECT_TRUE(rotuloComTexto(d, QStringLiteral("Em contingência desde 20/11/2026 08:15")));
    auto* caixa = d->findChild<QCheckBox*>();
    ASSERT_TRUE(caixa);
    EXPECT_TRUE(caixa->isChecked());
    janela.grab().save(QStringLiteral("/tmp/dashboard_contingencia.png"));
    // Unticking changes the controller at once but saves nothing; saving waits for the confirm
    // button.
    caixa->click();
    EXPECT_FALSE(controller->isContingencia);
    d->findChild<QPushButton*>(QStringLiteral("btn ignorar contingencia"))->click();
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));
    // Ignoring discards the unticked choice, so the next opening starts ticked again.
    EXPECT_TRUE(controller->isContingencia);
    EXPECT_TRUE(amb->salvos.empty());

    // Confirmed with the box still ticked: only closes.
    d = abrir();
    d->findChild<QPushButton*>(QStringLiteral("btn confirmar contingencia"))->click();
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));
    EXPECT_TRUE(amb->salvos.empty());

    // From here the save throws. The box must be unticked first, since confirming with it ticked
    // never reaches the save.
    amb->falharSalvar = true;
    d = abrir();
    d->findChild<QCheckBox*>()->click();
    d->findChild<QPushButton*>(QStringLiteral("btn confirmar contingencia"))->click();
    ASSERT_TRUE(waitUntil([] { return qobject_cast<ErrorDialog*>(ModalRoute::top()) != nullptr; }));
    EXPECT_TRUE(rotuloComTexto(ModalRoute::top(), QStringLiteral("Não foi possível salvar as configurações da NF-e.")));
    ModalRoute::top()->dismiss();
    // With the error dismissed the same dialog is on top, ready for another attempt.
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == d; }));
    EXPECT_FALSE(d->isClosed());

    amb->falharSalvar = false;
    // Confirmed again without touching the box: the unticked choice survived the failed save.
    d->findChild<QPushButton*>(QStringLiteral("btn confirmar contingencia"))->click();
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));
    // One entry, from the second attempt; the failed one was never recorded.
    ASSERT_EQ(amb->salvos.size(), 1u);
    EXPECT_EQ(amb->salvos[0].tipoEmissaoNfce, EnumTipoEmissaoNfce::normal);
    EXPECT_EQ(amb->modoOffline, std::optional<bool>(false));
}

namespace avisos_test {

// A dashboard page whose contingency days and opened routes are under the test's control. The
// page's callbacks hold a pointer to this object, so it has to outlive the page; the tests declare
// it before the window that owns the page.
struct TelaCaixa {
    std::shared_ptr<AmbienteContingencia> amb = std::make_shared<AmbienteContingencia>();
    // The days verificarContingencia answers. The sale-screen test uses -1 as a value that lets
    // the tile through.
    int dias = -1;
    QStringList abertas;
    std::shared_ptr<DashboardController> controller;
    DashboardPage* page(QWidget* janela)
    {
        controller = std::make_shared<DashboardController>(amb);
        // Built with the controller alone; the three cards and the alerts are filled in by name
        // below, and the last three stay null.
        DashboardManager m{controller, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        class ServicoVazio : public IDashboardService {
        public:
            QCoro::Task<TotalVendasHoje> getTotalVendasHoje() override { co_return TotalVendasHoje{}; }
            QCoro::Task<TotaisCaixaAtual> getTotaisCaixaAtual() override { co_return TotaisCaixaAtual{}; }
            QCoro::Task<TotalAReceber> getTotalAReceber() override { co_return TotalAReceber{}; }
            QCoro::Task<int> getQtdProdutosComEstoqueMenorMinimo() override { co_return 0; }
            QCoro::Task<int> getQtdNotasContingenciaOffline(QString) override { co_return 0; }
        };
        auto s = std::make_shared<ServicoVazio>();
        m.totalVendasHoje = std::make_shared<TotalVendasHojeCardController>(s);
        m.totaisCaixaAtual = std::make_shared<TotaisCaixaAtualCardController>(s);
        m.totalAReceber = std::make_shared<TotalAReceberCardController>(s);
        m.alertas = std::make_shared<DashboardAlertasController>(s, amb, [] { return QStringLiteral("d"); });
        DashboardPageAmbiente a;
        a.nomeAplicativo = [] { return QStringLiteral("Tarmelo"); };
        a.isAdmin = [] { return true; };
        a.rotaExiste = [](const QString&) { return true; };
        // Records the path instead of navigating, so a test can see which page a tile would have
        // opened.
        a.abrir = [this](const QString& p) -> QCoro::Task<void> {
            abertas << p;
            co_return;
        };
        // Reads the field when asked, so a test can change the days between two taps on the same
        // page.
        a.verificarContingencia = [this]() -> QCoro::Task<int> { co_return dias; };
        // The window is the parent and deletes the page, so callers do not.
        return new DashboardPage(m, a, janela);
    }
};

}  // namespace avisos_test

// Up to 29 days in contingency the tile opens the sale screen; from 30 the dialog, with the days.
TEST(DashboardContingenciaTest, CaixaRecusadoDe30DiasEmDiante)
{
    AppTheme::apply(CustomizacaoApp::padrao());
    TelaCaixa tela;
    tela.amb->nfe = nfeEmContingencia();
    QWidget janela;
    janela.resize(900, 650);
    auto* page = tela.page(&janela);
    page->resize(janela.size());
    janela.show();
    QApplication::processEvents();
    // 29 is the last number of days that still opens the sale screen; 30 follows after the loop.
    for (int dias : {-1, 29}) {
        tela.dias = dias;
        esperar(page->abrirCaixa());
        // If nothing was opened the index is -1 and value() gives an empty string, so the check
        // fails cleanly and prints the days.
        EXPECT_EQ(tela.abertas.value(tela.abertas.size() - 1), QStringLiteral("/pdv/")) << dias;
        // Emptied in each round so the next check, and the one for 30 days, cannot be satisfied by
        // an earlier tap.
        tela.abertas.clear();
        settle();
        QTest::qWait(420);  // the action gate reopens
    }
    tela.dias = 30;
    esperar(page->abrirCaixa());
    // The dialog takes the place of the navigation; at 30 days no route is opened at all.
    EXPECT_TRUE(tela.abertas.isEmpty());
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
    EXPECT_TRUE(rotuloComTexto(ModalRoute::top(), QStringLiteral("A emissão da NFC-e está em contingência offline a 30 dias.\n"
                                                                 "Para utilizar o Caixa desabilite a contingência offline.")));
    EXPECT_TRUE(rotuloComTexto(ModalRoute::top(), QStringLiteral("Em contingência desde 20/11/2026 08:15")));
    janela.grab().save(QStringLiteral("/tmp/dashboard_caixa_contingencia.png"));
    ModalRoute::top()->findChild<QPushButton*>(QStringLiteral("btn ignorar contingencia"))->click();
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));
}

// Tiles and card taps exist only for pages of the route tables.
TEST(DashboardRotasTest, SoRotasQueExistem)
{
    // Each pair is a path and whether it must resolve. "/relatorios/" and "/relatorios/vendas"
    // exist while "/relatorios/nao_existe" does not, so a known module prefix is not enough: the
    // page itself has to be in the tables.
    struct Caso {
        const char* rota;
        bool existe;
    } casos[] = {{"/pdv/", true}, {"/configuracoes/release_notes/", true}, {"/produto/", true}, {"/dashboard/", true},
                 {"/configuracoes/", true}, {"/configuracoes/cidade/buscar", true}, {"/configuracoes/cidade/", true}, {"/cliente/", true},
                 {"/relatorios/", true}, {"/relatorios/vendas", true}, {"/relatorios/nao_existe", false}, {"/mesas_comandas/", true}, {"/mesas_comandas/finalizar_comandas", true}, {"/mesas_comandas/nao_existe", false},
                 {"/pdv/nao_existe", false}};
    // Reports each wrong path by name and goes on, so one run shows all the differences.
    for (const Caso& c : casos) EXPECT_EQ(DashboardModule::rotaExiste(QString::fromLatin1(c.rota)), c.existe) << c.rota;
}

// The settings menu's entries whose pages are mounted today; the rest appear as their modules land.
TEST(DashboardRotasTest, OMenuDeConfiguracoesSoTemPaginasQueExistem)
{
    QStringList titulos;
    // An entry counts when it has a route and either that route or its alternative resolves. One
    // with an empty route is passed over, whatever its alternative says.
    for (const ConfiguracoesEntrada& e : ConfiguracoesMenu::entradas())
        if (!e.rota.isEmpty() && (DashboardModule::rotaExiste(e.rota) || DashboardModule::rotaExiste(e.rotaAlternativa)))
            titulos << e.titulo;
    // Checks inclusion only: more titles do not break the test, and a missing one is reported with
    // the full list found.
    for (const char* t : {"Dados da empresa", "Restrições de acesso", "Nota fiscal", "Crediário", "Grupos e subgrupos", "Unidades", "Impressora",
                          "Backup", "Configuração fiscal padrão", "Inutilização de nota fiscal", "Cidades", "Configurações do dispositivo"})
        EXPECT_TRUE(titulos.contains(QString::fromUtf8(t))) << t << " em " << titulos.join(", ").toStdString();
}

// Half a second after opening: the contingency warning from 2 whole days on, not at 1.
TEST(DashboardContingenciaTest, AvisoAoAbrirDeDoisDiasEmDiante)
{
    AppTheme::apply(CustomizacaoApp::padrao());
    // The two sides of the limit, each with its own environment, controller and window, so nothing
    // shown in the first round carries over to the second.
    for (int dias : {1, 2}) {
        SCOPED_TRACE(dias);
        TelaCaixa tela;
        tela.amb->nfe = nfeEmContingencia();
        tela.dias = dias;
        QWidget janela;
        janela.resize(900, 650);
        auto* page = tela.page(&janela);
        page->resize(janela.size());
        janela.show();
        esperar(page->iniciar());
        // Longer than the half second the page waits. For 1 day the test has to prove that nothing
        // appears, and an absence cannot be polled for, so a fixed wait is used.
        QTest::qWait(700);
        if (dias == 1) {
            EXPECT_EQ(ModalRoute::top(), nullptr);
            continue;
        }
        ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
        EXPECT_TRUE(rotuloComTexto(ModalRoute::top(), QStringLiteral("A emissão da NFC-e está em contingência offline a 2 dias.")));
        // Closed before the window goes out of scope, so no route is left on top for whatever test
        // runs next.
        ModalRoute::top()->findChild<QPushButton*>(QStringLiteral("btn ignorar contingencia"))->click();
        ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));
    }
}
