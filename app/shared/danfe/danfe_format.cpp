/*
 * Turns values of the document into the Portuguese texts the DANFE prints: amounts, dates, note
 * numbers, masked CPF and CNPJ, and payment names. The functions keep no state apart from two
 * constant lookup tables, so they can be called in any order. A document date takes two steps,
 * parsing to local time and then formatting, since the formatter converts nothing. The masks
 * reduce their input to digits and throw when too few remain, while an unreadable date gets a
 * fallback.
 */
#include "shared/danfe/danfe_format.h"

#include <QHash>

#include "fiskaro/src/campo/to_nfe.h"
#include "fiskaro/src/nfe/pag.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/extensions/double_extension.h"

namespace DanfeFormat {

QString money(double valor)
{
    // The line breaker in danfe_layout.cpp splits at U+0020 but not at U+00A0, so this blank stays
    // with its amount and isn't trimmed at a line's end.
    const QString texto = DoubleExtension::moneyWithoutSymbol(valor);
    // moneyWithoutSymbol already puts the blank after a minus sign.
    return texto.startsWith(QLatin1Char('-')) ? texto : QChar(0x00A0) + texto;
}

QString date(const QDateTime& dataHora, bool timestamp)
{
    // MM is the month and mm the minute, so the case matters. The time is printed in the zone
    // `dataHora` already carries.
    return dataHora.toString(timestamp ? QStringLiteral("dd/MM/yyyy HH:mm:ss") : QStringLiteral("dd/MM/yyyy"));
}

QDateTime dataHoraLocal(const std::optional<QString>& texto)
{
    if (texto) {
        // Trimmed because a blank before the text would make the ISO parse fail. 14:30:00-03:00
        // stays 14:30 on a machine at -03:00 and becomes 13:30 on one at -04:00.
        const QDateTime lido = QDateTime::fromString(texto->trimmed(), Qt::ISODate);
        if (lido.isValid()) return lido.toLocalTime();
    }
    return QDateTime::currentDateTime();
}

QString numeroNota(const std::optional<QString>& nNF)
{
    // Pads but doesn't cut: "1234" becomes "000001234", and a number longer than nine characters
    // comes back whole.
    return nNF ? nNF->rightJustified(9, QLatin1Char('0')) : QString();
}

}  // namespace DanfeFormat

namespace Mask {

QString keepNumber(const QString& valor)
{
    QString out;
    out.reserve(valor.size());
    // Compares with ASCII 0 to 9; QChar::isDigit would also let digits of other scripts through.
    for (QChar c : valor)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out += c;
    return out;
}

QString format(const QString& valor, const QString& mascara)
{
    const QString digitos = keepNumber(valor);
    // This check keeps `digitos[i++]` below inside the string. Digits beyond the mask's places are
    // not printed. "12345678901" under the CPF mask gives "123.456.789-01".
    if (digitos.size() < mascara.count(QLatin1Char('#')))
        throw AppException(QStringLiteral("Documento com menos dígitos que a máscara: %1.").arg(valor));
    QString out;
    out.reserve(mascara.size());
    qsizetype i = 0;
    for (QChar c : mascara) out += c == QLatin1Char('#') ? digitos[i++] : c;
    return out;
}

QString cnpj(const QString& valor) { return format(valor, QStringLiteral("##.###.###/####-##")); }
QString cpf(const QString& valor) { return format(valor, QStringLiteral("###.###.###-##")); }
// Counts digits after stripping, so a value that already carries its punctuation picks the same
// mask as the bare number.
QString cnpjOrCpf(const QString& valor) { return keepNumber(valor).size() == 14 ? cnpj(valor) : cpf(valor); }

}  // namespace Mask

