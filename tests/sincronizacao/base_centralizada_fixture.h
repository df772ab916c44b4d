/*
 * Builds a BaseCentralizadaService with real local repositories and a real synchronisation engine,
 * while the server, the timer and the global state are test doubles. SetUp opens a new database,
 * starts the fake server, then creates the engine and the service that uses it. The service's
 * callbacks write back into the fixture: counters, the context's device and server, and a list of
 * deferred work. Tests call the service and compare three places: the saved row, the local tables
 * and the requests the fake server recorded.
 */
#pragma once

// The centralised-base service over a fresh installation against the fake centralised base.

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "modules/administrativo/base_centralizada/services/base_centralizada_service.h"
#include "modules/administrativo/base_centralizada/services/dispositivo_cliente_service.h"
#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/sincronizacao/submodules/entidades/servicos_entidades.h"
#include "modules/administrativo/sincronizacao/submodules/entidades/servicos_entidades_impl.h"
#include "modules/app_config/app_config_service.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_repository_local.h"
#include "cadastros_completos.h"
#include "modules/administrativo/sincronizacao/submodules/produto/produto_contracts.h"
#include "sinc_motor_support.h"

namespace sinc_test {

// The two serials are kept different so that a test can tell which one matched a device: the
// machine's comes through serialMaquina, the installation's through the device information.
inline const QString kSerialMaquina = QStringLiteral("maquina-A");
inline const QString kSerialInstalacao = QStringLiteral("instalacao-A");

inline QVariantMap infoDispositivo()
{
    return {{QStringLiteral("accessFrom"), QStringLiteral("CAIXA-01")},
            {QStringLiteral("manufacturer"), QStringLiteral("Fabricante")},
            {QStringLiteral("operationalSystem"), QStringLiteral("Linux")},
            {QStringLiteral("operationalSystemVersion"), QStringLiteral("Debian 12")},
            {QStringLiteral("serial"), kSerialInstalacao}};
}

// The service over a fresh installation (company record, nothing synchronised), the cities,
// units, devices and cash registers as the engine's entities, a driven timer.
class BaseCentralizadaServiceTest : public SincBaseTest {
protected:
    void SetUp() override
    {
        // The work folder's SetUp is called directly, past SincBaseTest's, because this fixture
        // prepares its own database and server. Closing first makes getDb open a database in the
        // new folder, and the creation settings must be in place before that call.
        test_support::WorkDirTest::SetUp();
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        CreationBatch::setCityRowsSource({});
        db = SQFLiteHelper::getDb();
        inserir(*db, QStringLiteral("dados_empresa"),
                {{QStringLiteral("id_dados_empresa"), QStringLiteral("empresa-local")},
                 {QStringLiteral("data_hora_criado"), QStringLiteral("2024-03-01T08:00:00.000")},
                 {QStringLiteral("cpf_cnpj"), kCpfCnpj},
                 {QStringLiteral("nome"), QStringLiteral("Padaria Teste")},
                 {QStringLiteral("email"), QStringLiteral("padaria@example.com")}});
        iniciar(redeLocal());
        instalarDispositivo(BaseCentralizadaDto::kIdDispositivoVazio, false);
        contexto->info.idDispositivo = BaseCentralizadaDto::kIdDispositivoVazio;
        auto entidades = ServicosEntidades::criar(fila, nullptr);
        const auto& e = entidades->impl();
        SincronizacaoService::Dependencias m;
        m.baseCentralizada = repositorio;
        m.fila = fila;
        m.sincronizacoes = std::make_shared<SincronizacaoSincService>();
        // The order counts: a test that makes the units fail expects the cities to be recorded as
        // done already.
        m.servicos = {e.cidades, e.unidades, e.dispositivos, e.fechamentos};
        // The same timer is handed out each time, so its start count adds up over the whole test.
        m.criarTimer = [this] { return timer; };
        // The engine must exist before criarServico, which copies this pointer into the service's
        // dependencies.
        motor = std::make_shared<SincronizacaoService>(std::move(m));
        servico = criarServico();
    }
    void TearDown() override
    {
        // The service goes before the engine it uses, and both before the database is closed. Its
        // callbacks capture this fixture, so it must not outlive the fixture's members.
        servico.reset();
        motor.reset();
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        SincBaseTest::TearDown();
    }
    // SetUp passes this to iniciar to choose the kind of server; a derived fixture can override it
    // because SetUp runs after construction.
    virtual bool redeLocal() const { return false; }

