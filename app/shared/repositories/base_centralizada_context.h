#pragma once

#include <memory>

#include <QString>

// What the persistence bases read of the centralised-base state: whether it is active and this
// device's id. The global state store installs the real source; until then it is inactive.
class IBaseCentralizadaContext {
public:
    virtual ~IBaseCentralizadaContext() = default;
    virtual bool ativada() const = 0;
    virtual QString idDispositivo() const = 0;
};

namespace BaseCentralizadaContext {
inline const QString kIdDispositivoPadrao = QStringLiteral("00000000-0000-0000-0000-000000000000");
void install(std::shared_ptr<IBaseCentralizadaContext> context);  // null restores the default
// Replaces `current` by `next` only while `current` is the installed one.
void installIfCurrent(const std::shared_ptr<IBaseCentralizadaContext>& current, std::shared_ptr<IBaseCentralizadaContext> next);
bool ativada();
QString idDispositivo();
}  // namespace BaseCentralizadaContext
