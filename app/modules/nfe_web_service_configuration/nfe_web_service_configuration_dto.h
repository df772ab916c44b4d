#pragma once

#include <optional>

#include <QString>

#include "modules/administrativo/nfe_config/enum_ambiente.h"
#include "modules/nota_fiscal/nota_fiscal_erros.h"
#include "shared/dtos/base_dto_fields.h"

// One row of "nfe_web_service": the addresses of the services of one model, state and environment.
struct NFeWebServiceConfigurationDto {
    BaseDtoFields base;
    std::optional<EnumModelo> modelo;      // none for a code other than "55" and "65"
    QString uf;
    std::optional<EnumAmbiente> ambiente;
    QString versao;
    std::optional<QString> enderecoQrcode;
    std::optional<QString> enderecoDanfe;
    std::optional<QString> enderecoNfeAutorizacao;
    std::optional<QString> enderecoNfeRetAutorizacao;
    std::optional<QString> enderecoNfeConsulta;
    std::optional<QString> enderecoNfeRecepcaoEvento;
    std::optional<QString> enderecoNfeInutilizacao;
    std::optional<QString> enderecoDfeConsulta;
    std::optional<QString> enderecoDfeRecepcao;
    bool transmissaoSincrona = false;
    std::optional<QString> proxyApi;
};

namespace NFeWebServiceModelo {
// "55" and "65"; anything else reads as none.
inline std::optional<EnumModelo> getByModelo(const QString& codigo)
{
    if (codigo == QLatin1String("55")) return EnumModelo::NFe;
    if (codigo == QLatin1String("65")) return EnumModelo::NFCe;
    return std::nullopt;
}
inline QString codigo(EnumModelo m) { return m == EnumModelo::NFe ? QStringLiteral("55") : QStringLiteral("65"); }
}  // namespace NFeWebServiceModelo
