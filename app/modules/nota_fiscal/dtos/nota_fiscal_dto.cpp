/*
 * Turns what a note stores into what its callers work with: situation codes into enum values and
 * texts, the sent XML into a typed batch, and model, number and series into a display title. It
 * also picks the model for a sale's note. The functions share no state and depend only on their
 * arguments or on the record they are called on, so they can be called in any order.
 */
#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"

#include "fiskaro/src/nfe/envi_nfe.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "modules/administrativo/nfe_config/nfe_config_dto.h"
#include "utilvano/utils/local_time.h"

namespace SituacaoNotaFiscal {

QString descricao(EnumSituacaoNotaFiscal s)
{
    switch (s) {
    case EnumSituacaoNotaFiscal::naoEnviada: return QStringLiteral("Não enviada");
    case EnumSituacaoNotaFiscal::autorizada: return QStringLiteral("Autorizada");
    case EnumSituacaoNotaFiscal::denegada: return QStringLiteral("Denegada");
    case EnumSituacaoNotaFiscal::cancelada: return QStringLiteral("Cancelada");
    case EnumSituacaoNotaFiscal::loteEmProcessamento: return QStringLiteral("Lote em processamento");
    case EnumSituacaoNotaFiscal::indefinida: return QStringLiteral("Indefinida");
    }
    // No default in the switch, so a compiler that checks enum switches can warn when an
    // enumerator is added. A value cast from an unlisted number ends here as a null string.
    return QString();
}

QString toString(EnumSituacaoNotaFiscal s)
{
    switch (s) {
    case EnumSituacaoNotaFiscal::naoEnviada: return QStringLiteral("EnumSituacaoNotaFiscal.naoEnviada");
    case EnumSituacaoNotaFiscal::autorizada: return QStringLiteral("EnumSituacaoNotaFiscal.autorizada");
    case EnumSituacaoNotaFiscal::denegada: return QStringLiteral("EnumSituacaoNotaFiscal.denegada");
    case EnumSituacaoNotaFiscal::cancelada: return QStringLiteral("EnumSituacaoNotaFiscal.cancelada");
    case EnumSituacaoNotaFiscal::loteEmProcessamento: return QStringLiteral("EnumSituacaoNotaFiscal.loteEmProcessamento");
    case EnumSituacaoNotaFiscal::indefinida: return QStringLiteral("EnumSituacaoNotaFiscal.indefinida");
    }
    return QString();
}

// The stored codes jump from 4 to 9, so a plain cast would let undefined values in: 3 gives
// cancelada, while 5 to 8, like an absent value, give nullopt.
std::optional<EnumSituacaoNotaFiscal> getByValue(std::optional<qint64> v)
{
    if (!v) return std::nullopt;
    switch (*v) {
    case 0: return EnumSituacaoNotaFiscal::naoEnviada;
    case 1: return EnumSituacaoNotaFiscal::autorizada;
    case 2: return EnumSituacaoNotaFiscal::denegada;
    case 3: return EnumSituacaoNotaFiscal::cancelada;
    case 4: return EnumSituacaoNotaFiscal::loteEmProcessamento;
    case 9: return EnumSituacaoNotaFiscal::indefinida;
    default: return std::nullopt;
    }
}

}  // namespace SituacaoNotaFiscal

std::optional<fiskaro::EnviNFe> DadosEnvioNotaFiscal::getEnviNFe() const
{
    if (!xmlEnviado) return std::nullopt;
    return fiskaro::parseRecord<fiskaro::EnviNFe>(fiskaro::parseXml(*xmlEnviado));
}

QString NotaFiscalDto::numeroSerieDisplay() const
{
    // Padding only widens: 1234 becomes 000001234, while a number of more than nine digits is
    // shown whole.
    return Modelo::descricao(modelo) + QStringLiteral(" Nro. ") + QString::number(numero).rightJustified(9, QLatin1Char('0')) +
           QStringLiteral(" Série ") + QString::number(serie);
}

EnumModelo NotaFiscalDto::getModeloByRegra(const std::optional<QString>& documento, const NfeConfigDto* config)
{
    // Punctuation is dropped before measuring, so a formatted 14-digit CNPJ counts the same as a
    // bare one. An 11-digit CPF or an absent document falls through to NFC-e.
    QString digitos;
    if (documento)
        for (QChar c : *documento)
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digitos += c;
    const bool cnpj = digitos.size() == 14;
    // A null config or an unset option counts as off.
    if (cnpj && config && config->emitirNFeAutomaticamenteParaPessoaJuridica.value_or(false)) return EnumModelo::NFe;
    return EnumModelo::NFCe;
}
