/*
 * Converts the NF-e settings' enumerations between entries, the Portuguese descriptions of the
 * screen, the "<Enum>.<entry>" text and the stored values. The descricao and toString functions
 * test for one entry and give the other's text for anything else, so a new entry would take the
 * second text until they are extended. The ByValue functions go the other way and match exact
 * values.
 */
#include "modules/administrativo/nfe_config/nfe_config_enums.h"

namespace NfeConfigEnums {

QString descricao(EnumAmbiente e) { return e == EnumAmbiente::producao ? QStringLiteral("Produção") : QStringLiteral("Homologação"); }
QString descricao(EnumTipoEmissaoNfce e)
{
    return e == EnumTipoEmissaoNfce::normal ? QStringLiteral("Normal") : QStringLiteral("Contingência");
}
QString descricao(EnumTipoCrtNotaFiscal e)
{
    return e == EnumTipoCrtNotaFiscal::simplesNacional ? QStringLiteral("Simples Nacional") : QStringLiteral("MEI");
}
QString descricao(EnumVersaoQrCode e) { return e == EnumVersaoQrCode::versao2 ? QStringLiteral("Versão 2.0") : QStringLiteral("Versão 3.0"); }

QString toString(EnumAmbiente e)
{
    return e == EnumAmbiente::producao ? QStringLiteral("EnumAmbiente.producao") : QStringLiteral("EnumAmbiente.homologacao");
}
QString toString(EnumTipoEmissaoNfce e)
{
    return e == EnumTipoEmissaoNfce::normal ? QStringLiteral("EnumTipoEmissaoNfce.normal")
                                            : QStringLiteral("EnumTipoEmissaoNfce.contingencia");
}
QString toString(EnumTipoCrtNotaFiscal e)
{
    return e == EnumTipoCrtNotaFiscal::simplesNacional ? QStringLiteral("EnumTipoCrtNotaFiscal.simplesNacional")
                                                       : QStringLiteral("EnumTipoCrtNotaFiscal.MEI");
}
QString toString(EnumVersaoQrCode e)
{
    return e == EnumVersaoQrCode::versao2 ? QStringLiteral("EnumVersaoQrCode.versao2") : QStringLiteral("EnumVersaoQrCode.versao3");
}

std::optional<EnumAmbiente> ambienteByValue(std::optional<qint64> v)
{
    // An empty optional compares unequal to any number, so an unset column needs no check of its
    // own: 1 gives producao, 2 homologacao, and 0, 3 or none fall through.
    if (v == 1) return EnumAmbiente::producao;
    if (v == 2) return EnumAmbiente::homologacao;
    return std::nullopt;
}

std::optional<EnumTipoEmissaoNfce> tipoEmissaoByValue(std::optional<qint64> v)
{
    if (v == 1) return EnumTipoEmissaoNfce::normal;
    if (v == 9) return EnumTipoEmissaoNfce::contingencia;
    return std::nullopt;
}

std::optional<EnumVersaoQrCode> versaoQrCodeByValue(const std::optional<QString>& v)
{
    // Compared as text: "2" matches, "02" or "2.0" does not.
    if (v == QStringLiteral("2")) return EnumVersaoQrCode::versao2;
    if (v == QStringLiteral("3")) return EnumVersaoQrCode::versao3;
    return std::nullopt;
}

EnumTipoCrtNotaFiscal crtByValue(std::optional<qint64> v)
{
    // 4 gives MEI; 1, 3 or none give simplesNacional, as the settings' regime field is not
    // optional.
    return v == 4 ? EnumTipoCrtNotaFiscal::MEI : EnumTipoCrtNotaFiscal::simplesNacional;
}

}  // namespace NfeConfigEnums
