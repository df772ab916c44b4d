#pragma once

#include <atomic>
#include <mutex>
#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>

#include "imprilo/src/printers/printer_plugin.h"

// Shortens the printers' time limit for one test, so no test waits the real 8 s.
class TempoLimiteCurto {
public:
    // The initializer reads the old limit before the body sets the new one, so the destructor can
    // restore it.
    explicit TempoLimiteCurto(std::chrono::milliseconds tempo) : anterior_(imprilo::tempoLimite()) { imprilo::setTempoLimite(tempo); }
    ~TempoLimiteCurto() { imprilo::setTempoLimite(anterior_); }

private:
    std::chrono::milliseconds anterior_;
};

// A FIFO standing in for a USB printer: a reader thread keeps what arrives. Stopped, the reader
// keeps the FIFO open without reading, as a printer out of paper would.
class FifoImpressora {
public:
    explicit FifoImpressora(const QString& caminho, bool lendo = true) : caminho_(caminho), lendo_(lendo)
    {
        const QByteArray c = caminho.toLocal8Bit();
        ::mkfifo(c.constData(), 0600);
        // Without O_NONBLOCK this open would wait here until a writer appears.
        fd_ = ::open(c.constData(), O_RDONLY | O_NONBLOCK);
        // Started in the body, when the mutex and buffer declared after thread_ already exist.
        thread_ = std::thread([this] { ler(); });
    }
    ~FifoImpressora()
    {
        fim_ = true;
        // The reader must have ended before its descriptor is closed.
        thread_.join();
        ::close(fd_);
        ::unlink(caminho_.toLocal8Bit().constData());
    }
    std::string recebido() const
    {
        std::lock_guard lock(m_);
        return dados_;
    }
    // Polls until n bytes have arrived; false means the limit passed first.
    bool aguardar(size_t n, std::chrono::milliseconds limite = std::chrono::seconds(5)) const
    {
        const auto prazo = std::chrono::steady_clock::now() + limite;
        while (std::chrono::steady_clock::now() < prazo) {
            if (recebido().size() >= n) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return recebido().size() >= n;
    }
    QString caminho() const { return caminho_; }

private:
    void ler()
    {
        char buf[4096];
        while (!fim_) {
            if (!lendo_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            // Zero means no writer and a negative result usually an empty pipe; both lead to a
            // short sleep and another try.
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) {
                std::lock_guard lock(m_);
                dados_.append(buf, static_cast<size_t>(n));
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
    QString caminho_;
    bool lendo_;
    int fd_ = -1;
    std::atomic<bool> fim_{false};
    std::thread thread_;
    mutable std::mutex m_;
    std::string dados_;
};

// Uses the stored length, so zero bytes inside a job survive.
inline QByteArray bytesDe(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }
