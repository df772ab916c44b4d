#pragma once

#include <QString>

// The service keys of this installation (see InstalacaoSettings). No value is built in: the
// installation supplies them, and a fresh installation gets empty entries to fill in.
namespace ApiSettings {
QString quelvoApiSecret();          // "quelvoApiSecret": body member "secret" of the account sign-in
QString baseCentralizadaApiKey();   // "baseCentralizadaApiKey": header "Chave" of the centralised base
QString catalogoOnlineApiKey();     // "catalogoOnlineApiKey": header "key"
QString portalApiKey();             // "portalApiKey": header "key"
QString consultaCepApiKey();        // "consultaCepApiKey": header "Chave"
QString produtoApiToken();          // "produtoApiToken": header "token"
QString vinculacaoApiKey();         // "vinculacaoApiKey": header "Chave", sent exactly as stored
QString coletaDadosApiKey();        // "coletaDadosApiKey": header "Chave" of the analytics service
}  // namespace ApiSettings
