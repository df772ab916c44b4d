/*
 * Checks the text behind a Pix QR code by taking it apart again. A small decoder splits the
 * payload into fields, and a shared check goes over their order, lengths, allowed characters and
 * checksum before it returns them to the test. Most tests start from one valid sample sale, change
 * a single thing and look at the field it affects. The checksum is compared with a separate
 * bitwise calculation, so the generator is not measured against itself.
 */
#include "utilvano/exceptions/utilvano_exception.h"
#include "utilvano/utils/pix_payload.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QRegularExpression>

using namespace utilvano;

namespace {

// Bit by bit, as the EMV QR layout defines it: poly 0x1021, init 0xFFFF, over the bytes of
// everything up to and including "6304".
quint16 referenceCrc(const QByteArray& bytes)
{
    quint16 crc = 0xFFFF;
    for (char byte : bytes) {
        // The byte enters at the top of the register. Casting to unsigned first matters where char
        // is signed: a byte such as 0xC3 would otherwise extend its sign over the higher bits.
        crc ^= quint16(quint8(byte) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

struct Tlv {
    QString id;
    QString value;
};

// Reads one level of id/length/value fields; fails the test on anything malformed.
QList<Tlv> decode(const QString& text)
{
    QList<Tlv> fields;
    qsizetype at = 0;
    while (at < text.size()) {
        EXPECT_LE(at + 4, text.size()) << "truncated field header at " << at;
        // An EXPECT does not end the function, so the loop has to be left by hand when no whole
        // header remains.
        if (at + 4 > text.size())
            break;
        const QString id = text.mid(at, 2);
        bool ok = false;
        // A field starting 2633 has id 26 and 33 characters of value. A length that is not a
        // number reads as 0, which still moves the position past the header.
        const int length = text.mid(at + 2, 2).toInt(&ok);
        EXPECT_TRUE(ok && QRegularExpression(QStringLiteral("^\\d\\d$")).match(id).hasMatch()) << text.toStdString();
        EXPECT_LE(at + 4 + length, text.size()) << "field " << id.toStdString() << " runs past the end";
        fields.append({id, text.mid(at + 4, length)});
        at += 4 + length;
    }
    return fields;
}

// Gives up the order of the fields, so anything about order has to be checked on the list first. A
// repeated id is reported, because the map would hide it by keeping the last value.
QMap<QString, QString> asMap(const QList<Tlv>& fields)
{
    QMap<QString, QString> map;
    for (const Tlv& field : fields) {
        EXPECT_FALSE(map.contains(field.id)) << "repeated field " << field.id.toStdString();
        map.insert(field.id, field.value);
    }
    return map;
}

bool isPrintableAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; });
}

// Everything a bank app reads: layout order, templates, lengths, limits and the CRC.
QMap<QString, QString> expectReadable(const QString& payload)
{
    const QList<Tlv> fields = decode(payload);
    QStringList ids;
    for (const Tlv& field : fields)
        ids << field.id;
    const QStringList withoutAmount{"00", "26", "52", "53", "58", "59", "60", "62", "63"};
    QStringList expectedIds = withoutAmount;
    // Places the amount between 53 and 58; the order is part of the layout.
    expectedIds.insert(4, QStringLiteral("54"));
    EXPECT_EQ(ids, expectedIds) << payload.toStdString();

    const auto map = asMap(fields);
    EXPECT_EQ(map.value("00"), "01");
    EXPECT_EQ(map.value("52"), "0000");
    EXPECT_EQ(map.value("53"), "986");
    EXPECT_EQ(map.value("58"), "BR");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d\\d$")).match(map.value("54")).hasMatch())
        << map.value("54").toStdString();
    // Thirteen characters are enough for 9999999999.99.
    EXPECT_LE(map.value("54").size(), 13);
    EXPECT_GE(map.value("59").size(), 1);
    EXPECT_LE(map.value("59").size(), 25);
    EXPECT_GE(map.value("60").size(), 1);
    EXPECT_LE(map.value("60").size(), 15);
    EXPECT_TRUE(isPrintableAscii(payload)) << payload.toStdString();

    // The value of field 26 is itself a row of fields, so it goes through the same decoder; field
    // 62 is read likewise.
    const auto account = asMap(decode(map.value("26")));
    EXPECT_EQ(account.value("00"), "br.gov.bcb.pix");
    EXPECT_FALSE(account.value("01").isEmpty());
    for (const QString& id : account.keys())
        EXPECT_TRUE(id == "00" || id == "01" || id == "02") << id.toStdString();
    // A length is written with two digits, so no value can be longer than 99.
    EXPECT_LE(map.value("26").size(), 99);

    const auto additional = asMap(decode(map.value("62")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^([A-Za-z0-9]{1,25}|\\*\\*\\*)$")).match(additional.value("05")).hasMatch())
        << additional.value("05").toStdString();

    // The checksum field comes last: its id and length, then four hex digits.
    EXPECT_TRUE(payload.mid(payload.size() - 8, 4) == "6304");
    const QString crc = map.value("63");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{4}$")).match(crc).hasMatch()) << crc.toStdString();
    // Drops the four digits but keeps 6304, because the checksum also covers its own header.
    const QByteArray covered = payload.left(payload.size() - 4).toUtf8();
    // Padded to four places in capitals, so a value of 0xAB would have to appear as 00AB.
    EXPECT_EQ(crc, QStringLiteral("%1").arg(referenceCrc(covered), 4, 16, QLatin1Char('0')).toUpper());
    return map;
}

// A valid sale without a description; tests change one part of it, so a different result can be
// put down to that part.
PixDataPayload sample()
{
    PixDataPayload data;
    data.chave = QStringLiteral("52998224725");
    data.valor = 10.5;
    data.cidade = QStringLiteral("SAO PAULO");
    data.nome = QStringLiteral("MERCADO DO ZE");
    data.txid = QStringLiteral("VENDA");
    return data;
}

TEST(PixPayload, CrcCheckValue)
{
    // 0x29B1 is the published check value for this CRC variant over the digits 1 to 9, so it
    // vouches for the algorithm apart from the reference above.
    EXPECT_EQ(PixPayload::crc16(QByteArrayLiteral("123456789")), 0x29B1);
    EXPECT_EQ(PixPayload::crc16Text(QByteArrayLiteral("123456789")), QStringLiteral("29B1"));
    // With no bytes to process the register keeps its starting value.
    EXPECT_EQ(PixPayload::crc16Text(QByteArray()), QStringLiteral("FFFF"));
    // Contains a zero byte and bytes above 0x7F, which would go wrong if the input were treated as
    // a C string or as signed numbers.
    const QByteArray noise = QByteArrayLiteral("\x00\xff\x80\x7f pix \xc3\xa9");
    EXPECT_EQ(PixPayload::crc16(noise), referenceCrc(noise));
}

TEST(PixPayload, WholePayloadOfAKnownSale)
{
    // Built field by field by hand: 00 02 01 | 26 33 (00 14 br.gov.bcb.pix 01 11 key) | ...
    const QString withoutCrc = QStringLiteral(
        "000201"
        "26330014br.gov.bcb.pix011152998224725"
        "52040000"
        "5303986"
        "540510.50"
        "5802BR"
        "5913MERCADO DO ZE"
        "6009SAO PAULO"
        "62090505VENDA"
        "6304");
    // Field 26 counts 33 because its two inner fields take 4 + 14 and 4 + 11 characters.
    const QString expected = withoutCrc + QStringLiteral("%1").arg(referenceCrc(withoutCrc.toUtf8()), 4, 16, QLatin1Char('0')).toUpper();
    EXPECT_EQ(PixPayload::generate(sample()), expected);
    expectReadable(expected);
}

TEST(PixPayload, AmountIsWrittenPlainly)
{
    struct Case {
        double valor;
        QString text;
    };
    // The doubles nearest to 1.005 and 2.675 lie slightly below those numbers, so rounding their
    // exact binary value would give 1.00 and 2.67. The amount must round as the decimal number
    // reads, halves upwards. Zero is a valid amount.
    for (const Case& c : QList<Case>{{0.5, "0.50"}, {5, "5.00"}, {10.5, "10.50"}, {100, "100.00"},
                                     {1234.5, "1234.50"}, {0.005, "0.01"}, {1.005, "1.01"}, {2.675, "2.68"}, {0, "0.00"},
                                     {9999999999.99, "9999999999.99"}}) {
        PixDataPayload data = sample();
        data.valor = c.valor;
        EXPECT_EQ(expectReadable(PixPayload::generate(data)).value("54"), c.text) << c.valor;
    }
}

TEST(PixPayload, DescriptionIsOptionalAndCutToFitTemplate26)
{
    PixDataPayload data = sample();
    EXPECT_FALSE(asMap(decode(expectReadable(PixPayload::generate(data)).value("26"))).contains("02"));
    // A description that is present but empty counts as none, just like one that was not set.
    data.descricao = QString();
    EXPECT_FALSE(asMap(decode(expectReadable(PixPayload::generate(data)).value("26"))).contains("02"));
    data.descricao = QStringLiteral("Pedido 42");
    EXPECT_EQ(asMap(decode(expectReadable(PixPayload::generate(data)).value("26"))).value("02"), "Pedido 42");

    data.descricao = QString(80, u'x');
    const auto account = asMap(decode(expectReadable(PixPayload::generate(data)).value("26")));
    // Field 26 then holds (4 + 14) + (4 + 11) + (4 + 58) = 95 characters, within its limit of 99.
    EXPECT_EQ(account.value("02"), QString(58, u'x'));  // 69 minus the 11 key digits

    // A 69-character key leaves no room: the description is left out, not written empty.
    data.chave = QString(57, u'a') + QStringLiteral("@example.com");
    ASSERT_EQ(data.chave.size(), 69);
    EXPECT_FALSE(asMap(decode(expectReadable(PixPayload::generate(data)).value("26"))).contains("02"));

    // The longest key the scheme allows still gives a readable payload.
    data.chave = QString(65, u'b') + QStringLiteral("@example.com");
    // At 77 characters the key fills field 26 exactly: 18 for the first inner field, 4 for the
    // header and 77 for the key make 99.
    ASSERT_EQ(data.chave.size(), PixPayload::maxChave);
    EXPECT_EQ(asMap(decode(expectReadable(PixPayload::generate(data)).value("26"))).value("01"), data.chave);
}

TEST(PixPayload, NameCityAndReferenceAreFittedToTheLayout)
{
    struct Case {
        QString nome;
        QString cidade;
        QString txid;
        std::optional<QString> descricao;
        QString expectedNome;
        QString expectedCidade;
        QString expectedTxid;
    };
    // Accents are folded to plain letters, other symbols dropped, runs of blanks joined and the
    // ends trimmed. The long name is cut at 25 characters, which leaves a blank at the end, so 24
    // remain; the city is cut at 15. The reference keeps letters and digits alone, up to 25 of
    // them, and an empty one becomes three asterisks.
    const QList<Case> cases = {
        {"JOSÉ DA CONCEIÇÃO", "SÃO JOSÉ", "VENDA", std::nullopt, "JOSE DA CONCEICAO", "SAO JOSE", "VENDA"},
        {"Padaria Pão Dourado Ltda ME Filial", "Florianópolis Centro", "DELIVERY", std::nullopt,
         "Padaria Pao Dourado Ltda", "Florianopolis C", "DELIVERY"},
        {"  Café   Ñandú ★ ", "Goiânia", "venda-42 #1", std::nullopt, "Cafe Nandu", "Goiania", "venda421"},
        {"Loja", "Natal", "", std::nullopt, "Loja", "Natal", "***"},
        {"Loja", "Natal", QString(30, u'A'), std::nullopt, "Loja", "Natal", QString(25, u'A')},
    };
    for (const Case& c : cases) {
        PixDataPayload data = sample();
        data.nome = c.nome;
        data.cidade = c.cidade;
        data.txid = c.txid;
        const auto map = expectReadable(PixPayload::generate(data));
        EXPECT_EQ(map.value("59"), c.expectedNome) << c.nome.toStdString();
        EXPECT_EQ(map.value("60"), c.expectedCidade) << c.cidade.toStdString();
        EXPECT_EQ(asMap(decode(map.value("62"))).value("05"), c.expectedTxid) << c.txid.toStdString();
    }
}

TEST(PixPayload, DescriptionLosesAccentsAndSymbols)
{
    PixDataPayload data = sample();
    data.descricao = QStringLiteral("Pão de queijo 🧀 ×2");
    // Dropping the two symbols must not leave a double blank where they stood.
    EXPECT_EQ(asMap(decode(expectReadable(PixPayload::generate(data)).value("26"))).value("02"),
              QStringLiteral("Pao de queijo 2"));
}

TEST(PixPayload, RefusesWhatCannotBeWritten)
{
    // The key is refused at 78 characters, one past the limit, and also when it has an accent,
    // since changing it would name another key. A name made of symbols has nothing left once they
    // are removed. The amount 1e13 would need 17 characters with its decimals, more than the 13
    // allowed.
    const QList<std::function<void(PixDataPayload&)>> faults = {
        [](PixDataPayload& d) { d.chave.clear(); },
        [](PixDataPayload& d) { d.chave = QString(78, u'a'); },
        [](PixDataPayload& d) { d.chave = QStringLiteral("joão@example.com"); },
        [](PixDataPayload& d) { d.nome = QStringLiteral("  "); },
        [](PixDataPayload& d) { d.nome = QStringLiteral("★★"); },
        [](PixDataPayload& d) { d.cidade.clear(); },
        [](PixDataPayload& d) { d.valor = -1; },
        [](PixDataPayload& d) { d.valor = std::numeric_limits<double>::quiet_NaN(); },
        [](PixDataPayload& d) { d.valor = std::numeric_limits<double>::infinity(); },
        [](PixDataPayload& d) { d.valor = 1e13; },
    };
    for (qsizetype k = 0; k < faults.size(); ++k) {
        // Each fault is applied to a fresh valid sample, so nothing but that fault can cause the
        // refusal.
        PixDataPayload data = sample();
        faults.at(k)(data);
        EXPECT_THROW(PixPayload::generate(data), ArgumentException) << "fault " << k;
    }
}

TEST(PixPayload, KeysOfEveryKindGoInUnchanged)
{
    for (const QString& chave : {QStringLiteral("45287165000396"), QStringLiteral("+5511987654321"),
                                 QStringLiteral("financeiro@mercado.com.br"),
                                 QStringLiteral("123e4567-e12b-12d1-a456-426655440000")}) {
        PixDataPayload data = sample();
        data.chave = chave;
        data.descricao = QStringLiteral("Venda balcão");
        const auto account = asMap(decode(expectReadable(PixPayload::generate(data)).value("26")));
        // The description beside it loses its accent while the key stays as given, which shows
        // that the cleaning applies to the text fields and not to the key.
        EXPECT_EQ(account.value("01"), chave);
        EXPECT_EQ(account.value("02"), QStringLiteral("Venda balcao"));
    }
}

}  // namespace
