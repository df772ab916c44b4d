/*
 * Plays the scale from a single thread that looks after the master end of the pseudo-terminal.
 * Each turn counts closes of the port, writes what has fallen due, polls briefly, sends the
 * periodic transmission and reads. A request byte picks a step of the script, which becomes dated
 * entries in pendentes_ for later turns to write. The public methods read or change shared state
 * under mutex_, which is not recursive, so the helpers that lock it must be called without it.
 */
#include "fake_balanca.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace test_support {

namespace {

// Raw mode also turns echo off, so bytes written by the fake do not come back to it as if the
// program had sent them.
void cru(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0) return;
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
}

}  // namespace

FakeBalanca::FakeBalanca()
{
    int slave = -1;
    char nome[128] = {};
    if (openpty(&master_, &slave, nome, nullptr, nullptr) != 0) throw std::runtime_error("openpty falhou");
    cru(master_);
    cru(slave);
    caminho_ = nome;
    // The program opens the slave by its path; holding it here would hide its close.
    ::close(slave);
    // Writes happen with mutex_ held, so a full buffer must fail at once rather than block the
    // loop and each caller waiting for the lock.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Closes are counted from the kernel's queue of them: a reopen right after a close leaves no
    // hang-up for the loop to see when it runs late.
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The watch starts after our own close of the slave, which is therefore not counted. Both
    // masks are needed: one reports descriptors open for writing, the other read-only ones.
    if (inotify_ < 0 || inotify_add_watch(inotify_, nome, IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0)
        throw std::runtime_error("inotify falhou");
    thread_ = std::thread([this] { run(); });
}

FakeBalanca::~FakeBalanca()
{
    parar_ = true;
    // The thread must end before the descriptors it uses are closed. Entries still pending are
    // dropped.
    if (thread_.joinable()) thread_.join();
    std::lock_guard l(mutex_);
    if (master_ >= 0) ::close(master_);
    if (inotify_ >= 0) ::close(inotify_);
}

void FakeBalanca::roteiro(std::deque<Passo> passos)
{
    std::lock_guard l(mutex_);
    // Only the steps still to come are replaced; ultimo_ stays, so an empty script goes on
    // repeating the last step played, or silence if there was none.
    passos_ = std::move(passos);
}

void FakeBalanca::transmitir(std::string bytes, int intervaloMs)
{
    std::lock_guard l(mutex_);
    transmissao_ = std::move(bytes);
    intervalo_ = intervaloMs;
}

int FakeBalanca::requisicoes() const
{
    std::lock_guard l(mutex_);
    return requisicoes_;
}

int FakeBalanca::fechamentos() const
{
    std::lock_guard l(mutex_);
    return fechamentos_;
}

std::string FakeBalanca::recebidos() const
{
    std::lock_guard l(mutex_);
    return recebidos_;
}

bool FakeBalanca::esperarRequisicoes(int n, std::chrono::milliseconds limite) const
{
    std::unique_lock l(mutex_);
    // The counter never goes down, so n is the total since construction and not since this call.
    // False means the time ran out.
    return mudou_.wait_for(l, limite, [&] { return requisicoes_ >= n; });
}

bool FakeBalanca::esperarFechamentos(int n, std::chrono::milliseconds limite) const
{
    std::unique_lock l(mutex_);
    return mudou_.wait_for(l, limite, [&] { return fechamentos_ >= n; });
}

// "00350" becomes the bytes 02 30 30 33 35 30 03. The length is not checked, so malformed frames
// can be built too.
std::string FakeBalanca::quadroEtx(const std::string& cinco) { return "\x02" + cinco + "\x03"; }
std::string FakeBalanca::quadroCr(const std::string& seis) { return "\x02" + seis + "\x0D"; }

void FakeBalanca::escrever(const std::string& bytes)
{
    std::lock_guard l(mutex_);
    if (master_ < 0 || bytes.empty()) return;
    // One write: the far side may take it in one read.
    [[maybe_unused]] const ssize_t n = ::write(master_, bytes.data(), bytes.size());
}

void FakeBalanca::tocar(const Passo& p)
{
    agendar(p);
    std::lock_guard l(mutex_);
    // executarPendentes looks only at the front, so the list must stay in time order. With entries
    // due at 0 and 200 ms, an answer due at 50 goes between them; the stable sort keeps entries of
    // equal time as they were added.
    std::stable_sort(pendentes_.begin(), pendentes_.end(), [](const Pendente& a, const Pendente& b) { return a.quando < b.quando; });
}

void FakeBalanca::agendar(const Passo& p)
{
    const auto agora = std::chrono::steady_clock::now();
    std::lock_guard l(mutex_);
    switch (p.tipo) {
    case Passo::Tipo::silencio: return;
    case Passo::Tipo::responder: pendentes_.push_back({agora + std::chrono::milliseconds(p.atrasoMs), p.bytes, false}); return;
    case Passo::Tipo::dividir:
        pendentes_.push_back({agora, p.bytes, false});
        pendentes_.push_back({agora + std::chrono::milliseconds(p.atrasoRestoMs), p.resto, false});
        return;
    case Passo::Tipo::desligar: pendentes_.push_back({agora, p.bytes, true}); return;
    }
}

void FakeBalanca::executarPendentes()
{
    const auto agora = std::chrono::steady_clock::now();
    for (;;) {
        Pendente p;
        {
            std::lock_guard l(mutex_);
            if (pendentes_.empty() || pendentes_.front().quando > agora) return;
            // Taken out under the lock and played after it is released, because escrever locks
            // again.
            p = pendentes_.front();
            pendentes_.pop_front();
        }
        escrever(p.bytes);
        if (p.desligar) {
            std::lock_guard l(mutex_);
            if (master_ >= 0) ::close(master_);
            // With -1 here, later writes are dropped and the loop only counts closes and works off
            // the list.
            master_ = -1;
        }
    }
}

void FakeBalanca::contarFechamentos()
{
    alignas(inotify_event) char buf[4096];
    int n = 0;
    for (;;) {
        // One read may bring several events, each followed by e->len bytes of name, so the step
        // forward must include both.
        const ssize_t r = ::read(inotify_, buf, sizeof buf);
        if (r <= 0) break;
        for (const char* p = buf; p < buf + r;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            if (e->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) ++n;
            p += sizeof(inotify_event) + e->len;
        }
    }
    if (n == 0) return;
    std::lock_guard l(mutex_);
    fechamentos_ += n;
    mudou_.notify_all();
}

void FakeBalanca::run()
{
    auto ultimaTransmissao = std::chrono::steady_clock::now();
    while (!parar_) {
        contarFechamentos();
        executarPendentes();
        int fd;
        {
            std::lock_guard l(mutex_);
            fd = master_;
        }
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        pollfd p{fd, POLLIN, 0};
        // The 1 ms limit bounds how late a pending write can leave when the line is quiet.
        const int r = ::poll(&p, 1, 1);
        if (r > 0 && (p.revents & POLLHUP)) {
            // No slave open: the program closed the port (or never opened it yet).
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // poll returns at once on a hang-up, hence the short sleep. Skipping the rest also
            // means nothing is transmitted while the port is closed.
            continue;
        }
        std::string transmissao;
        int intervalo;
        {
            std::lock_guard l(mutex_);
            transmissao = transmissao_;
            intervalo = intervalo_;
        }
        if (!transmissao.empty() && std::chrono::steady_clock::now() - ultimaTransmissao >= std::chrono::milliseconds(intervalo)) {
            escrever(transmissao);
            ultimaTransmissao = std::chrono::steady_clock::now();
        }
        if (r <= 0 || !(p.revents & POLLIN)) continue;
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) continue;
        for (ssize_t i = 0; i < n; ++i) {
            Passo passo;
            {
                std::lock_guard l(mutex_);
                recebidos_.push_back(buf[i]);
                // Other bytes are only recorded; 0x05 alone advances the script.
                if (buf[i] != 0x05) continue;
                ++requisicoes_;
                if (!passos_.empty()) {
                    ultimo_ = passos_.front();
                    passos_.pop_front();
                }
                // Copied so that tocar can run after the lock is released. With a script of
                // silence then an answer, the third request gets the answer again.
                passo = ultimo_;
                mudou_.notify_all();
            }
            tocar(passo);
        }
    }
}

}  // namespace test_support
