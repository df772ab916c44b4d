#include "modules/nota_fiscal/conectividade_por_par.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <QSet>
#include <QTcpSocket>

#include "fiskaro/src/nfe/enum_modelo.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_repository_local.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_service.h"
#include "utilvano/connectivity/connectivity_utils.h"

bool ConectividadeSistema::isOnline() { return ConnectivityUtils::isOnline(); }

namespace {

struct Espera {
    std::mutex mutex;
    std::condition_variable fim;
    std::optional<bool> alcancou;
};

}  // namespace

ConectividadePorPar::ConectividadePorPar(Pares pares, std::chrono::milliseconds limite, std::shared_ptr<IConectividade> semPar,
                                         Alcance alcance)
    : pares_(std::move(pares)), limite_(limite), semPar_(semPar ? std::move(semPar) : std::make_shared<ConectividadeSistema>()),
      alcance_(alcance ? std::move(alcance) : Alcance(&ConectividadePorPar::alcanca))
{
}

bool ConectividadePorPar::alcanca(const QUrl& peer, std::chrono::milliseconds limite)
{
    const QString host = peer.host();
    if (host.isEmpty()) return false;
    const int porta = peer.port(peer.scheme() == u"http" ? 80 : 443);
    // The name lookup cannot be cancelled: it runs on its own thread, which may outlive the wait.
    auto espera = std::make_shared<Espera>();
    std::thread([espera, host, porta, limite] {
        bool alcancou = false;
        {
            QTcpSocket socket;
            socket.connectToHost(host, static_cast<quint16>(porta));
            alcancou = socket.waitForConnected(static_cast<int>(limite.count())) ||
                       socket.error() == QAbstractSocket::ConnectionRefusedError;
            socket.abort();
        }
        std::lock_guard lock(espera->mutex);
        espera->alcancou = alcancou;
        espera->fim.notify_all();
    }).detach();
    std::unique_lock lock(espera->mutex);
    return espera->fim.wait_for(lock, limite, [&] { return espera->alcancou.has_value(); }) && *espera->alcancou;
}

bool ConectividadePorPar::isOnline()
{
    QList<QUrl> pares;
    try {
        if (pares_) pares = pares_();
    } catch (const std::exception&) {
        pares.clear();
    }
    QSet<QString> vistos;
    bool algum = false;
    for (const QUrl& p : pares) {
        if (!p.isValid() || p.host().isEmpty()) continue;
        const QString chave = p.host() + QLatin1Char(':') + QString::number(p.port(-1));
        if (vistos.contains(chave)) continue;
        vistos.insert(chave);
        algum = true;
        if (alcance_(p, limite_)) return true;
    }
    return algum ? false : semPar_->isOnline();
}

std::shared_ptr<IConectividade> ConectividadePorPar::autoridadeDaInstalacao()
{
    auto linhas = std::make_shared<NFeWebServiceConfigurationService>(std::make_shared<NFeWebServiceConfigurationRepositoryLocal>(),
                                                                       std::make_shared<DadosEmpresaService>());
    return std::make_shared<ConectividadePorPar>([linhas] {
        QList<QUrl> pares;
        const std::optional<NfeConfigDto> config = NfeConfigRepositoryLocal().getFirst();
        const EnumAmbiente ambiente = config && config->ambiente ? *config->ambiente : EnumAmbiente::producao;
        for (const EnumModelo modelo : {EnumModelo::NFCe, EnumModelo::NFe}) {
            const std::optional<NFeWebServiceConfigurationDto> linha = linhas->getWebServiceNFe(ambiente, modelo);
            if (!linha) continue;
            if (linha->proxyApi && !linha->proxyApi->trimmed().isEmpty()) {
                pares << QUrl(linha->proxyApi->trimmed());
                continue;
            }
            for (const std::optional<QString>& e : {linha->enderecoNfeAutorizacao, linha->enderecoNfeRecepcaoEvento, linha->enderecoNfeConsulta})
                if (e && !e->trimmed().isEmpty()) pares << QUrl(e->trimmed());
        }
        return pares;
    });
}
