#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <atomic>

namespace test_support {

// A TCP listener on 127.0.0.1 that keeps every byte it receives, as a network printer would.
class TcpSink {
public:
    TcpSink();
    ~TcpSink();
    TcpSink(const TcpSink&) = delete;
    TcpSink& operator=(const TcpSink&) = delete;

    int port() const { return port_; }
    std::string bytes() const;
    int connectionCount() const;
    // Blocks until at least `count` bytes arrived or the time-out passed.
    bool waitForBytes(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // Blocks until a connection was accepted and closed by the peer.
    bool waitForClose(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

private:
    void run();

    int listenFd_ = -1;
    int wakeFd_[2] = {-1, -1};
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string bytes_;
    int connections_ = 0;
    int closed_ = 0;
};

}  // namespace test_support
