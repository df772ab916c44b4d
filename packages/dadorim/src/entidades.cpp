/*
 * Turns event records into JSON objects whose keys keep the order of assignment. An error record
 * starts from the base map and appends its own keys after it.
 */
#include "dadorim/src/entidades.h"

namespace dadorim {

int numero(EnumAplicativo aplicativo)
{
    // Without a default case the compiler can warn when a new enumerator is not handled here.
    switch (aplicativo) {
    case EnumAplicativo::quelvoVendas:
        return 1;
    }
    return 0;
}

QString texto(EnumAplicativo aplicativo)
{
    switch (aplicativo) {
    case EnumAplicativo::quelvoVendas:
        return QStringLiteral("Quelvo Vendas");
    }
    return {};
}

nlohmann::ordered_json BaseEntity::toMap() const
{
    nlohmann::ordered_json m = nlohmann::ordered_json::object();
    m["evento"] = evento.toStdString();
    m["idCliente"] = idCliente.toStdString();
    m["produto"] = texto(aplicativo).toStdString();
    m["detalhe"] = detalhe;
    return m;
}

nlohmann::ordered_json DadosErro::toMap() const
{
    // The qualified name bypasses virtual dispatch; a plain `toMap()` would call itself endlessly.
    nlohmann::ordered_json m = BaseEntity::toMap();
    m["erro"] = erro.toStdString();
    m["notificar"] = notificar;
    m["stackTrace"] = stackTrace ? stackTrace->toStdString() : std::string("null");
    return m;
}

}  // namespace dadorim
