/*
 * Simulates the tax authority's SOAP services over mutual TLS on a loopback port, with enough
 * state for notes, receipts, cancellations and voided numbers to shape later answers. One thread
 * accepts connections and starts a thread for each, which reads one request and has responder
 * check it and pass the inner message to the service's handler. A script queued for a service can
 * replace the status code, alter the body, delay the answer or break the transport. The mutex
 * guards the shared state, and the destructor joins the threads before it frees the TLS context.
 */
#include "fake_sefaz.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <strings.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <nlohmann/json.hpp>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <zlib.h>

#include "fiskaro/src/xml/xml_reader.h"
#include "nfe_support.h"
#include "schema_validation.h"
#include "work_dir_test.h"

namespace test_support {
namespace {

using fiskaro::XmlElement;

const std::string kNfeNs = "http://www.portalfiscal.inf.br/nfe";
const std::string kSoap12 = "http://www.w3.org/2003/05/soap-envelope";
const std::string kVerAplic = "FAKE-SEFAZ-1.0";

// Drops a namespace prefix, so that "soap:Body" and "Body" compare equal; a name without a colon
// comes back whole.
QString localName(const QString& n)
{
    const qsizetype i = n.indexOf(QLatin1Char(':'));
    return i < 0 ? n : n.mid(i + 1);
}

// Depth-first search in document order that tests the element itself before its children, so the
// first match wins. The pointer aims into the tree of e and holds only as long as that tree lives.
const XmlElement* achar(const XmlElement& e, const QString& nome)
{
    if (localName(e.name()) == nome) return &e;
    for (const XmlElement& c : e.children())
        if (const XmlElement* f = achar(c, nome)) return f;
    return nullptr;
}

// A missing element and an empty one both give an empty string, so callers cannot tell them apart.
// When a name occurs more than once, the text is that of the first in document order.
std::string texto(const XmlElement& e, const QString& nome)
{
    const XmlElement* f = achar(e, nome);
    return f ? f->innerText().toStdString() : std::string();
}

// The conversion to a named zone makes the ISO text end with that zone's UTC offset; a plain local
// time would be printed without one.
std::string agora()
{
    return QDateTime::currentDateTime().toTimeZone(QTimeZone("America/Sao_Paulo")).toString(Qt::ISODate).toStdString();
}

// The value goes in as raw text, with no escaping, so it has to be fit for XML already. Callers
// rely on this to nest tags.
std::string tag(const std::string& nome, const std::string& valor) { return "<" + nome + ">" + valor + "</" + nome + ">"; }

// The WSDL name of a service's messages: the national event reception speaks the states' layout.
std::string wsdlDe(FakeSefaz::Servico s)
{
    // Only the namespace changes for this service; its URL and its SOAPAction keep the name that
    // nomeServico gives.
    return s == FakeSefaz::Servico::recepcaoEventoNacional ? "NFeRecepcaoEvento4" : FakeSefaz::nomeServico(s);
}

// The answer is pasted in unparsed, so it must be well-formed and declare its own namespace;
// otherwise it would inherit the WSDL namespace of nfeResultMsg.
std::string envelope(const std::string& servico, const std::string& ret)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"" + kSoap12 +
           "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
           "<soap:Body><nfeResultMsg xmlns=\"" + kNfeNs + "/wsdl/" + servico + "\">" + ret +
           "</nfeResultMsg></soap:Body></soap:Envelope>";
}

// Used for requests refused before a handler runs, sent with status 415 for the content type and
// 500 for the rest. Such answers carry cStat 0, since no fiscal code was reached.
std::string soapFault(const std::string& motivo)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"" + kSoap12 +
           "\"><soap:Body><soap:Fault><soap:Code><soap:Value>soap:Sender</soap:Value></soap:Code><soap:Reason>"
           "<soap:Text xml:lang=\"pt-BR\">" + motivo + "</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>";
}

// The table is built once, by the lambda that initialises the static, and C++ lets only one thread
// do that while others wait. If the lambda throws, the static stays uninitialised and the next
// call tries again.
const std::map<int, std::string>& codigos()
{
    static const std::map<int, std::string> m = [] {
        std::map<int, std::string> out;
        QFile f(fixturesDir() + QStringLiteral("/sefaz/cstat.json"));
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("FakeSefaz: tests/fixtures/sefaz/cstat.json missing");
        // Codes are strings in the fixture, so "100" becomes the key 100. Entries whose code or
        // message is not a string are skipped, and a repeated code keeps its last text.
        for (const auto& item : nlohmann::json::parse(f.readAll().toStdString()))
            if (item.at("cod").is_string() && item.at("msg").is_string())
                out[std::stoi(item.at("cod").get<std::string>())] = item.at("msg").get<std::string>();
        return out;
    }();
    return m;
}

// The access key's check digit: modulo 11 over the first 43 digits, weights 2..9 from the right.
int digitoVerificador(const std::string& chave43)
{
    int soma = 0;
    int peso = 2;
    for (auto it = chave43.rbegin(); it != chave43.rend(); ++it) {
        soma += (*it - '0') * peso;
        // The weights cycle, so the eighth digit from the right is multiplied by 9 and the ninth
        // by 2 again.
        peso = peso == 9 ? 2 : peso + 1;
    }
    // A sum of 20 leaves 9 and gives the digit 2. Remainders 0 and 1 give 0, because 11 and 10 do
    // not fit in one digit.
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

// A protocol as an authority writes it: the namespace declared again, infProt with its Id and,
// for a protocol number, the authority's signature after a line break. A rebuild from the fields
// loses all three. The signature has the layout's shape; its values are not verifiable.
// The authority's signature over the element of that Id (a stand-in: its digest is the signed
// text's hash, its value and certificate filler), placed as the authority places it.
std::string assinatura(const std::string& assinado, const std::string& id)
{
    // SHA-1 yields 20 bytes, so the repeated hash has a fixed size before Base64: 160 bytes for
    // the signature value and 320 for the certificate. It is taken over the text exactly as
    // passed, with no canonicalisation.
    const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(assinado), QCryptographicHash::Sha1);
    const QByteArray resumo = hash.toBase64();
    const std::string alg = "http://www.w3.org/2000/09/xmldsig#";
    const std::string c14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
    return "\n<Signature xmlns=\"" + alg + "\"><SignedInfo><CanonicalizationMethod Algorithm=\"" + c14n + "\"/><SignatureMethod Algorithm=\"" +
           alg + "rsa-sha1\"/><Reference URI=\"#" + id + "\"><Transforms><Transform Algorithm=\"" + alg +
           "enveloped-signature\"/><Transform Algorithm=\"" + c14n + "\"/></Transforms><DigestMethod Algorithm=\"" + alg +
           "sha1\"/><DigestValue>" + resumo.toStdString() + "</DigestValue></Reference></SignedInfo><SignatureValue>" +
           hash.repeated(8).toBase64().toStdString() + "</SignatureValue><KeyInfo><X509Data><X509Certificate>" + hash.repeated(16).toBase64().toStdString() +
           "</X509Certificate></X509Data></KeyInfo></Signature>";
}

std::string protocolo(const std::string& conteudo, const std::string& nProt)
{
    // Without a protocol number there is no Id for a signature to refer to, so the plain form is
    // sent and takes its namespace from the answer around it.
    if (nProt.empty()) return "<protNFe versao=\"4.00\"><infProt>" + conteudo + "</infProt></protNFe>";
    // Built once and used twice, so the text that is hashed is the very text that is sent. The Id
    // here and the one handed to assinatura have to match, or the reference would point nowhere.
    const std::string inf = "<infProt Id=\"ID" + nProt + "\">" + conteudo + "</infProt>";
    return "<protNFe xmlns=\"" + kNfeNs + "\" versao=\"4.00\">" + inf + assinatura(inf, "ID" + nProt) + "</protNFe>";
}

// Pads on the left and never cuts: "35" at width 3 becomes "035", while "1234" at width 3 stays
// "1234".
std::string zeros(const std::string& s, size_t n) { return s.size() >= n ? s : std::string(n - s.size(), '0') + s; }

