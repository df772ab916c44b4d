#include "modules/administrativo/paf/controllers/uso_menu_fiscal.h"

#include <nlohmann/json.hpp>

#include "shared/analytics/coleta_dados.h"

void UsoMenuFiscal::menuFiscalPAFNFCe(const QString& registro)
{
    ColetaDados::enviar(QStringLiteral("Menu fiscal PAF-NFC-e"), nlohmann::ordered_json{{"registro", registro.toStdString()}});
}
