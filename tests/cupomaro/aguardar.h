#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

// QCoro::waitFor of this QCoro never returns when the task ends with an exception; this one
// waits the same way and rethrows it.
namespace aguardar_detail {

template<typename T>
QCoro::Task<void> capturar(QCoro::Task<T> task, std::optional<T>& resultado, std::exception_ptr& erro)
{
    try {
        resultado = co_await task;
    } catch (...) {
        erro = std::current_exception();
    }
}

inline QCoro::Task<void> capturar(QCoro::Task<void> task, std::exception_ptr& erro)
{
    try {
        co_await task;
    } catch (...) {
        erro = std::current_exception();
    }
}

}  // namespace aguardar_detail

template<typename T>
T aguardar(QCoro::Task<T> task)
{
    std::exception_ptr erro;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(aguardar_detail::capturar(std::move(task), erro));
        if (erro)
            std::rethrow_exception(erro);
    } else {
        std::optional<T> resultado;
        QCoro::waitFor(aguardar_detail::capturar(std::move(task), resultado, erro));
        if (erro)
            std::rethrow_exception(erro);
        return std::move(*resultado);
    }
}