// The message inside nfeDadosMsg, byte for byte as it was sent.
std::string mensagem(const std::string& body)
{
    // The first mention of the name is taken as the opening tag and the last as the closing one,
    // whatever the prefix. From the last mention the search goes back to "</", since a prefix may
    // stand between the two. A self-closed element has no closing tag after its start and gives an
    // empty message. The schema and signature checks work on this text, which is why it is cut out
    // and not written anew from the parsed tree.
    const size_t abre = body.find("nfeDadosMsg");
    if (abre == std::string::npos) return {};
    const size_t inicio = body.find('>', abre);
    const size_t fim = body.rfind("</", body.rfind("nfeDadosMsg"));
    if (inicio == std::string::npos || fim == std::string::npos || fim <= inicio) return {};
    return body.substr(inicio + 1, fim - inicio - 1);
}

// Takes one CRLF-ended line out of the buffer, reading more TLS data until one is complete. Bytes
// past the line end stay in the buffer, which is how the start of a body survives the reading of
// the headers. False means that the stream ended, failed or timed out before a whole line arrived.
bool lerLinha(SSL* ssl, std::string& buffer, std::string& linha)
{
    for (;;) {
        const size_t p = buffer.find("\r\n");
        if (p != std::string::npos) {
            linha = buffer.substr(0, p);
            buffer.erase(0, p + 2);
            return true;
        }
        char tmp[4096];
        const int n = SSL_read(ssl, tmp, sizeof tmp);
        if (n <= 0) return false;
        buffer.append(tmp, size_t(n));
    }
}

}  // namespace

// A code that the catalogue lacks still gets a text, so a test may script a made-up code and the
// answer keeps its xMotivo element.
std::string FakeSefaz::xMotivo(int cStat)
{
    const auto& m = codigos();
    const auto it = m.find(cStat);
    return it == m.end() ? "Rejeição: Erro não catalogado" : it->second;
}

// The name is both the last part of the service's URL and the SOAPAction that responder demands,
// so a change here changes what a client has to send.
std::string FakeSefaz::nomeServico(Servico s)
{
    switch (s) {
    case Servico::autorizacao: return "NFeAutorizacao4";
    case Servico::retAutorizacao: return "NFeRetAutorizacao4";
    case Servico::statusServico: return "NFeStatusServico4";
    case Servico::consultaProtocolo: return "NFeConsultaProtocolo4";
    case Servico::recepcaoEvento: return "NFeRecepcaoEvento4";
    case Servico::inutilizacao: return "NFeInutilizacao4";
    case Servico::distribuicaoDFe: return "NFeDistribuicaoDFe";
    case Servico::recepcaoEventoNacional: return "RecepcaoEvento";
    }
    return {};
}

FakeSefaz::FakeSefaz(Opcoes opcoes) : opcoes_(opcoes)
{
    // Loads the catalogue now, so that a missing fixture throws in the thread that builds the
    // fake. Thrown first in a connection thread, where nothing catches it, it would end the
    // process.
    codigos();
    // A client that gave up closes its end while the fake still writes.
    std::signal(SIGPIPE, SIG_IGN);
    // Client certificates must chain to this CA, while the server's own certificate comes from
    // serverCa_. A test can therefore make either side distrust the other without touching the
    // opposite direction.
    const TestCa& clientCa = opcoes_.clientCa ? *opcoes_.clientCa : sharedCa();
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    ctx_ = ctx;
    const CertifiedKey server = serverCa_.serverCertificate();
    // The context takes its own references to the certificate and the key, so the local pair may
    // go away when the constructor ends.
    SSL_CTX_use_certificate(ctx, server.cert.get());
    SSL_CTX_use_PrivateKey(ctx, server.key.get());
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), clientCa.root().cert.get());
    // The second flag makes the handshake fail when the client sends no certificate; with the
    // first alone, OpenSSL would let such a client in.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    static const unsigned char kContexto[] = "fake-sefaz";
    // With peer verification on, OpenSSL refuses to resume a session unless this context is set,
    // so a client that reconnects with a saved session would fail. The length leaves out the
    // terminating zero.
    SSL_CTX_set_session_id_context(ctx, kContexto, sizeof kContexto - 1);

    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays 0, so the kernel picks a free one and several fakes can run side by side. It
    // is read back with getsockname once the socket is bound.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 64) != 0)
        throw std::runtime_error("FakeSefaz: cannot listen");
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, because the thread uses the listening socket at once and its connections use
    // the TLS context.
    acceptThread_ = std::thread([this] { aceitar(); });
}

FakeSefaz::~FakeSefaz()
{
    {
        // The flag is set under the mutex that esperar waits with. Otherwise a thread that had
        // just found the flag false but was not yet asleep could miss the notification and sit out
        // its whole delay.
        std::lock_guard lock(mutex_);
        parar_ = true;
    }
    pararCv_.notify_all();
    // The accept thread goes first because it is the one that adds to conexoes_; once it has
    // ended, the list no longer grows and can be walked without the lock. Holding the lock here
    // would block the connection threads, which need it to finish. The context is freed after the
    // last of them is done with it.
    if (acceptThread_.joinable()) acceptThread_.join();
    for (std::thread& t : conexoes_)
        if (t.joinable()) t.join();
    ::close(listenFd_);
    SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

std::string FakeSefaz::baseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }
std::string FakeSefaz::url(Servico s) const { return baseUrl() + "/ws/" + nomeServico(s); }
std::string FakeSefaz::caPem() const { return serverCa_.certPem(); }

// Scripts of one service are used in the order they were queued, one for each request that passes
// the envelope checks. The queues of the other services are not touched.
void FakeSefaz::roteirizar(Servico s, Roteiro r)
{
    std::lock_guard lock(mutex_);
    roteiros_[s].push_back(std::move(r));
}

std::optional<FakeSefaz::Roteiro> FakeSefaz::proximo(Servico s)
{
    std::lock_guard lock(mutex_);
    // The lookup creates an empty queue for a service that has none, which then reads as no
    // script.
    auto& fila = roteiros_[s];
    if (fila.empty()) return std::nullopt;
    Roteiro r = fila.front();
    fila.pop_front();
    return r;
}

// Returned as a copy made under the lock, so a test can walk it while connections still add
// requests.
std::vector<FakeSefaz::Recebido> FakeSefaz::recebidos() const
{
    std::lock_guard lock(mutex_);
    return recebidos_;
}

size_t FakeSefaz::quantidade(Servico s) const
{
    std::lock_guard lock(mutex_);
    size_t n = 0;
    // The comparison counts as 1 or 0. Requests refused for their headers or envelope count as
    // well, since they are recorded under the service that their path names.
    for (const Recebido& r : recebidos_) n += r.servico == s;
    return n;
}

// Cancelled notes are still in this set, because a cancellation fills in the event fields of a
// note and leaves its cStat alone. Denied notes share the map and are kept out by their code.
std::set<std::string> FakeSefaz::chavesAutorizadas() const
{
    std::lock_guard lock(mutex_);
    std::set<std::string> out;
    for (const auto& [chave, nota] : notas_)
        if (nota.cStat == 100 || nota.cStat == 150) out.insert(chave);
    return out;
}

// A note counts as cancelled once the answer to its cancellation event is stored; there is no
// separate flag.
std::set<std::string> FakeSefaz::chavesCanceladas() const
{
    std::lock_guard lock(mutex_);
    std::set<std::string> out;
    for (const auto& [chave, nota] : notas_)
        if (!nota.retEventoCancelamento.empty()) out.insert(chave);
    return out;
}

// Entries have the form "mod/serie/number/CNPJ", with the number unpadded. The keys of numeros_
// have the same form, so the two can be compared directly.
std::set<std::string> FakeSefaz::inutilizados() const
{
    std::lock_guard lock(mutex_);
    return inutilizados_;
}

