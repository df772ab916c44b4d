/*
 * Wraps a built message in a SOAP 1.2 envelope, posts it and extracts the expected element from
 * the answer. Each operation hands its address, action, envelope and answer name to enviar, which
 * picks relay or direct posting, turns a status other than 200 into an exception and searches the
 * parsed body while tracking namespaces. All operations but inutilizar run inside comConsole,
 * which logs a failure and passes it on to the caller. The object keeps only the configuration row
 * and the repository, and the operations need no particular order.
 */
#include "modules/nfe_web_service_configuration/nfe_web_service.h"

#include <QDebug>
#include <QFile>
#include <QtGlobal>

#include "fiskaro/src/xml/xml_reader.h"
#include "shared/utils/instalacao_settings.h"

namespace {

// The service name is appended directly, so the trailing slash has to stay.
const QString kNamespaceWsdl = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/");
const QString kDeclaracao = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
const QString kSoap12 = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");

// Drops the prefix up to the first colon: "soap12:Body" gives "Body", and a name without a colon
// comes back unchanged.
QString localName(const QString& name)
{
    const qsizetype i = name.indexOf(QLatin1Char(':'));
    return i < 0 ? name : name.mid(i + 1);
}

const QString kNamespaceNfe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// The namespace declarations in scope: the default one under "", each prefix under its name.
using Escopo = std::vector<std::pair<QString, QString>>;

// Resolves an element name to its namespace. An unprefixed name looks up the empty prefix, which
// is how primeiro stores a default xmlns; an undeclared prefix gives an empty string.
QString namespaceDe(const QString& nome, const Escopo& escopo)
{
    const qsizetype i = nome.indexOf(QLatin1Char(':'));
    const QString prefixo = i < 0 ? QString() : nome.left(i);
    // Searched from the back because inner declarations are appended last and must override outer
    // ones of the same prefix.
    for (auto it = escopo.rbegin(); it != escopo.rend(); ++it)
        if (it->first == prefixo) return it->second;
    return QString();
}

// The first element of that local name; `noNamespace` tells whether it is in the NF-e namespace.
const fiskaro::XmlElement* primeiro(const fiskaro::XmlElement& e, const QString& nome, Escopo& escopo, bool& noNamespace)
{
    // Remembers how many declarations the ancestors contributed, so this element's own can be
    // dropped on the way out.
    const size_t tamanho = escopo.size();
    for (const fiskaro::XmlAttribute& a : e.attributes()) {
        // An element's declarations apply to its own name too, so they are collected before the
        // name is tested. "xmlns:" has six characters, hence mid(6) turns "xmlns:ns1" into "ns1".
        if (a.name == u"xmlns") escopo.emplace_back(QString(), a.value);
        else if (a.name.startsWith(QStringLiteral("xmlns:"))) escopo.emplace_back(a.name.mid(6), a.value);
    }
    const fiskaro::XmlElement* achado = nullptr;
    if (localName(e.name()) == nome) {
        achado = &e;
        // Decided here, while the scope still holds the declarations that apply to this element;
        // the caller's Escopo is back to its earlier size after the return.
        noNamespace = namespaceDe(e.name(), escopo) == kNamespaceNfe;
    }
    // Depth first, in document order. The search ends at the first matching local name even when
    // its namespace is wrong, so a later match in the right namespace is not considered.
    for (size_t i = 0; !achado && i < e.children().size(); ++i) achado = primeiro(e.children()[i], nome, escopo, noNamespace);
    // Without this, a prefix declared in one branch would leak into its siblings.
    escopo.resize(tamanho);
    return achado;
}

// The values index textos in console, so a new one needs its text at the same position.
enum class Prefixo { nenhum, transmitir, retorno, dfe };

void console(Prefixo p, const QString& erro)
{
    static const char* const textos[] = {"", "Erro ao transmitir nfe: ", "Erro ao consultar retorno nfe: ", "Erro ao consultar dfe: "};
    if (p == Prefixo::nenhum) return;
    qWarning().noquote() << QString::fromUtf8(textos[int(p)]) + erro;
}

// Rethrows the stored exception to recover its type. AppException is caught ahead of
// std::exception so its own message is used, and the last handler keeps an unknown type from
// escaping the logging.
QString textoDe(const std::exception_ptr& e)
{
    try {
        std::rethrow_exception(e);
    } catch (const AppException& a) {
        return a.message();
    } catch (const std::exception& s) {
        return QString::fromUtf8(s.what());
    } catch (...) {
        return QStringLiteral("erro desconhecido");
    }
}

}  // namespace

// Relies on webService_ being declared before repository_: the parameter has already been moved
// from when the proxy address is read, so it is read from the member.
NFeWebService::NFeWebService(Certificate certificado, NFeWebServiceConfigurationDto webService, fiskaro::NFeRepositoryOpcoes opcoes)
    : webService_(std::move(webService)),
      repository_(std::make_unique<fiskaro::NFeRepository>(std::move(certificado), webService_.proxyApi, std::move(opcoes)))
{
}

NFeWebService::~NFeWebService() = default;

