#pragma once

#include <chrono>
#include <exception>
#include <mutex>
#include <optional>

#include <QByteArray>
#include <QString>

#include "certano/src/certificate.h"

namespace fiskaro {

struct NFeHttpResposta {
    int status = 0;
    QByteArray body;
};

// What the relay receives besides the certificate: the service's address, the envelope and the action.
struct NFeRelayRequest {
    QString url;
    QString soap;
    QString soapAction;
};

struct NFeRepositoryOpcoes {
    // Trusted besides the system's store (PEM; the ICP-Brasil chain in real use).
    QByteArray certificadosConfiaveisExtras;
    // The whole request, connection included.
    std::chrono::milliseconds prazo{30000};
    // The relay's access token ("Chave") and the AES key and IV of the certificate's password.
    QString relayToken;
    QString relayChave;
    QString relayIv;
};

// The transport of the tax-authority calls: HTTPS with the company's A1 certificate as client
// certificate (handed to libcurl from memory), the server's certificate verified. Blocking: call it
// off the UI thread. Each request opens its own connection.
//
// Failures: no answer within the deadline -> FiskaroConnectionException "Tempo de espera de
// resposta excedido."; the server not reached or the connection broken while the request or the
// answer travelled -> FiskaroSocketException; anything else (TLS, a refused client certificate, a
// certificate that cannot be used, an empty or unusable address) -> FiskaroException.
class NFeRepository {
public:
    NFeRepository(Certificate certificate, std::optional<QString> proxyApi, NFeRepositoryOpcoes opcoes = {});
    ~NFeRepository();
    NFeRepository(const NFeRepository&) = delete;
    NFeRepository& operator=(const NFeRepository&) = delete;

    // The response whatever its status.
    NFeHttpResposta postSoap(const QString& url, const QString& envelope, const QString& soapAction) const;
    NFeHttpResposta postRest(const QString& url, const NFeRelayRequest& request) const;
    // The relay's base address followed by "/Proxy"; none when no relay is set.
    std::optional<QString> proxyUrl() const;

    // The relay's JSON body: "url", "soap", "certificado", "senhaCertificado", "soapAction", in this order.
    static QByteArray relayBody(const NFeRelayRequest& request, const Certificate& certificate, const QString& chave,
                                const QString& iv);

private:
    NFeHttpResposta post(const QString& url, const QByteArray& body, const QList<QByteArray>& headers) const;

    Certificate certificate_;
    std::optional<QString> proxyApi_;
    NFeRepositoryOpcoes opcoes_;
    // The client's chain and key as libcurl takes them, checked once when the repository is made;
    // a certificate that cannot be used fails every request with the same error.
    QByteArray chainPem_;
    QByteArray keyPem_;
    std::exception_ptr contextoFalhou_;
    // The trust store (the system's plus the extra CAs), loaded once: reading the system's bundle
    // costs more than the rest of a request. Every request still opens its own connection.
    void* store_ = nullptr;  // X509_STORE
    mutable std::mutex mutex_;
    mutable void* curl_ = nullptr;
};

}  // namespace fiskaro
