#include "shared/api/http_client.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <optional>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "shared/api/api_log.h"
#include "shared/services/log_redaction.h"
#include "shared/utils/instalacao_settings.h"

namespace HttpClient {
namespace {

using Clock = std::chrono::steady_clock;

const QString kExtraCaSetting = QStringLiteral("certificadosConfiaveisExtras");

void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The connections kept for requests that ask for it, shared by the pool's threads. A request
// holds the share while it runs; closing them all waits for those.
class SharedConnections {
public:
    SharedConnections() { share_ = make(); }
    // The share for one request, held until `release`.
    CURLSH* acquire()
    {
        inUse_.lock_shared();
        return share_;
    }
    void release() { inUse_.unlock_shared(); }
    void closeAll()
    {
        std::unique_lock lock(inUse_);
        if (share_) curl_share_cleanup(share_);
        share_ = make();
    }

private:
    CURLSH* make()
    {
        CURLSH* share = curl_share_init();
        if (!share) return nullptr;
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &SharedConnections::lock);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &SharedConnections::unlock);
        curl_share_setopt(share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        return share;
    }
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user)
    {
        static_cast<SharedConnections*>(user)->mutexes_[data % kLocks].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user)
    {
        static_cast<SharedConnections*>(user)->mutexes_[data % kLocks].unlock();
    }
    static constexpr int kLocks = 8;
    CURLSH* share_ = nullptr;
    std::shared_mutex inUse_;
    std::mutex mutexes_[kLocks];
};

// Never freed: a pool thread may still finish a request while the process exits.
SharedConnections& sharedConnections()
{
    static auto* shared = new SharedConnections;
    return *shared;
}

// One transfer handle per thread, reset after each request (curl_easy_reset) and set whole for
// the next: making and freeing one per request cost its internal state each time. The share's
// connections and TLS sessions stay in the share; a request that keeps nothing finds and leaves
// nothing in the handle.
struct ThreadHandle {
    CURL* curl = nullptr;
    bool busy = false;
    ~ThreadHandle()
    {
        if (curl) curl_easy_cleanup(curl);
    }
};
thread_local ThreadHandle threadHandle;

// The thread's handle, or a handle of its own for a request sent while the thread's is in use
// (from inside a callback of another).
class HandleLease {
public:
    HandleLease()
    {
        if (!threadHandle.busy) {
            if (!threadHandle.curl) threadHandle.curl = curl_easy_init();
            if (threadHandle.curl) {
                threadHandle.busy = true;
                curl_ = threadHandle.curl;
                return;
            }
        }
        curl_ = curl_easy_init();
        own_ = true;
    }
    ~HandleLease()
    {
        if (own_) {
            if (curl_) curl_easy_cleanup(curl_);
            return;
        }
        // Reset at once: its settings point at this call's buffers and callbacks.
        if (curl_) curl_easy_reset(curl_);
        threadHandle.busy = false;
    }
    HandleLease(const HandleLease&) = delete;
    HandleLease& operator=(const HandleLease&) = delete;
    CURL* get() const { return curl_; }
    // After a failed transfer: a reset keeps the operating-system error it saw, which a later
    // failure of another kind would then report as its own.
    void discard()
    {
        if (own_ || !curl_) return;
        curl_easy_cleanup(curl_);
        threadHandle.curl = nullptr;
        curl_ = nullptr;
    }

private:
    CURL* curl_ = nullptr;
    bool own_ = false;
};

std::atomic<quint64> expectedRefusals{0};

// Done when the library loads, on the main thread: the TLS library registers its exit cleanup
// then, so it runs after the pools that may still finish a request at exit (a report sent in
// the last moments would otherwise start it during the exit, after that cleanup).
const bool kGlobalInitDone = (globalInit(), true);

