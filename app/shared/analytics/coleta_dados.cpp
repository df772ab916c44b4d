/*
 * Builds usage events and hands them to the transport, installing its configuration first. Details
 * come from `ColetaDetalhes`, and failures caught on the way are logged instead of reaching the
 * caller.
 */
#include "shared/analytics/coleta_dados.h"

#include <nlohmann/json.hpp>

#include "dadorim/src/coleta.h"
#include "shared/analytics/coleta_configuracao.h"
#include "shared/analytics/coleta_detalhes.h"
#include "shared/services/logger.h"

namespace ColetaDados {

void enviar(const QString& nome, const nlohmann::ordered_json& proprios, const QString& idCliente) noexcept
{
    // An exception leaving a noexcept function would end the process, so even failures in building
    // the details are caught here.
    try {
        ColetaConfiguracao::instalar();
        dadorim::DadosEvento dados;
        dados.evento = nome;
        dados.idCliente = idCliente;
        dados.aplicativo = dadorim::EnumAplicativo::quelvoVendas;
        dados.detalhe = ColetaDetalhes::comPadrao(proprios);
        dadorim::ColetaDados::event(std::move(dados));
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, QString(), true);
    } catch (...) {
        Logger::saveLogFile(QStringLiteral("Falha ao enviar o evento ") + nome, QString(), true);
    }
}

void enviar(const QString& nome, const nlohmann::ordered_json& proprios) noexcept
{
    // The customer number is fetched outside the other overload's try; `idCliente()` catches
    // lookup failures itself and answers "0".
    enviar(nome, proprios, ColetaDetalhes::idCliente());
}

void realizouLogin() noexcept
{
    try {
        ColetaConfiguracao::instalar();
        dadorim::ColetaDados::realizouLogin(ColetaDetalhes::padrao(), ColetaDetalhes::idCliente());
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, QString(), true);
    }
}

}  // namespace ColetaDados
