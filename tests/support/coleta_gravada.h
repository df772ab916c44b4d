#pragma once

#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QString>
#include <nlohmann/json.hpp>

#include "dadorim/src/coleta.h"
#include "fake_analytics.h"
#include "shared/analytics/coleta_configuracao.h"
#include "shared/utils/instalacao_settings.h"

namespace test_support {

// Points this installation's analytics settings at a FakeAnalytics (the key, the address, the
// fake's CA) and reads back what reached it. Build it after the test's work folder exists.
class ColetaGravada {
public:
    ColetaGravada()
    {
        const QString ca = QDir::current().filePath(QStringLiteral("coleta_ca.pem"));
        QFile f(ca);
        if (f.open(QIODevice::WriteOnly)) f.write(QByteArray::fromStdString(fake.caPem()));
        f.close();
        antes_ = qEnvironmentVariable("COLETA_DADOS_API_URL");
        qputenv("COLETA_DADOS_API_URL", QByteArray::fromStdString(fake.baseUrl()));
        InstalacaoSettings::setValue(QStringLiteral("coletaDadosApiKey"), QString::fromLatin1(FakeAnalytics::kChave));
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), ca);
        ColetaConfiguracao::instalar();
    }
    ~ColetaGravada()
    {
        dadorim::Coleta::encerrar();
        InstalacaoSettings::setValue(QStringLiteral("coletaDadosApiKey"), QString());
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), QString());
        qputenv("COLETA_DADOS_API_URL", antes_.toUtf8());
    }
    ColetaGravada(const ColetaGravada&) = delete;
    ColetaGravada& operator=(const ColetaGravada&) = delete;

    // Waits for the queue, then each event that reached the service: its name and details.
    std::vector<std::pair<QString, nlohmann::ordered_json>> eventos()
    {
        dadorim::Coleta::aguardar(std::chrono::seconds(20));
        std::vector<std::pair<QString, nlohmann::ordered_json>> r;
        for (const auto& x : fake.recebidos()) {
            if (x.corpo.is_null()) continue;
            r.emplace_back(QString::fromStdString(x.corpo.value("evento", std::string())), x.corpo["detalhe"]);
        }
        return r;
    }
    // The whole bodies, as sent.
    std::vector<FakeAnalytics::Recebido> recebidos()
    {
        dadorim::Coleta::aguardar(std::chrono::seconds(20));
        return fake.recebidos();
    }
    void limpar()
    {
        dadorim::Coleta::aguardar(std::chrono::seconds(20));
        fake.limparHistorico();
    }

    dadorim::PermitirSobTeste permitir;
    FakeAnalytics fake;

private:
    QString antes_;
};

}  // namespace test_support
