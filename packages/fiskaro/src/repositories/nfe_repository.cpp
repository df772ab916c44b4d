/*
 * Sends SOAP envelopes to the tax authority, directly or wrapped in JSON for a relay, over one
 * libcurl handle per repository. The constructor checks the client certificate and takes a
 * reference to a trust store shared across the process; a failure there is kept and thrown by the
 * first request instead. postSoap and postRest check the address and prepare body and headers,
 * then both go through post. There a mutex lets one request at a time use the handle, and
 * libcurl's result is turned into a response or one of several exceptions.
 */
#include "fiskaro/src/repositories/nfe_repository.h"

#include <QDebug>

#include <chrono>
#include <memory>
#include <mutex>

#include <QList>
#include <QUrl>
#include <curl/curl.h>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "fiskaro/src/shared/crypt_utils.h"
#include "fiskaro/src/shared/fiskaro_connection_exception.h"

namespace fiskaro {
namespace {

const QString kPrazoExcedido = QStringLiteral("Tempo de espera de resposta excedido.");

// curl_global_init has to finish before a handle is used. call_once makes repositories built at
// the same time on several threads wait for one initialisation.
void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

const QString kServidorNaoConfiavel = QStringLiteral(
    "O certificado do servidor da SEFAZ não é reconhecido nesta instalação. Instale a cadeia de certificados ICP-Brasil "
    "no arquivo indicado pela chave \"certificadosConfiaveisExtras\" das configurações da instalação.");

// No answer of the authority is larger than the documents it carries: reading stops past this.
constexpr qsizetype kRespostaMaxima = 20 * 1024 * 1024;

// State of one request, shared by post and the two libcurl callbacks. It lives on post's stack;
// store is borrowed from the repository and not freed through this struct.
struct Transfer {
    QByteArray body;
    X509_STORE* store = nullptr;
    bool grandeDemais = false;
};

size_t onBody(char* data, size_t size, size_t n, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    // The test comes before the append, so the body never grows past the limit: exactly 20971520
    // bytes are accepted, and a chunk that would bring one more is dropped whole.
    if (t->body.size() + qsizetype(size * n) > kRespostaMaxima) {
        // libcurl reports only a generic write error for the 0 returned below; this flag lets post
        // tell the real cause.
        t->grandeDemais = true;
        return 0;  // libcurl ends the transfer
    }
    t->body.append(data, qsizetype(size * n));
    return size * n;
}

// The authorities still run servers that need the legacy renegotiation indication; unsafe
// renegotiation itself stays off.
CURLcode onSslContext(CURL*, void* sslCtx, void* user)
{
    auto* ctx = static_cast<SSL_CTX*>(sslCtx);
    SSL_CTX_set_options(ctx, SSL_OP_LEGACY_SERVER_CONNECT);
    // The set1 form takes its own reference, so freeing the TLS context after the request leaves
    // the repository's store alive.
    SSL_CTX_set1_cert_store(ctx, static_cast<Transfer*>(user)->store);
    return CURLE_OK;
}

// Builds a new store from the system's default paths plus the extra PEM certificates. The caller
// owns the result; on failure it is freed here before the throw.
X509_STORE* carregaConfiaveis(const QByteArray& extraPem)
{
    X509_STORE* store = X509_STORE_new();
    if (!store || X509_STORE_set_default_paths(store) != 1) {
        X509_STORE_free(store);
        throw FiskaroException(QStringLiteral("Não foi possível carregar os certificados confiáveis do sistema."));
    }
    if (extraPem.isEmpty()) return store;
    BIO* bio = BIO_new_mem_buf(extraPem.constData(), int(extraPem.size()));
    int added = 0;
    // Reads one certificate after another until the end of the text or the first block that cannot
    // be read; those already added stay.
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        if (X509_STORE_add_cert(store, cert) == 1) ++added;
        // The store holds its own reference to an added certificate, so the one from the read is
        // released either way.
        X509_free(cert);
    }
    BIO_free(bio);
    // The loop ends through a failed read, which leaves an entry in OpenSSL's per-thread error
    // queue. Left there, it could be taken for the error of a later TLS call.
    ERR_clear_error();
    // Extras that yield no certificate at all are an error rather than a silent fallback to the
    // system's store; one accepted certificate is enough.
    if (added == 0) {
        X509_STORE_free(store);
        throw FiskaroException(QStringLiteral("Os certificados confiáveis da instalação não puderam ser lidos."));
    }
    return store;
}

// One store per set of extra CAs, shared by every client (a note's issuing makes its own): reading
// the system's bundle costs more than a whole request. Read again after an hour, so a bundle
// updated while the program runs is taken up. The caller owns one reference.
X509_STORE* confiaveisCompartilhados(const QByteArray& extraPem)
{
    static std::mutex mutex;
    static QByteArray extras;
    static X509_STORE* store = nullptr;
    static std::chrono::steady_clock::time_point lido;
    const auto agora = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex);
    if (!store || extras != extraPem || agora - lido > std::chrono::hours(1)) {
        // Loaded before the old store is released: if this throws, the cached store, its extras
        // and its time stay as they were.
        X509_STORE* novo = carregaConfiaveis(extraPem);
        // Gives up only the cache's reference. Repositories that already hold the old store keep
        // using it until they are destroyed, so a reload reaches only those made later.
        X509_STORE_free(store);
        store = novo;
        extras = extraPem;
        lido = agora;
    }
    // Taken while the mutex is held, so another thread cannot replace and free the store first.
    // The repository's destructor returns this reference.
    X509_STORE_up_ref(store);
    return store;
}