// Holds the receipts whose result has not been handed out; retAutorizacao removes one when it
// delivers the result or forgets it.
std::set<std::string> FakeSefaz::recibosPendentes() const
{
    std::lock_guard lock(mutex_);
    std::set<std::string> out;
    for (const auto& [nRec, _] : recibos_) out.insert(nRec);
    return out;
}

// The lock is released before the notification, so that a thread woken in aguardarRecusados can
// take it at once.
void FakeSefaz::recusou()
{
    {
        std::lock_guard lock(mutex_);
        ++recusados_;
    }
    recusadosCv_.notify_all();
}

int FakeSefaz::handshakesRecusados() const
{
    std::lock_guard lock(mutex_);
    return recusados_;
}

// Compares the total since construction, not the refusals since the call: a test that has already
// seen two waits for the next one with 3. Returns false when the time runs out first.
bool FakeSefaz::aguardarRecusados(int quantos, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return recusadosCv_.wait_for(lock, timeout, [&] { return recusados_ >= quantos; });
}

// True when the delay ran its course, false when the destructor cut it short. The wait gives up
// the mutex, so other connections go on while one answer is held back.
bool FakeSefaz::esperar(std::chrono::milliseconds d)
{
    std::unique_lock lock(mutex_);
    return !pararCv_.wait_for(lock, d, [this] { return parar_.load(); });
}

void FakeSefaz::aceitar()
{
    while (!parar_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The 50 ms limit brings the loop back to its stop flag. A plain blocking accept would
        // keep the destructor's join waiting until some client connected.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        // The list is shared state, hence the lock. Threads that have finished stay in it until
        // the destructor joins them.
        std::lock_guard lock(mutex_);
        conexoes_.emplace_back([this, fd] { atender(fd); });
    }
}

void FakeSefaz::atender(int fd)
{
    // A read that gets nothing for five seconds fails, so a silent client cannot hold its thread,
    // and with it the destructor, indefinitely.
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
    SSL_set_fd(ssl, fd);
    // The orderly end: SSL_shutdown sends close_notify, which tells the client that the stream
    // ended on purpose. The branches that imitate a cut or endless answer close without it.
    auto fim = [&] {
        SSL_shutdown(ssl);
        SSL_free(ssl);
        ::close(fd);
    };
    // A refused handshake: the alert is out; the client's unread bytes are drained before the
    // close, or the kernel would reset the connection and the client might never read the alert.
    auto recusa = [&] {
        // Counted before the drain, so a test waiting in aguardarRecusados is released at once.
        // The drain itself may last until the client closes its end or the read limit passes.
        recusou();
        ERR_clear_error();
        ::shutdown(fd, SHUT_WR);
        char lixo[4096];
        while (::recv(fd, lixo, sizeof lixo, 0) > 0) {
        }
        SSL_free(ssl);
        ::close(fd);
    };
    if (SSL_accept(ssl) != 1) {
        recusa();
        return;
    }
    // One request per connection: the client opens a new one for each call.
    std::string buffer;
    std::string linha;
    if (!lerLinha(ssl, buffer, linha)) {
        // Under TLS 1.3 a refused certificate may show only here, when the client's first bytes arrive.
        recusa();
        return;
    }
    std::istringstream primeira(linha);
    std::string metodo, path;
    primeira >> metodo >> path;
    std::string contentType, soapAction;
    size_t tamanho = 0;
    // An empty line ends the headers. Names are compared without regard to case, as HTTP requires,
    // and headers other than the three below are ignored.
    while (lerLinha(ssl, buffer, linha) && !linha.empty()) {
        const size_t c = linha.find(':');
        if (c == std::string::npos) continue;
        std::string nome = linha.substr(0, c);
        std::string valor = linha.substr(c + 1);
        // The space after the colon has to go, because the SOAPAction is later compared exactly.
        // For a value of spaces only the search gives npos, and erase then empties the string.
        valor.erase(0, valor.find_first_not_of(' '));
        if (strcasecmp(nome.c_str(), "content-type") == 0) contentType = valor;
        else if (strcasecmp(nome.c_str(), "soapaction") == 0) soapAction = valor;
        else if (strcasecmp(nome.c_str(), "content-length") == 0) tamanho = std::stoul(valor);
    }
    // The start of the body may have arrived with the headers and already be in the buffer, so its
    // size counts towards the announced length. Without a Content-Length the length is 0 and
    // nothing more is read.
    while (buffer.size() < tamanho) {
        char tmp[16384];
        const int n = SSL_read(ssl, tmp, sizeof tmp);
        if (n <= 0) break;
        buffer.append(tmp, size_t(n));
    }
    const std::string body = buffer.substr(0, tamanho);
    Servico servico = Servico::statusServico;
    Resposta r = responder(path, contentType, soapAction, body, servico);
    {
        // Recorded before the delay and before a byte is written, so a test finds the request even
        // when the client gave up or the script withholds the answer.
        std::lock_guard lock(mutex_);
        recebidos_.push_back({servico, path, contentType, soapAction, body, r.cStat});
    }
    // The wait fails only when the fake is being destroyed; the connection is then closed with no
    // answer, so the destructor need not sit through the delay.
    if (r.atraso.count() > 0 && !esperar(r.atraso)) {
        fim();
        return;
    }
    if (r.falha == Falha::fecharSemResposta) {
        fim();
        return;
    }
    if (r.falha == Falha::respostaSemFim) {
        // No length: the answer runs until the client stops reading.
        const std::string inicio = "HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml; charset=utf-8\r\nConnection: close\r\n\r\n"
                                   "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"" + kSoap12 + "\"><soap:Body>";
        SSL_write(ssl, inicio.data(), int(inicio.size()));
        // At most 1024 blocks of 64 KB, 64 MB in all, so the run ends even against a client that
        // never stops reading. A failed write or the stop flag ends it sooner.
        const std::string brancos(64 * 1024, ' ');
        for (int i = 0; i < 1024 && !parar_; ++i)
            if (SSL_write(ssl, brancos.data(), int(brancos.size())) <= 0) break;
        SSL_free(ssl);
        ::close(fd);
        return;
    }
    std::string cabecalho = "HTTP/1.1 " + std::to_string(r.status) + (r.status == 200 ? " OK" : " Error") +
                            "\r\nContent-Type: application/soap+xml; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
                            std::to_string(r.corpo.size()) + "\r\n\r\n";
    // The header was built from the full body, so sending half leaves the promise unmet: a body of
    // 1000 bytes is announced as 1000 and sent as 500.
    std::string saida = cabecalho + (r.falha == Falha::cortarCorpo ? r.corpo.substr(0, r.corpo.size() / 2) : r.corpo);
    SSL_write(ssl, saida.data(), int(saida.size()));
    if (r.falha == Falha::cortarCorpo) {
        // No close_notify: the peer sees the stream end before the announced length.
        SSL_free(ssl);
        ::close(fd);
        return;
    }
    fim();
}