// Runs as the constructor's default argument, so an unreadable certificate file throws before the
// service exists. A blank setting skips the file, while a configured path that cannot be opened is
// an error and not a fallback.
fiskaro::NFeRepositoryOpcoes NFeWebService::opcoesDaInstalacao()
{
    fiskaro::NFeRepositoryOpcoes o;
    const QString extra = InstalacaoSettings::value(QStringLiteral("certificadosConfiaveisExtras"));
    if (!extra.isEmpty()) {
        QFile f(extra);
        if (!f.open(QIODevice::ReadOnly))
            throw AppException(QStringLiteral("Não foi possível ler os certificados confiáveis da instalação: %1").arg(extra));
        o.certificadosConfiaveisExtras = f.readAll();
    }
    o.relayToken = InstalacaoSettings::value(QStringLiteral("nfeRelayToken"));
    o.relayChave = InstalacaoSettings::value(QStringLiteral("nfeRelayChave"));
    o.relayIv = InstalacaoSettings::value(QStringLiteral("nfeRelayIv"));
    return o;
}

// The message is inserted as raw XML, without escaping, so it must be a well-formed fragment with
// no XML declaration of its own. The service name completes the namespace of nfeDadosMsg.
QString NFeWebService::envelopePadrao(const QString& servico, const QString& mensagem)
{
    return kDeclaracao +
           QStringLiteral("<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                          "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"") +
           kSoap12 + QStringLiteral("\"><soap12:Body><nfeDadosMsg xmlns=\"") + kNamespaceWsdl + servico + QStringLiteral("\">") +
           mensagem + QStringLiteral("</nfeDadosMsg></soap12:Body></soap12:Envelope>");
}

// Here nfeDadosMsg takes the ns1 prefix, so the wrapper puts no default namespace in scope for the
// message inside it.
QString NFeWebService::envelopeRetAutorizacao(const QString& mensagem)
{
    return kDeclaracao + QStringLiteral("<soap12:Envelope xmlns:soap12=\"") + kSoap12 + QStringLiteral("\" xmlns:ns1=\"") +
           kNamespaceWsdl + QStringLiteral("NFeRetAutorizacao4\"><soap12:Body><ns1:nfeDadosMsg>") + mensagem +
           QStringLiteral("</ns1:nfeDadosMsg></soap12:Body></soap12:Envelope>");
}

// The default namespace sits on nfeDistDFeInteresse and is inherited by nfeDadosMsg, as well as by
// a message that declares none.
QString NFeWebService::envelopeDistribuicao(const QString& mensagem)
{
    return kDeclaracao +
           QStringLiteral("<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                          "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"") +
           kSoap12 + QStringLiteral("\"><soap12:Body><nfeDistDFeInteresse xmlns=\"") + kNamespaceWsdl +
           QStringLiteral("NFeDistribuicaoDFe\"><nfeDadosMsg>") + mensagem +
           QStringLiteral("</nfeDadosMsg></nfeDistDFeInteresse></soap12:Body></soap12:Envelope>");
}

// Shared path of the operations. With obrigatoria set it returns an element or throws, which is
// what lets callers dereference the result; otherwise a missing or misplaced answer element gives
// nullopt, though address and HTTP status failures still throw.
std::optional<fiskaro::XmlElement> NFeWebService::enviar(const std::optional<QString>& endereco, const QString& acao,
                                                         const QString& envelope, const QString& resposta, bool relay,
                                                         Checagem checagem, bool obrigatoria) const
{
    const QString url = endereco.value_or(QString());
    // Neither the authority nor the relay can do anything without the service's address.
    if (url.trimmed().isEmpty())
        throw fiskaro::FiskaroException(QStringLiteral("Endereço do serviço %1 da SEFAZ não configurado.").arg(acao));
    fiskaro::NFeHttpResposta r;
    // The relay is used only when the operation allows it and the repository has a proxy address;
    // the real service address then travels inside the request.
    const std::optional<QString> proxy = relay ? repository_->proxyUrl() : std::nullopt;
    if (proxy)
        r = repository_->postRest(*proxy, {url, envelope, acao});
    else
        r = repository_->postSoap(url, envelope, acao);
    if (r.status != 200) {
        const QString corpo = QString::fromUtf8(r.body);
        // Tested before the 403 case so that a refused void keeps its status and body: 403 gives
        // "Status Code: 403" and the body, where other operations get the fixed denial text.
        if (checagem == Checagem::inutilizacao)
            throw fiskaro::FiskaroException(QStringLiteral("Status Code: %1\n\n%2").arg(r.status).arg(corpo));
        if (r.status == 403) throw fiskaro::FiskaroException(QStringLiteral("403 - Acesso negado."));
        // The body is substituted last, so a percent marker inside it is not taken for a
        // placeholder.
        throw fiskaro::FiskaroException(QStringLiteral("%1 - %2").arg(r.status).arg(corpo));
    }
    const fiskaro::XmlElement documento = fiskaro::parseXml(r.body);
    Escopo escopo;
    bool noNamespace = false;
    if (const fiskaro::XmlElement* e = primeiro(documento, resposta, escopo, noNamespace)) {
        // An answer outside the layout's namespace is no answer of the authority.
        if (noNamespace) {
            // Copied because e points into documento, which is destroyed on return. setFonte
            // receives the whole response body, not just this element's part.
            fiskaro::XmlElement resultado = *e;
            resultado.setFonte(r.body);
            return resultado;
        }
        qWarning().noquote() << QStringLiteral("Resposta da SEFAZ com \"%1\" fora do namespace da NF-e.").arg(resposta);
        if (!obrigatoria) return std::nullopt;
        throw fiskaro::FiskaroException(QStringLiteral("Resposta da SEFAZ com o elemento \"%1\" fora do namespace da NF-e.").arg(resposta));
    }
    // A SOAP fault delivered with status 200 has no expected element and so ends up here.
    if (!obrigatoria) return std::nullopt;
    throw fiskaro::FiskaroException(QStringLiteral("Resposta da SEFAZ sem o elemento \"%1\".").arg(resposta));
}

