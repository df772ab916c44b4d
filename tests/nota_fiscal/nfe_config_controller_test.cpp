/*
 * Exercises the settings controller for fiscal notes with its services over the test database,
 * plus small in-memory fakes for the company data, the centralised base, navigation and the live
 * copy. The fixture builds one controller; tests that need other wiring take a fresh bundle of
 * services, change it and build their own controller on it. Edits go into the controller's stores
 * and lists first and reach the services through save, a coroutine that runToEnd drives on the Qt
 * event loop. The centralised context and the live copy are installed through static calls, so a
 * test must set them before it makes the controller calls that depend on them.
 */
#include <gtest/gtest.h>

#include "db_test.h"
#include "modules/administrativo/autorizacao_obter_xml/services/autorizacao_obter_xml_service.h"
#include "modules/administrativo/base_centralizada/services/dispositivo_cliente_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/instituicao_financeira/services/instituicao_financeira_service.h"
#include "modules/administrativo/nfe_config/nfe_config_controller.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/administrativo/nfe_config/services/certificado_digital_api_service.h"
#include "shared/exceptions/certificate_exceptions.h"
#include "test_pki.h"
#include "modules/administrativo/nfe_config/nfe_config_live_copy.h"
#include "modules/administrativo/base_centralizada/dispositivo_cliente_repository_local.h"

namespace nfe_controller_test {

// Runs a task to its end on this thread and gives back its error, if any.
std::exception_ptr runToEnd(QCoro::Task<void> task)
{
    // The driver coroutine works on these two locals by reference. They outlive it because the
    // function does not return before done is set, which is the driver's last step.
    std::exception_ptr error;
    bool done = false;
    // The lambda needs a name: its captures live in the lambda object, not in the coroutine frame,
    // so a temporary called on the spot would leave the coroutine with dangling references after
    // its first suspension.
    auto driver = [&]() -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
            // The error is kept instead of being let out, so that done is set on failure too;
            // otherwise the loop below would wait for ever.
            error = std::current_exception();
        }
        done = true;
    };
    // A QCoro task starts at once and runs to its first suspension. If nothing suspends, done is
    // already true and the loop is never entered, which matters because WaitForMoreEvents blocks
    // when no event comes. The task is held in a variable until the loop ends.
    auto running = driver();
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return error;
}

// Gives an empty string when there is no error, so callers can compare with QString() to mean
// success. Rethrowing is how the held exception is reached; one not derived from std::exception
// passes through to the caller.
QString messageOf(const std::exception_ptr& error)
{
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Reports the centralised base as switched on and this device as disp-1. Tests that need the
// device's own row must save one under that same id.
struct BaseAtiva : IBaseCentralizadaContext {
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return QStringLiteral("disp-1"); }
};

// With dados left empty it answers as if no company were registered. Tests change dados between
// calls, and the next getFirst sees the new value.
struct Empresa : IDadosEmpresaService {
    std::optional<DadosEmpresaDto> dados;
    std::optional<DadosEmpresaDto> getFirst() override { return dados; }
};

// The centralised base's side of each list: answers with what it got, or fails on request.
template <typename Dto, typename Interface>
struct Sinc : Interface {
    int chamadas = 0;
    bool falhar = false;
    // Creating and updating share one responder, so chamadas counts both together and cannot tell
    // them apart.
    Dto post(const Dto& r) override { return responder(r); }
    Dto put(const Dto& r) override { return responder(r); }
    Dto responder(const Dto& r)
    {
        // Counted before the failure check, so a call that is refused still shows as one that
        // reached the base.
        ++chamadas;
        if (falhar) throw AppException(QStringLiteral("Falha na base centralizada."));
        return r;
    }
};
using SincNfeConfig = Sinc<NfeConfigDto, INfeConfigSincService>;
using SincInstituicoes = Sinc<InstituicaoFinanceiraDto, IInstituicaoFinanceiraSincService>;
using SincAutorizacoes = Sinc<AutorizacaoObterXmlDto, IAutorizacaoObterXmlSincService>;

// Saves the row straight through the local repository, without the service. The name is read as
// UTF-8 because names such as "Balcão" carry accents; the id is plain ASCII.
DispositivoClienteDto dispositivo(const char* idDispositivo, const char* nome, std::optional<int> serie)
{
    DispositivoClienteDto d;
    d.idDispositivo = QString::fromLatin1(idDispositivo);
    d.nome = QString::fromUtf8(nome);
    d.numeroSerieNfce = serie;
    DispositivoClienteRepositoryLocal().save(d);
    return d;
}