    std::unique_ptr<BaseCentralizadaService> criarServico()
    {
        BaseCentralizadaService::Dependencias d;
        d.repositorio = repositorio;
        d.appConfig = std::make_shared<AppConfigService>(std::make_shared<AppConfigRepositoryLocal>(),
                                                         std::make_shared<AppConfigDefaultUfRepositoryLocal>());
        d.dadosEmpresa = std::make_shared<DadosEmpresaService>();
        d.dispositivos = std::make_shared<DispositivoClienteService>();
        d.caixas = std::make_shared<FechamentoCaixaRepositoryLocal>();
        d.fila = fila;
        d.motor = motor;
        // What the global state does with a saved row: the contexts of the clients and triggers.
        d.estado.atualizarInstanciaBaseCentralizada = [this](const BaseCentralizadaDto& row) { instancia(row); };
        d.estado.recarregarAposCarga = [this] { ++recargas; };
        // Changes only the context's server, without touching the device or the instance count.
        d.estado.ambienteServidor = [this](EnumAmbienteServidorCloud a, const std::optional<QString>& ip) {
            contexto->info.ambienteNuvem = !AmbienteServidorCloud::redeLocal(a);
            contexto->info.ipServidorLocal = ip;
        };
        d.serialMaquina = [] { return kSerialMaquina; };
        d.deviceInfo = [] { return infoDispositivo(); };
        d.desligarCatalogo = [this] { ++catalogoDesligado; };
        // Work that the service wants to run later is stored, not run. A test calls it by hand,
        // and can first check what the state looks like while it is pending.
        d.semEsperar = [this](std::function<void()> f) { adiados.push_back(std::move(f)); };
        // Short, so that the test with a silent server ends quickly.
        d.tempoLimiteTeste = std::chrono::milliseconds(400);
        return std::make_unique<BaseCentralizadaService>(std::move(d));
    }

    // What the global state does with a saved row, on its own thread.
    void instancia(const BaseCentralizadaDto& row)
    {
        // The device counts as synchronised only when the row is both activated and past its
        // initial load; an activated row with the load still pending gives false.
        instalarDispositivo(row.idDispositivo, row.ativada && row.cargaInicial);
        contexto->info.idDispositivo = row.idDispositivo;
        contexto->info.ambienteNuvem = !AmbienteServidorCloud::redeLocal(row.ambienteServidorCloud);
        contexto->info.ipServidorLocal = row.ipServidorLocal;
        ++instancias;
        auto f = [this, row] { estado.atualizarDe(row); };
        // A blocking queued call to the current thread would deadlock, so on the main thread the
        // function runs directly. From another thread the call waits, and the store is up to date
        // when this returns.
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) f();
        else QMetaObject::invokeMethod(QCoreApplication::instance(), f, Qt::BlockingQueuedConnection);
    }
    // Reads the saved row again on each call, so it shows what was persisted and not what a test
    // holds. A row must exist, as the result is dereferenced unchecked.
    BaseCentralizadaDto linha() const { return *repositorio->getFirst(); }
    void unidadeLocal(const QString& id)
    {
        inserir(*db, QStringLiteral("prod_unidade"), {{QStringLiteral("id_prod_unidade"), id}, {QStringLiteral("descricao"), id}});
    }
    void unidadeNoServidor(const QString& id)
    {
        // Starts from a complete unit and replaces only the id and description, so the stored JSON
        // has the remaining fields filled.
        ProdUnidadeDto u = cadastros_completos::unidade();
        u.base.id = id;
        u.descricao = id;
        base->guardar("prod_unidade", id.toStdString(), UnidadeContract(u, kOutro).toJson().dump());
    }
    QStringList unidades() const
    {
        QStringList ids;
        // Ids of 36 characters or more are left out; the list holds the tests' short ids, such as
        // u-local, in order.
        for (const Row& r : db->query(QStringLiteral("SELECT id_prod_unidade FROM prod_unidade WHERE length(id_prod_unidade) < 36 ORDER BY 1"))) ids << r.text(u"id_prod_unidade");
        return ids;
    }
    qint64 contar(const QString& sql) const { return db->scalar(sql).toLongLong(); }
    // The path is given without the /api/v1/ prefix. Each match overwrites ultimo_, so the latest
    // one wins, and the result points at that member: use it before the next call.
    const test_support::RecordedRequest* pedido(const std::string& metodo, const std::string& caminho) const
    {
        for (const auto& r : base->requests())
            if (r.method == metodo && r.path == "/api/v1/" + caminho) ultimo_ = r;
            else continue;
        return ultimo_.path.empty() ? nullptr : &ultimo_;
    }
    size_t pedidos(const std::string& metodo, const std::string& caminho) const
    {
        size_t n = 0;
        // Each comparison adds 1 or 0 to the count.
        for (const auto& r : base->requests()) n += r.method == metodo && r.path == "/api/v1/" + caminho;
        return n;
    }

    std::shared_ptr<Database> db;
    std::shared_ptr<BaseCentralizadaRepositoryLocal> repositorio = std::make_shared<BaseCentralizadaRepositoryLocal>();
    std::shared_ptr<SincronizacaoRepositoryLocal> fila = std::make_shared<SincronizacaoRepositoryLocal>();
    std::shared_ptr<TimerDoTeste> timer = std::make_shared<TimerDoTeste>();
    std::shared_ptr<SincronizacaoService> motor;
    std::unique_ptr<BaseCentralizadaService> servico;
    QStringList textos;
    // Records each progress text, so tests can check which stages were announced and in what
    // order.
    ICargaInicialSinc::Progresso progresso = [this](const QString& t) { textos << t; };
    std::vector<std::function<void()>> adiados;
    int instancias = 0, recargas = 0, catalogoDesligado = 0;
    mutable test_support::RecordedRequest ultimo_;
    // The global state's store.
    BaseCentralizadaStore estado;
};

}  // namespace sinc_test
