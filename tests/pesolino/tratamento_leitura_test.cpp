/*
 * Feeds raw answer bytes to TratamentoLeitura::all and checks the weight in kilograms, or the
 * class and text of the exception. One table holds the cases and a single loop runs them, with the
 * model as the only setting that changes. Failures pass through classeDe and textoDe, which turn
 * the caught exception into strings that can be compared with the row.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "pesolino_test_support.h"
#include "pesolino/src/tratamento_leitura.h"

using namespace pesolino_test;

namespace {

// The model is optional so that the row without one can reach the parser and get its own message.
BalancaConfig config(std::optional<EnumModeloBalanca> modelo)
{
    return BalancaConfig(modelo, QStringLiteral("COM1"), 4800, 8, EnumParity::none, EnumStopBits::one, 100, 3000);
}

struct Caso {
    const char* nome;
    std::optional<EnumModeloBalanca> modelo;
    QByteArray bytes;
    // A weight, or the class and the text of the failure.
    std::optional<double> kg;
    // Compared only when kg is empty; rows that expect a weight leave both texts empty.
    QString classe;
    QString texto;
};

// Conversion failures quote the whole answer, control bytes included, while the negative and
// overload rows quote only the five letters between the frame bytes.
QString valor(const QString& mensagem, const QByteArray& resposta)
{
    return mensagem + QStringLiteral("\nValor retornado pela balança: \"") + QString::fromLatin1(resposta) + QLatin1Char('"');
}

const QString kNaoNumero = QStringLiteral("Não foi possível converter em peso o valor retornado pela balança.");

TEST(TratamentoLeitura, BytesToKilogramsOrWhatTheAnswerMeans)
{
    // Framed answers: five characters closed by 0x03 are grams, so 01250 gives 1.25, while six
    // closed by a carriage return are already kilograms, so 01.250 also gives 1.25. Frames of
    // other lengths are skipped and the last fitting one counts; with none left, even for empty
    // input, the reading is unstable.
    const auto toledo = EnumModeloBalanca::toledo;
    // Urano answers are text with a unit: 1,250 kg and 1.250 g both give 1.25, since the comma
    // marks decimals and the dot groups thousands. Here the first line wins, not the last.
    const auto urano = EnumModeloBalanca::urano;
    const QByteArray negativo("\x02NNNNN\x03");
    // The literals are split because a hex escape swallows every hex digit after it; joined, \x02
    // and 01 would form one escape. The good first frame must not hide the letters that follow it.
    const QByteArray letraAposCr("\x02" "01.250\r" "\x02" "NNNNN\x03");
    // Five characters, so the frame length fits, and a general number parser would accept the text
    // as a huge value. The signed case below fits in the same way.
    const QByteArray expoente("\x02" "1e300\x03");
    const QByteArray sinal("\x02" "-0125\x03");
    const QByteArray vazioUrano("PESO:    kg");
    const QByteArray enorme("PESO: 999999999,000 kg");
    // Has a number and a unit but no PESO label, so a tare must not be reported as the weight.
    const QByteArray semPeso("TARA: 0,000 kg\r\n");
    const QByteArray doisPontos("\x02" "01..50\r");
    const std::vector<Caso> casos{
        {"etx cinco digitos em gramas", toledo, QByteArray("\x02" "01250\x03"), 1.25, {}, {}},
        {"cr seis com ponto em kg", toledo, QByteArray("\x02" "01.250\r"), 1.25, {}, {}},
        {"outros modelos enquadrados", EnumModeloBalanca::filizola, QByteArray("\x02" "00500\x03"), 0.5, {}, {}},
        {"vale o ultimo quadro", EnumModeloBalanca::upx, QByteArray("\x02" "00500\x03\x02" "01250\x03"), 1.25, {}, {}},
        {"quadros de outro tamanho pulados", EnumModeloBalanca::elgin, QByteArray("\x02" "01250\x03\x02" "0999\x03\x02" "12\r"), 1.25, {}, {}},
        {"zero", toledo, QByteArray("\x02" "00000\x03"), 0.0, {}, {}},
        {"cr de seis sem candidato", toledo, QByteArray("\x02" "01250\r"), std::nullopt, QStringLiteral("LeituraBalancaPesoInstavelException"), QStringLiteral("Peso instável")},
        {"etx de sete sem candidato", toledo, QByteArray("\x02" "012500\x03"), std::nullopt, QStringLiteral("LeituraBalancaPesoInstavelException"), QStringLiteral("Peso instável")},
        {"instavel", toledo, QByteArray("\x02IIIII\x03"), std::nullopt, QStringLiteral("LeituraBalancaPesoInstavelException"), QStringLiteral("Peso instável")},
        {"ruido ascii", toledo, QByteArray("abc\x01xyz 12"), std::nullopt, QStringLiteral("LeituraBalancaPesoInstavelException"), QStringLiteral("Peso instável")},
        {"vazio", toledo, QByteArray(), std::nullopt, QStringLiteral("LeituraBalancaPesoInstavelException"), QStringLiteral("Peso instável")},
        {"negativo", toledo, negativo, std::nullopt, QStringLiteral("LeituraBalancaException"), valor(QStringLiteral("Peso negativo."), "NNNNN")},
        {"acima", toledo, QByteArray("\x02SSSSS\x03"), std::nullopt, QStringLiteral("LeituraBalancaException"), valor(QStringLiteral("Peso acima"), "SSSSS")},
        {"letra depois de um quadro cr", toledo, letraAposCr, std::nullopt, QStringLiteral("LeituraBalancaException"), valor(kNaoNumero, letraAposCr)},
        {"expoente nao e peso", toledo, expoente, std::nullopt, QStringLiteral("LeituraBalancaException"), valor(kNaoNumero, expoente)},
        {"sinal nao e peso", toledo, sinal, std::nullopt, QStringLiteral("LeituraBalancaException"), valor(kNaoNumero, sinal)},
        {"dois pontos", toledo, doisPontos, std::nullopt, QStringLiteral("LeituraBalancaException"), valor(kNaoNumero, doisPontos)},
        {"byte acima de 127", toledo, QByteArray("\x02" "01\xB2" "50\x03"), std::nullopt, QStringLiteral("BalancaException"),
         QStringLiteral("Não foi possível interpretar a resposta da balança.\n\nVerifique:\n- Se a velocidade de comunicação (baud rate) está correto.")},
        {"urano em kg", urano, QByteArray("PESO L: 1,250 kg\r\n"), 1.25, {}, {}},
        {"urano em gramas", urano, QByteArray("PESO: 500 g"), 0.5, {}, {}},
        {"urano ponto de milhar", urano, QByteArray("PESO: 1.250 g"), 1.25, {}, {}},
        {"urano primeira linha", urano, QByteArray("PESO: 0,300 kg\r\nPESO: 9,000 kg\r\n"), 0.3, {}, {}},
        {"urano so espacos", urano, vazioUrano, std::nullopt, QStringLiteral("LeituraBalancaException"), valor(QStringLiteral("Peso inválido"), vazioUrano)},
        {"urano fora do limite", urano, enorme, std::nullopt, QStringLiteral("LeituraBalancaException"), valor(QStringLiteral("Peso inválido"), enorme)},
        {"urano sem correspondencia", urano, semPeso, std::nullopt, QStringLiteral("LeituraBalancaException"),
         valor(QStringLiteral("A resposta da balança não contém o peso."), semPeso)},
        {"sem modelo", std::nullopt, QByteArray("\x02" "01250\x03"), std::nullopt, QStringLiteral("BalancaException"), QStringLiteral("Selecione o modelo da balança.")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        try {
            const double kg = TratamentoLeitura::all(c.bytes, config(c.modelo));
            // A failed ASSERT returns from the test, so later rows do not run; it does not throw,
            // so the handler below never sees it.
            ASSERT_TRUE(c.kg.has_value()) << "esperava falha, veio " << kg;
            EXPECT_DOUBLE_EQ(kg, *c.kg);
            EXPECT_TRUE(std::isfinite(kg));
        } catch (...) {
            ASSERT_FALSE(c.kg.has_value()) << textoDe(std::current_exception()).toStdString();
            // classeDe tests for BalancaNoDataAvailableException before BalancaException, so the
            // row with a byte above 127 shows that the plain class was thrown, although its text
            // is the one BalancaNoDataAvailableException carries.
            EXPECT_EQ(classeDe(std::current_exception()), c.classe);
            EXPECT_EQ(textoDe(std::current_exception()), c.texto);
        }
    }
}

}  // namespace
