/*
 * Scans an ESC/POS byte stream once from left to right and turns it into tokens, which are then
 * rendered as a line of words or as printed text. Both renderers call decode, so they always agree
 * on where a command ends. A byte that starts no known command becomes a one-byte Unknown token
 * and the scan goes on after it, so the loop ends on any input. ponto works on Band tokens the
 * caller has picked out.
 */
#include "escpos_decoder.h"

namespace {

// Past the end this gives 0xFF, which no command byte compared here equals, so look-ahead needs no
// bounds test of its own.
unsigned char at(const QByteArray& s, qsizetype i)
{
    return i < s.size() ? static_cast<unsigned char>(s.at(i)) : 0xFF;
}

}  // namespace

QList<EscPosToken> EscPosDecoder::decode(const QByteArray& s)
{
    QList<EscPosToken> out;
    qsizetype i = 0;
    auto push = [&](EscPosToken::Kind kind, int value = 0, QByteArray data = {}) {
        EscPosToken t;
        t.kind = kind;
        t.value = value;
        t.data = std::move(data);
        out.append(t);
    };
    while (i < s.size()) {
        const unsigned char c = at(s, i);
        if (c == 27 && at(s, i + 1) == 64) {
            push(EscPosToken::Kind::Init);
            i += 2;
        } else if (c == 27 && at(s, i + 1) == 33 && i + 2 < s.size()) {
            // The length test above matters: without it a cut-off command would report the 0xFF of
            // at as its font. 1B 21 08 gives FONT 8.
            push(EscPosToken::Kind::Font, at(s, i + 2));
            i += 3;
        } else if (c == 27 && at(s, i + 1) == 109) {
            push(EscPosToken::Kind::Cut, 1);
            i += 2;
        } else if (c == 29 && at(s, i + 1) == 86 && i + 2 < s.size()) {
            push(EscPosToken::Kind::Cut, 2);
            i += 3;
        } else if (c == 0) {
            // Zero bytes inside a complete band are consumed with it and do not reach this case.
            push(EscPosToken::Kind::Cut, 0);
            i += 1;
        } else if (c == 10) {
            push(EscPosToken::Kind::Lf);
            i += 1;
        } else if (c == 27 && at(s, i + 1) == 51 && at(s, i + 2) == 16 && at(s, i + 3) == 27
                   && at(s, i + 4) == 42 && i + 7 < s.size()) {
            EscPosToken t;
            t.kind = EscPosToken::Kind::Band;
            t.modo = at(s, i + 5);
            // Low byte first: D0 01 is 208 + 256 = 464 columns, so 1392 data bytes follow.
            t.value = at(s, i + 6) | (at(s, i + 7) << 8);
            qsizetype j = i + 8;
            // mid shortens the data when the stream ends early; the closing test then reads 0xFF
            // and rejects the band.
            t.data = s.mid(j, qsizetype(3) * t.value);
            j += qsizetype(3) * t.value;
            if (at(s, j) == 10 && at(s, j + 1) == 27 && at(s, j + 2) == 50) {
                t.lfAposFaixa = true;
                ++j;
            }
            if (at(s, j) == 27 && at(s, j + 1) == 50) {
                out.append(t);
                i = j + 2;
            } else {
                // Without the closing ESC 2 only the first byte is given up, and the rest is
                // scanned again as ordinary input.
                push(EscPosToken::Kind::Unknown, 0, s.mid(i, 1));
                i += 1;
            }
        } else if (c >= 0x20 && c < 0x7F) {
            qsizetype j = i;
            while (j < s.size() && at(s, j) >= 0x20 && at(s, j) < 0x7F)
                ++j;
            push(EscPosToken::Kind::Text, 0, s.mid(i, j - i));
            i = j;
        } else {
            push(EscPosToken::Kind::Unknown, 0, s.mid(i, 1));
            i += 1;
        }
    }
    return out;
}

QString EscPosDecoder::tokens(const QByteArray& stream)
{
    QStringList words;
    for (const EscPosToken& t : decode(stream)) {
        switch (t.kind) {
        case EscPosToken::Kind::Init: words << QStringLiteral("INIT"); break;
        case EscPosToken::Kind::Font: words << QStringLiteral("FONT %1").arg(t.value); break;
        case EscPosToken::Kind::Text:
            words << QStringLiteral("TEXT \"%1\"").arg(QString::fromLatin1(t.data));
            break;
        case EscPosToken::Kind::Lf: words << QStringLiteral("LF"); break;
        case EscPosToken::Kind::Band: words << QStringLiteral("BAND %1").arg(t.value); break;
        case EscPosToken::Kind::Cut: words << QStringLiteral("CUT"); break;
        case EscPosToken::Kind::Unknown:
            words << QStringLiteral("?%1").arg(QString::fromLatin1(t.data.toHex()));
            break;
        }
    }
    return words.join(u' ');
}

QString EscPosDecoder::plainText(const QByteArray& stream)
{
    QString out;
    for (const EscPosToken& t : decode(stream)) {
        switch (t.kind) {
        case EscPosToken::Kind::Text: out += QString::fromLatin1(t.data); break;
        case EscPosToken::Kind::Lf: out += u'\n'; break;
        // The band brings its own line break, since a line feed after its data is held in the
        // token and yields no Lf.
        case EscPosToken::Kind::Band: out += QStringLiteral("[band %1]\n").arg(t.value); break;
        case EscPosToken::Kind::Cut: out += QStringLiteral("--- corte ---\n"); break;
        case EscPosToken::Kind::Unknown:
            out += QStringLiteral("<%1>").arg(QString::fromLatin1(t.data.toHex()));
            break;
        default: break;
        }
    }
    return out;
}

// Needs x and y not negative; a dot right of its band or below the last one is blank. For x = 10,
// y = 30 it reads band 1, row 6: byte 30 of the data, mask 0x02.
bool EscPosDecoder::ponto(const QList<EscPosToken>& bands, int x, int y)
{
    const int k = y / 24;
    if (k >= bands.size() || x >= bands.at(k).value)
        return false;
    const int linha = y % 24;
    const auto byte = static_cast<unsigned char>(bands.at(k).data.at(3 * x + linha / 8));
    return byte & (0x80 >> (linha % 8));
}