// Checks from the outside in, and the first failure decides: path (404), content type (415), then
// SOAPAction and envelope (500). A script is taken from the queue only after all of these, so a
// malformed call does not use one up. The last parameter is an output, set as soon as the path
// matches a service.
FakeSefaz::Resposta FakeSefaz::responder(const std::string& path, const std::string& contentType,
                                         const std::string& soapAction, const std::string& body, Servico& servico)
{
    static const Servico todos[] = {Servico::autorizacao,       Servico::retAutorizacao, Servico::statusServico,
                                    Servico::consultaProtocolo, Servico::recepcaoEvento, Servico::inutilizacao,
                                    Servico::distribuicaoDFe,   Servico::recepcaoEventoNacional};
    bool achou = false;
    for (Servico s : todos)
        if (path == "/ws/" + nomeServico(s)) {
            servico = s;
            achou = true;
        }
    if (!achou) return {404, "", Falha::nenhuma, {}, 0};
    const std::string nome = nomeServico(servico);
    // Letter case is free, but all else must match: a missing charset or a missing space after the
    // semicolon is refused.
    if (strcasecmp(contentType.c_str(), "application/soap+xml; charset=utf-8") != 0)
        return {415, soapFault("Content-Type inválido: " + contentType), Falha::nenhuma, {}, 0};
    if (soapAction != nome) return {500, soapFault("SOAPAction inválida: " + soapAction), Falha::nenhuma, {}, 0};
    // The envelope: SOAP 1.2, a Body, nfeDadosMsg in the service's namespace.
    try {
        const XmlElement env = fiskaro::parseXml(QByteArray::fromStdString(body));
        // The prefix decides which attribute has to hold the envelope's namespace: "soap:Envelope"
        // is looked up under "xmlns:soap", a bare "Envelope" under "xmlns".
        const QString prefixo = env.name().contains(QLatin1Char(':')) ? env.name().section(QLatin1Char(':'), 0, 0) : QString();
        const auto ns = env.attribute(prefixo.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefixo);
        // The first child has to be the Body, so an envelope with a Header in front of it is
        // refused.
        const XmlElement* corpo = env.firstChild();
        const XmlElement* dados = corpo ? corpo->firstChild() : nullptr;
        // The distribution wraps nfeDadosMsg in its operation's element, which holds the namespace.
        const XmlElement* operacao = nullptr;
        if (servico == Servico::distribuicaoDFe && dados) {
            operacao = dados;
            if (localName(operacao->name()) != QLatin1String("nfeDistDFeInteresse") ||
                operacao->attribute(QStringLiteral("xmlns")).value_or(QString()).toStdString() != kNfeNs + "/wsdl/" + nome)
                return {500, soapFault("Operação nfeDistDFeInteresse ausente"), Falha::nenhuma, {}, 0};
            dados = operacao->firstChild();
        }
        if (localName(env.name()) != QLatin1String("Envelope") || !ns || ns->toStdString() != kSoap12 || !corpo ||
            localName(corpo->name()) != QLatin1String("Body") || !dados || localName(dados->name()) != QLatin1String("nfeDadosMsg"))
            return {500, soapFault("Envelope SOAP 1.2 inválido"), Falha::nenhuma, {}, 0};
        // A prefixed nfeDadosMsg finds its namespace among the declarations of the Envelope, an
        // unprefixed one in its own xmlns. In the distribution an undeclared one inherits from the
        // operation element, as XML scoping has it.
        std::optional<QString> nsDados;
        if (dados->name().contains(QLatin1Char(':')))
            nsDados = env.attribute(QStringLiteral("xmlns:") + dados->name().section(QLatin1Char(':'), 0, 0));
        else
            nsDados = dados->attribute(QStringLiteral("xmlns"));
        if (operacao && !nsDados) nsDados = operacao->attribute(QStringLiteral("xmlns"));
        if (!nsDados || nsDados->toStdString() != kNfeNs + "/wsdl/" + wsdlDe(servico))
            return {500, soapFault("Namespace de nfeDadosMsg inválido"), Falha::nenhuma, {}, 0};
    } catch (const std::exception&) {
        return {500, soapFault("XML do envelope mal formado"), Falha::nenhuma, {}, 0};
    }
    std::optional<Roteiro> roteiro = proximo(servico);
    Resposta falha;
    // Separates the failures that replace the whole answer from those that break the transport.
    // The first kind returns here, so no handler runs and no state changes. For the second kind
    // the handler does its work first: a note may be authorised although its sender never reads
    // the answer, the situation that a client's recovery has to cope with.
    if (roteiro && roteiro->falha != Falha::nenhuma && roteiro->falha != Falha::cortarCorpo &&
        roteiro->falha != Falha::fecharSemResposta && roteiro->falha != Falha::respostaSemFim) {
        falha.atraso = roteiro->atraso;
        switch (roteiro->falha) {
        case Falha::http: falha.status = roteiro->status; falha.corpo = roteiro->corpo; return falha;
        case Falha::xmlMalformado: falha.corpo = "<soap:Envelope><soap:Body><ret"; return falha;
        case Falha::semElemento: falha.corpo = envelope(wsdlDe(servico), "<outro xmlns=\"" + kNfeNs + "\"/>"); return falha;
        default: break;
        }
    }
    const std::string msg = mensagem(body);
    Resposta r;
    switch (servico) {
    case Servico::autorizacao: r = autorizacao(msg, roteiro); break;
    case Servico::retAutorizacao: r = retAutorizacao(msg, roteiro); break;
    case Servico::statusServico: r = statusServico(msg, roteiro); break;
    case Servico::consultaProtocolo: r = consultaProtocolo(msg, roteiro); break;
    case Servico::recepcaoEvento: r = recepcaoEvento(msg, roteiro); break;
    case Servico::inutilizacao: r = inutilizacao(msg, roteiro); break;
    case Servico::distribuicaoDFe: r = distribuicaoDFe(msg, roteiro); break;
    case Servico::recepcaoEventoNacional: r = recepcaoEventoNacional(msg, roteiro); break;
    }
    // The hook gets the handler's answer before the SOAP wrapping. The distribution is the
    // exception: its handler builds the envelope itself, so there the hook sees the complete
    // document.
    if (roteiro && roteiro->alterar && r.status == 200) r.corpo = roteiro->alterar(r.corpo);
    // An XML declaration at the start marks a complete document, which goes out as it is. This
    // also holds for a body that the hook has replaced with one of its own.
    if (r.status == 200 && r.corpo.rfind("<?xml", 0) != 0) r.corpo = envelope(wsdlDe(servico), r.corpo);
    if (roteiro) {
        r.atraso = roteiro->atraso;
        // Only the failures that concern the connection are handed on; atender carries them out
        // when it writes the answer.
        if (roteiro->falha == Falha::cortarCorpo || roteiro->falha == Falha::fecharSemResposta || roteiro->falha == Falha::respostaSemFim)
            r.falha = roteiro->falha;
    }
    return r;
}

namespace {

struct Checagem {
    int cStat = 0;
};

// 225 when the message breaks its schema, 297 when its signature does not hold.
int checar(const std::string& msg, const QString& esquema, const QString& idElemento, const FakeSefaz::Opcoes& o,
           const std::string& caPem)
{
    const QByteArray bytes = QByteArray::fromStdString(msg);
    // The schema comes first, so a message wrong in both ways gives 225. Each check can be
    // switched off in the options, and an empty element name skips the signature for messages that
    // carry none. A result of 0 lets the caller go on to its own rules.
    if (o.validarEsquema && !validarXmlContraXsd(bytes, esquemaNfe(esquema)).isEmpty()) return 225;
    if (o.verificarAssinatura && !idElemento.isEmpty() && nfe_test::xmlsecVerify(bytes, QString::fromStdString(caPem), idElemento) != 0)
        return 297;
    return 0;
}

// The order of the fields matters, because the schemas define them as a sequence. Answers that put
// another field in between, such as the receipt's nRec, are put together by their own handlers.
std::string cabecalhoRetorno(const std::string& tpAmb, int cStat, const std::string& cUF)
{
    return tag("tpAmb", tpAmb) + tag("verAplic", kVerAplic) + tag("cStat", std::to_string(cStat)) +
           tag("xMotivo", FakeSefaz::xMotivo(cStat)) + tag("cUF", cUF);
}

}  // namespace

