/*
 * Turns the raw bytes of a scale's answer into kilograms. `all` checks the bytes and picks the
 * decoder by the configured model; each decoder cuts out its number text and passes it through one
 * strict parser and one range check. Nothing is kept between calls, and an answer that yields no
 * weight leaves as an exception, so a returned value is finite and lies between 0 and kPesoMaximo.
 */
#include "pesolino/src/tratamento_leitura.h"

#include <cmath>
#include <optional>

#include <QRegularExpression>

#include "pesolino/src/balanca_config.h"
#include "pesolino/src/balanca_exceptions.h"

namespace {

constexpr QChar kStx(0x02);
constexpr QChar kEtx(0x03);
constexpr QChar kCr(0x0D);

QString textoNaoNumerico() { return QStringLiteral("Não foi possível converter em peso o valor retornado pela balança."); }

// Digits with at most one point, spaces around allowed: no sign, exponent, NaN or infinity, so
// what comes out is finite and not negative.
std::optional<double> decimalEstrito(const QString& texto)
{
    static const QRegularExpression forma(QStringLiteral("^ *([0-9]+\\.?[0-9]*|\\.[0-9]+) *$"));
    const QRegularExpressionMatch m = forma.match(texto);
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    const double v = m.captured(1).toDouble(&ok);
    // A run of some 400 digits fits the form but not a double; it counts as no number.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

double dentroDoLimite(double kg, const QString& resposta)
{
    if (!std::isfinite(kg) || kg < 0 || kg > TratamentoLeitura::kPesoMaximo)
        throw LeituraBalancaException(QStringLiteral("Peso inválido"), resposta);
    return kg;
}

}  // namespace

namespace TratamentoLeitura {

double all(const QByteArray& bytes, const BalancaConfig& config)
{
    // Plain char may be signed, and a byte such as 0x80 would then compare as negative, hence the
    // cast. This check comes before the model's, so a garbled answer is reported as such even with
    // no model chosen.
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) > 127) throw BalancaException(textos_balanca::baudRate());
    const QString texto = QString::fromLatin1(bytes);
    if (!config.modeloBalanca) throw BalancaException(QStringLiteral("Selecione o modelo da balança."));
    return ModeloBalanca::isFramed(*config.modeloBalanca) ? toledo(texto) : urano(texto);
}

double toledo(const QString& texto)
{
    std::optional<QString> candidato;
    bool viuCr = false;
    // An answer may hold several frames: each complete one replaces the candidate, so the last
    // wins. Pieces with another ending or length are passed over, and skipping empty parts keeps
    // back() valid.
    for (const QString& peca : texto.split(kStx, Qt::SkipEmptyParts)) {
        const QChar ultimo = peca.back();
        if (ultimo != kCr && ultimo != kEtx) continue;
        if (peca.size() == 7 && ultimo == kCr) {
            candidato = peca.left(6);
            viuCr = true;
        } else if (peca.size() == 6 && ultimo == kEtx) {
            candidato = peca.left(5);
        }
    }
    if (!candidato) throw LeituraBalancaPesoInstavelException();
    // Status letters are looked for only when no CR frame was seen.
    if (!viuCr) {
        const QChar status = candidato->front();
        if (status == QLatin1Char('I')) throw LeituraBalancaPesoInstavelException();
        if (status == QLatin1Char('N')) throw LeituraBalancaException(QStringLiteral("Peso negativo."), *candidato);
        if (status == QLatin1Char('S')) throw LeituraBalancaException(QStringLiteral("Peso acima"), *candidato);
    }
    const std::optional<double> numero = decimalEstrito(*candidato);
    if (!numero) throw LeituraBalancaException(textoNaoNumerico(), texto);
    // Without a point the digits are grams: "01250" gives 1.25 kg, while "001.25" is already 1.25
    // kg.
    return dentroDoLimite(candidato->contains(QLatin1Char('.')) ? *numero : *numero / 1000.0, texto);
}

double urano(const QString& texto)
{
    // Lazy groups and no dot-all: the first value between ": " and "kg" or " g" on one line.
    static const QRegularExpression padrao(QStringLiteral("PESO(.*?): (.*?)[k ]g"));
    const QRegularExpressionMatch m = padrao.match(texto);
    if (!m.hasMatch()) throw LeituraBalancaException(QStringLiteral("A resposta da balança não contém o peso."), texto);
    const QString grupo = m.captured(2).trimmed();
    if (grupo.isEmpty()) throw LeituraBalancaException(QStringLiteral("Peso inválido"), texto);
    QString numero = grupo;
    // A point only groups thousands; the comma is the decimal separator.
    numero.remove(QLatin1Char('.'));
    // Must follow the removal of points, or the new decimal point would go with them: "1.234,5"
    // becomes "1234,5", then "1234.5".
    numero.replace(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<double> v = decimalEstrito(numero);
    if (!v) throw LeituraBalancaException(textoNaoNumerico(), texto);
    // With a comma the value is taken as kilograms, "0,750" giving 0.75; without one as grams,
    // "1.250" giving 1250 and so 1.25 kg.
    return dentroDoLimite(grupo.contains(QLatin1Char(',')) ? *v : *v / 1000.0, texto);
}

}  // namespace TratamentoLeitura
