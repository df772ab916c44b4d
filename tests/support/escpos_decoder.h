#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Reads an ESC/POS stream back into tokens, for assertions that say what goes on paper rather
// than which bytes. Kept apart from test_support so it needs QtCore only.
struct EscPosToken {
    enum class Kind { Init, Font, Text, Lf, Band, Cut, Unknown };

    Kind kind = Kind::Unknown;
    int value = 0;      // FONT: n; BAND: width in dots; CUT: 0 for "0", 1 for ESC m, 2 for GS V
    QByteArray data;    // TEXT: the characters; BAND: 3 bytes per column; UNKNOWN: the bytes
    int modo = 0;       // BAND: the mode byte
    bool lfAposFaixa = false;

    bool operator==(const EscPosToken&) const = default;
};

class EscPosDecoder {
public:
    static QList<EscPosToken> decode(const QByteArray& stream);

    // One token a word: INIT, FONT 8, TEXT "A", LF, BAND 464, CUT, ?1b.
    static QString tokens(const QByteArray& stream);

    // The paper as text: lines as printed, "[band 464]" for each raster band, "--- corte ---" for a
    // cut. Font commands leave no trace.
    static QString plainText(const QByteArray& stream);

    // Dot (x, y) of the picture made of consecutive bands, for checking where graphics land.
    static bool ponto(const QList<EscPosToken>& bands, int x, int y);
};