// The CNPJ is fixed and only the state varies. The certificate test relies on that number: a
// certificate made with the default options matches it, while one made for 99888777000155 is
// refused.
DadosEmpresaDto empresaEm(const char* uf)
{
    DadosEmpresaDto e;
    e.cpfCnpj = QStringLiteral("11222333000181");
    CidadeDto c;
    c.siglaEstado = QString::fromLatin1(uf);
    e.endereco.cidade = c;
    return e;
}

class NfeConfigControllerTest : public DbTest {
protected:
    void SetUp() override
    {
        // The base fixture and db() run before the controller is built, so the database side is
        // set up before any service is used through it.
        DbTest::SetUp();
        db();
        controller = std::make_unique<NfeConfigController>(
            servicos());
    }
    // Hands out the shared pointers as they are at the moment of the call. Controllers built from
    // it therefore work on the same services as the fixture, and a test that replaces a member
    // must do so before calling this.
    NfeConfigController::Servicos servicos() const
    {
        NfeConfigController::Servicos s;
        s.nfeConfig = nfeConfig;
        s.dispositivos = dispositivos;
        s.dadosEmpresa = empresa;
        s.instituicoes = instituicoes;
        s.autorizacoes = autorizacoes;
        return s;
    }
    // These are created with the fixture object, which gtest builds anew for each test and before
    // SetUp, so they exist when SetUp passes them on.
    std::shared_ptr<NfeConfigService> nfeConfig = std::make_shared<NfeConfigService>();
    std::shared_ptr<DispositivoClienteService> dispositivos = std::make_shared<DispositivoClienteService>();
    std::shared_ptr<Empresa> empresa = std::make_shared<Empresa>();
    std::shared_ptr<InstituicaoFinanceiraService> instituicoes = std::make_shared<InstituicaoFinanceiraService>();
    std::shared_ptr<AutorizacaoObterXmlService> autorizacoes = std::make_shared<AutorizacaoObterXmlService>();
    std::unique_ptr<NfeConfigController> controller;
};

TEST_F(NfeConfigControllerTest, LoadFillsTheListsAndGoStartsWithPosDataOnlyWithoutARow)
{
    AutorizacaoObterXmlDto a = AutorizacaoObterXmlStoreFactory::novo()->toDto();
    a.cpfCnpj = QStringLiteral("123.456.789-09");
    autorizacoes->saveOrUpdate(a);
    InstituicaoFinanceiraDto i;
    i.nome = QStringLiteral("Adquirente");
    i.cnpj = QStringLiteral("11.222.333/0001-81");
    instituicoes->salvarLista({i});
    // The state is in lower case and must still be recognised as GO by the load.
    empresa->dados = empresaEm("go");
    int chamadas = 0;
    controller->onLoad = [&](NfeConfigStore&) { ++chamadas; };

    // The controller counts as loading from its construction on, not only while load runs.
    EXPECT_TRUE(controller->isLoading.peek());
    controller->load();
    EXPECT_FALSE(controller->isLoading.peek());
    EXPECT_EQ(chamadas, 1);
    ASSERT_EQ(controller->instituicoesAutorizadas.items().size(), 1u);
    EXPECT_EQ(controller->instituicoesAutorizadas.items()[0]->cpfCnpj.peek(), QStringLiteral("123.456.789-09"));
    ASSERT_EQ(controller->instituicoesFinanceiras.items().size(), 1u);
    // No settings row has been saved, so these values are the starting ones for GO: POS data on
    // and the card brand mandatory.
    EXPECT_TRUE(controller->store().informacoesPosHabilitado.peek());
    EXPECT_EQ(controller->store().obrigatorioInformarBandeiraCartao.peek(), true);
    EXPECT_TRUE(controller->podeEmitirEmContingenciaNoEstado());

    // The same controller is loaded again with a company from CE, so the contingency answer must
    // follow the company read last and not keep the result for GO.
    empresa->dados = empresaEm("ce");
    controller->load();
    EXPECT_FALSE(controller->podeEmitirEmContingenciaNoEstado());

    // A failing load still ends the loading state.
    BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
    NfeConfigController::Servicos sem = servicos();
    // With the centralised base active, a bundle without the device service makes load throw,
    // which gives the failing path to check.
    sem.dispositivos = nullptr;
    NfeConfigController semDispositivos(sem);
    EXPECT_THROW(semDispositivos.load(), AppException);
    EXPECT_FALSE(semDispositivos.isLoading.peek());
}

