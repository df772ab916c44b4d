/*
 * Builds the text of a PIX payment code from fields that each carry an id, a two-digit length and
 * a value. generate checks the key and fits the name and city first, then joins the fields in a
 * fixed order, some nested inside others, and ends with a CRC over all that precedes it. Input
 * that cannot be fitted to the layout throws ArgumentException.
 */
#include "utilvano/utils/pix_payload.h"

#include "utilvano/exceptions/utilvano_exception.h"
#include "utilvano/extensions/text_support.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace utilvano {

namespace {

// Entry n is what eight single-bit steps make of byte n in the top half of the register. Entry 1
// is 0x1021: its one set bit reaches the top only at the eighth step.
constexpr std::array<quint16, 256> buildCrcTable()
{
    std::array<quint16, 256> table{};
    for (int n = 0; n < 256; ++n) {
        quint16 value = quint16(n << 8);
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 0x8000) ? quint16((value << 1) ^ 0x1021) : quint16(value << 1);
        table[n] = value;
    }
    return table;
}

constexpr std::array<quint16, 256> crcTable = buildCrcTable();

// field("59", "ANA") gives "5903ANA".
QString field(const char* id, const QString& value)
{
    // Two length digits: the callers keep every value below 100.
    Q_ASSERT(value.size() < 100);
    return QLatin1String(id) + QStringLiteral("%1").arg(value.size(), 2, 10, QLatin1Char('0')) + value;
}

bool isPrintableAscii(QChar c)
{
    return c.unicode() >= 0x20 && c.unicode() <= 0x7E;
}

// Accents removed, anything outside printable ASCII dropped, blanks squeezed, cut to `limit`.
QString plainText(const QString& text, qsizetype limit)
{
    QString result;
    for (QChar c : text::removerAcentos(text)) {
        if (isPrintableAscii(c))
            result.append(c);
    }
    result = result.simplified();
    // A cut just after a blank would leave it at the end, hence the second trim.
    if (limit >= 0 && result.size() > limit)
        result = result.left(limit).trimmed();
    return result;
}

QString referenceLabel(const QString& txid)
{
    QString result;
    for (QChar c : txid) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || text::isAsciiDigit(c))
            result.append(c);
    }
    // Cutting comes after filtering, so dropped characters do not use up the limit.
    result.truncate(PixPayload::maxTxid);
    return result.isEmpty() ? QStringLiteral("***") : result;
}

QString amountText(double valor)
{
    if (!std::isfinite(valor) || valor < 0)
        throw ArgumentException(QStringLiteral("Valor do PIX inválido."));
    const QString text = QString::number(text::toRound(valor, 2), 'f', 2);
    // With two decimals, 13 characters reach up to 9999999999.99.
    if (text.size() > 13)
        throw ArgumentException(QStringLiteral("Valor do PIX inválido."));
    return text;
}

QString checkedKey(const QString& chave)
{
    if (chave.isEmpty())
        throw ArgumentException(QStringLiteral("Chave PIX não informada."));
    if (chave.size() > PixPayload::maxChave || !std::all_of(chave.begin(), chave.end(), isPrintableAscii))
        throw ArgumentException(QStringLiteral("Chave PIX inválida."));
    return chave;
}

}  // namespace

quint16 PixPayload::crc16(const QByteArray& bytes)
{
    quint16 crc = 0xFFFF;
    for (char byte : bytes)
        crc = quint16((crc << 8) ^ crcTable[(quint8(byte) ^ (crc >> 8)) & 0xFF]);
    return crc;
}

QString PixPayload::crc16Text(const QByteArray& bytes)
{
    // Zero padding keeps the width that the 04 in "6304" announces: 0xA3 becomes "00A3".
    return QStringLiteral("%1").arg(crc16(bytes), 4, 16, QLatin1Char('0')).toUpper();
}

QString PixPayload::generate(const PixDataPayload& data)
{
    const QString chave = checkedKey(data.chave);
    const QString nome = plainText(data.nome, maxNome);
    const QString cidade = plainText(data.cidade, maxCidade);
    if (nome.isEmpty())
        throw ArgumentException(QStringLiteral("Nome do titular da conta PIX não informado."));
    if (cidade.isEmpty())
        throw ArgumentException(QStringLiteral("Cidade do titular da conta PIX não informada."));

    QString account = field("00", QStringLiteral("br.gov.bcb.pix")) + field("01", chave);
    // Room left for the description so that field 26, with its id and length, stays within 99.
    const qsizetype room = 99 - (4 + account.size()) - 2 - 2;
    // An 11-digit key makes account 18 + 15 = 33 long and room 99 - 37 - 4 = 58. A 77-character
    // key already fills all 99, so room is negative and the description is left out.
    if (data.descricao && room > 0) {
        const QString descricao = plainText(*data.descricao, room);
        if (!descricao.isEmpty())
            account += field("02", descricao);
    }

    // The closing "6304" is the CRC field's own id and length; it must be in place before the sum
    // is taken, which covers it.
    QString payload = field("00", QStringLiteral("01")) + field("26", account) + field("52", QStringLiteral("0000"))
        + field("53", QStringLiteral("986")) + field("54", amountText(data.valor)) + field("58", QStringLiteral("BR"))
        + field("59", nome) + field("60", cidade) + field("62", field("05", referenceLabel(data.txid)))
        + QStringLiteral("6304");
    return payload + crc16Text(payload.toUtf8());
}

}  // namespace utilvano
