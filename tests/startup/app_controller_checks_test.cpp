/*
 * Checks the rules of the application-wide state in AppController: operator permissions,
 * certificate and contingency warnings, the company, the hub identity, marketplace change records
 * and the usage report. The fixture pairs a real settings service on a test database with
 * in-memory services in an injector, and AppModule::ligarEstadoGlobal connects the controller to
 * what is bound there. A test typically sets a row in one of those services, runs a controller
 * task through run(), and compares the resulting state or the refusal's text. Much of the
 * controller's state is a copy taken by a load call, so a changed row has no effect until the
 * matching load runs again. The clock and the console output are replaced too, which makes day
 * counts and log lines exact.
 */
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "utilvano/utils/encrypt.h"

#include "api_test.h"
#include "app_controller.h"
#include "app_module.h"
#include "shared/module/module.h"
#include "component_test.h"
#include "modules/administrativo/config_dispositivo/config_dispositivo_service.h"
#include "modules/administrativo/config_mesas_comandas/services/config_mesas_comandas_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/app_config/app_config_service.h"
#include "modules/integracoes/delivery/submodules/ifood/repositories/sincronizacao_ifood_repository_local.h"
#include "modules/integracoes/delivery/submodules/ifood/services/configuracao_ifood_service.h"
#include "modules/operador/services/operador_service.h"
#include "modules/operador/services/permissoes_service.h"
#include "shared/exceptions/certificate_exceptions.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/services/logger.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

using api_test::Json;
using test_support::FakeHttpServer;
using test_support::ScriptedAnswer;

namespace {

struct Operadores : IOperadorService {
    // An empty list stands for an installation without operators, where the controller treats
    // whoever uses it as administrator.
    std::vector<OperadorDto> todos;
    std::vector<OperadorDto> getAll() override { return todos; }
};
struct Permissoes : IPermissoesService {
    // No value means the table has no permissions row, which is a different case from a row with
    // every flag off.
    std::optional<PermissoesDto> linha;
    std::optional<PermissoesDto> getFirst() override { return linha; }
};
struct NfeConfig : INfeConfigService {
    std::optional<NfeConfigDto> linha;
    std::optional<NfeConfigDto> getFirst() override { return linha; }
};
struct Empresa : IDadosEmpresaService {
    std::optional<DadosEmpresaDto> linha;
    std::optional<DadosEmpresaDto> getFirst() override { return linha; }
    std::optional<DadosEmpresaDto> getById(const QString&) override { return linha; }
    // Keeps the row and returns a copy of it, so a later getFirst or getById sees what was saved.
    DadosEmpresaDto saveOrUpdate(DadosEmpresaDto r) override { return *(linha = r); }
};
struct ConfigIFood : IConfiguracaoIFoodService {
    std::vector<ConfiguracaoIFoodDto> linhas;
    // One entry per getAll call, with nullptr for a call outside a transaction, so a test can
    // check which transaction reached the service.
    std::vector<Transaction*> transacoes;
    std::vector<ConfiguracaoIFoodDto> getAll(Transaction* txn) override
    {
        transacoes.push_back(txn);
        return linhas;
    }
    std::optional<ConfiguracaoIFoodDto> getFirst() override
    {
        if (linhas.empty()) return std::nullopt;
        return linhas.front();
    }
    ConfiguracaoIFoodDto saveOrUpdate(ConfiguracaoIFoodDto r) override { return r; }
    void updateToken(const QString&, const QString&) override {}
};
// The token is optional so that a missing one and a blank one can be tried as separate cases.
ConfiguracaoIFoodDto linhaIFood(bool habilitado, std::optional<QString> accessToken)
{
    ConfiguracaoIFoodDto d;
    d.iFoodHabilitado = habilitado;
    d.accessToken = std::move(accessToken);
    return d;
}
// Behaves like the table: one row per entity name and id.
struct SincIFood : ISincronizacaoIFoodRepositoryLocal {
    std::vector<SincronizacaoIFoodDto> linhas;
    std::vector<Transaction*> transacoes;
    bool podeSalvarSincronizacao(const SincronizacaoIFoodDto& d, Transaction* txn) override
    {
        transacoes.push_back(txn);
        // Both parts have to match: produto with p-1 blocks a second produto with p-1, but not
        // prod_grupo with p-1.
        for (const auto& l : linhas)
            if (l.idEntidade == d.idEntidade && l.nomeEntidade == d.nomeEntidade) return false;
        return true;
    }
    // Records the transaction like the check above it, so one recorded change leaves two entries.
    // The id is also written into the caller's object, starting with sinc-1.
    void save(SincronizacaoIFoodDto& d, Transaction* txn) override
    {
        transacoes.push_back(txn);
        d.base.id = QStringLiteral("sinc-%1").arg(linhas.size() + 1);
        linhas.push_back(d);
    }
};

// Id and login are fixed because the rules under test look at the role.
OperadorDto operadorCom(EnumFuncaoOperador funcao)
{
    OperadorDto o;
    o.base.id = QStringLiteral("op-1");
    o.login = QStringLiteral("joana");
    o.funcao = funcao;
    return o;
}

// The in-memory services below, bound where the root module binds their modules' services.
struct ServicosFalsos : Module {
    std::function<void(Injector&)> ligar;
    // ligar has to be set before start(), since calling an empty std::function throws.
    void binds(Injector& i) override { ligar(i); }
};

// The real settings service over a database in the test's folder, the installation's keys and
// the account service's address of the REST client tests, and small in-memory services whose
// rows each test sets, which the global state reads through the root module's binding.
class AppControllerChecksTest : public api_test::ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        // The connection and the creation steps belong to the process, so what an earlier test
        // left there is dropped before this one opens its own database.
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        CreationBatch::setCityRowsSource({});
        // Set before the controller exists, so its requests go to the local fake server, which
        // scripts the answers and counts the calls.
        setEnv("QUELVO_API_URL", conta.baseUrl() + "/public/api/");
        appConfig = std::make_shared<AppConfigService>(std::make_shared<AppConfigRepositoryLocal>(),
                                                       std::make_shared<AppConfigDefaultUfRepositoryLocal>(), empresa);
        // Stands in for the real device reading. It has no cnpj entry, which the company test
        // relies on, and the two serials differ so that the usage report test can tell which one
        // was sent.
        controller = std::make_unique<AppController>(appConfig, [] {
            return QVariantMap{{QStringLiteral("operationalSystem"), QStringLiteral("Linux 6.1")},
                               {QStringLiteral("appVersion"), QStringLiteral("17.1.1")},
                               {QStringLiteral("serial"), QStringLiteral("serial-instalacao")},
                               {QStringLiteral("serialDispositivo"), QStringLiteral("maquina-01")}};
        });
        // The services are bound as shared pointers. Changing a fake's rows later is seen by the
        // controller, but putting another object into the fixture's member would not be.
        falsos.ligar = [this](Injector& i) {
            i.bindInstance<IOperadorService>(operadores);
            i.bindInstance<IPermissoesService>(permissoes);
            i.bindInstance<INfeConfigService>(nfe);
            i.bindInstance<IDadosEmpresaService>(empresa);
            i.bindInstance<IConfiguracaoIFoodService>(configIFood);
            i.bindInstance<ISincronizacaoIFoodRepositoryLocal>(sincIFood);
        };
        falsosScope = &falsos.start(raiz, "root");
        // Comes after the fakes are started, because it throws when the operators' or the
        // permissions' service is not bound.
        AppModule::ligarEstadoGlobal(*controller, raiz);
        controller->console = [this](const QString& linha) { consoleLinhas << linha; };
        // Reads the fixture's member at each call, so a test could move the clock by assigning
        // agora.
        controller->agora = [this] { return agora; };
    }
    void TearDown() override
    {
        // The controller goes first because it is connected to services of the scope that is
        // removed next.
        controller.reset();
        raiz.popScope(*falsosScope);
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        ApiTest::TearDown();
    }
    template <typename T>
    T run(QCoro::Task<T> task)
    {
        auto out = startTask(std::move(task));
        // EXPECT is used because the ASSERT macros return without a value and so do not fit a
        // function that returns T.
        EXPECT_TRUE(waitUntil([&] { return out->done; }, 5000));
        // An exception from inside the task is thrown again here, so EXPECT_THROW and catch blocks
        // work around run() as they would around a plain call.
        if (out->error) std::rethrow_exception(out->error);
        if constexpr (!std::is_void_v<T>) return *out->value;
    }
    // The refusal's text, or "" when the check allowed.
    static QString recusa(const std::function<void()>& check)
    {
        // Only AppException counts as a refusal. An exception of another kind passes through and
        // fails the test.
        try {
            check();
        } catch (const AppException& e) {
            return e.message();
        }
        return QString();
    }
    QString logDeErros() const
    {
        QString all;
        // Joins every log file in the folder, so the search does not depend on the first part of a
        // file's name.
        for (const QFileInfo& f : QDir(Logger::logsPath()).entryInfoList({QStringLiteral("*-log.txt")}, QDir::Files)) {
            QFile file(f.filePath());
            file.open(QIODevice::ReadOnly);
            all += QString::fromUtf8(file.readAll());
        }
        return all;
    }

    FakeHttpServer conta;
    // Certificate and contingency cases are built as offsets from this moment, which keeps the
    // expected dates and day counts independent of the day the tests run.
    QDateTime agora = QDateTime(QDate(2026, 3, 10), QTime(10, 0));
    QStringList consoleLinhas;
    std::shared_ptr<Operadores> operadores = std::make_shared<Operadores>();
    std::shared_ptr<Permissoes> permissoes = std::make_shared<Permissoes>();
    std::shared_ptr<NfeConfig> nfe = std::make_shared<NfeConfig>();
    std::shared_ptr<Empresa> empresa = std::make_shared<Empresa>();
    std::shared_ptr<ConfigIFood> configIFood = std::make_shared<ConfigIFood>();
    std::shared_ptr<SincIFood> sincIFood = std::make_shared<SincIFood>();
    std::shared_ptr<AppConfigService> appConfig;
    std::unique_ptr<AppController> controller;
    Injector raiz;
    ServicosFalsos falsos;
    // Does not own the scope. It points into raiz and is valid until popScope in TearDown.
    BindingScope* falsosScope = nullptr;
};