TEST_F(NfeConfigControllerTest, ValidationAndTheIssuingSwitch)
{
    NfeConfigStore& s = controller->store();
    EXPECT_FALSE(s.isNfcHabilitada.peek().has_value());
    controller->setNfceHabilitada(true);
    EXPECT_EQ(s.isNfcHabilitada.peek(), false) << "an unset flag becomes false whatever is asked";
    // Without an argument the call flips the flag, here from false to true. With an argument it
    // sets it, as the next call shows by leaving true as it is.
    controller->setNfceHabilitada();
    EXPECT_EQ(s.isNfcHabilitada.peek(), true);
    controller->setNfceHabilitada(true);
    EXPECT_EQ(s.isNfcHabilitada.peek(), true);

    // With issuing on, POS data on and the institution mandatory, the empty institution list must
    // fail validation. Adding one entry is enough to pass.
    s.setInformacoesPosHabilitado(true);
    s.setObrigatorioInformarInstituicaoFinanceira(true);
    try {
        controller->validate();
        ADD_FAILURE() << "no failure";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("É necessário cadastrar pelo menos uma instituição financeira para obrigar o "
                                              "preenchimento deste campo."));
    }
    controller->adicionarInstituicaoFinanceira(InstituicaoFinanceiraStoreFactory::novo());
    EXPECT_NO_THROW(controller->validate());
    // Flips issuing from true to false. The list is then emptied again, so the last check has the
    // same conditions that failed above except for issuing, which shows that the rule applies only
    // while issuing is on.
    controller->setNfceHabilitada();
    controller->removerInstituicaoFinanceira(controller->instituicoesFinanceiras.items()[0]);
    EXPECT_NO_THROW(controller->validate()) << "issuing off";
}

