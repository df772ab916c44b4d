#pragma once

#include <optional>

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include "shared/exceptions/app_exception.h"

// A search page closed with something that is not the record it was opened for.
class ResultadoBuscaInvalidoException : public AppException {
public:
    explicit ResultadoBuscaInvalidoException(const QString& rota)
        : AppException(QStringLiteral("A busca %1 não devolveu um registro do tipo esperado.").arg(rota)) {}
};

namespace BuscaRota {

// Opens a search page over the current one in the running root view and waits for it to close.
// Callers pass named values (no temporaries inside a co_await expression).
QCoro::Task<QVariant> push(const QString& path, const QVariantMap& args);

// The record a search page closed with; nothing when it closed without one.
template <typename T>
std::optional<T> resultado(const QVariant& value, const QString& path)
{
    if (!value.isValid() || value.isNull()) return std::nullopt;
    if (value.metaType() != QMetaType::fromType<T>()) throw ResultadoBuscaInvalidoException(path);
    return value.value<T>();
}

// Pushes `path` and gives the record of type T it closed with.
template <typename T>
QCoro::Task<std::optional<T>> selecionar(const QString& path, const QVariantMap& args)
{
    const QString rota = path;
    const QVariant value = co_await push(rota, args);
    std::optional<T> record = resultado<T>(value, rota);
    co_return record;
}

}  // namespace BuscaRota
