#pragma once

#include <QByteArray>
#include <QString>

class BalancaConfig;

// Turns a scale's answer into kilograms, or throws what the answer means.
namespace TratamentoLeitura {
// The whole answer: 7-bit ASCII only, then the model's decoder.
double all(const QByteArray& bytes, const BalancaConfig& config);
// STX-framed answers (Toledo, UPX, Elgin, Filizola).
double toledo(const QString& texto);
// "PESO ...: <value> kg|g" answers (Urano).
double urano(const QString& texto);
// The largest weight taken from a scale (kg); anything above is no weight.
constexpr double kPesoMaximo = 100000.0;
}  // namespace TratamentoLeitura