TEST_F(NfeConfigControllerTest, ListsKeepRemovedStoredEntriesAndOneDefault)
{
    auto guardado = AutorizacaoObterXmlStoreFactory::novo();
    // A creation date is what marks an entry as already stored. It is set on a copy of the base
    // fields, which is then assigned back as a whole.
    BaseStoreFields b = guardado->base.peek();
    b.dataHoraCriado = QDateTime::currentDateTime();
    guardado->base = b;
    auto novo = AutorizacaoObterXmlStoreFactory::novo();
    controller->adicionarCpfCnpjAutorizadoObterXml(guardado);
    controller->adicionarCpfCnpjAutorizadoObterXml(novo);
    EXPECT_TRUE(controller->formChanged.peek());
    EXPECT_TRUE(controller->autorizacoesAlteradas);

    auto copia = guardado->clone();
    copia->setCpfCnpj(QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(guardado->cpfCnpj.peek(), QString()) << "the dialog edits a copy";
    // The change must land in the entry already in the list: guardado is the pointer added
    // earlier, and it shows the new number without being fetched again.
    controller->alterarCpfCnpjAutorizadoObterXml(copia);
    EXPECT_EQ(guardado->cpfCnpj.peek(), QStringLiteral("11.222.333/0001-81"));

    // Only guardado has a creation date, so of these two removals just one leaves an entry in the
    // deleted list, marked with a deletion date.
    controller->removerCpfCnpjAutorizadoObterXml(novo);
    controller->removerCpfCnpjAutorizadoObterXml(guardado);
    EXPECT_TRUE(controller->instituicoesAutorizadas.items().empty());
    ASSERT_EQ(controller->instituicoesAutorizadasDeletada.items().size(), 1u) << "a never-stored entry leaves no trace";
    EXPECT_TRUE(controller->instituicoesAutorizadasDeletada.items()[0]->base.peek().dataHoraDeletado.has_value());

    auto removida = InstituicaoFinanceiraStoreFactory::novo();
    removida->base.dataHoraCriado = QDateTime::currentDateTime();
    removida->setPadrao(true);
    auto outra = InstituicaoFinanceiraStoreFactory::novo();
    controller->adicionarInstituicaoFinanceira(removida);
    controller->adicionarInstituicaoFinanceira(outra);
    // Removed while it still holds the default flag, so the next add has to reach beyond the
    // visible list to clear it.
    controller->removerInstituicaoFinanceira(removida);
    auto padrao = InstituicaoFinanceiraStoreFactory::novo();
    // The flag is set before the add because the add is what takes it away from the other entries.
    padrao->setPadrao(true);
    controller->adicionarInstituicaoFinanceira(padrao);
    EXPECT_FALSE(removida->padrao.peek()) << "also removed ones lose the default flag";
    EXPECT_FALSE(outra->padrao.peek());
    EXPECT_TRUE(padrao->padrao.peek());
    EXPECT_TRUE(controller->instituicoesFinanceirasAlteradas);
}

TEST_F(NfeConfigControllerTest, SeriesCheckAsksOnlyForAnotherDevicesSeries)
{
    BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
    // Series 1 belongs to this device, 2 to one other device and 3 to two others. Those two are
    // saved as "Caixa 3", "Balcão", but the expected message names "Balcão" first, so it does not
    // follow the order of saving.
    dispositivo("disp-1", "Caixa 1", 1);
    dispositivo("disp-2", "Caixa 2", 2);
    dispositivo("disp-3", "Caixa 3", 3);
    dispositivo("disp-4", "Balcão", 3);
    NfeConfigDto linha;
    linha.nfcHabilitada = true;
    linha.serieNfce = 1;
    NfeConfigStore& s = controller->store();
    // The load has to come before the lines below: it works on the same store and supplies the
    // device object whose series is set there, so running it later could undo both.
    controller->load();
    s.fromDto(linha);
    controller->dispositivoCliente->numeroSerieNfce = 1;

    const struct {
        std::optional<int> serie;
        bool habilitada;
        const char* mensagem;  // nullptr: no question
    } casos[] = {
        {1, true, nullptr},  // the device's own series
        {9, true, nullptr},  // nobody's
        {2, false, nullptr}, // issuing off
        {2, true,
         "Série está configurada para o dispositivo \"Caixa 2\".\nDeseja utilizar esta série também?\n\n* Poderão ocorrer "
         "erros de duplicidade ao transmitir a nota."},
        {3, true,
         "Série está configurada para os dispositivos \"Balcão\", \"Caixa 3\".\nDeseja utilizar esta série também?\n\n* "
         "Poderão ocorrer erros de duplicidade ao transmitir a nota."},
    };
    // All cases share one store, but each sets both the series and the issuing flag, so none
    // depends on the case before it.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.serie.value_or(-1));
        s.setSerieNfce(c.serie);
        s.isNfcHabilitada = c.habilitada;
        const std::optional<QString> m = controller->mensagemSerieNfceEmUso();
        // Presence is compared first and the text only when both sides have one, so a wrong case
        // is reported without reading an empty optional or a null message.
        EXPECT_EQ(m.has_value(), c.mensagem != nullptr);
        if (m && c.mensagem) EXPECT_EQ(*m, QString::fromUtf8(c.mensagem));
    }

    // Issuing is still on from the last case, and series 2 did raise the question above. Removing
    // the base is the only difference, so it alone must silence the question.
    BaseCentralizadaContext::install(nullptr);
    s.setSerieNfce(2);
    EXPECT_FALSE(controller->mensagemSerieNfceEmUso().has_value()) << "without the centralised base";
}

