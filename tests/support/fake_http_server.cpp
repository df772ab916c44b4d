/*
 * Runs a cpp-httplib server on its own thread, records what arrives and replies with what the test
 * scripted. Both constructors end in start(), which installs the handlers, binds the port and
 * launches the thread. A handler turns the request into a RecordedRequest, asks the responder and
 * falls back to next(), records the request, and only then waits and sends. Scripts, responder and
 * records are shared between test and server threads under mutex_, and arrived_ wakes
 * waitForRequests.
 */
#include "fake_http_server.h"

#include <stdexcept>
#include <strings.h>

#include <openssl/x509_vfy.h>
#include <httplib.h>

namespace test_support {

std::string RecordedRequest::header(const std::string& name) const
{
    // The multimap compares names case-sensitively, so find("key") would miss "Key"; hence the
    // scan.
    for (const auto& [key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    return {};
}

FakeHttpServer::FakeHttpServer() : server_(std::make_unique<httplib::Server>()) { start(); }

FakeHttpServer::FakeHttpServer(const TlsOptions& options) : tls_(true), wantedPort_(options.port), noDelay_(options.tcpNoDelay)
{
    const TestCa& ca = options.ca ? *options.ca : sharedCa();
    CertifiedKey serverCert = ca.serverCertificate();
    X509_STORE* clientStore = nullptr;
    // A null store leaves client certificates unrequested. X509_STORE_add_cert takes its own
    // reference, so the CA keeps its certificate.
    if (options.clientCa) {
        clientStore = X509_STORE_new();
        X509_STORE_add_cert(clientStore, options.clientCa->root().cert.get());
    }
    // SSLServer copies what it needs into its SSL_CTX; the store is owned by the context.
    server_ = std::make_unique<httplib::SSLServer>(serverCert.cert.get(), serverCert.key.get(), clientStore);
    start();
}

FakeHttpServer::~FakeHttpServer()
{
    // stop() makes listen_after_bind return; joining first would wait forever, and destroying a
    // joinable thread would terminate the program.
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::string FakeHttpServer::baseUrl() const
{
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void FakeHttpServer::start()
{
    // The handlers hold copies of this lambda, because they outlive start().
    auto respond = [this](const httplib::Request& req, std::string body, std::vector<RecordedFormPart> form,
                          httplib::Response& res) {
        RecordedRequest rec;
        rec.method = req.method;
        rec.path = req.path;
        rec.target = req.target;
        for (const auto& [k, v] : req.params) rec.query.emplace(k, v);
        for (const auto& [k, v] : req.headers) rec.headers.emplace(k, v);
        rec.body = std::move(body);
        rec.form = std::move(form);
        rec.remoteAddr = req.remote_addr;
        rec.remotePort = req.remote_port;
        std::function<std::optional<ScriptedAnswer>(const RecordedRequest&)> responder;
        {
            std::lock_guard lock(mutex_);
            // The responder is copied and called outside the lock, since mutex_ is not recursive:
            // a responder that calls requests() would otherwise deadlock.
            responder = responder_;
        }
        std::optional<ScriptedAnswer> proprio = responder ? responder(rec) : std::nullopt;
        ScriptedAnswer answer = proprio ? *proprio : next(req.method, req.path);
        {
            std::lock_guard lock(mutex_);
            // Recording comes before the delay, so waitForRequests can return while the answer is
            // still held back.
            requests_.push_back(std::move(rec));
        }
        arrived_.notify_all();
        if (answer.delay.count() > 0) std::this_thread::sleep_for(answer.delay);
        res.status = answer.status;
        for (const auto& [k, v] : answer.headers) res.set_header(k.c_str(), v.c_str());
        if (answer.drop) {
            // Announce a body and close the connection before sending it.
            res.set_content_provider(answer.body.size() + 64, answer.contentType.c_str(),
                                     [](size_t, size_t, httplib::DataSink&) { return false; });
        } else if (answer.chunk) {
            // The provider runs after this lambda has returned, so it needs its own copy of the
            // body. A body of 150000 bytes goes out as 65536, 65536 and 18928, then done() ends
            // the stream.
            const std::string body = answer.body;
            res.set_chunked_content_provider(answer.contentType.c_str(), [body](size_t offset, httplib::DataSink& sink) {
                if (offset >= body.size()) {
                    sink.done();
                    return true;
                }
                return sink.write(body.data() + offset, std::min<size_t>(65536, body.size() - offset));
            });
        } else if (answer.trickle.count() > 0) {
            const std::string body = answer.body;
            const auto perByte = answer.trickle;
            res.set_content_provider(body.size(), answer.contentType.c_str(),
                                     [body, perByte](size_t offset, size_t, httplib::DataSink& sink) {
                                         // The wait precedes each byte, the first included: 3
                                         // bytes at 100 ms take about 300 ms, on top of any delay.
                                         std::this_thread::sleep_for(perByte);
                                         return sink.write(body.data() + offset, 1);
                                     });
        } else {
            res.set_content(answer.body, answer.contentType.c_str());
        }
    };
    auto handler = [respond](const httplib::Request& req, httplib::Response& res) { respond(req, req.body, {}, res); };
    // A multipart form is kept part by part, in the order it was sent.
    auto postHandler = [respond](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        std::string body;
        std::vector<RecordedFormPart> form;
        if (req.is_multipart_form_data()) {
            // The first callback opens a part and the second appends to it, as content can arrive
            // in several pieces; a part's header comes before its content, so back() exists.
            reader(
                [&](const httplib::MultipartFormData& part) {
                    form.push_back({part.name, part.filename, part.content_type, {}});
                    return true;
                },
                [&](const char* data, size_t n) {
                    form.back().content.append(data, n);
                    return true;
                });
        } else {
            reader([&](const char* data, size_t n) {
                body.append(data, n);
                return true;
            });
        }
        respond(req, std::move(body), std::move(form), res);
    };
    if (noDelay_) server_->set_tcp_nodelay(true);
    const char* all = R"(.*)";
    server_->Get(all, handler);
    server_->Post(all, postHandler);
    server_->Put(all, handler);
    server_->Patch(all, handler);
    server_->Delete(all, handler);
    server_->Options(all, handler);
    // A failed fixed port is mapped to -1, so one check covers both cases. It throws before the
    // thread exists, leaving nothing to join.
    if (wantedPort_ > 0)
        port_ = server_->bind_to_port("127.0.0.1", wantedPort_) ? wantedPort_ : -1;
    else
        port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("FakeHttpServer: no free port");
    // The port is bound already, so port_ is final here. Waiting for is_running means that a
    // stop() soon after construction acts on a running server.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::yield();
}

ScriptedAnswer FakeHttpServer::next(const std::string& method, const std::string& path)
{
    std::lock_guard lock(mutex_);
    if (auto it = byRoute_.find({method, path}); it != byRoute_.end() && !it->second.empty()) {
        ScriptedAnswer a = it->second.front();
        // Answers 500 then 200 for a route play as 500, 200, 200 and so on, so a scripted route
        // does not reach the general queue. If another is added later, the 200 is given once more
        // before it.
        if (it->second.size() > 1) it->second.pop_front();  // the last one keeps answering
        return a;
    }
    if (!queue_.empty()) {
        ScriptedAnswer a = queue_.front();
        queue_.pop_front();
        return a;
    }
    return default_;
}

// An empty function turns the responder off; a request that has already copied the old one still
// uses it.
void FakeHttpServer::setResponder(std::function<std::optional<ScriptedAnswer>(const RecordedRequest&)> responder)
{
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

void FakeHttpServer::answer(const std::string& method, const std::string& path, ScriptedAnswer answer)
{
    std::lock_guard lock(mutex_);
    byRoute_[{method, path}].push_back(std::move(answer));
}

void FakeHttpServer::enqueue(ScriptedAnswer answer)
{
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(answer));
}

void FakeHttpServer::setDefault(ScriptedAnswer answer)
{
    std::lock_guard lock(mutex_);
    default_ = std::move(answer);
}

std::vector<RecordedRequest> FakeHttpServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

RecordedRequest FakeHttpServer::lastRequest() const
{
    std::lock_guard lock(mutex_);
    if (requests_.empty()) throw std::runtime_error("FakeHttpServer: no request arrived");
    return requests_.back();
}

size_t FakeHttpServer::requestCount() const
{
    std::lock_guard lock(mutex_);
    return requests_.size();
}

bool FakeHttpServer::waitForRequests(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    // The count covers requests since construction, not since this call, so it returns at once if
    // enough have arrived. The wait releases mutex_, which lets handlers record.
    return arrived_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

}  // namespace test_support
