#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace utilvano {

struct PixDataPayload {
    QString chave;  // normalised by the caller (digits, "+55..." phone, e-mail, random key)
    double valor = 0;
    QString cidade;
    QString nome;
    std::optional<QString> descricao;
    QString txid;
};

// The static PIX "copia e cola" text (EMV merchant-presented layout of the BR Code).
//
// Every field must stay readable by the banks' apps, so the values are fitted to the layout:
// name (25) and city (15) are cut, they and the description lose accents and keep printable
// ASCII only, the reference keeps letters and digits up to 25 ("***" when none is left), and
// the amount is written plainly ("5.00", "0.50"). A key that cannot be written (empty, over 77
// characters, or with characters outside printable ASCII), an amount that is negative, not
// finite or over 13 characters, and an empty name or city throw ArgumentException.
class PixPayload {
public:
    static QString generate(const PixDataPayload& data);

    // CRC-16/CCITT-FALSE (poly 0x1021, init 0xFFFF, no reflection, no final XOR).
    static quint16 crc16(const QByteArray& bytes);
    // Four upper-case hexadecimal digits.
    static QString crc16Text(const QByteArray& bytes);

    static constexpr int maxNome = 25;
    static constexpr int maxCidade = 15;
    static constexpr int maxTxid = 25;
    static constexpr int maxChave = 77;
};

}  // namespace utilvano
