/*
 * Posts one JSON body over HTTPS with libcurl and sorts the result into answered, not reached,
 * sent without answer or interrupted. post() keeps the request's state in a local Transferencia,
 * which the progress and TLS callbacks receive by pointer while curl_easy_perform blocks.
 * Afterwards it combines the curl code, the silence flag and the count of bytes sent to choose the
 * outcome. A Conexao may serve many posts, but one at a time.
 */
#include "dadorim/src/api.h"

#include <chrono>
#include <mutex>

#include <QFile>
#include <QUrl>
#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace dadorim {

namespace {

using Clock = std::chrono::steady_clock;

struct Transferencia {
    QByteArray caPem;
    int semRespostaMs = 10000;
    Clock::time_point ultimaAtividade = Clock::now();
    // No real total is -1, so the first progress call counts as activity even with zero bytes
    // moved.
    curl_off_t bytesAntes = -1;
    bool silencio = false;
    const std::function<bool()>* interromper = nullptr;
};

// Claims every byte as consumed; a smaller count would make libcurl fail the transfer.
size_t descartar(char*, size_t size, size_t n, void*) { return size * n; }

// Bytes in either direction restart the silence clock, so a slow transfer that keeps moving has no
// total limit. Returning 1 makes curl_easy_perform end with CURLE_ABORTED_BY_CALLBACK, and
// `silencio` tells post() which of the two reasons it was.
int progresso(void* user, curl_off_t, curl_off_t recebidos, curl_off_t, curl_off_t enviados)
{
    auto* t = static_cast<Transferencia*>(user);
    // The pointer is set by post(), but the function behind it may be empty, and calling an empty
    // one would throw.
    if (t->interromper && *t->interromper && (*t->interromper)()) return 1;
    const auto agora = Clock::now();
    if (recebidos + enviados != t->bytesAntes) {
        t->bytesAntes = recebidos + enviados;
        t->ultimaAtividade = agora;
    } else if (agora - t->ultimaAtividade >= std::chrono::milliseconds(t->semRespostaMs)) {
        t->silencio = true;
        return 1;
    }
    return 0;
}

// Adds the installation's certificates to the store libcurl has prepared, so they join the
// system's CAs instead of replacing them.
CURLcode aoCriarTls(CURL*, void* sslCtx, void* user)
{
    const QByteArray& pem = static_cast<Transferencia*>(user)->caPem;
    if (pem.isEmpty()) return CURLE_OK;
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslCtx));
    BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    int adicionados = 0;
    // Stops at the first block that cannot be read, normally the end of the text. The store takes
    // its own reference, so each certificate is freed here. If none was added, the connection
    // fails.
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        if (X509_STORE_add_cert(store, cert) == 1) ++adicionados;
        X509_free(cert);
    }
    BIO_free(bio);
    return adicionados > 0 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

// Fixed phrases keep the address out of the reason; a code without a phrase shows its number.
QString motivoDe(CURLcode codigo)
{
    switch (codigo) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("endereço não encontrado");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("conexão recusada");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("falha na conexão segura");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("tempo esgotado");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("conexão interrompida");
    default:
        return QStringLiteral("falha de comunicação (%1)").arg(int(codigo));
    }
}

void iniciarCurl()
{
    // Two threads may create their first Conexao together, and the global set-up must run once
    // before either handle.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

namespace Api {

Conexao::Conexao()
{
    iniciarCurl();
    // May be null; post() checks for that and reports naoAlcancou.
    handle_ = curl_easy_init();
}

Conexao::~Conexao()
{
    if (handle_) curl_easy_cleanup(static_cast<CURL*>(handle_));
}

ResultadoEnvio post(const Configuracao& configuracao, const QString& caminho, const QByteArray& corpo,
                    int semRespostaMs, const std::function<bool()>& interromper)
{
    // Lives for this call only, so each such post pays for a new connection and TLS session.
    Conexao conexao;
    return post(conexao, configuracao, caminho, corpo, semRespostaMs, interromper);
}

ResultadoEnvio post(Conexao& conexao, const Configuracao& configuracao, const QString& caminho, const QByteArray& corpo,
                    int semRespostaMs, const std::function<bool()>& interromper)
{
    ResultadoEnvio r;
    Transferencia t;
    // libcurl reads a connect timeout of 0 as its own long default, so zero or less becomes 1 ms.
    t.semRespostaMs = std::max(1, semRespostaMs);
    t.interromper = &interromper;
    if (!configuracao.caExtrasArquivo.isEmpty()) {
        QFile arquivo(configuracao.caExtrasArquivo);
        // Ends before any byte is sent, hence an outcome the caller may retry.
        if (!arquivo.open(QIODevice::ReadOnly)) {
            r.desfecho = ResultadoEnvio::Desfecho::naoAlcancou;
            r.motivo = QStringLiteral("certificados confiáveis da instalação ilegíveis");
            return r;
        }
        t.caPem = arquivo.readAll();
    }
    const QByteArray url = (configuracao.baseUrl + caminho).toUtf8();
    const QByteArray chave = "Chave: " + configuracao.chave.toUtf8();

    CURL* curl = static_cast<CURL*>(conexao.handle());
    if (!curl) {
        r.desfecho = ResultadoEnvio::Desfecho::naoAlcancou;
        r.motivo = QStringLiteral("cliente HTTP indisponível");
        return r;
    }
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "accept: *");
    headers = curl_slist_append(headers, chave.constData());
    headers = curl_slist_append(headers, "Content-Type: application/json");
    // An empty value removes the header libcurl may add to larger bodies, which would make it wait
    // for a go-ahead before sending them.
    headers = curl_slist_append(headers, "Expect:");
    // Also drops the pointers to the previous call's locals that the handle still holds.
    curl_easy_reset(curl);  // the options go; the kept connection stays
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // A plain HTTP address fails here instead of sending the key unencrypted.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl does not copy the body, so `corpo` must stay alive and unchanged until
    // curl_easy_perform returns.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, corpo.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(corpo.size()));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &aoCriarTls);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &t);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(t.semRespostaMs));
    // Keeps libcurl from using signals for timeouts, which does not work well with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "127.0.0.1,localhost");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &descartar);
    // Progress is off by default, and without this `progresso` would not be called: no silence
    // limit and no interruption.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &progresso);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);

    const CURLcode codigo = curl_easy_perform(curl);
    long status = 0;
    long enviado = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &enviado);
    curl_slist_free_all(headers);

    if (codigo == CURLE_OK) {
        r.status = int(status);
        return r;  // any status: nobody reads the answer
    }
    // Taken before the bytes sent are looked at, so a stop asked by the caller is reported as
    // interrompida even when the request had already gone out.
    if (codigo == CURLE_ABORTED_BY_CALLBACK && !t.silencio) {
        r.desfecho = ResultadoEnvio::Desfecho::interrompida;
        r.motivo = QStringLiteral("interrompido no encerramento");
        return r;
    }
    // A refused connection leaves `enviado` at 0 and gives naoAlcancou; silence after the request
    // was written gives semResposta.
    r.motivo = t.silencio ? QStringLiteral("tempo esgotado") : motivoDe(codigo);
    // Once the request went out the service may have filed it: never send it again.
    r.desfecho = enviado > 0 ? ResultadoEnvio::Desfecho::semResposta : ResultadoEnvio::Desfecho::naoAlcancou;
    return r;
}

}  // namespace Api

}  // namespace dadorim