// Ties a permission flag to the check it should control and to that check's refusal text. Member
// pointers let one loop set any flag and call any check.
struct Verificacao {
    const char* nome;
    bool PermissoesDto::*flag;
    void (AppController::*check)() const;
    QString mensagem;
};

const std::vector<Verificacao> kVerificacoes = {
    {"cancelar", &PermissoesDto::validarCancelamentos, &AppController::verificaOperadorPodeCancelar,
     QStringLiteral("Usuário sem permissão para efetuar o cancelamento.")},
    {"complemento", &PermissoesDto::validarCadastroItemComplemento,
     &AppController::verificaOperadorPodeCadastrarItemComplemento,
     QStringLiteral("Usuário sem permissão para adicionar um novo complemento.")},
    {"transferir", &PermissoesDto::validarTransferenciaItensAtendimento,
     &AppController::verificaOperadorPodeTransferirItensNoAtendimento,
     QStringLiteral("Usuário sem permissão para realizar a transferência de produtos entre mesas.")},
    {"reimprimir", &PermissoesDto::validarReimpressaoTicket, &AppController::verificaReimpressaoTicket,
     QStringLiteral("Usuário sem permissão para reimprimir o ticket de atendimento.")},
};

}  // namespace

TEST_F(AppControllerChecksTest, OperatorRoleDecidesAdminAndAttendant)
{
    struct Case {
        std::optional<EnumFuncaoOperador> funcao;
        bool admin, atendente;
    };
    // No operator counts as administrator here because the operators' list is empty. Once
    // operators exist the same situation gives false, which a later test covers.
    for (const Case& c : std::vector<Case>{{std::nullopt, true, false},
                                            {EnumFuncaoOperador::admin, true, false},
                                            {EnumFuncaoOperador::caixa, false, false},
                                            {EnumFuncaoOperador::atendente, false, true}}) {
        controller->operador = c.funcao ? std::optional(operadorCom(*c.funcao)) : std::nullopt;
        EXPECT_EQ(controller->operadorAdmin(), c.admin);
        EXPECT_EQ(controller->operadorAtendente(), c.atendente);
    }
}

