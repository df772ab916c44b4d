/*
 * Connects the analytics transport to this installation. `instalar()` registers callbacks for the
 * settings, the device data and the warnings, so values are read when the transport asks and not
 * when it is set up. `habilitada()` decides whether a configuration is given at all.
 */
#include "shared/analytics/coleta_configuracao.h"

#include <mutex>

#include "dadorim/src/coleta.h"
#include "shared/api/api_settings.h"
#include "shared/api/service_urls.h"
#include "shared/plugins/device_info_plugin.h"
#include "shared/services/log_redaction.h"
#include "shared/services/logger.h"
#include "shared/utils/instalacao_settings.h"

namespace ColetaConfiguracao {

namespace {

QString baseUrl()
{
    const QString doAmbiente = qEnvironmentVariable("COLETA_DADOS_API_URL");
    // The environment variable wins without touching the stored setting.
    if (!doAmbiente.isEmpty()) return doAmbiente;
    // The address built into this release becomes the installation's setting on first use.
    return InstalacaoSettings::value(QStringLiteral("coletaDadosApiUrl"),
                                     [] { return ServiceUrls::value("COLETA_DADOS_API_URL"); });
}

std::optional<dadorim::Configuracao> ler()
{
    // No configuration at all is how the transport learns that sending is switched off.
    if (!habilitada()) return std::nullopt;
    dadorim::Configuracao c;
    c.baseUrl = baseUrl();
    c.chave = ApiSettings::coletaDadosApiKey();
    c.caExtrasArquivo = InstalacaoSettings::value(QStringLiteral("certificadosConfiaveisExtras"));
    return c;
}

std::optional<QString> naoVazio(const QString& t)
{
    // Blank text counts as missing; other text is returned untrimmed.
    if (t.trimmed().isEmpty()) return std::nullopt;
    return t;
}

}  // namespace

bool habilitada()
{
    const QString v = InstalacaoSettings::value(QStringLiteral("coletaDadosHabilitada"), [] { return QStringLiteral("true"); });
    // Only "false" switches it off, in any case and with spaces around it; "0" or an empty value
    // leaves it on.
    return v.trimmed().compare(QStringLiteral("false"), Qt::CaseInsensitive) != 0;
}

void instalar()
{
    static std::once_flag once;
    // Concurrent first callers wait until the setup is done. If it throws, the flag stays unset
    // and the next call tries again.
    std::call_once(once, [] {
        dadorim::Coleta::configurar(&ler);
        dadorim::Coleta::definirFontes(dadorim::FontesDispositivo::daPlataforma(
            [] { return DeviceInfoPluginBase::instance().appVersion(); },
            [] { return naoVazio(DeviceInfoPluginBase::instance().serial()); },
            [] { return naoVazio(DeviceInfoPluginBase::instance().manufacturer()); }));
        dadorim::Coleta::definirAviso([](const QString& texto) {
            Logger::saveLogFile(LogRedaction::singleLine(texto), QString(), true);
        });
    });
}

void encerrar() { dadorim::Coleta::encerrar(); }

}  // namespace ColetaConfiguracao
