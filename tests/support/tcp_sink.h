#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <atomic>
#include <vector>

namespace test_support {

// A TCP listener on 127.0.0.1 that keeps every byte it receives, as a network printer would.
class TcpSink {
public:
    // How the printer behaves: takes everything; accepts and never reads (a stuck printer: the
    // sender's buffers fill up); never accepts (its queue is full, a connect hangs).
    enum class Modo { normal, naoLe, naoAceita };

    explicit TcpSink(Modo modo = Modo::normal);
    ~TcpSink();
    TcpSink(const TcpSink&) = delete;
    TcpSink& operator=(const TcpSink&) = delete;

    int port() const { return port_; }
    std::string bytes() const;
    int connectionCount() const;
    // What each connection received, in the order they were accepted.
    std::vector<std::string> connections() const;
    // Blocks until at least `count` connections were closed by the peer.
    bool waitForCloses(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // A port on 127.0.0.1 where nobody listens: connecting is refused.
    static int closedPort();
    // Blocks until at least `count` bytes arrived or the time-out passed.
    bool waitForBytes(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // Blocks until a connection was accepted and closed by the peer.
    bool waitForClose(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

private:
    void run();
    void fillBacklog();

    int listenFd_ = -1;
    int wakeFd_[2] = {-1, -1};
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Modo modo_;
    std::string bytes_;
    std::vector<std::string> perConnection_;
    std::vector<int> fillers_;
    int connections_ = 0;
    int closed_ = 0;
};

}  // namespace test_support