namespace FormaPagamento {

QString descricao(const fiskaro::DetPag& pagamento)
{
    static const QHash<QString, QString> textos{
        {QStringLiteral("01"), QStringLiteral("Dinheiro")},
        {QStringLiteral("02"), QStringLiteral("Cheque")},
        {QStringLiteral("03"), QStringLiteral("Cartão de Crédito")},
        {QStringLiteral("04"), QStringLiteral("Cartão de Débito")},
        {QStringLiteral("05"), QStringLiteral("Cartão da Loja (Priv. Label)")},
        {QStringLiteral("10"), QStringLiteral("Vale Alimentação")},
        {QStringLiteral("11"), QStringLiteral("Vale Refeição")},
        {QStringLiteral("12"), QStringLiteral("Vale Presente")},
        {QStringLiteral("13"), QStringLiteral("Vale Combustível")},
        {QStringLiteral("15"), QStringLiteral("Boleto Bancário")},
        {QStringLiteral("17"), QStringLiteral("PIX - Dinâmico")},
        {QStringLiteral("20"), QStringLiteral("PIX - Estático")},
        {QStringLiteral("90"), QStringLiteral("Sem Pagamento")},
        {QStringLiteral("91"), QStringLiteral("Pagamento Posterior")},
    };
    // An absent code and one outside the table both print as "Outros".
    return textos.value(pagamento.tPag.value_or(QString()), QStringLiteral("Outros"));
}

QString valor(const fiskaro::DetPag& pagamento) { return DanfeFormat::money(fiskaro::lerDecimalOuZero(pagamento.vPag)); }

std::optional<QString> bandeira(const fiskaro::DetPag& pagamento)
{
    static const QHash<QString, QString> marcas{
        {QStringLiteral("01"), QStringLiteral("Visa")},         {QStringLiteral("02"), QStringLiteral("Mastercard")},
        {QStringLiteral("03"), QStringLiteral("American Express")}, {QStringLiteral("04"), QStringLiteral("Sorocred")},
        {QStringLiteral("05"), QStringLiteral("Diners Club")},  {QStringLiteral("06"), QStringLiteral("Elo")},
        {QStringLiteral("07"), QStringLiteral("Hipercard")},    {QStringLiteral("08"), QStringLiteral("Aura")},
        {QStringLiteral("09"), QStringLiteral("Cabal")},        {QStringLiteral("10"), QStringLiteral("Alelo")},
        {QStringLiteral("11"), QStringLiteral("Banes Card")},   {QStringLiteral("12"), QStringLiteral("CalCard")},
        {QStringLiteral("13"), QStringLiteral("Credz")},        {QStringLiteral("14"), QStringLiteral("Discover")},
        {QStringLiteral("15"), QStringLiteral("GoodCard")},     {QStringLiteral("16"), QStringLiteral("GreenCard")},
        {QStringLiteral("17"), QStringLiteral("Hiper")},        {QStringLiteral("18"), QStringLiteral("JcB")},
        {QStringLiteral("19"), QStringLiteral("Mais")},         {QStringLiteral("20"), QStringLiteral("MaxVan")},
        {QStringLiteral("21"), QStringLiteral("Policard")},     {QStringLiteral("22"), QStringLiteral("RedeCompras")},
        {QStringLiteral("23"), QStringLiteral("Sodexo")},       {QStringLiteral("24"), QStringLiteral("ValeCard")},
        {QStringLiteral("25"), QStringLiteral("Verocheque")},   {QStringLiteral("26"), QStringLiteral("VR")},
        {QStringLiteral("27"), QStringLiteral("Ticket")},       {QStringLiteral("99"), QStringLiteral("Outros")},
    };
    // The card group and its brand code are both optional, so both must be present before the
    // lookup dereferences them.
    if (!pagamento.card || !pagamento.card->tBand) return std::nullopt;
    const auto it = marcas.constFind(*pagamento.card->tBand);
    // Code 99 is a listed brand named "Outros", whereas an unlisted code yields no brand.
    if (it == marcas.constEnd()) return std::nullopt;
    return *it;
}

}  // namespace FormaPagamento
