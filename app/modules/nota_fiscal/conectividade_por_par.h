#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QList>
#include <QUrl>

#include "modules/nota_fiscal/conectividade.h"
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

// Online when the peer the call needs answers: a TCP connection to one of its addresses within a
// short bound (a refusal counts too: the network reached it, the call says why it failed). With no
// peer known, the public-name check decides.
class ConectividadePorPar final : public IConectividade {
public:
    using Pares = std::function<QList<QUrl>()>;
    using Alcance = std::function<bool(const QUrl& peer, std::chrono::milliseconds limite)>;
    explicit ConectividadePorPar(Pares pares, std::chrono::milliseconds limite = std::chrono::milliseconds(3000),
                                 std::shared_ptr<IConectividade> semPar = nullptr, Alcance alcance = nullptr);
    bool isOnline() override;

    // A TCP connection to the URL's host and port (443 for https, 80 for http by default).
    static bool alcanca(const QUrl& peer, std::chrono::milliseconds limite);
    // The tax authority's services of the stored settings' environment for the company's state,
    // both models (the relay when a row names one).
    static std::shared_ptr<IConectividade> autoridadeDaInstalacao();

private:
    Pares pares_;
    std::chrono::milliseconds limite_;
    std::shared_ptr<IConectividade> semPar_;
    Alcance alcance_;
};

// Defined here, not in a unit of its own: the few callers are the notes services and the sale summary.
namespace conectividade_detalhe {

struct Espera {
    std::mutex mutex;
    std::condition_variable fim;
    std::optional<bool> alcancou;
};

}  // namespace conectividade_detalhe

inline ConectividadePorPar::ConectividadePorPar(Pares pares, std::chrono::milliseconds limite, std::shared_ptr<IConectividade> semPar,
                                         Alcance alcance)
    : pares_(std::move(pares)), limite_(limite), semPar_(semPar ? std::move(semPar) : std::make_shared<ConectividadeSistema>()),
      alcance_(alcance ? std::move(alcance) : Alcance(&ConectividadePorPar::alcanca))
{
}

inline bool ConectividadePorPar::alcanca(const QUrl& peer, std::chrono::milliseconds limite)
{
    const QString host = peer.host();
    if (host.isEmpty()) return false;
    const int porta = peer.port(peer.scheme() == u"http" ? 80 : 443);
    // The name lookup cannot be cancelled: it runs on its own thread, which may outlive the wait.
    auto espera = std::make_shared<conectividade_detalhe::Espera>();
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

inline bool ConectividadePorPar::isOnline()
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

inline std::shared_ptr<IConectividade> ConectividadePorPar::autoridadeDaInstalacao()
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
