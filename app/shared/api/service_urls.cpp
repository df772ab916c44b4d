/*
 * Resolves a setting name to its text, looking first in the environment and then in a table of
 * compiled-in defaults. Nothing is cached, so a changed environment variable takes effect at the
 * next call.
 */
#include "shared/api/service_urls.h"

#include <cstring>

// The defaults come from cmake/ServiceUrls.cmake as compile definitions of this file only, so
// changing one rebuilds nothing else.
#if !defined(QUELVO_API_URL_DEFAULT) || !defined(PRODUTO_API_URL_DEFAULT) || !defined(COLETA_DADOS_API_URL_DEFAULT)
#error "cmake/ServiceUrls.cmake did not pass the service addresses"
#endif

namespace ServiceUrls {
namespace {
struct Entry {
    const char* name;
    const char* builtIn;
};
// Each name must match the text passed to value exactly. A new entry also needs its _DEFAULT
// definition from CMake, or this table does not compile; the check at the top names just three of
// them.
constexpr Entry kEntries[] = {
    {"QUELVO_API_URL", QUELVO_API_URL_DEFAULT},
    {"BASE_CENTRALIZADA_API_URL", BASE_CENTRALIZADA_API_URL_DEFAULT},
    {"CATALOGO_ONLINE_API_URL", CATALOGO_ONLINE_API_URL_DEFAULT},
    {"ORDEM_PAGAMENTO_URL", ORDEM_PAGAMENTO_URL_DEFAULT},
    {"WEBSOCKET_PAGAMENTO_URL", WEBSOCKET_PAGAMENTO_URL_DEFAULT},
    {"PORTAL_URL", PORTAL_URL_DEFAULT},
    {"CONTA_DIGITAL_URL", CONTA_DIGITAL_URL_DEFAULT},
    {"VINCULACAO_API_URL", VINCULACAO_API_URL_DEFAULT},
    {"CONSULTA_CEP_API_URL", CONSULTA_CEP_API_URL_DEFAULT},
    {"PRODUTO_API_URL", PRODUTO_API_URL_DEFAULT},
    {"COLETA_DADOS_API_URL", COLETA_DADOS_API_URL_DEFAULT},
    {"HISTORICO_VERSOES_API_URL", HISTORICO_VERSOES_API_URL_DEFAULT},
    {"MENU_DIGITAL_HOST", MENU_DIGITAL_HOST_DEFAULT},
    {"CATALOGO_ONLINE_HOST", CATALOGO_ONLINE_HOST_DEFAULT},
    {"IFOOD_API_URL", IFOOD_API_URL_DEFAULT},
    {"IFOOD_PORTAL_HOST", IFOOD_PORTAL_HOST_DEFAULT},
    {"PAF_NFCE_NAMESPACE", PAF_NFCE_NAMESPACE_DEFAULT},
    {"PAF_NFCE_DESENVOLVEDORA_CNPJ", PAF_NFCE_DESENVOLVEDORA_CNPJ_DEFAULT},
    {"PAF_NFCE_DESENVOLVEDORA_IE", PAF_NFCE_DESENVOLVEDORA_IE_DEFAULT},
    {"PAF_NFCE_DESENVOLVEDORA_IM", PAF_NFCE_DESENVOLVEDORA_IM_DEFAULT},
    {"PAF_NFCE_DESENVOLVEDORA_RAZAO_SOCIAL", PAF_NFCE_DESENVOLVEDORA_RAZAO_SOCIAL_DEFAULT},
    {"PAF_NFCE_DESENVOLVEDORA_ENDERECO", PAF_NFCE_DESENVOLVEDORA_ENDERECO_DEFAULT},
    {"PAF_NFCE_DESENVOLVEDORA_CONTATO", PAF_NFCE_DESENVOLVEDORA_CONTATO_DEFAULT},
    {"PAF_NFCE_DESENVOLVEDORA_TELEFONE", PAF_NFCE_DESENVOLVEDORA_TELEFONE_DEFAULT},
};
}  // namespace

QString value(const char* name)
{
    // A variable that is set but empty counts as not set, so the environment can replace a default
    // but not blank it out. With PORTAL_URL set to nothing, the result is PORTAL_URL_DEFAULT.
    const QString fromEnvironment = qEnvironmentVariable(name);
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    // Compares the characters, since equal names may sit at different addresses.
    for (const Entry& e : kEntries)
        if (std::strcmp(e.name, name) == 0) return QString::fromUtf8(e.builtIn);
    // An unknown name gives an empty string and no error, so a misspelling shows up only where the
    // address is used.
    return {};
}

}  // namespace ServiceUrls
