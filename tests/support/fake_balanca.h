#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace test_support {

// A checkout scale on the far side of a pseudo-terminal pair: the program opens the slave path
// as its serial port; this side holds the master, both ends raw (else the line discipline eats
// 0x03, 0x0D and 0x05 or turns CR into LF). Each request byte 0x05 plays the next step of the
// script; with the script played out, the last step repeats. It keeps the slave closed itself,
// so it sees the program's open (the master's hang-up ends); closes come from inotify.
class FakeBalanca {
public:
    struct Passo {
        enum class Tipo {
            // `bytes` in one write, `atrasoMs` after the request.
            responder,
            // No answer at all.
            silencio,
            // `bytes` first, `resto` `atrasoRestoMs` later (a frame split around the read).
            dividir,
            // `bytes` (maybe none), then the master is closed: the line hangs up mid-reading.
            desligar,
        };
        Tipo tipo = Tipo::responder;
        std::string bytes;
        int atrasoMs = 0;
        std::string resto;
        int atrasoRestoMs = 0;

        static Passo responder(std::string b, int atraso = 0) { return {Tipo::responder, std::move(b), atraso, {}, 0}; }
        static Passo silencio() { return {Tipo::silencio, {}, 0, {}, 0}; }
        static Passo dividir(std::string a, std::string b, int atraso) { return {Tipo::dividir, std::move(a), 0, std::move(b), atraso}; }
        static Passo desligar(std::string antes = {}) { return {Tipo::desligar, std::move(antes), 0, {}, 0}; }
    };

    FakeBalanca();
    ~FakeBalanca();
    FakeBalanca(const FakeBalanca&) = delete;
    FakeBalanca& operator=(const FakeBalanca&) = delete;

    // The slave's device path (/dev/pts/N), what the program opens.
    const std::string& caminho() const { return caminho_; }
    void roteiro(std::deque<Passo> passos);
    // Detection: while the slave is open, `bytes` every `intervaloMs`, whether asked or not.
    void transmitir(std::string bytes, int intervaloMs);
    int requisicoes() const;
    // Times the program closed the port after having it open.
    int fechamentos() const;
    // Every byte the program sent.
    std::string recebidos() const;
    // Blocks until `n` requests arrived.
    bool esperarRequisicoes(int n, std::chrono::milliseconds limite = std::chrono::seconds(5)) const;
    bool esperarFechamentos(int n, std::chrono::milliseconds limite = std::chrono::seconds(5)) const;

    // Two frame forms of a weight in grams: STX, five digits, ETX; and STX, six characters with
    // the point, CR.
    static std::string quadroEtx(const std::string& cinco);
    static std::string quadroCr(const std::string& seis);

private:
    // What is due to be written (or the hang-up), kept so the loop goes on polling meanwhile and
    // sees every close of the port.
    struct Pendente {
        std::chrono::steady_clock::time_point quando;
        std::string bytes;
        bool desligar = false;
    };
    void run();
    void escrever(const std::string& bytes);
    void tocar(const Passo& p);
    void agendar(const Passo& p);
    void executarPendentes();
    void contarFechamentos();

    int master_ = -1;
    int inotify_ = -1;
    std::string caminho_;
    std::thread thread_;
    std::atomic<bool> parar_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable mudou_;
    std::deque<Passo> passos_;
    std::deque<Pendente> pendentes_;
    Passo ultimo_ = Passo::silencio();
    std::string transmissao_;
    int intervalo_ = 0;
    int requisicoes_ = 0;
    int fechamentos_ = 0;
    std::string recebidos_;
};

}  // namespace test_support
