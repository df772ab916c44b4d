/*
 * Builds the surroundings of an online-catalogue test: a freshly opened database, a fake catalogue
 * server whose address goes into the environment and whose key goes into the installation
 * settings, and a configuration service wired to recording doubles. SetUp moves from database to
 * API context to server to entity services, and makes the service last because it takes its
 * synchronisation service from the injector filled just before. Tests act through servico and read
 * the outcome from repo, catalogo and the recorders' lists. The device starts with the centralised
 * base off until baseAtiva installs it again as on.
 */
#pragma once

// A real database, the fake online-catalogue service behind its address setting, the fake
// centralised base (inactive unless a test switches it on) and the root's entity services.

#include <memory>

#include "fake_catalogo_online.h"
#include "modules/administrativo/catalogo_online/services/configuracao_catalogo_service.h"
#include "modules/administrativo/sincronizacao/repositories/sincronizacao_repository_local.h"
#include "modules/administrativo/sincronizacao/submodules/entidades/servicos_entidades.h"
#include "modules/integracoes/delivery/services/aviso_sonoro.h"
#include "modules/integracoes/delivery/submodules/catalogo_online/poller_catalogo_online.h"
#include "shared/module/injector.h"
#include "shared/sqflite/creation_batch.h"
#include "sincronizacao/sinc_base_test.h"

namespace catalogo_test {

inline const QString kCnpj = QStringLiteral("11222333000181");

class PollerGravado : public IPollerCatalogoOnline {
public:
    bool rodando = false;
    QStringList chamadas;
    bool running() const override { return rodando; }
    void start() override
    {
        rodando = true;
        chamadas << QStringLiteral("start");
    }
    void stop() override
    {
        rodando = false;
        chamadas << QStringLiteral("stop");
    }
};

class AvisoGravado : public IAvisoSonoro {
public:
    QStringList chamadas;
    void play(bool continuo, EnumIntegrador i) override
    {
        chamadas << QStringLiteral("play %1 %2").arg(continuo).arg(static_cast<int>(i));
    }
    void stop(EnumIntegrador i, bool desabilitado) override
    {
        // The integrator comes first here and second in play: with integrator value 2, a
        // continuous play is recorded as "play 1 2" and a stop for a disabled integrator as "stop
        // 2 1", the bool being written as a number.
        chamadas << QStringLiteral("stop %1 %2").arg(static_cast<int>(i)).arg(desabilitado);
    }
};

class ContextoComCnpj : public sinc_test::ContextoBase {
public:
    HttpHeaders deviceInfo() override { return {{QStringLiteral("cnpj"), kCnpj}}; }
};

class CatalogoFixture : public sinc_test::SincBaseTest {
protected:
    void SetUp() override
    {
        // Goes straight to WorkDirTest, bypassing SincBaseTest::SetUp, so the preparation is
        // spelled out below in the order it needs; TearDown does end through SincBaseTest.
        test_support::WorkDirTest::SetUp();
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        CreationBatch::setCityRowsSource({});
        db = SQFLiteHelper::getDb();
        iniciar();
        auto c = std::make_shared<ContextoComCnpj>();
        // The info of the context made so far is carried over before the swap, and the member is
        // replaced too, so contexto and the installed context stay one object.
        c->info = contexto->info;
        contexto = c;
        ApiContext::install(contexto);
        sinc_test::instalarDispositivo(sinc_test::kEste, false);
        catalogo = std::make_unique<test_support::FakeCatalogoOnline>();
        qputenv("CATALOGO_ONLINE_API_URL", QByteArray::fromStdString(catalogo->url()));
        InstalacaoSettings::setValue(QStringLiteral("catalogoOnlineApiKey"), QString::fromStdString(catalogo->chave()));
        entidades = ServicosEntidades::criar(std::make_shared<SincronizacaoRepositoryLocal>(), nullptr);
        ServicosEntidades::ligar(injector, entidades);
        empresa = DadosEmpresaDto{};
        empresa->cpfCnpj = kCnpj;
        empresa->fone = QStringLiteral("48999990000");
        servico = novoServico();
    }
    void TearDown() override
    {
        // The service is let go before the server whose address it was given.
        servico.reset();
        catalogo.reset();
        qunsetenv("CATALOGO_ONLINE_API_URL");
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        SincBaseTest::TearDown();
    }

    std::shared_ptr<ConfiguracaoCatalogoService> novoServico()
    {
        ConfiguracaoCatalogoService::Dependencias d;
        d.repository = repo;
        d.sinc = injector.get<ICatalogoOnlineSincService>();
        // Reads the member at each call, so a test can change or empty empresa after the service
        // is built. The lambda holds this, so the service must not be used once the fixture is
        // gone.
        d.dadosEmpresa = [this] { return empresa; };
        d.aviso = aviso;
        d.poller = poller;
        return std::make_shared<ConfiguracaoCatalogoService>(std::move(d));
    }

    void baseAtiva() { sinc_test::instalarDispositivo(sinc_test::kEste, true); }

    // An enabled catalogue with one payment method and a subdomain.
    static ConfiguracaoCatalogoDto habilitado(const QString& sub)
    {
        ConfiguracaoCatalogoDto d;
        d.habilitado = true;
        d.subdominio = sub;
        // Colours are stored as eight hex digits with the alpha first: ffff5252 is opaque, and the
        // colour dialog shows it as FF5252.
        d.corPrimaria = QStringLiteral("ffff5252");
        d.corSecundaria = QStringLiteral("ff000000");
        d.formasPagamentoEntregaRetirada = {EnumCatalogoFormaPagamento::dinheiro};
        d.idDispositivoPolling = sinc_test::kEste;
        return d;
    }

    // The catalogue calls, "METHOD /path" each.
    QStringList chamadasCatalogo() const
    {
        QStringList out;
        for (const auto& r : catalogo->requests()) out << QString::fromStdString(r.method + " " + r.path);
        return out;
    }
    // The table name is joined into the SQL because a placeholder cannot stand for an identifier;
    // pass a literal name.
    qint64 linhas(const QString& tabela) { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabela).toLongLong(); }

    std::shared_ptr<Database> db;
    std::unique_ptr<test_support::FakeCatalogoOnline> catalogo;
    Injector injector;
    std::shared_ptr<ServicosEntidades> entidades;
    std::shared_ptr<ConfiguracaoCatalogoRepositoryLocal> repo = std::make_shared<ConfiguracaoCatalogoRepositoryLocal>();
    std::shared_ptr<PollerGravado> poller = std::make_shared<PollerGravado>();
    std::shared_ptr<AvisoGravado> aviso = std::make_shared<AvisoGravado>();
    std::optional<DadosEmpresaDto> empresa;
    std::shared_ptr<ConfiguracaoCatalogoService> servico;
};

}  // namespace catalogo_test