// The cloud's certificate replaces the working one only when it would pass as a chosen file.
TEST_F(NfeConfigControllerTest, CloudCertificateIsTakenOnlyWhenItPassesTheFileChecks)
{
    // The company is set directly, without a load, because the certificate's CNPJ is compared with
    // it.
    controller->dadosEmpresa = empresaEm("SP");
    NfeConfigStore& s = controller->store();
    // These bytes are not a real PFX. They and the other values in use only need to be
    // recognisable, so that any change after a refusal shows up.
    s.certificadoDigital.peek()->setArquivo(QByteArray("PFX-EM-USO"));
    s.certificadoDigital.peek()->setSenha(QStringLiteral("senha-em-uso"));
    s.uuidCertificadoDigital = QStringLiteral("uuid-em-uso");
    s.setIdCsc(3);
    s.setCsc(QStringLiteral("CSC-EM-USO"));

    // Builds a real PKCS#12 file signed by the shared test CA. With default options it is valid,
    // carries the company's CNPJ and opens with the password "1234".
    const auto pfx = [](test_support::A1Options o) { return QByteArray::fromStdString(test_support::makeA1Pkcs12(test_support::sharedCa(), o)); };
    // All fields other than the file and password are fixed and differ from the ones in use. No
    // expiry date is set, so after the accepted case the date can only have come from the file
    // itself.
    const auto contrato = [&](QByteArray arquivo, const char* senha) {
        CertificadoDigitalApiDto c;
        c.nome = QStringLiteral("EMPRESA TESTE LTDA:11222333000181");
        c.senha = QString::fromLatin1(senha);
        c.uuid = QStringLiteral("uuid-novo");
        c.idCsc = 9;
        c.csc = QStringLiteral("CSC-NOVO");
        c.certificadoDigital = std::move(arquivo);
        return c;
    };
    test_support::A1Options vencido;
    vencido.expired = true;
    test_support::A1Options outraEmpresa;
    outraEmpresa.cnpj = "99888777000155";
    // Each entry spoils one thing and expects the message for it: a wrong password, bytes that are
    // no PFX, an expired certificate, and another company's CNPJ.
    const struct {
        const char* nome;
        CertificadoDigitalApiDto c;
        const char* erro;
    } recusas[] = {
        {"senha errada", contrato(pfx({}), "errada"), "Senha inválida"},
        {"não é pfx", contrato(QByteArray("-----BEGIN CERTIFICATE-----"), "1234"), "Certificado inválido"},
        {"vencido", contrato(pfx(vencido), "1234"), "Certificado digital está vencido."},
        {"outra empresa", contrato(pfx(outraEmpresa), "1234"), "O CNPJ deste certificado não confere com o da empresa cadastrada."},
    };
    for (const auto& r : recusas) {
        SCOPED_TRACE(r.nome);
        try {
            controller->aplicarCertificadoDaNuvem(r.c);
            ADD_FAILURE() << "accepted";
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(r.erro));
        }
        // A refusal must leave the file, password, identifier and CSC together as they were.
        // Taking over only some of them would pair, say, the old file with the new password.
        EXPECT_EQ(s.certificadoDigital.peek()->arquivo.peek(), QByteArray("PFX-EM-USO"));
        EXPECT_EQ(s.certificadoDigital.peek()->senha.peek(), QStringLiteral("senha-em-uso"));
        EXPECT_EQ(s.uuidCertificadoDigital, QStringLiteral("uuid-em-uso"));
        EXPECT_EQ(s.csc.peek(), QStringLiteral("CSC-EM-USO"));
    }

    const CertificadoDigitalApiDto bom = contrato(pfx({}), "1234");
    controller->aplicarCertificadoDaNuvem(bom);
    EXPECT_EQ(s.certificadoDigital.peek()->arquivo.peek(), bom.certificadoDigital);
    EXPECT_EQ(s.certificadoDigital.peek()->senha.peek(), QStringLiteral("1234"));
    EXPECT_EQ(s.certificadoDigital.peek()->sujeito.peek(), bom.nome);
    EXPECT_TRUE(s.certificadoDigital.peek()->vencimento.peek().has_value()) << "from the file when the answer has none";
    EXPECT_EQ(s.uuidCertificadoDigital, QStringLiteral("uuid-novo"));
    EXPECT_EQ(s.idCsc.peek(), 9);
    EXPECT_EQ(s.csc.peek(), QStringLiteral("CSC-NOVO"));
    // The text form must not show the CSC or the password. The password is searched for with a
    // comma after it, so the digits 1234 inside some other number would not fail the check.
    EXPECT_FALSE(controller->toString().contains(QStringLiteral("CSC-NOVO")));
    EXPECT_FALSE(controller->toString().contains(QStringLiteral("1234,")));
}


// Records where the controller goes after a save and which app configuration it writes. The
// callbacks hold a pointer to this object, so it must outlive the controller; tests declare it
// first. ligar has to run on the bundle before the controller is built from it.
struct Navegacao {
    int fechou = 0;
    int primeirosPassos = 0;
    std::optional<AppConfigDto> config;
    std::optional<AppConfigDto> gravada;
    void ligar(NfeConfigController::Servicos& s)
    {
        s.fechar = [this] { ++fechou; };
        // The co_return makes this lambda a coroutine. It finishes without suspending, so the
        // count is already raised when the caller gets the task.
        s.abrirDadosEmpresaPrimeirosPassos = [this]() -> QCoro::Task<void> {
            ++primeirosPassos;
            co_return;
        };
        s.appConfig = [this] { return config; };
        s.updateConfig = [this](const AppConfigDto& c) { gravada = c; };
    }
};

