#pragma once

#include <memory>

#include <QString>
#include <nlohmann/json_fwd.hpp>

// Where usage events go. No analytics service is wired yet: until one is installed the events
// are dropped; tests install a recording one.
class IColetaDados {
public:
    virtual ~IColetaDados() = default;
    // Must not wait for an answer.
    virtual void evento(const QString& nome, const nlohmann::ordered_json& detalhes) = 0;
};

namespace ColetaDados {
void install(std::shared_ptr<IColetaDados> destino);  // null drops events again
// Never throws: a failure of the destination goes to the message log.
void enviar(const QString& nome, const nlohmann::ordered_json& detalhes) noexcept;
}  // namespace ColetaDados