// Under TLS 1.3 the server judges the client certificate after the client finished its part of
// the handshake, so a refusal arrives as an alert on the first read (or write): a TLS failure,
// not a broken connection.
bool isAlertaTls(const QString& detalhe) { return detalhe.contains(QLatin1String(" alert "), Qt::CaseInsensitive); }

bool isLoopback(const QString& host)
{
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
}

// Copies chain and key out of the certificate and checks that they belong together. With both
// empty it returns without error, and requests then carry no client certificate; with only one
// present the check fails.
void preparaContexto(const Certificate& c, QByteArray& chainPem, QByteArray& keyPem)
{
    if (c.chainCertBase64) chainPem = c.chainCertBase64->toUtf8();
    if (c.privateKeyCertBase64) keyPem = c.privateKeyCertBase64->toUtf8();
    if (chainPem.isEmpty() && keyPem.isEmpty()) return;
    std::unique_ptr<BIO, decltype(&BIO_free)> certBio(BIO_new_mem_buf(chainPem.constData(), int(chainPem.size())), BIO_free);
    // Only the first certificate of the chain is read, so the one matching the private key must
    // come first.
    std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr), X509_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(BIO_new_mem_buf(keyPem.constData(), int(keyPem.size())), BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr),
                                                            EVP_PKEY_free);
    if (!cert || !key || X509_check_private_key(cert.get(), key.get()) != 1)
        throw FiskaroException(QStringLiteral("O certificado digital não pode ser usado na conexão com a SEFAZ."));
}

}  // namespace

NFeRepository::NFeRepository(Certificate certificate, std::optional<QString> proxyApi, NFeRepositoryOpcoes opcoes)
    : certificate_(std::move(certificate)), proxyApi_(std::move(proxyApi)), opcoes_(std::move(opcoes))
{
    globalInit();
    // Construction does not throw for an unusable certificate or trust store. The exception is
    // stored, and requests that reach post rethrow it.
    try {
        preparaContexto(certificate_, chainPem_, keyPem_);
        store_ = confiaveisCompartilhados(opcoes_.certificadosConfiaveisExtras);
    } catch (...) {
        contextoFalhou_ = std::current_exception();
    }
}

NFeRepository::~NFeRepository()
{
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
    // store_ is null when the constructor stored a failure; X509_STORE_free accepts that.
    X509_STORE_free(static_cast<X509_STORE*>(store_));
    // Overwrites the key bytes before QByteArray gives the memory back.
    if (!keyPem_.isEmpty()) OPENSSL_cleanse(keyPem_.data(), size_t(keyPem_.size()));
}

std::optional<QString> NFeRepository::proxyUrl() const
{
    if (!proxyApi_ || proxyApi_->trimmed().isEmpty()) return std::nullopt;
    return *proxyApi_ + QStringLiteral("/Proxy");
}

