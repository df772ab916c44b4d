/*
 * Listens on a loopback port the kernel picks and serves it from one background thread that polls
 * a wake pipe, the listener and the accepted clients. The thread appends what it reads to shared
 * buffers and counters under the mutex and signals the condition variable; the accessors copy that
 * state out, and the wait methods sleep until a counter is high enough or time runs out. The
 * constructor finishes all socket setup before the thread starts, and the destructor wakes and
 * joins it before closing the descriptors it polls.
 */
#include "tcp_sink.h"

#include <stdexcept>
#include <vector>

#include <map>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test_support {

TcpSink::TcpSink(Modo modo) : modo_(modo)
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (modo_ == Modo::naoLe) {
        // A small receive window (inherited by accepted sockets), so a sender stalls early.
        int small = 4096;
        ::setsockopt(listenFd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    // A deep backlog: a burst of jobs must not meet dropped connections and their one-second retries.
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, modo_ == Modo::naoAceita ? 0 : SOMAXCONN) != 0)
        throw std::runtime_error("TcpSink: cannot listen");
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    // Port 0 was bound, so the real number is known only after getsockname.
    port_ = ntohs(addr.sin_port);
    if (::pipe(wakeFd_) != 0) throw std::runtime_error("TcpSink: pipe");
    // Runs before the thread exists and needs port_, which the filler connections dial.
    if (modo_ == Modo::naoAceita) fillBacklog();
    ::fcntl(listenFd_, F_SETFL, ::fcntl(listenFd_, F_GETFL) | O_NONBLOCK);
    thread_ = std::thread([this] { run(); });
}

// Connects until the accept queue is full: from then on the kernel drops new SYNs.
void TcpSink::fillBacklog()
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port_));
    for (int i = 0; i < 16; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        pollfd p{fd, POLLOUT, 0};
        // A loopback connect completes at once while the queue has room, so 200 ms without an
        // answer means it is full. Sixteen attempts bound the loop to about 3.2 seconds.
        const bool connected = ::poll(&p, 1, 200) == 1;
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        // Stored before the check, so the attempt left hanging is also closed by the destructor;
        // closing the fillers earlier could free the queue.
        fillers_.push_back(fd);
        if (!connected || err != 0) return;
    }
}

int TcpSink::closedPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    // Bound without listen and then closed, so the kernel answers a connect with a refusal.
    return ntohs(addr.sin_port);
}

TcpSink::~TcpSink()
{
    char c = 'x';
    [[maybe_unused]] auto n = ::write(wakeFd_[1], &c, 1);
    thread_.join();
    for (int fd : fillers_) ::close(fd);
    ::close(listenFd_);
    ::close(wakeFd_[0]);
    ::close(wakeFd_[1]);
}

void TcpSink::run()
{
    std::vector<int> clients;
    // Maps a descriptor to its index in perConnection_. The kernel reuses descriptor numbers: if 9
    // held connection 0 and closed, the next accept may return 9 again, and its slot becomes 1,
    // keeping the two texts apart.
    std::map<int, size_t> slot;
    for (;;) {
        std::vector<pollfd> fds{{wakeFd_[0], POLLIN, 0}, {listenFd_, static_cast<short>(modo_ == Modo::naoAceita ? 0 : POLLIN), 0}};
        // In naoLe the clients are not polled, so their data stays in the kernel and their closes
        // are not counted: the close waits then return false at the time-out.
        if (modo_ != Modo::naoLe)
            for (int c : clients) fds.push_back({c, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;
        if (fds[0].revents) break;
        // Every waiting connection at once: one per wake-up leaves a burst queued behind itself.
        if (fds[1].revents & POLLIN) {
            // Ends when accept returns -1 on an empty queue, which relies on the listener being
            // non-blocking.
            for (int c; (c = ::accept(listenFd_, nullptr, nullptr)) >= 0;) {
                clients.push_back(c);
                std::lock_guard lock(mutex_);
                slot[c] = perConnection_.size();
                perConnection_.emplace_back();
                ++connections_;
                changed_.notify_all();
            }
        }
        // Clients start at index 2, after the pipe and the listener; those just accepted join on
        // the next pass.
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            // One read per wake-up is enough: poll reports the socket again while bytes remain, so
            // 10,000 waiting bytes take three passes.
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            std::lock_guard lock(mutex_);
            if (n > 0) {
                bytes_.append(buf, static_cast<size_t>(n));
                perConnection_[slot[fds[i].fd]].append(buf, static_cast<size_t>(n));
            } else {
                ::close(fds[i].fd);
                // The loop walks fds, a separate list, so shrinking clients here does not disturb
                // it.
                std::erase(clients, fds[i].fd);
                ++closed_;
            }
            changed_.notify_all();
        }
    }
    for (int c : clients) ::close(c);
}

std::string TcpSink::bytes() const
{
    std::lock_guard lock(mutex_);
    return bytes_;
}

std::vector<std::string> TcpSink::connections() const
{
    std::lock_guard lock(mutex_);
    return perConnection_;
}

bool TcpSink::waitForCloses(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    // The count is cumulative and tested before sleeping, so closes that happened before the call
    // satisfy it too.
    return changed_.wait_for(lock, timeout, [&] { return closed_ >= count; });
}

int TcpSink::connectionCount() const
{
    std::lock_guard lock(mutex_);
    return connections_;
}

bool TcpSink::waitForBytes(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return bytes_.size() >= count; });
}

bool TcpSink::waitForClose(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return closed_ > 0; });
}

}  // namespace test_support
