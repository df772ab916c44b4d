#include "shared/analytics/coleta_dados.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "shared/services/logger.h"

namespace {

std::mutex& trava()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<IColetaDados>& destinoAtual()
{
    static std::shared_ptr<IColetaDados> d;
    return d;
}

}  // namespace

void ColetaDados::install(std::shared_ptr<IColetaDados> destino)
{
    const std::lock_guard<std::mutex> l(trava());
    destinoAtual() = std::move(destino);
}

void ColetaDados::enviar(const QString& nome, const nlohmann::ordered_json& detalhes) noexcept
{
    try {
        std::shared_ptr<IColetaDados> d;
        {
            const std::lock_guard<std::mutex> l(trava());
            d = destinoAtual();
        }
        if (d) d->evento(nome, detalhes);
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, QString(), true);
    } catch (...) {
        Logger::saveLogFile(QStringLiteral("Falha ao enviar o evento ") + nome, QString(), true);
    }
}
