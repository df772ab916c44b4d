#pragma once

#include <optional>

#include <QLatin1String>
#include <QString>

// The debug text of the entity lookup controllers: one `_<class>Base.<field>: <value>` line each.
namespace entidade_busca {

template <typename T>
QString nomeOu(const std::optional<T>& record)
{
    if (!record) return QStringLiteral("null");
    if constexpr (requires { record->nomeFantasia; }) return record->nomeFantasia.value_or(QStringLiteral("null"));
    else return record->nome.value_or(QStringLiteral("null"));
}

inline QString linha(const char* classe, const char* campo, const QString& valor)
{
    return QStringLiteral("_%1Base.%2: %3\n").arg(QLatin1String(classe), QLatin1String(campo), valor);
}

inline QString boolText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace entidade_busca
