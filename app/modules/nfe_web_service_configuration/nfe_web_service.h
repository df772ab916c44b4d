#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "certano/src/certificate.h"
#include "fiskaro/src/repositories/nfe_repository.h"
#include "fiskaro/src/xml/xml_element.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_dto.h"

// The tax authority's SOAP 1.2 services of one web-service row, reached with the company's
// certificate, directly or through the row's relay. Made for one operation and discarded.
// Each operation takes the built (and, where needed, signed) message and gives the answer's
// element; it reads nothing of the answer's content. Blocking: call it off the UI thread.
//
// Failures (see NFeRepository): FiskaroConnectionException at the deadline, FiskaroSocketException
// when the connection failed, FiskaroException for the rest: TLS, an HTTP status other than 200
// ("403 - Acesso negado.", "<status> - <body>"; for voids "Status Code: <status>\n\n<body>"), an
// unreadable answer or one without the expected element.
class NFeWebService {
public:
    NFeWebService(Certificate certificado, NFeWebServiceConfigurationDto webService,
                  fiskaro::NFeRepositoryOpcoes opcoes = opcoesDaInstalacao());
    ~NFeWebService();

    fiskaro::XmlElement transmitir(const fiskaro::XmlElement& enviNFe) const;             // retEnviNFe
    fiskaro::XmlElement consultarRetorno(const fiskaro::XmlElement& consReciNFe) const;   // retConsReciNFe
    fiskaro::XmlElement consultar(const fiskaro::XmlElement& consSitNFe) const;           // retConsSitNFe
    std::optional<fiskaro::XmlElement> evento(const fiskaro::XmlElement& envEvento) const;  // retEnvEvento
    fiskaro::XmlElement inutilizar(const fiskaro::XmlElement& inutNFe) const;             // retInutNFe
    fiskaro::XmlElement consultarDFe(const fiskaro::XmlElement& distDFeInt) const;        // retDistDFeInt, always direct
    fiskaro::XmlElement manifestarDFe(const fiskaro::XmlElement& envEvento) const;        // retEnvEvento, always direct

    const NFeWebServiceConfigurationDto& webService() const { return webService_; }

    // The three envelopes, their parts joined without whitespace.
    static QString envelopePadrao(const QString& servico, const QString& mensagem);
    static QString envelopeRetAutorizacao(const QString& mensagem);
    static QString envelopeDistribuicao(const QString& mensagem);

    // The installation's extra trusted CAs ("certificadosConfiaveisExtras", a PEM file), the
    // relay's token ("nfeRelayToken"), AES key ("nfeRelayChave") and IV ("nfeRelayIv"); 30 s.
    static fiskaro::NFeRepositoryOpcoes opcoesDaInstalacao();

private:
    enum class Checagem { padrao, inutilizacao };
    std::optional<fiskaro::XmlElement> enviar(const std::optional<QString>& endereco, const QString& acao, const QString& envelope,
                                              const QString& resposta, bool relay, Checagem checagem, bool obrigatoria) const;

    NFeWebServiceConfigurationDto webService_;
    std::unique_ptr<fiskaro::NFeRepository> repository_;
};