struct Transfer {
    HttpResponse response;
    QByteArray extraCaPem;
    int timeoutMs = 0;
    std::optional<Clock::time_point> deadline;
    qint64 maxBodyBytes = 0;
    curl_off_t lastBytes = -1;
    Clock::time_point lastActivity = Clock::now();
    bool idleTimedOut = false;
    bool tooLarge = false;
    QIODevice* sink = nullptr;
    qint64 received = 0;
    bool sinkFailed = false;
    CURL* curl = nullptr;
    const std::function<void(qint64, qint64)>* onReceive = nullptr;
};

size_t onBody(char* data, size_t size, size_t n, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    if (t->received + qint64(size * n) > t->maxBodyBytes) {
        t->tooLarge = true;
        return 0;  // ends the transfer
    }
    // Only a success goes to the sink; an error page is kept for its message.
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    if (t->sink && status >= 200 && status <= 299) {
        if (t->sink->write(data, qint64(size * n)) != qint64(size * n)) {
            t->sinkFailed = true;
            return 0;
        }
    } else {
        t->response.body.append(data, qsizetype(size * n));
    }
    t->received += qint64(size * n);
    if (t->onReceive && *t->onReceive) {
        curl_off_t length = -1;
        curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        (*t->onReceive)(t->received, qint64(length));
    }
    return size * n;
}

size_t onHeader(char* data, size_t size, size_t n, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const QByteArray line = QByteArray(data, qsizetype(size * n)).trimmed();
    // Each status line (also of a redirect or a 100 Continue) starts a new answer.
    if (line.startsWith("HTTP/")) {
        const QList<QByteArray> parts = line.split(' ');
        t->response.statusText = parts.size() > 2 ? QString::fromLatin1(line.mid(parts[0].size() + parts[1].size() + 2))
                                                  : QString();
    }
    return size * n;
}

// The time-out counts silence: a long answer that keeps arriving is fine. The deadline, when
// set, bounds the whole request, so a peer that trickles a byte at a time cannot hold it.
int onProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow)
{
    auto* t = static_cast<Transfer*>(user);
    const Clock::time_point now = Clock::now();
    if (t->deadline && now >= *t->deadline) {
        t->idleTimedOut = true;
        return 1;
    }
    if (dlnow + ulnow != t->lastBytes) {
        t->lastBytes = dlnow + ulnow;
        t->lastActivity = now;
        return 0;
    }
    if (now - t->lastActivity >= std::chrono::milliseconds(t->timeoutMs)) {
        t->idleTimedOut = true;
        return 1;
    }
    return 0;
}

// Adds the installation's extra CA certificates to the store the default trust store filled.
CURLcode onSslContext(CURL*, void* sslCtx, void* user)
{
    const QByteArray& pem = static_cast<Transfer*>(user)->extraCaPem;
    if (pem.isEmpty()) return CURLE_OK;
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslCtx));
    BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    int added = 0;
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        if (X509_STORE_add_cert(store, cert) == 1) ++added;
        X509_free(cert);
    }
    BIO_free(bio);
    return added > 0 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

QString sizeText(qint64 bytes)
{
    constexpr qint64 kMb = 1024 * 1024;
    if (bytes >= kMb) return QStringLiteral("%1 MB").arg((bytes + kMb / 2) / kMb);
    return QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
}

HttpFailure::Kind kindOf(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return HttpFailure::Kind::timeout;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return HttpFailure::Kind::connectionError;
    default:
        return HttpFailure::Kind::other;
    }
}

