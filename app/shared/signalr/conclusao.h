#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QMetaObject>
#include <qcoro/qcorotask.h>

// A value or a failure set once from a callback and awaited by coroutines, all on the
// application's (UI) thread; later sets are ignored. Copies share the one state. The awaiting coroutines go on from the event
// loop, after the callback that set it has returned (never inside it), in the order they began to
// wait. No object or connection of its own: a link makes several of these per request.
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
        if (!e->feita) co_await Espera{e.get()};
        if (e->erro) std::rethrow_exception(e->erro);
        co_return *e->valor;
    }

private:
    struct Estado {
        bool feita = false;
        std::optional<T> valor;
        std::exception_ptr erro;
        std::vector<std::coroutine_handle<>> esperando;
    };
    struct Espera {
        Estado* e;
        bool await_ready() const noexcept { return e->feita; }
        void await_suspend(std::coroutine_handle<> h) { e->esperando.push_back(h); }
        void await_resume() const noexcept {}
    };
    bool marcar()
    {
        e_->feita = true;
        std::vector<std::coroutine_handle<>> esperando = std::move(e_->esperando);
        e_->esperando.clear();
        // Each waiting frame holds the state, so it outlives the posted resumption.
        for (std::coroutine_handle<> h : esperando)
            QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
        return true;
    }
    std::shared_ptr<Estado> e_ = std::make_shared<Estado>();
};