// The settings as a complete switched-on record needs them; the environment and the POS flags
// stay unset, as on a screen where they were never touched (a new row takes the defaults).
void completar(NfeConfigStore& s)
{
    s.isNfcHabilitada = true;
    // A save takes these bytes as they are, so the save tests do not depend on a certificate's
    // date or company.
    s.certificadoDigital.peek()->setArquivo(QByteArray("PFX"));
    s.certificadoDigital.peek()->setSenha(QStringLiteral("1234"));
    s.setVersaoQrCode(EnumVersaoQrCode::versao3);
    // Chosen to differ from the series 1 that the centralised test gives the device, so a changed
    // device row can be told from an untouched one.
    s.setSerieNfce(7);
    s.setUltimoNumeroNfce(0);
    s.setSerieNfe(1);
    s.setUltimoNumeroNfe(0);
}

std::shared_ptr<AutorizacaoObterXmlStore> autorizacao(const char* cpfCnpj)
{
    auto a = AutorizacaoObterXmlStoreFactory::novo();
    a->setCpfCnpj(QString::fromLatin1(cpfCnpj));
    return a;
}

std::shared_ptr<InstituicaoFinanceiraStore> instituicao(const char* nome)
{
    auto i = InstituicaoFinanceiraStoreFactory::novo();
    i->setNome(QString::fromUtf8(nome));
    // Every institution made here has the same CNPJ. A test that keeps two of them in one list
    // gives the second another number.
    i->setCnpj(QStringLiteral("11.222.333/0001-81"));
    return i;
}

TEST_F(NfeConfigControllerTest, SaveWithIssuingOffAndNoRowWritesNothingButStillMovesOn)
{
    for (const bool primeirosPassos : {false, true}) {
        SCOPED_TRACE(primeirosPassos);
        Navegacao nav;
        NfeConfigController::Servicos sv = servicos();
        nav.ligar(sv);
        NfeConfigController c(sv);
        c.load();
        // Leaves issuing off, since an unset flag becomes false on the first call.
        c.setNfceHabilitada();
        // Both lists get an entry, so finding them empty after the save proves that they were
        // skipped and not merely that there was nothing to write.
        c.adicionarInstituicaoFinanceira(instituicao("Adquirente"));
        c.adicionarCpfCnpjAutorizadoObterXml(autorizacao("123.456.789-09"));
        ASSERT_FALSE(runToEnd(c.save(primeirosPassos)));
        EXPECT_FALSE(nfeConfig->getFirst().has_value());
        EXPECT_TRUE(instituicoes->getAll().empty());
        EXPECT_TRUE(autorizacoes->getAll().empty());
        // The two ways out exclude each other: a plain save closes the screen, while save(true)
        // opens the first-steps company data instead.
        EXPECT_EQ(nav.fechou, primeirosPassos ? 0 : 1);
        EXPECT_EQ(nav.primeirosPassos, primeirosPassos ? 1 : 0);
    }
}

TEST_F(NfeConfigControllerTest, SaveWritesSettingsAndListsRemovedEntriesFirst)
{
    AutorizacaoObterXmlDto guardada = AutorizacaoObterXmlStoreFactory::novo()->toDto();
    guardada.cpfCnpj = QStringLiteral("123.456.789-09");
    autorizacoes->saveOrUpdate(guardada);
    InstituicaoFinanceiraDto adquirente;
    adquirente.nome = QStringLiteral("Adquirente");
    adquirente.cnpj = QStringLiteral("11.222.333/0001-81");
    // The row is taken back from the service so that its stored id can be compared with the id of
    // the retyped entry at the end.
    adquirente = instituicoes->salvarLista({adquirente}).front();
    empresa->dados = empresaEm("ce");
    Navegacao nav;
    NfeConfigController::Servicos sv = servicos();
    nav.ligar(sv);
    NfeConfigController c(sv);
    c.load();
    completar(c.store());
    // The company is in CE, so the save must turn this contingency back to normal and drop its
    // entry date, although both were set in the store.
    c.store().tipoEmissaoNfce = EnumTipoEmissaoNfce::contingencia;
    c.store().dataHoraEntradaEmContingencia = QDateTime::currentDateTime();

    // The same number and name removed and typed again: no duplicate, as the removals go first.
    c.removerCpfCnpjAutorizadoObterXml(c.instituicoesAutorizadas.items()[0]);
    c.adicionarCpfCnpjAutorizadoObterXml(autorizacao("123.456.789-09"));
    c.removerInstituicaoFinanceira(c.instituicoesFinanceiras.items()[0]);
    c.adicionarInstituicaoFinanceira(instituicao("Adquirente"));
    c.adicionarInstituicaoFinanceira(instituicao("Nunca gravada"));
    // Index 1 is "Nunca gravada": the stored entry has left the visible list, so the retyped
    // "Adquirente" is at 0. It gets its own CNPJ and is then removed before it was ever stored.
    c.instituicoesFinanceiras.items()[1]->setCnpj(QStringLiteral("99.888.777/0001-55"));
    c.removerInstituicaoFinanceira(c.instituicoesFinanceiras.items()[1]);

    const std::exception_ptr erro = runToEnd(c.save());
    ASSERT_FALSE(erro) << messageOf(erro).toStdString();
    EXPECT_EQ(nav.fechou, 1);
    const std::optional<NfeConfigDto> linha = nfeConfig->getFirst();
    ASSERT_TRUE(linha.has_value());
    EXPECT_EQ(linha->serieNfce, 7);
    EXPECT_EQ(linha->tipoEmissaoNfce, EnumTipoEmissaoNfce::normal) << "CE has no offline contingency";
    EXPECT_FALSE(linha->dataHoraEntradaEmContingencia.has_value());
    EXPECT_EQ(c.store().base.id, linha->base.id) << "the stored record is copied back";

    const std::vector<AutorizacaoObterXmlDto> vivas = autorizacoes->getAll();
    ASSERT_EQ(vivas.size(), 1u);
    // A different id shows that the old row was removed and a new one inserted, and not that the
    // old one was kept.
    EXPECT_NE(vivas[0].base.id, guardada.base.id);
    const std::vector<InstituicaoFinanceiraDto> inst = instituicoes->getAll();
    ASSERT_EQ(inst.size(), 1u) << "the entry added and removed before the save left no trace";
    EXPECT_EQ(inst[0].nome, QStringLiteral("Adquirente"));
    EXPECT_NE(inst[0].base.id, adquirente.base.id);
}

// Keeps what the controller publishes, so a test can see whether a save reached the live copy.
// Refreshing the certificate does nothing here, so the PFX bytes are not parsed.
struct CopiaViva : INfeConfigLiveCopy {
    std::optional<NfeConfigDto> copia;
    std::optional<NfeConfigDto> nfeConfigDto() const override { return copia; }
    void setNfeConfigDto(const std::optional<NfeConfigDto>& c) override { copia = c; }
    void atualizarInstanciaCertificadoDigital() override {}
};

