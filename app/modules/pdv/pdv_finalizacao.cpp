#include "modules/pdv/pdv_finalizacao.h"

#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "shared/comprovante/impressao_comprovante_service.h"
#include "shared/services/logger.h"
#include "shared/stores/observable.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

PdvLimiteConsumo PdvConfigLeitura::limiteConsumo()
{
    PdvLimiteConsumo out;
    const auto rows = SQFLiteHelper::getDb()->query(
        QStringLiteral("SELECT limite_consumo_habilitado, limite_consumo_valor FROM config_mesas_comandas LIMIT 1"));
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

PdvGavetaImpressora::PdvGavetaImpressora(std::function<std::optional<ImpressoraConfigDto>()> config) : config_(std::move(config)) {}

void PdvGavetaImpressora::abrir()
{
    std::optional<ImpressoraConfigDto> c;
    try {
        c = config_ ? config_() : std::nullopt;
    } catch (const std::exception& e) {
        Logger::saveLogFile(QStringLiteral("Erro ao abrir gaveta:\n") + QString::fromUtf8(e.what()), Logger::currentStackTrace());
        return;
    }
    if (!c || !c->impressoraHabilitada.value_or(false)) return;
    std::optional<QString> comando;
    if (c->gavetaModeloImpressora == EnumGavetaDinheiroImpressora::personalizado) comando = c->gavetaComandoAbertura;
    // Started and left: the print thread sends it, the counter goes on.
    detach([](ImpressoraConfigDto cfg, std::optional<QString> cmd) -> QCoro::Task<void> {
        try {
            auto abrindo = ImpressaoComprovanteService::abrirGaveta(std::move(cfg), std::move(cmd));
            co_await std::move(abrindo);
        } catch (const std::exception& e) {
            Logger::saveLogFile(e, Logger::currentStackTrace());
        }
    }(std::move(*c), std::move(comando)));
}