QByteArray extraCaPem()
{
    const QString path = InstalacaoSettings::value(kExtraCaSetting);
    if (path.isEmpty()) return {};
    // Every call over https asks for it: read again only when the file changed.
    struct Lido {
        QString path;
        QDateTime modificado;
        qint64 tamanho = -1;
        QByteArray pem;
    };
    static std::mutex mutex;
    static Lido lido;
    const QFileInfo info(path);
    const QDateTime modificado = info.lastModified();
    const qint64 tamanho = info.exists() ? info.size() : -1;
    {
        std::lock_guard lock(mutex);
        if (tamanho >= 0 && lido.path == path && lido.modificado == modificado && lido.tamanho == tamanho) return lido.pem;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw HttpFailure(HttpFailure::Kind::other,
                          QStringLiteral("Não foi possível ler os certificados confiáveis da instalação: %1").arg(path));
    QByteArray pem = file.readAll();
    std::lock_guard lock(mutex);
    lido = Lido{path, modificado, tamanho, pem};
    return pem;
}

HttpResponse perform(const HttpRequest& request)
{
    globalInit();
    Transfer t;
    t.timeoutMs = std::max(1, request.timeoutMs);
    if (request.deadlineMs > 0) t.deadline = Clock::now() + std::chrono::milliseconds(request.deadlineMs);
    t.maxBodyBytes = std::max<qint64>(0, request.maxBodyBytes);
    if (request.url.startsWith(QLatin1String("https:"), Qt::CaseInsensitive)) t.extraCaPem = request.extraCa ? *request.extraCa : extraCaPem();

    HandleLease lease;
    CURL* curl = lease.get();
    if (!curl) throw HttpFailure(HttpFailure::Kind::other, QStringLiteral("Falha ao iniciar o cliente HTTP."));
    t.curl = curl;
    t.onReceive = &request.onReceive;
    t.sink = request.bodySink;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    curl_mime* mime = nullptr;
    const QByteArray url = request.url.toUtf8();

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, onSslContext);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &t);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(std::min(t.timeoutMs, request.deadlineMs > 0 ? request.deadlineMs : t.timeoutMs)));
    // Backs up the progress check, which libcurl calls about once a second while nothing moves.
    if (request.deadlineMs > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(request.deadlineMs));
    // An announced length over the limit is refused before any of it arrives.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t.maxBodyBytes));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    CURLSH* share = request.reuseConnection ? sharedConnections().acquire() : nullptr;
    if (share) {
        curl_easy_setopt(curl, CURLOPT_SHARE, share);
    } else {
        // As a handle of its own would: a new connection closed at the end, no TLS session or
        // name kept for the thread's next request.
        curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_SESSIONID_CACHE, 0L);
        curl_easy_setopt(curl, CURLOPT_DNS_CACHE_TIMEOUT, 0L);
    }
    if (request.followRedirects) {
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    }

    QList<QByteArray> headerLines;
    // A line break inside a name or value would start a header of its own: control characters
    // never reach the wire.
    const auto clean = [](const QString& text) {
        QByteArray out;
        for (const char c : text.toUtf8())
            if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out.append(c);
        return out;
    };
    for (const auto& [name, value] : request.headers) {
        const QByteArray v = clean(value);
        // libcurl reads "name:" as "remove this header"; "name;" is its form for an empty value.
        headerLines.append(v.trimmed().isEmpty() ? clean(name) + ";" : clean(name) + ": " + v);
    }
    headerLines.append("Expect:");  // no 100-continue round trip before larger bodies
    for (const QByteArray& line : headerLines) headers = curl_slist_append(headers, line.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    const QByteArray method = request.method.toUpper();
    if (!request.form.isEmpty()) {
        mime = curl_mime_init(curl);
        for (const HttpFormPart& part : request.form) {
            curl_mimepart* p = curl_mime_addpart(mime);
            curl_mime_name(p, part.name.toUtf8().constData());
            curl_mime_data(p, part.data.constData(), size_t(part.data.size()));
            if (!part.fileName.isEmpty()) curl_mime_filename(p, part.fileName.toUtf8().constData());
            if (!part.contentType.isEmpty()) curl_mime_type(p, part.contentType.toUtf8().constData());
        }
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
    } else if (request.body) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body->size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->constData());
    } else if (method != "GET" && method != "HEAD") {
        // An empty body announced as such: a bodiless PUT or DELETE otherwise goes without a
        // length, and the server waits for a body that never comes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, 0L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
    }
    if (method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    else if (method != "GET" && method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.constData());
    else if (method == "GET" && (request.body || !request.form.isEmpty())) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "GET");

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    long osError = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osError);
    // Out of the share before it is let go, so that closing the kept connections can free it;
    // the handle's settings point at this call's buffers and are reset before the next one.
    if (share) curl_easy_setopt(curl, CURLOPT_SHARE, nullptr);
    if (request.reuseConnection) sharedConnections().release();
    curl_mime_free(mime);
    curl_slist_free_all(headers);
    if (code != CURLE_OK) lease.discard();

    if (code != CURLE_OK) {
        if (t.sinkFailed)
            throw HttpFailure(HttpFailure::Kind::other, QStringLiteral("Não foi possível gravar o arquivo baixado."));
        if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
            throw HttpFailure(HttpFailure::Kind::tooLarge,
                              QStringLiteral("A resposta do servidor excede o tamanho máximo de %1.").arg(sizeText(t.maxBodyBytes)));
        if (t.idleTimedOut || code == CURLE_OPERATION_TIMEDOUT)
            throw HttpFailure(HttpFailure::Kind::timeout, QStringLiteral("Tempo limite de conexão excedido."));
        // libcurl's own text is English ("transfer closed with N bytes remaining to read").
        if (code == CURLE_PARTIAL_FILE)
            throw HttpFailure(HttpFailure::Kind::other, QStringLiteral("A resposta do servidor chegou incompleta."));
        const QString detail = errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(code));
        int socketError = int(osError);
        // A failed name lookup sets no errno; it is reported as the resolver's "host not found"
        // (7), which callers treat like an unreachable server.
        if (socketError == 0 && (code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY))
            socketError = 7;
        throw HttpFailure(kindOf(code), detail, socketError);
    }
    t.response.status = int(status);
    if (status != 0 && (status < 200 || status > 299)) {
        if (request.expectedStatuses.contains(int(status))) {
            expectedRefusals.fetch_add(1, std::memory_order_relaxed);
            return t.response;
        }
        const QString text = t.response.statusText.isEmpty() ? QString::number(status) : t.response.statusText;
        throw HttpFailure(HttpFailure::Kind::badResponse, text, 0, t.response);
    }
    return t.response;
}

}  // namespace

