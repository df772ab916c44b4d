#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include "pesolino/src/balanca_exceptions.h"
#include "pesolino/src/leitura_balanca.h"
#include "pesolino/src/serial/serial_plugin.h"

namespace pesolino_test {

// A reading's outcome: the weight, or the class and text of its failure.
struct Resultado {
    std::optional<double> peso;
    QString erro;
    QString classe;
    qint64 ms = 0;
};

inline QString classeDe(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const BalancaNoDataAvailableException&) {
        return QStringLiteral("BalancaNoDataAvailableException");
    } catch (const BalancaException&) {
        return QStringLiteral("BalancaException");
    } catch (const LeituraBalancaErroPorta&) {
        return QStringLiteral("LeituraBalancaErroPorta");
    } catch (const LeituraBalancaException&) {
        return QStringLiteral("LeituraBalancaException");
    } catch (const LeituraBalancaPesoInstavelException&) {
        return QStringLiteral("LeituraBalancaPesoInstavelException");
    } catch (const std::exception&) {
        return QStringLiteral("std::exception");
    }
}

inline QString textoDe(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const AppException& a) {
        return a.message();
    } catch (const std::exception& s) {
        return QString::fromUtf8(s.what());
    }
}

// Runs the reading on the event loop to its end.
inline Resultado rodar(QCoro::Task<double> tarefa, int limiteMs = 20000)
{
    struct Estado {
        bool fim = false;
        std::optional<double> peso;
        std::exception_ptr erro;
    };
    auto e = std::make_shared<Estado>();
    QElapsedTimer relogio;
    relogio.start();
    auto corpo = [](QCoro::Task<double> t, std::shared_ptr<Estado> s) -> QCoro::Task<void> {
        try {
            s->peso = co_await std::move(t);
        } catch (...) {
            s->erro = std::current_exception();
        }
        s->fim = true;
    };
    QCoro::Task<void> rodando = corpo(std::move(tarefa), e);
    while (!e->fim && relogio.elapsed() < limiteMs) {
        QCoreApplication::processEvents();
        if (!e->fim) QTest::qWait(1);
    }
    EXPECT_TRUE(e->fim) << "a leitura não terminou";
    Resultado r;
    r.ms = relogio.elapsed();
    r.peso = e->peso;
    if (e->erro) {
        r.erro = textoDe(e->erro);
        r.classe = classeDe(e->erro);
    }
    return r;
}

// Records a wait and waits it: the protocol's own waits a fifth of their length, the sleep whole,
// so that an answer sent at once has arrived even on a busy machine; the order of events stays.
inline QCoro::Task<void> esperaGravada(std::shared_ptr<std::vector<int>> lista, int ms)
{
    lista->push_back(ms);
    const bool doProtocolo = ms == LeituraBalanca::kEsperaConfiguracao || ms == LeituraBalanca::kEsperaNovaTentativa;
    auto espera = LeituraBalanca::esperarTimer(doProtocolo ? ms / 5 : ms);
    co_await std::move(espera);
}

// The waits a reading asked for, in order.
struct Esperas {
    std::shared_ptr<std::vector<int>> pedidas = std::make_shared<std::vector<int>>();
    std::function<QCoro::Task<void>(int)> funcao() const
    {
        auto lista = pedidas;
        return [lista](int ms) { return esperaGravada(lista, ms); };
    }
};

// The ports the system would list: here the fakes' slave paths.
class PortasListadas : public SerialPluginImpl {
public:
    explicit PortasListadas(QStringList portas) : portas_(std::move(portas)) {}
    QStringList listarPortasDisponiveis() override { return portas_; }

private:
    QStringList portas_;
};

}  // namespace pesolino_test