TEST_F(AppControllerChecksTest, EachCheckRefusesOnlyItsOwnFlagForAnOperatorWhoIsNoAdministrator)
{
    struct Case {
        const char* nome;
        std::optional<EnumFuncaoOperador> funcao;
        bool registro;
        // False for the administrator and for the case without a login or a record, where even the
        // flag that is on must not lead to a refusal.
        bool recusa;  // with the check's own flag on
    };
    const std::vector<Case> cases = {
        {"nobody logged in", std::nullopt, true, false},
        {"administrator", EnumFuncaoOperador::admin, true, false},
        {"cashier", EnumFuncaoOperador::caixa, true, true},
        {"attendant", EnumFuncaoOperador::atendente, true, true},
        {"no permissions record", EnumFuncaoOperador::atendente, false, false},
    };
    for (const Case& c : cases) {
        controller->operador = c.funcao ? std::optional(operadorCom(*c.funcao)) : std::nullopt;
        for (const Verificacao& v : kVerificacoes) {
            SCOPED_TRACE(std::string(c.nome) + " / " + v.nome);
            PermissoesDto p;
            // Turns on this one flag and leaves the others at their defaults, so a check that
            // looked at the wrong flag would be noticed.
            p.*v.flag = true;
            permissoes->linha = c.registro ? std::optional(p) : std::nullopt;
            // The checks use the loaded copy, so each new row has to be loaded before they are
            // called.
            run(controller->loadPermissoes());
            for (const Verificacao& outra : kVerificacoes) {
                // With a cashier and the cancellation flag on, the cancellation check must give
                // its own message and the other three an empty text.
                const QString esperado = c.recusa && outra.flag == v.flag ? outra.mensagem : QString();
                // unique_ptr has no ->* operator, hence get().
                EXPECT_EQ(recusa([&] { (controller.get()->*outra.check)(); }), esperado) << outra.nome;
            }
        }
    }
    // The refusal is its own type, for the callers that ask for an administrator.
    controller->operador = operadorCom(EnumFuncaoOperador::caixa);
    // Filled by position: {} is the base part and true goes to the first flag, the cancellation
    // one.
    permissoes->linha = PermissoesDto{{}, true};
    run(controller->loadPermissoes());
    EXPECT_THROW(controller->verificaOperadorPodeCancelar(), OperadorNaoPodeCancelarException);
}

TEST_F(AppControllerChecksTest, ChecksReadThePermissionsLoadedLastAndTheSessionEndClearsThem)
{
    controller->operador = operadorCom(EnumFuncaoOperador::atendente);
    permissoes->linha = PermissoesDto{{}, true};
    EXPECT_EQ(recusa([&] { controller->verificaOperadorPodeCancelar(); }), QString());  // nothing loaded yet
    run(controller->loadPermissoes());
    permissoes->linha.reset();  // changed in the database, not reloaded
    // The row is already gone from the service, so a refusal here can only come from the copy made
    // by loadPermissoes.
    EXPECT_FALSE(recusa([&] { controller->verificaOperadorPodeCancelar(); }).isEmpty());

    // Has to clear the operator and the permissions together, otherwise the next user would start
    // with the previous one's restrictions.
    controller->_removerSessaoUsuario();
    EXPECT_FALSE(controller->operador.value().has_value());
    EXPECT_FALSE(controller->permissoes.has_value());
    EXPECT_EQ(recusa([&] { controller->verificaOperadorPodeCancelar(); }), QString());
}