void closeKeptConnections() { sharedConnections().closeAll(); }

std::shared_ptr<const QByteArray> readExtraCa() { return std::make_shared<const QByteArray>(extraCaPem()); }

quint64 expectedRefusalCount() { return expectedRefusals.load(std::memory_order_relaxed); }

bool isCredentialHeader(const QString& name) { return LogRedaction::isSecretHeader(name); }

QString describeForLog(const HttpRequest& request, const HttpFailure& failure)
{
    // Every value from outside is put on one line; headers off the allow-list and query values
    // are left out.
    QStringList shown;
    for (const auto& [name, value] : request.headers)
        if (LogRedaction::isLoggableHeader(name)) shown.append(name.trimmed() + QStringLiteral(": ") + LogRedaction::singleLine(value));
    QString text = QStringLiteral("Falha na requisição %1 %2: %3")
                       .arg(QString::fromLatin1(request.method), LogRedaction::url(request.url),
                            LogRedaction::singleLine(failure.message()));
    if (!shown.isEmpty()) text += QStringLiteral("\nCabeçalhos: ") + shown.join(QStringLiteral("; "));
    // Request bodies are left out on purpose: sign-ins carry secrets in them.
    if (const auto& r = failure.response(); r && !r->body.isEmpty())
        text += QStringLiteral("\nResposta %1: %2").arg(r->status).arg(LogRedaction::singleLine(QString::fromUtf8(r->body.left(2000))));
    return text;
}

HttpResponse send(const HttpRequest& request)
{
    try {
        return perform(request);
    } catch (const HttpFailure& failure) {
        ApiLog::write(describeForLog(request, failure));
        throw;
    }
}

}  // namespace HttpClient
