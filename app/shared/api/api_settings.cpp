/*
 * Looks up each service key by its entry name at every call and keeps no copy here. The names must
 * match the installation's stored entries: after renaming one, the value already stored under the
 * old name would no longer be read.
 */
#include "shared/api/api_settings.h"

#include "shared/utils/instalacao_settings.h"

namespace ApiSettings {
QString quelvoApiSecret() { return InstalacaoSettings::value(QStringLiteral("quelvoApiSecret")); }
QString baseCentralizadaApiKey() { return InstalacaoSettings::value(QStringLiteral("baseCentralizadaApiKey")); }
QString catalogoOnlineApiKey() { return InstalacaoSettings::value(QStringLiteral("catalogoOnlineApiKey")); }
QString portalApiKey() { return InstalacaoSettings::value(QStringLiteral("portalApiKey")); }
QString consultaCepApiKey() { return InstalacaoSettings::value(QStringLiteral("consultaCepApiKey")); }
QString produtoApiToken() { return InstalacaoSettings::value(QStringLiteral("produtoApiToken")); }
QString vinculacaoApiKey() { return InstalacaoSettings::value(QStringLiteral("vinculacaoApiKey")); }
QString coletaDadosApiKey() { return InstalacaoSettings::value(QStringLiteral("coletaDadosApiKey")); }
}  // namespace ApiSettings
