/*
 * Turns a print point into the printer settings used for printing, and maps a stored paper width
 * to its enum with 80 mm as the fallback. The settings come from the point's own fields, fixed
 * values and a new id, and the point stays unchanged.
 */
#include "modules/administrativo/ponto_impressao_config/dtos/ponto_impressao_config_dto.h"

#include "modules/administrativo/impressora_config/impressora_config_dto.h"
#include "shared/utils/uuid_generator.h"

ImpressoraConfigDto PontoImpressaoConfigDto::toImpressoraConfig() const
{
    ImpressoraConfigDto r;
    r.base.id = UuidGenerator::v1();
    r.impressoraHabilitada = true;
    r.gavetaDinheiroHabilitado = false;
    r.tipoComunicacaoImpressora = EnumPrinterType::network;
    r.nomeImpressora = QStringLiteral("Ponto Impressão");
    // Host and port join as "cozinha:9100"; with both missing, just ":" is left.
    r.ipComunicacao = servidor.value_or(QString()) + QLatin1Char(':') + porta.value_or(QString());
    r.numeroColunas = numeroColunas;
    r.tamanhoBobinaImpressora = static_cast<int>(tamanhoBobinaImpressora);
    r.configuracao = EnumPrinterMode::desabilitado;
    r.aumentarFonteImpressao = aumentarFonteImpressao;
    return r;
}

EnumTamanhoBobinaImpressora PontoImpressaoConfigDto::bobinaDoNumero(std::optional<qint64> numero)
{
    return TamanhoBobinaImpressora::getByValue(numero).value_or(EnumTamanhoBobinaImpressora::bobina80MM);
}
