/*
 * Reads the settings rows that finishing a sale consults and drives the cash drawer of a printer.
 * PdvGavetaImpressora::abrir fetches the printer settings and hands them to abrirGavetaImpressora,
 * which picks the command through comandoGaveta and sends it with the caller's sender or, without
 * one, the receipt service. The failure mode decides whether the send is awaited and its errors
 * passed on, or detached and its errors logged.
 */
#include "modules/pdv/pdv_finalizacao.h"

#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "shared/comprovante/impressao_comprovante_service.h"
#include "shared/exceptions/app_exception.h"
#include "shared/services/logger.h"
#include "shared/stores/observable.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

PdvLimiteConsumo PdvConfigLeitura::limiteConsumo()
{
    PdvLimiteConsumo out;
    const auto rows = SQFLiteHelper::getDb()->query(
        QStringLiteral("SELECT limite_consumo_habilitado, limite_consumo_valor FROM config_mesas_comandas LIMIT 1"));
    // Without a settings row the defaults of the struct stand: limit off, value 0.
    if (rows.empty()) return out;
    out.habilitado = rows.front().integer(u"limite_consumo_habilitado") != 0;
    out.valor = rows.front().real(u"limite_consumo_valor");
    return out;
}

PdvNumeroAtendimento PdvConfigLeitura::numeroAtendimento()
{
    const ConfigComprovantesDto config = ConfigComprovantesService().getConfig();
    PdvNumeroAtendimento out;
    out.habilitado = config.habilitadoNumeroAtendimento;
    out.proximo = config.proximoNumeroAtendimento;
    return out;
}

std::optional<QString> comandoGaveta(const ImpressoraConfigDto& c)
{
    if (c.gavetaModeloImpressora == EnumGavetaDinheiroImpressora::personalizado) return c.gavetaComandoAbertura;
    return std::nullopt;
}

QCoro::Task<void> abrirGavetaImpressora(std::optional<ImpressoraConfigDto> config, EnvioGaveta enviar, FalhaGaveta falha)
{
    // No printer settings means nothing to open: the task ends quietly, even with `propagar`.
    if (!config) co_return;
    // A printer or a drawer switched off is the shop's choice, not a failure to log.
    if (falha == FalhaGaveta::registrar && (config->impressoraHabilitada != true || config->gavetaDinheiroHabilitado != true)) co_return;
    const std::optional<QString> comando = comandoGaveta(*config);
    // Captures nothing and takes its values as parameters, because a detached send can outlive
    // this function: parameters live in the coroutine's frame, captures would die with the lambda.
    auto abrir = [](ImpressoraConfigDto c, std::optional<QString> cmd, EnvioGaveta enviar) -> QCoro::Task<void> {
        if (enviar) {
            auto abrindo = enviar(std::move(c), std::move(cmd));
            co_await std::move(abrindo);
        } else {
            auto abrindo = ImpressaoComprovanteService::abrirGaveta(std::move(c), std::move(cmd));
            co_await std::move(abrindo);
        }
    };
    if (falha == FalhaGaveta::propagar) {
        auto abrindo = abrir(*config, comando, std::move(enviar));
        co_await std::move(abrindo);
        co_return;
    }
    // Started and left: the print thread sends it, the counter goes on.
    detach([](QCoro::Task<void> abrindo) -> QCoro::Task<void> {
        // Nobody awaits a detached task, so its errors must end here.
        try {
            co_await std::move(abrindo);
        } catch (const AppException& e) {
            Logger::saveLogFile(QStringLiteral("Erro ao abrir gaveta:\n") + e.message(), Logger::currentStackTrace());
        } catch (const std::exception& e) {
            Logger::saveLogFile(QStringLiteral("Erro ao abrir gaveta:\n") + QString::fromUtf8(e.what()), Logger::currentStackTrace());
        } catch (...) {
        }
    }(abrir(std::move(*config), comando, std::move(enviar))));
}

PdvGavetaImpressora::PdvGavetaImpressora(std::function<std::optional<ImpressoraConfigDto>()> config) : config_(std::move(config)) {}

void PdvGavetaImpressora::abrir()
{
    std::optional<ImpressoraConfigDto> c;
    try {
        // An empty reader gives no settings, and abrirGavetaImpressora then does nothing.
        c = config_ ? config_() : std::nullopt;
    } catch (const std::exception& e) {
        // Reading the settings runs before the detached task, outside its error handling, so its
        // failure is logged here.
        Logger::saveLogFile(QStringLiteral("Erro ao abrir gaveta:\n") + QString::fromUtf8(e.what()), Logger::currentStackTrace());
        return;
    }
    detach(abrirGavetaImpressora(std::move(c), {}, FalhaGaveta::registrar));
}