// Decides a note by its schema and signature, then its access key, then the history of its number.
// A scripted cStat overrides the verdicts on key and number, but not those on schema and
// signature, which return before it is read. The outcome goes back at once as a protocol or, for
// an asynchronous batch, waits behind a receipt.
FakeSefaz::Resposta FakeSefaz::autorizacao(const std::string& msg, std::optional<Roteiro> roteiro)
{
    const TestCa& clientCa = opcoes_.clientCa ? *opcoes_.clientCa : sharedCa();
    XmlElement envi;
    try {
        envi = fiskaro::parseXml(QByteArray::fromStdString(msg));
    } catch (const std::exception&) {
        // Nothing can be echoed from a message that does not parse, so the answer uses "2" and
        // "35", as lote does for fields left empty.
        return {200, "<retEnviNFe xmlns=\"" + kNfeNs + "\" versao=\"4.00\">" + cabecalhoRetorno("2", 225, "35") +
                         tag("dhRecbto", agora()) + "</retEnviNFe>", Falha::nenhuma, {}, 225};
    }
    const std::string tpAmb = texto(envi, QStringLiteral("tpAmb"));
    const std::string cUF = texto(envi, QStringLiteral("cUF"));
    // Builds the batch-level answer. The code goes both into the XML and into the result, from
    // where it reaches the record of the request.
    auto lote = [&](int cStat, const std::string& resto) {
        return Resposta{200, "<retEnviNFe xmlns=\"" + kNfeNs + "\" versao=\"4.00\">" + cabecalhoRetorno(tpAmb.empty() ? "2" : tpAmb, cStat, cUF.empty() ? "35" : cUF) +
                                 tag("dhRecbto", agora()) + resto + "</retEnviNFe>", Falha::nenhuma, {}, cStat};
    };
    if (const int c = checar(msg, QStringLiteral("enviNFe_v4.00.xsd"), QStringLiteral("infNFe"), opcoes_, clientCa.certPem())) return lote(c, "");
    const XmlElement* inf = achar(envi, QStringLiteral("infNFe"));
    const std::string id = inf && inf->attribute(QStringLiteral("Id")) ? inf->attribute(QStringLiteral("Id"))->toStdString() : "";
    // The Id is a prefix of three characters and the key of 44, hence 47. Another length leaves
    // the key empty, which leads to 502 below.
    const std::string chave = id.size() == 47 ? id.substr(3) : "";
    const std::string mod = texto(*inf, QStringLiteral("mod")), serie = texto(*inf, QStringLiteral("serie")),
                      nNF = texto(*inf, QStringLiteral("nNF")), cnpj = texto(*achar(*inf, QStringLiteral("emit")), QStringLiteral("CNPJ"));
    const std::string dhEmi = texto(*inf, QStringLiteral("dhEmi"));
    // Rebuilds the key from the note's fields in the order the key holds them. A dhEmi of
    // "2026-03-15T10:00:00-03:00" gives "26" from position 2 and "03" from position 5. With a
    // tpEmis and a cDV of one digit each, the widths are 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8 + 1 = 44.
    const std::string montada = zeros(cUF, 2) + dhEmi.substr(2, 2) + dhEmi.substr(5, 2) + zeros(cnpj, 14) + zeros(mod, 2) +
                                zeros(serie, 3) + zeros(nNF, 9) + texto(*inf, QStringLiteral("tpEmis")) +
                                zeros(texto(*inf, QStringLiteral("cNF")), 8) + texto(*inf, QStringLiteral("cDV"));
    const bool sincrono = texto(envi, QStringLiteral("indSinc")) == "1";
    int cStat = 0;
    // The fields are compared before the check digit, so 253 means that key and fields agree and
    // the digit itself is wrong. An empty key stops here, so the test below has 44 characters to
    // index.
    if (chave.empty() || montada != chave) cStat = 502;
    else if (digitoVerificador(chave.substr(0, 43)) != chave[43] - '0') cStat = 253;
    // The note's own digest is echoed in the protocol and stored with the note, so a later query
    // returns the same value.
    const std::string digVal = texto(envi, QStringLiteral("DigestValue"));
    std::string nProt;
    std::string chaveExistente;
    {
        // Held from the lookup of the number to its registration, so two connections that send the
        // same number cannot both find it free.
        std::lock_guard lock(mutex_);
        const std::string numero = mod + "/" + serie + "/" + nNF + "/" + cnpj;
        if (roteiro && roteiro->cStat) cStat = *roteiro->cStat;
        if (cStat == 0) {
            // A voided number gives 206, a number held by another key 539, the same key again 204,
            // and a free number 100. With number 10 authorised under key A, a note of key B with
            // that number gets 539, and A sent again gets 204.
            const auto n = numeros_.find(numero);
            if (inutilizados_.count(numero)) {
                cStat = 206;
            } else if (n != numeros_.end() && n->second != chave) {
                cStat = 539;
                chaveExistente = n->second;
            } else if (n != numeros_.end()) {
                cStat = 204;
            } else {
                cStat = 100;
            }
        }
        // Authorised and denied notes take their number.
        if (cStat == 100 || cStat == 150 || cStat == 110 || cStat == 301 || cStat == 302 || cStat == 303) {
            // For cUF "35" and a counter that reaches 5 this gives "135260000000005". The counter
            // also feeds receipts, events and voids, so protocol numbers of consecutive notes need
            // not be consecutive.
            nProt = "1" + cUF + "26" + zeros(std::to_string(++sequencia_), 10);
            numeros_[numero] = chave;
            // Stored with empty event fields. A script that forces 100 for a key already known
            // therefore replaces the note and wipes its cancellation.
            notas_[chave] = Nota{chave, nProt, digVal, cStat, agora(), {}, {}};
        }
    }
    // These codes refuse the batch as a whole, so the answer has neither protocol nor receipt. At
    // this point only a script can have set them; a real schema error has returned above.
    if (cStat == 225 || cStat == 999 || cStat == 656 || cStat == 108 || cStat == 109) return lote(cStat, "");
    std::string motivo = xMotivo(cStat);
    // The text names the key that holds the number, from which a client can tell which note is in
    // its way. A script that forces 539 skips the lookup, so the key is blank unless the script
    // brings its own xMotivo.
    if (cStat == 539) motivo = "Duplicidade de NF-e com diferença na Chave de Acesso [chNFe: " + chaveExistente + "]";
    if (cStat == 204) motivo = "Duplicidade de NF-e";
    if (roteiro && !roteiro->xMotivo.empty()) motivo = roteiro->xMotivo;
    const std::string prot = protocolo(tag("tpAmb", tpAmb) + tag("verAplic", kVerAplic) + tag("chNFe", chave) + tag("dhRecbto", agora()) +
                                           (nProt.empty() ? "" : tag("nProt", nProt)) + (digVal.empty() ? "" : tag("digVal", digVal)) +
                                           tag("cStat", std::to_string(cStat)) + tag("xMotivo", motivo),
                                       nProt);
    // The finished protocol is put aside and the client gets 103 with a receipt to ask with. The
    // note is already registered by now, so sending it again counts as a duplicate even before the
    // receipt is fetched.
    if (!sincrono) {
        std::string nRec;
        {
            std::lock_guard lock(mutex_);
            // For cUF "35" and a counter that reaches 7 the receipt is "351000000000007", 15
            // digits. Its first two digits are read back as the UF in retAutorizacao.
            nRec = zeros(cUF, 2) + "1" + zeros(std::to_string(++sequencia_), 12);
            recibos_[nRec].push_back(chave);
            retornosRecibo_[nRec] = prot;
        }
        Resposta r = lote(103, "<infRec>" + tag("nRec", nRec) + tag("tMed", "1") + "</infRec>");
        return r;
    }
    Resposta r = lote(104, prot);
    // The batch code in the XML is 104, but the record of the request keeps the note's own code,
    // so a test reads the note's outcome there.
    r.cStat = cStat;
    return r;
}