namespace {
// Logs and rethrows the same exception, so callers can still tell connection, socket and other
// failures apart. The nested rethrow in textoDe has finished by then, and the bare throw resumes
// the original one.
template <typename F>
auto comConsole(Prefixo p, F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (...) {
        console(p, textoDe(std::current_exception()));
        throw;
    }
}
}  // namespace

fiskaro::XmlElement NFeWebService::transmitir(const fiskaro::XmlElement& m) const
{
    return comConsole(Prefixo::transmitir, [&] {
        return *enviar(webService_.enderecoNfeAutorizacao, QStringLiteral("NFeAutorizacao4"),
                       envelopePadrao(QStringLiteral("NFeAutorizacao4"), fiskaro::toXmlString(m)), QStringLiteral("retEnviNFe"),
                       true, Checagem::padrao, true);
    });
}

fiskaro::XmlElement NFeWebService::consultarRetorno(const fiskaro::XmlElement& m) const
{
    return comConsole(Prefixo::retorno, [&] {
        return *enviar(webService_.enderecoNfeRetAutorizacao, QStringLiteral("NFeRetAutorizacao4"),
                       envelopeRetAutorizacao(fiskaro::toXmlString(m)), QStringLiteral("retConsReciNFe"), true, Checagem::padrao,
                       true);
    });
}

// Failures are logged with the same prefix as transmitir; only the address, action and expected
// element differ.
fiskaro::XmlElement NFeWebService::consultar(const fiskaro::XmlElement& m) const
{
    return comConsole(Prefixo::transmitir, [&] {
        return *enviar(webService_.enderecoNfeConsulta, QStringLiteral("NFeConsultaProtocolo4"),
                       envelopePadrao(QStringLiteral("NFeConsultaProtocolo4"), fiskaro::toXmlString(m)),
                       QStringLiteral("retConsSitNFe"), true, Checagem::padrao, true);
    });
}

// The one operation that passes obrigatoria as false: callers must handle nullopt, which means the
// server replied with status 200 but without a usable retEnvEvento.
std::optional<fiskaro::XmlElement> NFeWebService::evento(const fiskaro::XmlElement& m) const
{
    return comConsole(Prefixo::transmitir, [&] {
        return enviar(webService_.enderecoNfeRecepcaoEvento, QStringLiteral("NFeRecepcaoEvento4"),
                      envelopePadrao(QStringLiteral("NFeRecepcaoEvento4"), fiskaro::toXmlString(m)), QStringLiteral("retEnvEvento"),
                      true, Checagem::padrao, false);
    });
}

// Runs without comConsole, so a failure reaches the caller without a line logged by that wrapper.
// Checagem::inutilizacao selects the void's own status text.
fiskaro::XmlElement NFeWebService::inutilizar(const fiskaro::XmlElement& m) const
{
    return *enviar(webService_.enderecoNfeInutilizacao, QStringLiteral("NFeInutilizacao4"),
                   envelopePadrao(QStringLiteral("NFeInutilizacao4"), fiskaro::toXmlString(m)), QStringLiteral("retInutNFe"), true,
                   Checagem::inutilizacao, true);
}

// Passing relay as false keeps this call direct even when the row names a proxy.
fiskaro::XmlElement NFeWebService::consultarDFe(const fiskaro::XmlElement& m) const
{
    return comConsole(Prefixo::dfe, [&] {
        return *enviar(webService_.enderecoDfeConsulta, QStringLiteral("NFeDistribuicaoDFe"),
                       envelopeDistribuicao(fiskaro::toXmlString(m)), QStringLiteral("retDistDFeInt"), false, Checagem::padrao,
                       true);
    });
}

// Expects the same element as evento but requires it, so an answer without retEnvEvento throws
// here instead of giving nullopt.
fiskaro::XmlElement NFeWebService::manifestarDFe(const fiskaro::XmlElement& m) const
{
    return comConsole(Prefixo::dfe, [&] {
        return *enviar(webService_.enderecoDfeRecepcao, QStringLiteral("RecepcaoEvento"),
                       envelopePadrao(QStringLiteral("NFeRecepcaoEvento4"), fiskaro::toXmlString(m)), QStringLiteral("retEnvEvento"),
                       false, Checagem::padrao, true);
    });
}