// Plain http is refused here even for this machine, unlike in postRest. The scheme is compared
// without regard to case.
NFeHttpResposta NFeRepository::postSoap(const QString& url, const QString& envelope, const QString& soapAction) const
{
    const QUrl u(url);
    if (url.trimmed().isEmpty() || u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        throw FiskaroException(QStringLiteral("Endereço do serviço da SEFAZ inválido: \"%1\".").arg(url));
    return post(url, envelope.toUtf8(),
                {"content-type: application/soap+xml; charset=utf-8", "SOAPAction: " + soapAction.toUtf8()});
}

QByteArray NFeRepository::relayBody(const NFeRelayRequest& r, const Certificate& c, const QString& chave, const QString& iv)
{
    if (c.bytes.isEmpty()) throw FiskaroException(QStringLiteral("Certificado digital não informado."));
    // ordered_json keeps the insertion order; the plain json type would sort the keys by name.
    nlohmann::ordered_json j;
    j["url"] = r.url.toStdString();
    j["soap"] = r.soap.toStdString();
    j["certificado"] = c.bytes.toBase64().toStdString();
    // Only the password is encrypted; the certificate's bytes above are merely base64.
    j["senhaCertificado"] = CryptUtils::encryptAES(c.password, chave, iv).toStdString();
    j["soapAction"] = r.soapAction.toStdString();
    return QByteArray::fromStdString(j.dump());
}

NFeHttpResposta NFeRepository::postRest(const QString& url, const NFeRelayRequest& request) const
{
    // The body carries the certificate: it goes only over TLS, or to this machine.
    const QUrl u(url);
    const bool https = u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const bool local = u.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 && isLoopback(u.host());
    if (!u.isValid() || u.host().isEmpty() || !(https || local))
        throw FiskaroException(QStringLiteral("Endereço do intermediador de envio recusado: use https."));
    // Checked here as well as in post, so that no body with the certificate and password is built
    // when the request cannot be sent.
    if (contextoFalhou_) std::rethrow_exception(contextoFalhou_);
    const QByteArray body = relayBody(request, certificate_, opcoes_.relayChave, opcoes_.relayIv);
    return post(url, body, {"content-type: application/json", "Chave: " + opcoes_.relayToken.toUtf8()});
}

// Runs one blocking POST. Locals such as the error buffer, the headers and the Transfer are handed
// to libcurl as pointers, so they must live until curl_easy_perform returns.
NFeHttpResposta NFeRepository::post(const QString& url, const QByteArray& body, const QList<QByteArray>& headerLines) const
{
    if (contextoFalhou_) std::rethrow_exception(contextoFalhou_);
    Transfer t;
    t.store = static_cast<X509_STORE*>(store_);
    // Held to the end of the call, because a curl handle must not be used by two threads at once.
    // Concurrent requests on one repository therefore queue, and their wait here is not counted in
    // the deadline.
    std::lock_guard lock(mutex_);
    if (!curl_) curl_ = curl_easy_init();
    else curl_easy_reset(static_cast<CURL*>(curl_));
    if (!curl_) throw FiskaroException(QStringLiteral("Falha ao iniciar o cliente HTTP."));
    CURL* curl = static_cast<CURL*>(curl_);
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    for (const QByteArray& line : headerLines) headers = curl_slist_append(headers, line.constData());
    // An empty value removes the "Expect: 100-continue" header that libcurl may add to larger
    // bodies, and with it the wait for an interim answer.
    headers = curl_slist_append(headers, "Expect:");
    // Frees the list on the throwing paths too.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headersGuard(headers, curl_slist_free_all);
    const QByteArray u = url.toUtf8();
    // At least 1 ms, since libcurl reads 0 as no limit for the whole transfer: a prazo of 0 or
    // below becomes 1.
    const long prazo = long(std::max<qint64>(1, opcoes_.prazo.count()));

    curl_easy_setopt(curl, CURLOPT_URL, u.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // Keeps libcurl from using signals for timeouts, which are unsuited to a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // curl_easy_reset keeps live connections and cached TLS sessions, so this and the next two
    // options are what make each request start with a new connection and a full handshake.
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    // http is needed for a relay on this machine; the callers decide which addresses may use it.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Verification uses the store loaded above, set on the TLS context by onSslContext.
    curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, onSslContext);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &t);
    if (!chainPem_.isEmpty()) {
        // The blob structure ends with this block, but CURL_BLOB_COPY makes libcurl keep its own
        // copy of the bytes.
        curl_blob cert{const_cast<char*>(chainPem_.constData()), size_t(chainPem_.size()), CURL_BLOB_COPY};
        curl_easy_setopt(curl, CURLOPT_SSLCERT_BLOB, &cert);
        curl_easy_setopt(curl, CURLOPT_SSLCERTTYPE, "PEM");
    }
    if (!keyPem_.isEmpty()) {
        curl_blob key{const_cast<char*>(keyPem_.constData()), size_t(keyPem_.size()), CURL_BLOB_COPY};
        curl_easy_setopt(curl, CURLOPT_SSLKEY_BLOB, &key);
        curl_easy_setopt(curl, CURLOPT_SSLKEYTYPE, "PEM");
    }
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, prazo);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, prazo);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // The explicit size spares libcurl from looking for a terminating zero. The body itself is not
    // copied, so it must outlive the transfer.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (code != CURLE_OK) {
        // The buffer holds the specific message when libcurl wrote one; otherwise the general text
        // for the code is used.
        const QString detalhe = errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(code));
        // The order of these tests matters: the specific causes come before the switch, which
        // sorts the remainder by code alone.
        if (code == CURLE_OPERATION_TIMEDOUT) throw FiskaroConnectionException(kPrazoExcedido);
        if (t.grandeDemais) throw FiskaroException(QStringLiteral("Resposta da SEFAZ maior que 20 MB: leitura interrompida."));
        // The authorities chain to ICP-Brasil roots, which the system store may lack.
        if (code == CURLE_PEER_FAILED_VERIFICATION) {
            // The technical detail goes to the log only; the exception carries the text on
            // installing the certificate chain.
            qWarning().noquote() << QStringLiteral("Certificado do servidor não verificado: ") + detalhe;
            throw FiskaroServidorNaoConfiavelException(kServidorNaoConfiavel);
        }
        // Must come before the switch: an alert met while reading can arrive as CURLE_RECV_ERROR,
        // which would be reported as a broken connection.
        if (isAlertaTls(detalhe)) throw FiskaroException(QStringLiteral("Conexão segura recusada pelo servidor: ") + detalhe);
        switch (code) {
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
            throw FiskaroSocketException(detalhe, int(code));
        default:
            throw FiskaroException(detalhe);
        }
    }
    // HTTP errors such as 500 also end here, as does a redirect, which libcurl does not follow by
    // default; the caller must look at the status.
    return {int(status), std::move(t.body)};
}

}  // namespace fiskaro