// Hands out a stored protocol once: 104 delivers and erases it, so the same receipt asked again
// gives 106. Unlike in autorizacao, a scripted code here also replaces a schema error.
FakeSefaz::Resposta FakeSefaz::retAutorizacao(const std::string& msg, std::optional<Roteiro> roteiro)
{
    int cStat = 0;
    if (const int c = checar(msg, QStringLiteral("consReciNFe_v4.00.xsd"), {}, opcoes_, {})) cStat = c;
    const XmlElement cons = fiskaro::parseXml(QByteArray::fromStdString(msg));
    const std::string nRec = texto(cons, QStringLiteral("nRec"));
    const std::string tpAmb = texto(cons, QStringLiteral("tpAmb"));
    std::string prot;
    {
        std::lock_guard lock(mutex_);
        const auto it = retornosRecibo_.find(nRec);
        // A scripted code other than 104 and 106 leaves the receipt where it is. A test can script
        // 105 first, say, and have the next query deliver the protocol.
        if (roteiro && roteiro->cStat) cStat = *roteiro->cStat;
        if (cStat == 0) cStat = it == retornosRecibo_.end() ? 106 : 104;
        if (cStat == 104 && it != retornosRecibo_.end()) {
            prot = it->second;
            retornosRecibo_.erase(it);
            recibos_.erase(nRec);
        }
        // A receipt that the authority forgot (106) leaves its notes unauthorised.
        if (cStat == 106 && it != retornosRecibo_.end()) {
            // Takes back what autorizacao recorded, so that the same note can be sent again and be
            // authorised. A receipt the fake holds gives 106 only by script. The loop continues
            // from the iterator that erase returns, as the erased one is no longer valid.
            for (const std::string& chave : recibos_[nRec]) {
                for (auto n = numeros_.begin(); n != numeros_.end();)
                    n = n->second == chave ? numeros_.erase(n) : std::next(n);
                notas_.erase(chave);
            }
            retornosRecibo_.erase(it);
            recibos_.erase(nRec);
        }
    }
    // The UF comes from the first two digits of the receipt, so "351000000000007" gives "35"; an
    // empty receipt gives "35" as well, and its number is written as zeros.
    const std::string ret = "<retConsReciNFe xmlns=\"" + kNfeNs + "\" versao=\"4.00\">" + tag("tpAmb", tpAmb.empty() ? "2" : tpAmb) +
                            tag("verAplic", kVerAplic) + tag("nRec", nRec.empty() ? "000000000000000" : nRec) +
                            tag("cStat", std::to_string(cStat)) + tag("xMotivo", xMotivo(cStat)) + tag("cUF", nRec.substr(0, 2).empty() ? "35" : nRec.substr(0, 2)) +
                            tag("dhRecbto", agora()) + prot + "</retConsReciNFe>";
    return {200, ret, Falha::nenhuma, {}, cStat};
}

// Gives 107 unless the schema check fails, and a scripted code wins over both. No shared state is
// read, so no lock is needed.
FakeSefaz::Resposta FakeSefaz::statusServico(const std::string& msg, std::optional<Roteiro> roteiro)
{
    int cStat = checar(msg, QStringLiteral("consStatServ_v4.00.xsd"), {}, opcoes_, {});
    const XmlElement cons = fiskaro::parseXml(QByteArray::fromStdString(msg));
    if (roteiro && roteiro->cStat) cStat = *roteiro->cStat;
    if (cStat == 0) cStat = 107;
    const std::string ret = "<retConsStatServ xmlns=\"" + kNfeNs + "\" versao=\"4.00\">" +
                            cabecalhoRetorno(texto(cons, QStringLiteral("tpAmb")), cStat, zeros(texto(cons, QStringLiteral("cUF")), 2)) +
                            tag("dhRecbto", agora()) + tag("tMed", "1") + "</retConsStatServ>";
    return {200, ret, Falha::nenhuma, {}, cStat};
}

// Reports a note as stored: 217 for an unknown key, 101 for a cancelled note, otherwise the code
// it was registered with. A scripted code changes what is reported and leaves the note as it was.
FakeSefaz::Resposta FakeSefaz::consultaProtocolo(const std::string& msg, std::optional<Roteiro> roteiro)
{
    int cStat = checar(msg, QStringLiteral("consSitNFe_v4.00.xsd"), {}, opcoes_, {});
    const XmlElement cons = fiskaro::parseXml(QByteArray::fromStdString(msg));
    const std::string chave = texto(cons, QStringLiteral("chNFe"));
    const std::string tpAmb = texto(cons, QStringLiteral("tpAmb"));
    std::string extra;
    {
        std::lock_guard lock(mutex_);
        const auto it = notas_.find(chave);
        if (roteiro && roteiro->cStat) cStat = *roteiro->cStat;
        if (cStat == 0) cStat = it == notas_.end() ? 217 : (!it->second.retEventoCancelamento.empty() ? 101 : it->second.cStat);
        // The protocol goes along only when the note exists and the code speaks of a registered
        // one. A scripted 217 for a known note therefore hides its protocol too.
        if (it != notas_.end() && (cStat == 100 || cStat == 150 || cStat == 101 || cStat == 110 || cStat == 301 || cStat == 302)) {
            const Nota& n = it->second;
            // The date, number, digest and code are those of the registration, not of this query.
            // A cancelled note therefore shows 101 in the answer and still 100 in its protocol.
            extra = protocolo(tag("tpAmb", tpAmb) + tag("verAplic", kVerAplic) + tag("chNFe", chave) + tag("dhRecbto", n.dhRecbto) +
                                  tag("nProt", n.nProt) + (n.digVal.empty() ? "" : tag("digVal", n.digVal)) +
                                  tag("cStat", std::to_string(n.cStat)) + tag("xMotivo", xMotivo(n.cStat)),
                              n.nProt);
            // The client's event and the answer to it are joined exactly as stored, since a signed
            // text must not be reformatted.
            if (cStat == 101)
                extra += "<procEventoNFe versao=\"1.00\">" + n.eventoCancelamento + n.retEventoCancelamento + "</procEventoNFe>";
        }
    }
    const std::string ret = "<retConsSitNFe xmlns=\"" + kNfeNs + "\" versao=\"4.00\">" + tag("tpAmb", tpAmb.empty() ? "2" : tpAmb) +
                            tag("verAplic", kVerAplic) + tag("cStat", std::to_string(cStat)) + tag("xMotivo", xMotivo(cStat)) +
                            tag("cUF", chave.size() >= 2 ? chave.substr(0, 2) : "35") + tag("dhRecbto", agora()) +
                            (chave.size() == 44 ? tag("chNFe", chave) : "") + extra + "</retConsSitNFe>";
    return {200, ret, Falha::nenhuma, {}, cStat};
}

