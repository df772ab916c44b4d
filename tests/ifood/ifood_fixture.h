#pragma once

#include <QDir>
#include <QFile>

#include "component_test.h"
#include "db_test.h"
#include "fake_ifood.h"
#include "modules/integracoes/delivery/submodules/ifood/api/api_ifood.h"
#include "modules/integracoes/delivery/submodules/ifood/services/configuracao_ifood_service_local.h"
#include "shared/utils/instalacao_settings.h"

// A temporary database, the fake marketplace behind its address setting and its CA trusted, the
// fake's client pair as the installation's production pair, and the pair in use chosen.
class IFoodFixture : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        InstalacaoSettings::reload();
        fake = std::make_unique<test_support::FakeIFood>();
        const QString ca = pathOf(QStringLiteral("ca-ifood.pem"));
        QFile f(ca);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(fake->caPem()));
        f.close();
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), ca);
        InstalacaoSettings::setValue(QStringLiteral("ifoodClientIdProducao"), QString::fromStdString(fake->cliente().clientId));
        InstalacaoSettings::setValue(QStringLiteral("ifoodClientSecretProducao"), QString::fromStdString(fake->cliente().clientSecret));
        qputenv("IFOOD_API_URL", QByteArray::fromStdString(fake->baseUrl()));
        ApiIFoodCredenciais::definirPelaEmpresa(QStringLiteral("11.222.333/0001-81"));
        // Failure-log writes run at once, so a test reads the file right after the call.
        ApiIFood::setLogWriter([](std::function<void()> escrever) { escrever(); });
        db();
    }
    void TearDown() override
    {
        ApiIFood::setLogWriter(nullptr);
        ApiIFood::setTimeoutMs(45000);
        ApiIFoodCredenciais::limpar();
        qunsetenv("IFOOD_API_URL");
        // The fake waits for kept connections before it stops: close them first.
        HttpClient::closeKeptConnections();
        fake.reset();
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), QString());
        DbTest::TearDown();
        InstalacaoSettings::reload();
    }

    // A stored, signed-in row with a fresh pair from the fake.
    ConfiguracaoIFoodDto linhaConectada(const std::string& merchantId = "m-1")
    {
        const auto t = fake->emitirTokens();
        ConfiguracaoIFoodDto d;
        d.iFoodHabilitado = true;
        d.accessToken = QString::fromStdString(t.accessToken);
        d.refreshToken = QString::fromStdString(t.refreshToken);
        d.merchantId = QString::fromStdString(merchantId);
        return service->saveOrUpdate(d);
    }

    QString ifoodLog() const
    {
        QFile f(QDir(workDir()).filePath(QStringLiteral("logs/") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                                          QStringLiteral("-ifood.txt")));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll());
    }

    std::unique_ptr<test_support::FakeIFood> fake;
    std::shared_ptr<ConfiguracaoIFoodService> service = std::make_shared<ConfiguracaoIFoodService>();
};
