/*
 * Holds one release note as JSON, built on the first call and then shared by reference.
 */
#include "modules/app_config/novidades_da_versao.h"

namespace NovidadesDaVersao {

const nlohmann::ordered_json& novidades()
{
    // The nested braces make "melhorias" an array of one object.
    static const nlohmann::ordered_json note = {
        {"versao", "17.1.1"},
        {"data", "2 de Dezembro de 2025"},
        {"melhorias",
         {{{"texto", "• Melhorias no comprovante de conferência.\n  - Adicionado o valor restante a pagar quando houver "
                     "pagamento parcial.\n  - Adicionada a observação dos itens do pedido."}}}},
    };
    return note;
}

}  // namespace NovidadesDaVersao