// Registers a cancellation on a stored note. The outer code says whether the batch was processed,
// 128 if so, and the inner one how the event fared. The record of the request keeps the inner
// code, or the error when the schema or the signature failed.
FakeSefaz::Resposta FakeSefaz::recepcaoEvento(const std::string& msg, std::optional<Roteiro> roteiro)
{
    const TestCa& clientCa = opcoes_.clientCa ? *opcoes_.clientCa : sharedCa();
    const XmlElement env = fiskaro::parseXml(QByteArray::fromStdString(msg));
    const std::string tpEvento = texto(env, QStringLiteral("tpEvento"));
    // A cancellation by substitution has a schema of its own; other event types are checked
    // against the plain cancellation, so a foreign one fails there.
    const QString esquema = tpEvento == "110112" ? QStringLiteral("envEventoCancSubst_v1.00.xsd") : QStringLiteral("envEventoCancNFe_v1.00.xsd");
    const int erro = checar(msg, esquema, QStringLiteral("infEvento"), opcoes_, clientCa.certPem());
    const std::string tpAmb = texto(env, QStringLiteral("tpAmb"));
    const std::string cOrgao = texto(env, QStringLiteral("cOrgao"));
    const std::string chave = texto(env, QStringLiteral("chNFe"));
    const std::string idLote = texto(env, QStringLiteral("idLote"));
    int cStatLote = erro ? erro : 128;
    int cStat = 0;
    std::string retEvento;
    if (!erro) {
        std::lock_guard lock(mutex_);
        auto it = notas_.find(chave);
        if (roteiro && roteiro->cStat) cStat = *roteiro->cStat;
        // An unknown note gives 217, one already cancelled 573, and otherwise the event is
        // registered with 135. The same cancellation sent twice thus gets 135, then 573.
        if (cStat == 0) {
            if (it == notas_.end()) cStat = 217;
            else if (!it->second.retEventoCancelamento.empty()) cStat = 573;
            else cStat = 135;
        }
        // Only these codes mean that the event took effect. They bring a protocol number, a
        // signature and the stored cancellation; other codes give a bare answer and draw no number
        // from the counter.
        const bool registrado = cStat == 135 || cStat == 136 || cStat == 155;
        const std::string nProt = registrado ? "1" + cOrgao + "26" + zeros(std::to_string(++sequencia_), 10) : "";
        const std::string conteudo =
            tag("tpAmb", tpAmb) + tag("verAplic", kVerAplic) + tag("cOrgao", cOrgao) + tag("cStat", std::to_string(cStat)) +
            tag("xMotivo", xMotivo(cStat)) + tag("chNFe", chave) +
            (registrado ? tag("tpEvento", tpEvento) + tag("xEvento", tpEvento == "110112" ? "Cancelamento por substituicao" : "Cancelamento") +
                              tag("nSeqEvento", "1") + tag("dhRegEvento", agora()) + tag("nProt", nProt)
                        : tag("dhRegEvento", agora()));
        // A registered event's answer is signed by the authority, in its own namespace declaration.
        if (registrado) {
            const std::string inf = "<infEvento Id=\"ID" + nProt + "\">" + conteudo + "</infEvento>";
            retEvento = "<retEvento xmlns=\"" + kNfeNs + "\" versao=\"1.00\">" + inf + assinatura(inf, "ID" + nProt) + "</retEvento>";
        } else {
            retEvento = "<retEvento versao=\"1.00\"><infEvento>" + conteudo + "</infEvento></retEvento>";
        }
        // A script can report an event as registered for a key the fake does not hold; the answer
        // then goes out and nothing is stored.
        if (registrado && it != notas_.end()) {
            // Cuts the event out as it was sent, for consultaProtocolo to return. The closing tag
            // has 9 characters, so with a at 100 and b at 500 the piece is 409 characters long and
            // includes it.
            const size_t a = msg.find("<evento");
            const size_t b = msg.rfind("</evento>");
            it->second.eventoCancelamento = a != std::string::npos && b != std::string::npos ? msg.substr(a, b + 9 - a) : "";
            it->second.retEventoCancelamento = retEvento;
        }
    }
    const std::string ret = "<retEnvEvento xmlns=\"" + kNfeNs + "\" versao=\"1.00\">" + tag("idLote", idLote.empty() ? "1" : idLote) +
                            tag("tpAmb", tpAmb.empty() ? "2" : tpAmb) + tag("verAplic", kVerAplic) + tag("cOrgao", cOrgao.empty() ? "35" : cOrgao) +
                            tag("cStat", std::to_string(cStatLote)) + tag("xMotivo", xMotivo(cStatLote)) + retEvento + "</retEnvEvento>";
    return {200, ret, Falha::nenhuma, {}, erro ? erro : cStat};
}

// Voids a range of numbers as a whole or not at all: numbers are stored only when the final code
// is 102. A schema or signature error stands even against a script, which is read only when both
// checks pass.
FakeSefaz::Resposta FakeSefaz::inutilizacao(const std::string& msg, std::optional<Roteiro> roteiro)
{
    const TestCa& clientCa = opcoes_.clientCa ? *opcoes_.clientCa : sharedCa();
    int cStat = checar(msg, QStringLiteral("inutNFe_v4.00.xsd"), QStringLiteral("infInut"), opcoes_, clientCa.certPem());
    const XmlElement inut = fiskaro::parseXml(QByteArray::fromStdString(msg));
    const auto t = [&](const char* n) { return texto(inut, QString::fromLatin1(n)); };
    const std::string mod = t("mod"), serie = t("serie"), cnpj = t("CNPJ");
    const long ini = std::atol(t("nNFIni").c_str()), fim = std::atol(t("nNFFin").c_str());
    std::string nProt;
    if (cStat == 0) {
        std::lock_guard lock(mutex_);
        if (roteiro && roteiro->cStat) cStat = *roteiro->cStat;
        if (cStat == 0) {
            cStat = 102;
            // The same range asked again: the authority's "already asked" code.
            bool mesma = true;
            // Stays true only while each number of the range is already voided. The cap of 100000
            // steps limits how long an oversized range can hold the lock.
            for (long n = ini; n <= fim && n - ini < 100000; ++n)
                mesma = mesma && inutilizados_.count(mod + "/" + serie + "/" + std::to_string(n) + "/" + cnpj);
            for (long n = ini; n <= fim && n - ini < 100000; ++n) {
                const std::string numero = mod + "/" + serie + "/" + std::to_string(n) + "/" + cnpj;
                // A used number outranks a voided one, because 256 replaces only 102 while 241
                // replaces whatever is there. In a range 1 to 3 with 1 voided and 2 used, the code
                // goes from 102 to 256 to 241 and stays.
                if (numeros_.count(numero)) cStat = 241;
                else if (cStat == 102 && inutilizados_.count(numero)) cStat = 256;
            }
            // 256 remains for a partial overlap. With 1 to 3 voided, asking for 1 to 3 gives 563
            // and asking for 2 to 5 gives 256.
            if (cStat == 256 && mesma) cStat = 563;
        }
        // A scripted 102 arrives here too, and so voids the range without the overlap test.
        // Numbers voided here make autorizacao answer 206.
        if (cStat == 102) {
            for (long n = ini; n <= fim && n - ini < 100000; ++n) inutilizados_.insert(mod + "/" + serie + "/" + std::to_string(n) + "/" + cnpj);
            nProt = "1" + zeros(t("cUF"), 2) + "26" + zeros(std::to_string(++sequencia_), 10);
        }
    }
    std::string inf = tag("tpAmb", t("tpAmb")) + tag("verAplic", kVerAplic) + tag("cStat", std::to_string(cStat)) +
                      tag("xMotivo", xMotivo(cStat)) + tag("cUF", zeros(t("cUF"), 2));
    if (cStat == 102)
        inf += tag("ano", t("ano")) + tag("CNPJ", cnpj) + tag("mod", mod) + tag("serie", serie) + tag("nNFIni", t("nNFIni")) +
               tag("nNFFin", t("nNFFin")) + tag("dhRecbto", agora()) + tag("nProt", nProt);
    else
        inf += tag("dhRecbto", agora());
    // An accepted void's answer is signed by the authority.
    const std::string infInut = cStat == 102 ? "<infInut Id=\"ID" + nProt + "\">" + inf + "</infInut>" : "<infInut>" + inf + "</infInut>";
    // The signature follows infInut as its sibling and refers to it by the Id made from the
    // protocol number; a refusal has neither Id nor signature.
    return {200,
            "<retInutNFe xmlns=\"" + kNfeNs + "\" versao=\"4.00\">" + infInut + (cStat == 102 ? assinatura(infInut, "ID" + nProt) : "") +
                "</retInutNFe>",
            Falha::nenhuma, {}, cStat};
}