TEST_F(AppControllerChecksTest, MaximumDiscountReloadsThePermissions)
{
    struct Case {
        const char* nome;
        std::optional<PermissoesDto> linha;
        std::optional<EnumFuncaoOperador> funcao;
        double esperado;
    };
    // The limit of 12.5 applies only when three things hold: there is a row, its validarDesconto
    // is on, and a non-administrator is logged in. Otherwise the answer is 100, the full
    // percentage.
    PermissoesDto comLimite;
    comLimite.validarDesconto = true;
    comLimite.valorMaximoDesconto = 12.5;
    PermissoesDto semValidar = comLimite;
    semValidar.validarDesconto = false;
    const std::vector<Case> cases = {
        {"no record", std::nullopt, EnumFuncaoOperador::caixa, 100.0},
        {"check off", semValidar, EnumFuncaoOperador::caixa, 100.0},
        {"cashier", comLimite, EnumFuncaoOperador::caixa, 12.5},
        {"attendant", comLimite, EnumFuncaoOperador::atendente, 12.5},
        {"administrator", comLimite, EnumFuncaoOperador::admin, 100.0},
        {"nobody logged in", comLimite, std::nullopt, 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        permissoes->linha = c.linha;
        controller->operador = c.funcao ? std::optional(operadorCom(*c.funcao)) : std::nullopt;
        // There is no loadPermissoes here on purpose: the call has to read the row itself. With a
        // stale copy the cashier case would still see the row of the case before, with the check
        // off, and give 100.
        EXPECT_DOUBLE_EQ(run(controller->descontoMaximoPorOperadorCaixa()), c.esperado);
    }
}

TEST_F(AppControllerChecksTest, OperatorLoggedInIsFalseOnlyWhenOperatorsExistAndNobodyIsIn)
{
    EXPECT_TRUE(run(controller->verificaOperadorLogado()));  // no operators
    // One registered operator is enough to end the rule that everybody is administrator.
    operadores->todos = {operadorCom(EnumFuncaoOperador::caixa)};
    EXPECT_FALSE(run(controller->verificaOperadorLogado()));
    EXPECT_FALSE(controller->operadorAdmin());  // nobody logged in, but operators exist
    controller->operador = operadorCom(EnumFuncaoOperador::caixa);
    EXPECT_TRUE(run(controller->verificaOperadorLogado()));
    // Without the operators' service nothing is assumed: not logged in, no administrator.
    controller->fontes.semOperadores = nullptr;
    // Goes back to the state of the first line, no operators and nobody logged in, which gave
    // true. The missing source is then the only reason for the opposite answers below.
    controller->limparOperador();
    operadores->todos.clear();
    EXPECT_FALSE(run(controller->verificaOperadorLogado()));
    EXPECT_FALSE(controller->operadorAdmin());
    PermissoesDto p;
    p.validarCancelamentos = true;
    permissoes->linha = p;
    run(controller->loadPermissoes());
    // Nobody is logged in, yet the check refuses, because without the operators' service nobody
    // counts as administrator either.
    EXPECT_THROW(controller->verificaOperadorPodeCancelar(), OperadorNaoPodeCancelarException);
}

TEST_F(AppControllerChecksTest, TheOperatorsAndPermissionsServicesAreRequiredRootBindings)
{
    struct Nothing : Module {};
    // Binds one of the two required services, so the failure has to move on to the other.
    struct OnlyOperators : Module {
        void binds(Injector& i) override { i.bindInstance<IOperadorService>(std::make_shared<Operadores>()); }
    };
    // Starts the module in an injector of its own and returns the text of the failure, or an empty
    // text if the connection succeeds. The scope is removed after the catch, so it goes away in
    // both cases.
    auto failure = [&](Module& m) {
        Injector injector;
        BindingScope& scope = m.start(injector, "root");
        QString text;
        try {
            AppModule::ligarEstadoGlobal(*controller, injector);
        } catch (const InjectorException& e) {
            text = e.message();
        }
        injector.popScope(scope);
        return text;
    };
    Nothing nothing;
    EXPECT_TRUE(failure(nothing).contains(QStringLiteral("IOperadorService"))) << failure(nothing).toStdString();
    OnlyOperators onlyOperators;
    // With the operators' service present the message names the permissions' service, so it
    // reports the one that is really lacking.
    EXPECT_TRUE(failure(onlyOperators).contains(QStringLiteral("IPermissoesService")));
    EXPECT_TRUE(failure(onlyOperators).startsWith(QStringLiteral("O estado global não pode iniciar")));
}

// The company comes from the service the root module binds: into the store, its document into
// the device information where that carries the entry, and the company gate opens.
TEST_F(AppControllerChecksTest, TheCompanyLoadFillsTheStoreAndTheDeviceDocument)
{
    // A second controller whose device information does have a cnpj entry, with an old value. The
    // fixture's controller has none, so the two cover both branches.
    AppController comCnpj(appConfig, [] { return QVariantMap{{QStringLiteral("cnpj"), QStringLiteral("antigo")}}; });
    AppModule::ligarEstadoGlobal(comCnpj, raiz);
    // The device information is read in the background, and the company's document is written into
    // it, so both readings must have ended first.
    ASSERT_TRUE(waitUntil([&] { return controller->deviceInfoGate().isOpen() && comCnpj.deviceInfoGate().isOpen(); }));
    EXPECT_FALSE(comCnpj.dadosEmpresaGate().isOpen());
    EXPECT_FALSE(comCnpj.carregarDadosEmpresa().has_value());
    // The gate means that the read has finished, not that a company was found, so it opens without
    // a row as well.
    EXPECT_TRUE(comCnpj.dadosEmpresaGate().isOpen());
    // Without a company the old document must not stay in the device information.
    EXPECT_EQ(comCnpj.deviceInfoNow().value(QStringLiteral("cnpj")).toString(), QString());

    DadosEmpresaDto e;
    e.cpfCnpj = QStringLiteral("12345678000199");
    empresa->linha = e;
    for (AppController* c : {controller.get(), &comCnpj}) {
        const auto lida = c->carregarDadosEmpresa();
        ASSERT_TRUE(lida.has_value());
        ASSERT_TRUE(c->dadosEmpresa.peek().has_value());
        EXPECT_EQ(c->dadosEmpresa.peek()->cpfCnpj, e.cpfCnpj);
    }
    EXPECT_EQ(comCnpj.deviceInfoNow().value(QStringLiteral("cnpj")).toString(), QStringLiteral("12345678000199"));
    // The document replaces an existing entry but does not add one, and this controller's device
    // information started without it.
    EXPECT_FALSE(controller->deviceInfoNow().contains(QStringLiteral("cnpj")));
}

TEST_F(AppControllerChecksTest, TheRealRootSetsEveryServiceItBindsAndReadsTheOperatorTable)
{
    // A separate injector with the application's own root module. The fakes in raiz play no part
    // here.
    Injector injector;
    AppModule root;
    BindingScope& scope = root.start(injector, "root");
    auto global = injector.get<AppController>();
    // The device reading runs on a worker over the same database; let it end first.
    ASSERT_TRUE(waitUntil([&] { return global->deviceInfoGate().isOpen() || global->deviceInfoGate().isFailed(); }));
    // These two sources are required and must be set. The optional ones below have to be set
    // exactly when their service is bound.
    EXPECT_TRUE(global->fontes.semOperadores);
    EXPECT_TRUE(global->fontes.permissoes);
    EXPECT_EQ(bool(global->fontes.nfeConfig), injector.isBound<INfeConfigService>());
    EXPECT_EQ(bool(global->fontes.dadosEmpresa), injector.isBound<IDadosEmpresaService>());
    EXPECT_EQ(bool(global->fontes.configDispositivo), injector.isBound<IConfigDispositivoService>());
    // Recording a change needs the settings as well as the table of changes, so the source depends
    // on both bindings.
    EXPECT_EQ(bool(global->fontes.sincronizacaoIFood),
              injector.isBound<IConfiguracaoIFoodService>() && injector.isBound<ISincronizacaoIFoodRepositoryLocal>());

    // A database without operators: every user is the administrator.
    EXPECT_TRUE(global->operadorAdmin());
    // The same rule as with the fakes, now read from the real operator table, which is still
    // empty.
    EXPECT_TRUE(run(global->verificaOperadorLogado()));
    EXPECT_FALSE(global->fontes.permissoes().has_value());

    // One operator registered: nobody logged in is no administrator any more.
    Database& db = *SQFLiteHelper::getDb();
    // IF NOT EXISTS keeps a table that creation has already made, with all its columns, so these
    // definitions apply only where it is lacking.
    db.executeScript(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS operador (id_operador TEXT PRIMARY KEY NOT NULL, data_hora_criado TEXT, "
        "data_hora_ultima_alteracao TEXT, data_hora_deletado TEXT, nome TEXT NOT NULL, login TEXT NOT NULL, "
        "senha TEXT NOT NULL, funcao INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS permissoes_operadores (id_permissoes_operadores TEXT PRIMARY KEY NOT NULL, "
        "data_hora_criado TEXT, data_hora_ultima_alteracao TEXT, data_hora_deletado TEXT, "
        "validar_cancelamento INTEGER NOT NULL DEFAULT 0, validar_desconto INTEGER NOT NULL DEFAULT 0, "
        "valor_maximo_desconto REAL NOT NULL DEFAULT 0);"));
    // The rows below are about what the global state reads, not the operator rules.
    for (const Row& r : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'operador'")))
        db.execute(QStringLiteral("DROP TRIGGER \"%1\"").arg(r.text(u"name")));
    // The stored funcao 1 must come back as caixa, which is checked below.
    db.execute(QStringLiteral("INSERT INTO operador (id_operador, data_hora_criado, data_hora_ultima_alteracao, data_hora_deletado, nome, login, senha, funcao) VALUES ('op-9', '2026-03-01T10:00:00.000', NULL, NULL, 'Joana', 'joana', ?, 1)"), {Encrypt::encrypt(QStringLiteral("x"))});
    // This operator carries a deletion time, so it must not be counted or returned.
    db.execute(QStringLiteral("INSERT INTO operador (id_operador, data_hora_criado, data_hora_ultima_alteracao, data_hora_deletado, nome, login, senha, funcao) VALUES ('op-8', '2026-03-01T10:00:00.000', NULL, '2026-03-02T10:00:00.000', "
                              "'Ana', 'ana', ?, 0)"), {Encrypt::encrypt(QStringLiteral("x"))});
    db.execute(QStringLiteral("INSERT INTO permissoes_operadores (id_permissoes_operadores, data_hora_criado, data_hora_ultima_alteracao, data_hora_deletado, validar_cancelamento, validar_desconto, valor_maximo_desconto, validar_reimpressao_ticket) VALUES ('p-1', NULL, NULL, NULL, 1, 1, 7.5, 0)"));
    EXPECT_FALSE(global->operadorAdmin());
    // Reverses the answer from before the inserts with no reload in between, so the question goes
    // to the table each time.
    EXPECT_FALSE(run(global->verificaOperadorLogado()));
    const std::vector<OperadorDto> todos = injector.get<IOperadorService>()->getAll();
    ASSERT_EQ(todos.size(), 1u);  // the deleted one is not read
    EXPECT_EQ(todos[0].login, QStringLiteral("joana"));
    EXPECT_EQ(todos[0].funcao, EnumFuncaoOperador::caixa);
    // The same source gave nothing before the insert, so it reads the table at each call and keeps
    // no result.
    const auto p = global->fontes.permissoes();
    ASSERT_TRUE(p.has_value());
    EXPECT_TRUE(p->validarCancelamentos);
    EXPECT_FALSE(p->validarReimpressaoTicket);
    EXPECT_DOUBLE_EQ(p->valorMaximoDesconto, 7.5);
    injector.popScope(scope);
}

TEST_F(AppControllerChecksTest, EveryPartOfTheGlobalStateTheRootBindsIsTheOneController)
{
    Injector injector;
    AppModule root;
    BindingScope& scope = root.start(injector, "root");
    auto global = injector.get<AppController>();
    ASSERT_TRUE(waitUntil([&] { return global->deviceInfoGate().isOpen() || global->deviceInfoGate().isFailed(); }));
    // The cast matters because each base of the controller may sit at its own address. Comparing
    // with the interface pointer taken from the same object avoids a false difference.
    EXPECT_EQ(injector.get<ISessaoOperador>().get(), static_cast<ISessaoOperador*>(global.get()));
    EXPECT_EQ(injector.get<IEmpresaAtual>().get(), static_cast<IEmpresaAtual*>(global.get()));
    EXPECT_EQ(injector.get<INfeConfigAtual>().get(), static_cast<INfeConfigAtual*>(global.get()));
    EXPECT_EQ(injector.get<IEstadoAplicacao>().get(), static_cast<IEstadoAplicacao*>(global.get()));
    EXPECT_EQ(injector.get<IConfigMesasComandasAtual>().get(), static_cast<IConfigMesasComandasAtual*>(global.get()));
    EXPECT_EQ(injector.get<ISincronizacaoIFood>().get(), static_cast<ISincronizacaoIFood*>(global.get()));
    // The store is a member of the controller, so the binding has to hand out the address of that
    // member and not a second store.
    EXPECT_EQ(injector.get<SincronizacaoStore>().get(), &global->sincInfo);

    // A write through one part is what the controller and the other parts read.
    OperadorDto caixa;
    caixa.funcao = EnumFuncaoOperador::caixa;
    // Equal addresses alone say little about use, so a value is written through one interface and
    // read back through the controller.
    injector.get<ISessaoOperador>()->operador = caixa;
    ASSERT_TRUE(global->operador.peek().has_value());
    EXPECT_EQ(global->operador.peek()->funcao, EnumFuncaoOperador::caixa);
    injector.get<INfeConfigAtual>()->setModoOffline(true);
    EXPECT_TRUE(global->modoOffline.peek());
    injector.get<IEstadoAplicacao>()->sincInfo.qtdDados = 3;
    EXPECT_EQ(global->sincInfo.qtdDados.peek(), 3);

    // A part keeps the controller alive after the scope that made it is gone.
    std::weak_ptr<AppController> fraco = global;
    std::shared_ptr<IEmpresaAtual> empresa = injector.get<IEmpresaAtual>();
    // Drops the test's own reference. After popScope the pointer held in empresa is the one that
    // must keep the controller alive, and the read at the end goes through it.
    global.reset();
    injector.popScope(scope);
    EXPECT_FALSE(fraco.expired());
    EXPECT_FALSE(empresa->dadosEmpresa.peek().has_value());
}

TEST_F(AppControllerChecksTest, CertificateWarningByDaysLeft)
{
    struct Case {
        const char* nome;
        bool nfc;
        std::optional<qint64> segundosAteVencer;  // none: the certificate has no expiry date
        QString esperado;
    };
    // In seconds, to match addSecs: an hour is 3600 and a day 86400.
    const qint64 h = 3600, d = 24 * h;
    // The warning covers less than 30 days. From 10/03/2026 10:00, 29 days and 23 hours end on
    // 09/04/2026 at 09:00 and are reported, while exactly 30 days are not. With NFC-e off even an
    // expired certificate gives no message.
    const std::vector<Case> cases = {
        {"expired an hour ago", true, -h, QStringLiteral("Certificado digital está vencido.")},
        {"29 days 23 hours", true, 29 * d + 23 * h, QStringLiteral("O certificado digital irá vencer em 09/04/2026.")},
        {"a minute", true, 60, QStringLiteral("O certificado digital irá vencer em 10/03/2026.")},
        {"exactly 30 days", true, 30 * d, QString()},
        {"a year", true, 365 * d, QString()},
        {"NFC-e off, expired", false, -h, QString()},
        {"no expiry date", true, std::nullopt, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        NfeConfigDto config;
        config.nfcHabilitada = c.nfc;
        // The certificate is always present in this loop, so the case without a date tests the
        // missing expiry and not a missing certificate.
        config.certificadoDigital = CertificadoDigitalDto{};
        if (c.segundosAteVencer) config.certificadoDigital->vencimento = agora.addSecs(*c.segundosAteVencer);
        nfe->linha = config;
        QString mensagem;
        try {
            run(controller->verificaValidadeCertificado());
        } catch (const ExpiredCertificateException& e) {
            // The same exception type carries both messages, expired and about to expire, so the
            // text has to be compared.
            mensagem = e.message();
        }
        EXPECT_EQ(mensagem, c.esperado);
    }
    // No settings, or settings without a certificate: nothing to warn about.
    nfe->linha.reset();
    EXPECT_NO_THROW(run(controller->verificaValidadeCertificado()));
    // Settings with NFC-e on but no certificate, which must be checked before any date is looked
    // at.
    nfe->linha = NfeConfigDto{};
    nfe->linha->nfcHabilitada = true;
    EXPECT_NO_THROW(run(controller->verificaValidadeCertificado()));
}

// Whole 24-hour periods since contingency began, only while offline mode is on; offline mode
// follows the stored emission type.
TEST_F(AppControllerChecksTest, DaysInContingencyAndOfflineModeFromTheSettings)
{
    struct Case {
        const char* nome;
        bool offline;
        std::optional<qint64> horasDesdeEntrada;
        int esperado;
    };
    // Hours are divided by 24 and the rest is dropped: 36 gives 1, 48 gives 2 and 719 gives 29.
    // The value -1 means that no count applies, because offline mode is off or the moment of entry
    // is unknown.
    const std::vector<Case> cases = {
        {"36 hours", true, 36, 1},        {"48 hours", true, 48, 2},       {"29 days 23 hours", true, 29 * 24 + 23, 29},
        {"30 days 1 hour", true, 30 * 24 + 1, 30}, {"offline off", false, 30 * 24 + 1, -1}, {"no moment of entry", true, std::nullopt, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        NfeConfigDto config;
        config.nfcHabilitada = true;
        config.tipoEmissaoNfce = EnumTipoEmissaoNfce::contingencia;
        // The minus sign puts the entry before the fixed clock, so 36 hours means 08/03/2026 at
        // 22:00.
        if (c.horasDesdeEntrada) config.dataHoraEntradaEmContingencia = agora.addSecs(-*c.horasDesdeEntrada * 3600);
        nfe->linha = config;
        controller->setModoOffline(c.offline);
        EXPECT_EQ(run(controller->verificarContingencia()), c.esperado);
        // The count is returned and also kept in the controller, and the two must agree, including
        // for -1.
        EXPECT_EQ(controller->diasEmContingencia, c.esperado);
    }
    nfe->linha.reset();
    // Offline mode is still on from the last case, so the missing settings row is what gives -1
    // here.
    EXPECT_EQ(run(controller->verificarContingencia()), -1);

    nfe->linha = NfeConfigDto{};
    nfe->linha->tipoEmissaoNfce = EnumTipoEmissaoNfce::contingencia;
    // Set to the opposite of what the row says, so the value found afterwards must have been
    // written by the load.
    controller->setModoOffline(false);
    run(controller->carregarConfigNfe());
    EXPECT_TRUE(controller->modoOffline.value());
    nfe->linha->tipoEmissaoNfce = EnumTipoEmissaoNfce::normal;
    run(controller->carregarConfigNfe());
    EXPECT_FALSE(controller->modoOffline.value());
    // The environment sets the homologation mode the same way, both ways.
    nfe->linha->ambiente = EnumAmbiente::homologacao;
    run(controller->carregarConfigNfe());
    EXPECT_TRUE(controller->modoHomologacao.value());
    nfe->linha->ambiente = EnumAmbiente::producao;
    run(controller->carregarConfigNfe());
    EXPECT_FALSE(controller->modoHomologacao.value());
    nfe->linha->ambiente = EnumAmbiente::homologacao;
    run(controller->carregarConfigNfe());
    nfe->linha.reset();
    // Offline mode and homologation are both on at this point. The two false values below
    // therefore show that loading without a row resets them, and not that they were off from the
    // start.
    controller->setModoOffline(true);
    run(controller->carregarConfigNfe());
    EXPECT_FALSE(controller->modoOffline.value());
    EXPECT_FALSE(controller->modoHomologacao.value());
}

TEST_F(AppControllerChecksTest, PafRulesNeedNfceOnAndTheCompanyInSantaCatarina)
{
    const struct {
        const char* nome;
        bool comConfig;
        bool nfce;
        std::optional<QString> uf;  // none: a company without city
        bool esperado;
    } casos[] = {
        {"SC with NFC-e", true, true, QStringLiteral("SC"), true},   {"lower case", true, true, QStringLiteral("sc"), true},
        {"NFC-e off", true, false, QStringLiteral("SC"), false},   {"another state", true, true, QStringLiteral("PR"), false},
        {"no city", true, true, std::nullopt, false},               {"no settings", false, true, QStringLiteral("SC"), false},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        std::optional<NfeConfigDto> config;
        if (k.comConfig) {
            config = NfeConfigDto{};
            config->nfcHabilitada = k.nfce;
        }
        // Sets the live copy directly, with no service read, and the case without settings passes
        // an empty value.
        controller->setNfeConfigDto(config);
        DadosEmpresaDto empresa;
        // Without a uf the address has no city at all, so the rule has to cope with a missing city
        // and not merely with another state.
        if (k.uf) {
            CidadeDto cidade;
            cidade.siglaEstado = k.uf;
            empresa.endereco.cidade = cidade;
        }
        controller->dadosEmpresa = empresa;
        EXPECT_EQ(controller->isPAFNFCe(), k.esperado);
        // Stays false even where the PAF rules apply, so the two questions are answered
        // separately.
        EXPECT_FALSE(controller->PAFNFCeCredenciado());
    }
}

// The counter's note reads the live copy: the start-up read fills it, but never over a save made meanwhile.
TEST_F(AppControllerChecksTest, TheStartUpReadFillsTheLiveSettingsCopyOnce)
{
    NfeConfigDto gravada;
    gravada.nfcHabilitada = true;
    gravada.idCsc = 7;
    nfe->linha = gravada;
    // Connecting the services in SetUp does not read the settings, so the live copy is still empty
    // before the first load.
    EXPECT_FALSE(controller->nfeConfigDto().has_value());
    run(controller->carregarConfigNfe());
    ASSERT_TRUE(controller->nfeConfigDto().has_value());
    EXPECT_EQ(controller->nfeConfigDto()->idCsc, 7);

    NfeConfigDto salva = gravada;
    salva.idCsc = 8;
    controller->setNfeConfigDto(salva);
    // Three values tell the sources apart: 7 was loaded first, 8 was saved since, 9 is now in the
    // service. The second load must leave 8 in place.
    nfe->linha->idCsc = 9;
    run(controller->carregarConfigNfe());
    EXPECT_EQ(controller->nfeConfigDto()->idCsc, 8);
}

TEST_F(AppControllerChecksTest, ForgettingTheRememberedLoginKeepsTheSessionUnlessAsked)
{
    // Goes through the real settings service and its database, so the cleared fields are checked
    // as they were stored.
    auto config = appConfig->getFirst();
    ASSERT_TRUE(config);
    config->idOperador = QStringLiteral("op-1");
    config->senhaOperadorLogado = QStringLiteral("segredo");
    appConfig->saveOrUpdate(*config);
    controller->operador = operadorCom(EnumFuncaoOperador::caixa);

    // Without an argument only the remembered id and password are removed, and the operator who is
    // working stays logged in.
    run(controller->limpaInformacoesOperador());
    // Read again from the service, because the object above still holds the old values.
    auto salvo = appConfig->getFirst();
    EXPECT_FALSE(salvo->idOperador.has_value());
    EXPECT_FALSE(salvo->senhaOperadorLogado.has_value());
    EXPECT_TRUE(controller->operador.value().has_value());

    // With true the call ends the session as well.
    run(controller->limpaInformacoesOperador(true));
    EXPECT_FALSE(controller->operador.value().has_value());
}

TEST_F(AppControllerChecksTest, HubConnectionIdIsKeptOnlyWithAHubIdentity)
{
    // Without a hub identity the id is not kept, and the empty answer tells the caller so.
    EXPECT_EQ(controller->atualizarConexaoIdCliente(QStringLiteral("c-1")), std::nullopt);
    controller->clienteHub = ClienteHubDto{};
    EXPECT_EQ(controller->atualizarConexaoIdCliente(QStringLiteral("c-2")), QStringLiteral("c-2"));
    EXPECT_EQ(controller->clienteHub->conexaoId, QStringLiteral("c-2"));
    EXPECT_FALSE(run(controller->posAtivado()));
    // A hub that ends clears the id only while it is still its own.
    controller->limparConexaoIdCliente(QStringLiteral("c-1"));
    // The ending of the old connection c-1 arrives after c-2 took its place. Clearing without
    // comparing the ids would wipe the live connection.
    EXPECT_EQ(controller->clienteHub->conexaoId, QStringLiteral("c-2"));
    controller->limparConexaoIdCliente(QStringLiteral("c-2"));
    EXPECT_EQ(controller->clienteHub->conexaoId, QString());
}

TEST_F(AppControllerChecksTest, TheHubIdentityIsBuiltOnceFromTheCompanyAndThePaymentRow)
{
    int leituras = 0;
    // Replaces the payment settings source with one that counts its calls. The pair it returns is
    // the name and the serial, in that order.
    controller->fontes.configPagamentoIntegrado = [&leituras](const BaseCentralizadaDto&) {
        ++leituras;
        return std::pair<QString, QString>(QStringLiteral("Caixa"), QStringLiteral("serial-1"));
    };
    run(controller->carregarClienteWebsocket());
    ASSERT_TRUE(controller->clienteHub);
    EXPECT_EQ(controller->clienteHub->nome, QStringLiteral("Caixa"));
    EXPECT_EQ(controller->clienteHub->serial, QStringLiteral("serial-1"));
    // The identity is built before any connection, so its connection id is empty until the hub
    // supplies one.
    EXPECT_EQ(controller->clienteHub->conexaoId, QString());
    ASSERT_TRUE(controller->clienteHub->pdv);
    EXPECT_EQ(controller->clienteHub->pdv->codigo, 1);
    EXPECT_EQ(controller->clienteHub->pdv->nome, QStringLiteral("Tarmelo"));
    run(controller->carregarClienteWebsocket());
    // A second load keeps the identity that exists. Building it anew would read the source again
    // and lose a connection id set in between.
    EXPECT_EQ(leituras, 1);
}

TEST_F(AppControllerChecksTest, MarketplaceChangeRecordsOnlyWithTheIntegrationOnAndSignedIn)
{
    struct Case {
        const char* nome;
        std::vector<ConfiguracaoIFoodDto> config;
        size_t linhas;
    };
    // A record needs a settings row, the integration switched on and a token that is not blank.
    // The last case has to stay last, because the checks after the loop use the row it leaves.
    const std::vector<Case> cases = {
        {"no settings", {}, 0},
        {"switched off", {linhaIFood(false, QStringLiteral("tok"))}, 0},
        {"no access token", {linhaIFood(true, std::nullopt)}, 0},
        {"blank access token", {linhaIFood(true, QStringLiteral("  "))}, 0},
        {"on and signed in", {linhaIFood(true, QStringLiteral("tok"))}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        // The fake keeps its rows between cases, so it is emptied to make each count belong to one
        // case.
        sincIFood->linhas.clear();
        configIFood->linhas = c.config;
        controller->gerarSincronizacaoIFood(QStringLiteral("produto"), QStringLiteral("p-1"));
        EXPECT_EQ(sincIFood->linhas.size(), c.linhas);
    }
    ASSERT_EQ(sincIFood->linhas.size(), 1u);
    EXPECT_EQ(sincIFood->linhas[0].nomeEntidade, QStringLiteral("produto"));
    EXPECT_EQ(sincIFood->linhas[0].idEntidade, QStringLiteral("p-1"));

    // The same product again: still one row; another entity with the same id: a row of its own.
    controller->gerarSincronizacaoIFood(QStringLiteral("produto"), QStringLiteral("p-1"));
    // The count ends at 2: the repeated produto adds nothing and prod_grupo adds its own row.
    controller->gerarSincronizacaoIFood(QStringLiteral("prod_grupo"), QStringLiteral("p-1"));
    EXPECT_EQ(sincIFood->linhas.size(), 2u);

    // Inside the caller's transaction when it gives one.
    Database& db = *SQFLiteHelper::getDb();
    Transaction txn(db);
    // Forgets the earlier calls, which were made without a transaction, so that the lists below
    // hold this call alone.
    configIFood->transacoes.clear();
    sincIFood->transacoes.clear();
    controller->gerarSincronizacaoIFood(QStringLiteral("prod_subgrupo"), QStringLiteral("s-1"), &txn);
    EXPECT_EQ(configIFood->transacoes, std::vector<Transaction*>{&txn});
    // Two entries, one from the check for an existing row and one from the save. Both have to use
    // the caller's transaction.
    EXPECT_EQ(sincIFood->transacoes, (std::vector<Transaction*>{&txn, &txn}));
}

TEST_F(AppControllerChecksTest, DigitalAccountPanelAddressCarriesTheCompanyInBase64Url)
{
    setEnv("CONTA_DIGITAL_URL", "https://painel.exemplo.com.br/");
    // Without the argument the configured address is returned as it is, and no company is needed.
    EXPECT_EQ(controller->contaDigitalPainelUrl(), QStringLiteral("https://painel.exemplo.com.br/"));

    // Catches the incomplete-company exception alone and returns its text, or an empty text when
    // an address was produced.
    auto recusaPainel = [&] {
        try {
            controller->contaDigitalPainelUrl(true);
        } catch (const DadosEmpresaIncompletoException& e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(recusaPainel(), QStringLiteral("CPF/CNPJ não preenchido nos dados da empresa."));  // no company
    // A document made of spaces counts as not filled in, the same as having no company at all.
    controller->dadosEmpresa = DadosEmpresaDto{.nome = QStringLiteral("Lanches >>?"), .cpfCnpj = QStringLiteral("  ")};
    EXPECT_EQ(recusaPainel(), QStringLiteral("CPF/CNPJ não preenchido nos dados da empresa."));

    const QString base = QStringLiteral("https://painel.exemplo.com.br/admin/register?new-app=VGFybWVsbw==&cpf-cnpj=MTEyMjIzMzMwMDAxODE=");
    struct Case {
        const char* nome;
        DadosEmpresaDto empresa;
        QString esperado;
    };
    // The fields follow in the order nome, email, fone, and a blank or missing one is left out
    // together with its parameter name. The name ends in >>? because its encoding then needs the
    // character that is + in plain Base64 and - in the URL form, so the expected TGFuY2hlcyA-Pj8=
    // would differ with the wrong alphabet.
    const std::vector<Case> cases = {
        {"every field",
         {.nome = QStringLiteral("Lanches >>?"), .cpfCnpj = QStringLiteral("11222333000181"),
          .fone = QStringLiteral("(48) 99999-0000"), .email = QStringLiteral("loja@exemplo.com.br")},
         base + QStringLiteral("&nome=TGFuY2hlcyA-Pj8=&email=bG9qYUBleGVtcGxvLmNvbS5icg==&fone=KDQ4KSA5OTk5OS0wMDAw")},
        {"no e-mail",
         {.nome = QStringLiteral("Lanches >>?"), .cpfCnpj = QStringLiteral("11222333000181"), .fone = QStringLiteral("(48) 99999-0000")},
         base + QStringLiteral("&nome=TGFuY2hlcyA-Pj8=&fone=KDQ4KSA5OTk5OS0wMDAw")},
        {"blank name and phone",
         {.nome = QStringLiteral(" "), .cpfCnpj = QStringLiteral("11222333000181"), .fone = QString(),
          .email = QStringLiteral("loja@exemplo.com.br")},
         base + QStringLiteral("&email=bG9qYUBleGVtcGxvLmNvbS5icg==")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        controller->dadosEmpresa = c.empresa;
        EXPECT_EQ(controller->contaDigitalPainelUrl(true), c.esperado);
    }
}

TEST_F(AppControllerChecksTest, UsageReportIsSentOncePerProcessAndRetriedAfterAFailure)
{
    const std::string path = "/public/api/v1/quelvo/cadastrar_info_entrada";
    // The sign-in has one scripted answer. The report has two, used in order: first a failure,
    // then a success.
    conta.answer("POST", "/public/api/v1/token/generate", ScriptedAnswer(200, R"({"token":"conta-T1"})"));
    conta.answer("POST", path, ScriptedAnswer(500, R"({"message":"indisponível"})"));
    conta.answer("POST", path, ScriptedAnswer(200, R"({"ok":true})"));

    // No company yet: logged, not marked as sent, nothing reaches the service.
    run(controller->enviarLogsApi());
    // The flag must stay off after a failure, since it is what prevents any further attempt.
    EXPECT_FALSE(controller->logsApiEnviados);
    EXPECT_EQ(conta.requestCount(), 0u);
    EXPECT_TRUE(logDeErros().contains(QStringLiteral("Dados empresa não cadastrado")));

    // The service fails: logged, tried again at the next call.
    // A typed line break must not become a header of its own.
    empresa->linha = DadosEmpresaDto{.nome = QStringLiteral("Padaria"), .cpfCnpj = QStringLiteral("11222333000181\r\nX-Extra: 1")};
    nfe->linha = NfeConfigDto{};
    nfe->linha->nfcHabilitada = true;
    run(controller->enviarLogsApi());
    EXPECT_FALSE(controller->logsApiEnviados);
    ASSERT_EQ(conta.requestCount(), 2u);  // sign-in, report

    run(controller->enviarLogsApi());
    EXPECT_TRUE(controller->logsApiEnviados);
    // Three requests and not four: the second attempt uses the token from the first sign-in again
    // and sends only the report.
    ASSERT_EQ(conta.requestCount(), 3u);
    const auto r = conta.lastRequest();
    EXPECT_EQ(r.path, path);
    // The body carries the document exactly as typed, because JSON can hold a line break. The
    // header has the line break removed, which joins both parts into one value.
    EXPECT_EQ(api_test::bodyOf(r)["cnpj"], "11222333000181\r\nX-Extra: 1");
    EXPECT_EQ(r.header("cnpj"), "11222333000181X-Extra: 1");
    EXPECT_EQ(r.header("X-Extra"), "");
    EXPECT_EQ(r.header("appVersion"), "17.1.1");
    EXPECT_EQ(r.header("operationalSystem"), "Linux 6.1");
    EXPECT_EQ(r.header("serialDispositivo"), "serial-instalacao");  // the installation serial, not the machine's
    EXPECT_EQ(r.header("nfceHabilitado"), "true");
    EXPECT_EQ(r.header("token"), "conta-T1");

    // Once per process.
    run(controller->enviarLogsApi());
    // The flag is now on, so the call returns without a request.
    EXPECT_EQ(conta.requestCount(), 3u);

    // The attempt without a company also writes its start line, which makes three starts. The
    // fourth call writes nothing.
    ASSERT_EQ(consoleLinhas.size(), 4);  // three starts, one success
    for (const QString& l : consoleLinhas.mid(0, 3))
        EXPECT_EQ(l, QStringLiteral("2026-03-10T10:00:00.000 Iniciando envio de Log para API..."));
    EXPECT_EQ(consoleLinhas.back(), QStringLiteral("2026-03-10T10:00:00.000 Envio de Log realizado."));
}

// The tables-and-tabs row is read at start-up and every save through the root's service reaches
// the global state.
TEST_F(AppControllerChecksTest, TablesAndTabsSettingsFollowTheRootService)
{
    EXPECT_FALSE(controller->configMesasComandas.peek());
    // The real service and repository over the test's database, so the save below goes through the
    // table and not through a fake.
    auto servico = std::make_shared<ConfigMesasComandasService>(std::make_shared<ConfigMesasComandasRepositoryLocal>(), nullptr);
    ServicosFalsos mesas;
    mesas.ligar = [&](Injector& i) { i.bindInstance<IConfigMesasComandasService>(servico); };
    BindingScope& escopo = mesas.start(raiz, "mesas");
    // The service was bound after SetUp had connected the controller, so the connection is made
    // again to pick it up.
    AppModule::ligarEstadoGlobal(*controller, raiz);
    controller->carregarConfigMesasComandas();
    // The table has no row yet, and reading it must leave the state empty instead of filling in
    // defaults.
    EXPECT_FALSE(controller->configMesasComandas.peek());

    ConfigMesasComandasDto config;
    config.habilitado = true;
    config.tipoAtendimento = EnumTipoAtendimentoConfig::comandas;
    // No load follows this save, so the value checked next reached the controller through the
    // service itself.
    servico->saveOrUpdate(config);
    ASSERT_TRUE(controller->configMesasComandas.peek());
    EXPECT_EQ(controller->configMesasComandas.peek()->tipoAtendimento, EnumTipoAtendimentoConfig::comandas);
    // Empties the live copy first, so that the following read has to bring the row back from the
    // database.
    controller->setConfigMesasComandasDto(std::nullopt);
    controller->carregarConfigMesasComandas();
    ASSERT_TRUE(controller->configMesasComandas.peek());
    EXPECT_TRUE(controller->configMesasComandas.peek()->habilitado);
    // This scope was started after the one from SetUp, so it is removed before TearDown removes
    // that one.
    raiz.popScope(escopo);
}
