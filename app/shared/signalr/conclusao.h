#pragma once

#include <exception>
#include <memory>
#include <optional>

#include <QObject>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

// The signal a one-shot completion raises when it is set.
class ConclusaoSinal : public QObject {
    Q_OBJECT
signals:
    void pronta();
};

// A value or a failure set once from a callback and awaited by a coroutine on the same thread;
// later sets are ignored. Copies share the one state.
template <typename T>
class Conclusao {
public:
    bool feita() const { return e_->feita; }
    bool concluir(T valor)
    {
        if (e_->feita) return false;
        e_->valor = std::move(valor);
        return marcar();
    }
    bool falhar(std::exception_ptr erro)
    {
        if (e_->feita) return false;
        e_->erro = std::move(erro);
        return marcar();
    }
    QCoro::Task<T> aguardar() const
    {
        auto e = e_;
        if (!e->feita) co_await qCoro(&e->sinal, &ConclusaoSinal::pronta);
        if (e->erro) std::rethrow_exception(e->erro);
        co_return *e->valor;
    }

private:
    struct Estado {
        bool feita = false;
        std::optional<T> valor;
        std::exception_ptr erro;
        ConclusaoSinal sinal;
    };
    bool marcar()
    {
        e_->feita = true;
        auto e = e_;
        emit e->sinal.pronta();
        return true;
    }
    std::shared_ptr<Estado> e_ = std::make_shared<Estado>();
};
