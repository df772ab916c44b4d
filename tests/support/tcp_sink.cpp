#include "tcp_sink.h"

#include <stdexcept>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test_support {

TcpSink::TcpSink()
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 8) != 0)
        throw std::runtime_error("TcpSink: cannot listen");
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    if (::pipe(wakeFd_) != 0) throw std::runtime_error("TcpSink: pipe");
    thread_ = std::thread([this] { run(); });
}

TcpSink::~TcpSink()
{
    char c = 'x';
    [[maybe_unused]] auto n = ::write(wakeFd_[1], &c, 1);
    thread_.join();
    ::close(listenFd_);
    ::close(wakeFd_[0]);
    ::close(wakeFd_[1]);
}

void TcpSink::run()
{
    std::vector<int> clients;
    for (;;) {
        std::vector<pollfd> fds{{wakeFd_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}};
        for (int c : clients) fds.push_back({c, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;
        if (fds[0].revents) break;
        if (fds[1].revents & POLLIN) {
            int c = ::accept(listenFd_, nullptr, nullptr);
            if (c >= 0) {
                clients.push_back(c);
                std::lock_guard lock(mutex_);
                ++connections_;
            }
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            std::lock_guard lock(mutex_);
            if (n > 0) {
                bytes_.append(buf, static_cast<size_t>(n));
            } else {
                ::close(fds[i].fd);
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
