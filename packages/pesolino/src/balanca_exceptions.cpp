/*
 * Builds the user-facing texts of the scale-reading failures and hands them to the exception base
 * class. Some texts belong to an exception class, while those in textos_balanca are free functions
 * that a caller can put into a general BalancaException.
 */
#include "pesolino/src/balanca_exceptions.h"

// Shares the baud-rate text, so rewording that one changes this exception too.
QString BalancaNoDataAvailableException::texto() { return textos_balanca::baudRate(); }

BalancaNoDataAvailableException::BalancaNoDataAvailableException() : BalancaException(texto()) {}

QString LeituraBalancaErroPorta::texto()
{
    return QStringLiteral("Não foi possível iniciar a comunicação com a balança.\n\nVerifique:\n- Se a balança está conectada.\n"
                          "- Se a porta de comunicação está correta.");
}

LeituraBalancaErroPorta::LeituraBalancaErroPorta() : AppException(texto()) {}

// Joins both parts into the shown text, so "Erro" with "x1" ends in a second line holding "x1" in
// quotes, and also keeps them apart for callers that need the raw answer.
LeituraBalancaException::LeituraBalancaException(const QString& mensagem, const QString& valor)
    : AppException(mensagem + QStringLiteral("\nValor retornado pela balança: \"") + valor + QLatin1Char('"')),
      mensagem_(mensagem), valor_(valor)
{
}

LeituraBalancaPesoInstavelException::LeituraBalancaPesoInstavelException() : AppException(QStringLiteral("Peso instável")) {}

namespace textos_balanca {
QString baudRate()
{
    return QStringLiteral("Não foi possível interpretar a resposta da balança.\n\nVerifique:\n"
                          "- Se a velocidade de comunicação (baud rate) está correto.");
}
QString semPeso()
{
    return QStringLiteral("Não foi possível obter o peso da balança.\nVerifique se existe peso sobre a balança e tente novamente.");
}
QString configuracaoRecusada() { return QStringLiteral("Não foi possível configurar a porta de comunicação da balança."); }
QString falhaComunicacao() { return QStringLiteral("Falha na comunicação com a balança."); }
QString stopBitsNaoSuportados()
{
    return QStringLiteral("Os bits de parada selecionados não são suportados pela porta de comunicação.");
}
}  // namespace textos_balanca
