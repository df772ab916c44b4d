#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include "shared/exceptions/app_exception.h"

class QIODevice;

// Header lists keep the order they were built in; names compare without case.
using HttpHeaders = QList<QPair<QString, QString>>;

// One part of a multipart form post: a text field, or a file when `fileName` is set.
struct HttpFormPart {
    QString name;
    QByteArray data;
    QString fileName;
    QString contentType;
};

struct HttpRequest {
    static constexpr qint64 kDefaultMaxBodyBytes = 50LL * 1024 * 1024;

    QByteArray method = "GET";
    QString url;                       // complete and already percent-encoded
    HttpHeaders headers;
    std::optional<QByteArray> body;    // sent as is
    QList<HttpFormPart> form;          // when not empty: multipart/form-data, `body` ignored
    int timeoutMs = 180000;            // for the connection, and for each silence while sending or receiving
    int deadlineMs = 0;                // the whole request, however busy; 0 for none (downloads)
    qint64 maxBodyBytes = kDefaultMaxBodyBytes;  // a longer answer is refused, not kept
    bool followRedirects = false;      // for plain downloads of a link the user gave
    // Keeps the connection for the next request to the same peer (a client that calls one API
    // many times); the TLS handshake and the TCP set-up are then paid once.
    bool reuseConnection = false;
    // Refusals the caller expects and handles itself (a deletion of what is already gone, a
    // create of what exists): answered like a success, with their status, and not written to
    // the error log, since they are no failure; `expectedRefusalCount` counts them.
    QList<int> expectedStatuses;
    // The installation's extra CA as read once for a run of requests (`readExtraCa`); when
    // empty, this request reads it.
    std::shared_ptr<const QByteArray> extraCa;
    // When set, the body of a success is written there as it arrives instead of kept in memory
    // (large downloads); `maxBodyBytes` still bounds it.
    QIODevice* bodySink = nullptr;
    // Told after each received chunk: bytes so far and the announced length (-1 when none).
    std::function<void(qint64 received, qint64 total)> onReceive;
};

struct HttpResponse {
    int status = 0;
    QString statusText;                // the reason phrase the server sent
    QByteArray body;
};

// A request that did not end with a 2xx answer. Which of them it was decides the message the
// clients show, so the kind and the operating-system error travel with it.
class HttpFailure : public AppException {
public:
    enum class Kind { badResponse, timeout, connectionError, tooLarge, other };

    HttpFailure(Kind kind, QString message, int osError = 0, std::optional<HttpResponse> response = std::nullopt)
        : AppException(std::move(message)), kind_(kind), osError_(osError), response_(std::move(response)) {}

    Kind kind() const noexcept { return kind_; }
    int osError() const noexcept { return osError_; }                       // 0 when none
    const std::optional<HttpResponse>& response() const noexcept { return response_; }

private:
    Kind kind_;
    int osError_;
    std::optional<HttpResponse> response_;
};

namespace HttpClient {
// Blocking; never call it on the UI thread. Server certificates are always verified against the
// platform's trust store plus the installation's extra CA file ("certificadosConfiaveisExtras"),
// when one is set. Throws HttpFailure for everything but a 2xx answer or an expected status, and
// writes each failure to ApiLog without the credential headers. Each thread keeps one transfer
// handle for its requests, set afresh for every one of them.
HttpResponse send(const HttpRequest& request);

// Closes the connections kept for reuse (waits for the requests using them).
void closeKeptConnections();

// The installation's extra CA certificates as a request would read them now (empty when none
// is set); HttpFailure when the file set cannot be read.
std::shared_ptr<const QByteArray> readExtraCa();

// The answers given back for a request's `expectedStatuses` so far, in the whole process.
quint64 expectedRefusalCount();

// Headers whose values never reach a log.
bool isCredentialHeader(const QString& name);
QString describeForLog(const HttpRequest& request, const HttpFailure& failure);
}  // namespace HttpClient
