#pragma once

#include <QString>

// Base addresses of the maker's services. Each is fixed when the application is built (CMake
// cache variable of the same name) and can be replaced at run time by the environment variable
// of the same name, which is how tests point the clients at a local server.
namespace ServiceUrls {
QString value(const char* name);

inline QString quelvoApiUrl() { return value("QUELVO_API_URL"); }
inline QString baseCentralizadaApiUrl() { return value("BASE_CENTRALIZADA_API_URL"); }
inline QString catalogoOnlineApiUrl() { return value("CATALOGO_ONLINE_API_URL"); }
inline QString ordemPagamentoUrl() { return value("ORDEM_PAGAMENTO_URL"); }
inline QString websocketPagamentoUrl() { return value("WEBSOCKET_PAGAMENTO_URL"); }
inline QString portalUrl() { return value("PORTAL_URL"); }
inline QString contaDigitalUrl() { return value("CONTA_DIGITAL_URL"); }
inline QString vinculacaoApiUrl() { return value("VINCULACAO_API_URL"); }
inline QString consultaCepApiUrl() { return value("CONSULTA_CEP_API_URL"); }
inline QString produtoApiUrl() { return value("PRODUTO_API_URL"); }
inline QString coletaDadosApiUrl() { return value("COLETA_DADOS_API_URL"); }
inline QString historicoVersoesApiUrl() { return value("HISTORICO_VERSOES_API_URL"); }
inline QString menuDigitalHost() { return value("MENU_DIGITAL_HOST"); }
inline QString catalogoOnlineHost() { return value("CATALOGO_ONLINE_HOST"); }
inline QString ifoodApiUrl() { return value("IFOOD_API_URL"); }
// A host: the marketplace's sign-in page is opened only there.
inline QString ifoodPortalHost() { return value("IFOOD_PORTAL_HOST"); }
// Not an address, set the same way: the namespace of the PAF-NFC-e fiscal-menu files.
inline QString pafNfceNamespace() { return value("PAF_NFCE_NAMESPACE"); }
}  // namespace ServiceUrls