// With the centralised base every list goes there first; a failure there or in any local write
// leaves every row, and the live copy, as they were.
TEST_F(NfeConfigControllerTest, ACentralisedSaveIsAllOrNothing)
{
    BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
    auto sincCfg = std::make_shared<SincNfeConfig>();
    auto sincInst = std::make_shared<SincInstituicoes>();
    auto sincAut = std::make_shared<SincAutorizacoes>();
    // The fixture's members are replaced before servicos() is called again, so the controllers
    // built below get the versions with a centralised side. The fixture's own controller keeps the
    // earlier services.
    dispositivos = std::make_shared<DispositivoClienteService>(std::make_shared<DispositivoClienteRepositoryLocal>());
    nfeConfig = std::make_shared<NfeConfigService>(nullptr, sincCfg);
    instituicoes = std::make_shared<InstituicaoFinanceiraService>(std::make_shared<InstituicaoFinanceiraRepositoryLocal>(), sincInst);
    dispositivo("disp-1", "Caixa 1", 1);
    auto copia = std::make_shared<CopiaViva>();
    NfeConfigLiveCopy::install(copia);

    // Runs one whole save on a new controller, so only stored rows carry over between attempts. It
    // returns the error text, empty on success, and checks that the screen closes only on success.
    const auto salvar = [&](std::shared_ptr<IAutorizacaoObterXmlService> aut, bool duplicada) {
        Navegacao nav;
        NfeConfigController::Servicos sv = servicos();
        sv.autorizacoes = aut;
        nav.ligar(sv);
        NfeConfigController c(sv);
        c.load();
        completar(c.store());
        c.adicionarInstituicaoFinanceira(instituicao("Adquirente"));
        c.adicionarCpfCnpjAutorizadoObterXml(autorizacao("123.456.789-09"));
        // The same number twice passes the editing step and fails only on saving, which gives an
        // error from the list's own rule.
        if (duplicada) c.adicionarCpfCnpjAutorizadoObterXml(autorizacao("123.456.789-09"));
        const QString erro = messageOf(runToEnd(c.save()));
        EXPECT_EQ(nav.fechou, erro.isEmpty() ? 1 : 0);
        return erro;
    };
    // Looks at each place a save writes to. The device must still have series 1 although the
    // attempted save asked for 7.
    const auto nadaGravado = [&] {
        EXPECT_FALSE(nfeConfig->getFirst().has_value());
        EXPECT_EQ(dispositivos->getByIdDispositivo(QStringLiteral("disp-1"))->numeroSerieNfce, 1);
        EXPECT_TRUE(instituicoes->getAll().empty());
        EXPECT_TRUE(autorizacoes->getAll().empty());
        EXPECT_FALSE(copia->copia.has_value());
    };

    // This service has no centralised side. With the base active that is refused outright, even
    // though the other services could have saved their part.
    EXPECT_EQ(salvar(std::make_shared<AutorizacaoObterXmlService>(), false),
              QStringLiteral("A sincronização dos CPF/CNPJ autorizados a obter o XML com a base centralizada não está disponível."));
    nadaGravado();

    auto comSinc = std::make_shared<AutorizacaoObterXmlService>(std::make_shared<AutorizacaoObterXmlRepositoryLocal>(), sincAut);
    // The centralised side is present this time and the duplicate number causes the failure.
    // Anything written before it was found must be undone.
    EXPECT_EQ(salvar(comSinc, true), QStringLiteral("Já existe um CPF/CNPJ autorizado para obter os XML."));
    nadaGravado();

    // The same data without the duplicate goes through, which also shows that the failed attempts
    // left no rows behind to collide with.
    EXPECT_EQ(salvar(comSinc, false), QString());
    EXPECT_TRUE(nfeConfig->getFirst().has_value());
    EXPECT_EQ(dispositivos->getByIdDispositivo(QStringLiteral("disp-1"))->numeroSerieNfce, 7);
    EXPECT_EQ(instituicoes->getAll().size(), 1u);
    EXPECT_EQ(autorizacoes->getAll().size(), 1u);
    ASSERT_TRUE(copia->copia.has_value());
    EXPECT_EQ(copia->copia->serieNfce, 7);
    NfeConfigLiveCopy::install(nullptr);

    // Without this device's row the series has no owner: refused, nothing sent.
    DispositivoClienteRepositoryLocal().deleteAll();
    // The counter adds up over all the saves above, so it is compared with its value just before
    // this attempt and not with zero.
    const int antes = sincCfg->chamadas;
    EXPECT_EQ(salvar(comSinc, false), QStringLiteral("Este dispositivo não foi encontrado na base centralizada."));
    EXPECT_EQ(sincCfg->chamadas, antes);
}

TEST_F(NfeConfigControllerTest, NextStepHidesTheNoticeOnlyOnASharedBaseWithoutWorkingSettings)
{
    // The notice is hidden only when the base is shared and either issuing is off or no
    // certificate file is present. On a private base it stays, even with nothing configured.
    const struct {
        bool base;
        bool habilitada;
        bool arquivo;
        bool oculta;
    } casos[] = {
        {false, false, false, false},
        {true, true, true, false},
        {true, false, true, true},
        {true, true, false, true},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(testing::Message() << k.base << k.habilitada << k.arquivo);
        BaseCentralizadaContext::install(k.base ? std::make_shared<BaseAtiva>() : nullptr);
        Navegacao nav;
        // Gives the controller a configuration to change. gravada stays empty unless the
        // controller writes one back.
        nav.config = AppConfigDto{};
        NfeConfigController::Servicos sv = servicos();
        nav.ligar(sv);
        NfeConfigController c(sv);
        c.store().isNfcHabilitada = k.habilitada;
        if (k.arquivo) c.store().certificadoDigital.peek()->setArquivo(QByteArray("PFX"));
        ASSERT_FALSE(runToEnd(c.proximaEtapa()));
        // The next screen opens in every case; only the write of the configuration differs, and
        // none happens when the notice stays.
        EXPECT_EQ(nav.primeirosPassos, 1);
        EXPECT_EQ(nav.gravada.has_value(), k.oculta);
        if (nav.gravada) EXPECT_TRUE(nav.gravada->hideConfigNotaFiscal);
    }
}

}  // namespace nfe_controller_test
