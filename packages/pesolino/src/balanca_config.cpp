/*
 * Stores the serial settings as given, without checking them; missing parity or stop bits stay
 * empty until LeituraBalanca::realizarLeitura refuses them.
 */
#include "pesolino/src/balanca_config.h"

QString BalancaConfig::automatica() { return QStringLiteral("Automática"); }

BalancaConfig::BalancaConfig(std::optional<EnumModeloBalanca> modeloBalanca_, QString porta_, int baudRate_, int bits_,
                             std::optional<EnumParity> parity_, std::optional<EnumStopBits> stopBits_, int sleep_, int)
    : modeloBalanca(modeloBalanca_), porta(std::move(porta_)), baudRate(baudRate_), bits(bits_), parity(parity_),
      stopBits(stopBits_), sleep(sleep_)
{
}
