#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "test_pki.h"

namespace httplib { class Server; }

namespace test_support {

// One part of a multipart/form-data body.
struct RecordedFormPart {
    std::string name;
    std::string filename;
    std::string contentType;
    std::string content;
};

// One request as the fake received it.
struct RecordedRequest {
    std::string method;
    std::string path;                                  // without the query, percent-decoded
    std::string target;                                // the request line's target, as sent
    std::multimap<std::string, std::string> query;
    std::multimap<std::string, std::string> headers;   // names as sent
    std::string body;                                  // empty for a multipart form
    std::vector<RecordedFormPart> form;                // a multipart form's parts, in order
    std::string remoteAddr;
    int remotePort = 0;                                // the peer's port: one per connection
    std::string header(const std::string& name) const; // case-insensitive, first value or ""
};

// What the fake answers; `drop` sends the headers and then closes the connection mid-body.
struct ScriptedAnswer {
    ScriptedAnswer() = default;
    ScriptedAnswer(int status, std::string body, std::string contentType = "application/json")
        : status(status), body(std::move(body)), contentType(std::move(contentType)) {}
    ScriptedAnswer& after(std::chrono::milliseconds d) { delay = d; return *this; }
    ScriptedAnswer& dropped() { drop = true; return *this; }
    // Sends the body one byte per interval, as a peer that keeps a connection alive but useless.
    ScriptedAnswer& trickled(std::chrono::milliseconds perByte) { trickle = perByte; return *this; }
    // Chunked transfer: no Content-Length announced.
    ScriptedAnswer& chunked() { chunk = true; return *this; }
    ScriptedAnswer& header(std::string name, std::string value) { headers.emplace(std::move(name), std::move(value)); return *this; }

    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::multimap<std::string, std::string> headers;
    std::chrono::milliseconds delay{0};
    bool drop = false;
    std::chrono::milliseconds trickle{0};
    bool chunk = false;
};

struct TlsOptions {
    const TestCa* ca = nullptr;          // signs the server certificate; sharedCa() when null
    const TestCa* clientCa = nullptr;    // when set, a client certificate from it is required
    int port = 0;                        // 0: any free one; a fake restarted on its old port sets it
    // Answers without waiting for the peer's delayed acknowledgement (a fake many small posts hit).
    bool tcpNoDelay = false;
};

// A loopback HTTP or HTTPS server on a free port of 127.0.0.1 that records every request and
// plays scripted answers: first the ones given for the exact method and path (in order, the last
// one answering again and again), then the general queue, then the default answer (404 with an
// empty body unless set).
class FakeHttpServer {
public:
    FakeHttpServer();                          // plain HTTP
    explicit FakeHttpServer(const TlsOptions& tls);
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    int port() const { return port_; }
    std::string baseUrl() const;               // "http(s)://127.0.0.1:<port>"
    bool isTls() const { return tls_; }

    void answer(const std::string& method, const std::string& path, ScriptedAnswer answer);
    // Asked first for every request; an answer given wins over the scripted ones.
    void setResponder(std::function<std::optional<ScriptedAnswer>(const RecordedRequest&)> responder);
    void enqueue(ScriptedAnswer answer);
    void setDefault(ScriptedAnswer answer);

    std::vector<RecordedRequest> requests() const;
    RecordedRequest lastRequest() const;       // throws when none arrived
    size_t requestCount() const;
    // Blocks until `count` requests arrived or the time-out passed; returns whether they did.
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

private:
    void start();
    ScriptedAnswer next(const std::string& method, const std::string& path);

    bool tls_ = false;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<RecordedRequest> requests_;
    std::map<std::pair<std::string, std::string>, std::deque<ScriptedAnswer>> byRoute_;
    std::deque<ScriptedAnswer> queue_;
    ScriptedAnswer default_{404, "", "text/plain"};
    std::function<std::optional<ScriptedAnswer>(const RecordedRequest&)> responder_;
    int wantedPort_ = 0;
    bool noDelay_ = false;
};

}  // namespace test_support