// Packs a document the way the distribution carries it: gzip, then Base64. It is static in use,
// needing no state of the fake, and throws when zlib fails.
std::string FakeSefaz::docZip(const std::string& xml)
{
    z_stream z{};
    // 31: deflate with the gzip header and trailer.
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("FakeSefaz: zlib");
    // deflateBound gives the worst case for input compressed in one go, so the single call with
    // Z_FINISH has room for the whole stream. Any result but Z_STREAM_END then means failure.
    std::string out(deflateBound(&z, uLong(xml.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(xml.data()));
    z.avail_in = uInt(xml.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    // Cut to the bytes really written, or the unused tail would be encoded along with them.
    out.resize(z.total_out);
    // Released before the result is checked, so the throw below does not leak the zlib state.
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("FakeSefaz: gzip");
    return QByteArray::fromStdString(out).toBase64().toStdString();
}

// Entries read "tpEvento/chNFe", in the order they were handled. Events answered with a refusal
// are listed too; those whose key a script omits are not.
std::vector<std::string> FakeSefaz::eventosRecebidos() const
{
    std::lock_guard lock(mutex_);
    return eventosNacionais_;
}

// Answers from the script alone and keeps no documents or NSU of its own. The service has a
// response element around its result, so this handler builds the whole SOAP document, which
// responder then leaves unwrapped.
FakeSefaz::Resposta FakeSefaz::distribuicaoDFe(const std::string& msg, std::optional<Roteiro> roteiro)
{
    const std::string nsWsdl = kNfeNs + "/wsdl/NFeDistribuicaoDFe";
    const auto resposta = [&](const std::string& tpAmb, int cStat, const std::string& resto) {
        const std::string ret = "<retDistDFeInt xmlns=\"" + kNfeNs + "\" versao=\"1.00\">" + tag("tpAmb", tpAmb) + tag("verAplic", kVerAplic) +
                                tag("cStat", std::to_string(cStat)) + tag("xMotivo", xMotivo(cStat)) + tag("dhResp", agora()) + resto +
                                "</retDistDFeInt>";
        const std::string corpo = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"" + kSoap12 +
                                  "\"><soap:Body><nfeDistDFeInteresseResponse xmlns=\"" + nsWsdl +
                                  "\"><nfeDistDFeInteresseResult>" + ret +
                                  "</nfeDistDFeInteresseResult></nfeDistDFeInteresseResponse></soap:Body></soap:Envelope>";
        return Resposta{200, corpo, Falha::nenhuma, {}, cStat};
    };
    // A schema failure gives 215 here, where the other services give 225. It returns before the
    // scripted distribution is looked at.
    if (opcoes_.validarEsquema && !validarXmlContraXsd(QByteArray::fromStdString(msg), esquemaNfe(QStringLiteral("distDFeInt_v1.00.xsd"))).isEmpty())
        return resposta("2", 215, tag("ultNSU", "000000000000000") + tag("maxNSU", "000000000000000"));
    const XmlElement pedido = fiskaro::parseXml(QByteArray::fromStdString(msg));
    const std::string tpAmb = texto(pedido, QStringLiteral("tpAmb"));
    const std::string pedidoNSU = texto(pedido, QStringLiteral("ultNSU"));
    // An NSU is written with 15 digits: 42 becomes "000000000000042".
    const auto nsu = [](long long n) { return zeros(std::to_string(n), 15); };
    if (!roteiro || !roteiro->distribuicao) {
        // Nothing new past the NSU asked for.
        const std::string n = pedidoNSU.empty() ? nsu(0) : pedidoNSU;
        return resposta(tpAmb, 137, tag("ultNSU", n) + tag("maxNSU", n));
    }
    const Distribuicao& d = *roteiro->distribuicao;
    std::string resto;
    // An unset value leaves its element out, which lets a test send an answer that lacks it.
    if (d.ultNSU) resto += tag("ultNSU", nsu(*d.ultNSU));
    if (d.maxNSU) resto += tag("maxNSU", nsu(*d.maxNSU));
    if (!d.documentos.empty()) {
        resto += "<loteDistDFeInt>";
        // Content given by the script goes in as it is, in place of the compressed XML, so a test
        // can send a docZip that does not decode. The XML is compressed in either case, since the
        // argument of value_or is evaluated first.
        for (const DocumentoDFe& doc : d.documentos)
            resto += "<docZip NSU=\"" + nsu(doc.nsu) + "\" schema=\"" + doc.schema + "\">" + doc.conteudo.value_or(docZip(doc.xml)) + "</docZip>";
        resto += "</loteDistDFeInt>";
    }
    return resposta(tpAmb, d.cStat, resto);
}

// Judges the events of a batch one by one, so accepted and refused ones can stand in the same
// answer. An event starts with the script's cStat or 135, a code scripted for its key replaces
// that, and a bad signature replaces both. Stored notes are not touched; the events are only
// logged.
FakeSefaz::Resposta FakeSefaz::recepcaoEventoNacional(const std::string& msg, std::optional<Roteiro> roteiro)
{
    const TestCa& clientCa = opcoes_.clientCa ? *opcoes_.clientCa : sharedCa();
    const XmlElement env = fiskaro::parseXml(QByteArray::fromStdString(msg));
    const std::string tpAmb = texto(env, QStringLiteral("tpAmb"));
    const std::string idLote = texto(env, QStringLiteral("idLote"));
    int cStatLote = 128;
    if (opcoes_.validarEsquema &&
        !validarXmlContraXsd(QByteArray::fromStdString(msg), esquemaNfe(QStringLiteral("envConfRecebto_v1.00.xsd"))).isEmpty())
        cStatLote = 225;
    // A script cannot lift a schema failure. With a batch code other than 128 the events are
    // neither read nor logged, and the answer has no retEvento.
    if (cStatLote == 128 && roteiro && roteiro->cStatLote) cStatLote = *roteiro->cStatLote;
    std::string retornos;
    if (cStatLote == 128) {
        // Each event verified on its own: the evento element with the namespace it inherits.
        size_t de = 0;
        // The batch element envEvento is not matched, because the search needs the angle bracket
        // directly before "evento". Each round goes on after the closing tag of the last event.
        while ((de = msg.find("<evento", de)) != std::string::npos) {
            const size_t ate = msg.find("</evento>", de);
            if (ate == std::string::npos) break;
            std::string evento = msg.substr(de, ate + 9 - de);
            de = ate + 9;
            const size_t fimTag = evento.find('>');
            // Once cut out, the event lacks the namespace declared on its parent, and its
            // signature was made with that namespace in scope, so the check would fail without it.
            // Position 7 is right after the element's name. Only the opening tag is searched,
            // since a Signature further in has an xmlns of its own.
            if (evento.substr(0, fimTag).find("xmlns=") == std::string::npos) evento.insert(7, " xmlns=\"" + kNfeNs + "\"");
            const XmlElement e = fiskaro::parseXml(QByteArray::fromStdString(evento));
            const std::string chave = texto(e, QStringLiteral("chNFe"));
            const std::string tpEvento = texto(e, QStringLiteral("tpEvento"));
            int cStat = roteiro && roteiro->cStat ? *roteiro->cStat : 135;
            if (roteiro) {
                // The event gets no retEvento at all, as if the authority had passed over it, and
                // is not logged either.
                if (roteiro->chavesOmitidas.count(chave)) continue;
                const auto it = roteiro->cStatPorChave.find(chave);
                if (it != roteiro->cStatPorChave.end()) cStat = it->second;
            }
            // Checked last, so a bad signature gives 297 even for a key with a scripted code.
            if (opcoes_.verificarAssinatura &&
                nfe_test::xmlsecVerify(QByteArray::fromStdString(evento), QString::fromStdString(clientCa.certPem()), QStringLiteral("infEvento")) != 0)
                cStat = 297;
            const bool registrado = cStat == 135 || cStat == 136;
            {
                // Locked for the log entry alone; the parsing and the signature check above run
                // without holding up other connections.
                std::lock_guard lock(mutex_);
                eventosNacionais_.push_back(tpEvento + "/" + chave);
            }
            retornos += "<retEvento versao=\"1.00\"><infEvento>" + tag("tpAmb", tpAmb) + tag("verAplic", kVerAplic) + tag("cOrgao", "91") +
                        tag("cStat", std::to_string(cStat)) + tag("xMotivo", xMotivo(cStat)) + tag("chNFe", chave) +
                        (registrado ? tag("tpEvento", tpEvento) + tag("nSeqEvento", "1") : std::string()) +
                        tag("dhRegEvento", agora()) + "</infEvento></retEvento>";
        }
    }
    const std::string ret = "<retEnvEvento xmlns=\"" + kNfeNs + "\" versao=\"1.00\">" + tag("idLote", idLote.empty() ? "0" : idLote) +
                            tag("tpAmb", tpAmb.empty() ? "2" : tpAmb) + tag("verAplic", kVerAplic) + tag("cOrgao", "91") +
                            tag("cStat", std::to_string(cStatLote)) + tag("xMotivo", xMotivo(cStatLote)) + retornos + "</retEnvEvento>";
    // The record keeps the batch code, so it shows 128 even when each event in the batch was
    // refused.
    return {200, ret, Falha::nenhuma, {}, cStatLote};
}

}  // namespace test_support
