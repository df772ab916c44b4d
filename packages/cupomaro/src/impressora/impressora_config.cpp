/*
 * Builds the font command and turns a mode number into a command set. Each case overrides only the
 * fields in which that mode departs from the struct's defaults.
 */
#include "cupomaro/src/impressora/impressora_config.h"

namespace cupomaro {

QByteArray IImpressoraConfig::comandoDeFonteAdaptativo(bool negrito, bool dobroAltura,
                                                       bool dobroLargura) const
{
    QByteArray command("\x1b\x21", 2);
    // Bold with double height gives 8 + 16 = 24, or 25 on a condensed-font mode.
    command.append(bitsDeFonte(negrito, dobroAltura, dobroLargura));
    return command;
}

ImpressoraConfig::ImpressoraConfig(int modo)
{
    switch (modo) {
    case 1:  // modo1
        comandoInicializar = QByteArray("\x0a\x1b\x21\x01", 4);
        // Built by count, since a zero byte in a plain literal would end the string and leave it
        // empty.
        comandoCorte = QByteArray(1, '\0');
        modoImagem = QByteArray("\x33", 1);
        fonteCondensada = true;
        avancoLinhaAposFaixa = false;
        envioRapido = false;
        break;
    case 2:  // modo2
        envioRapido = false;
        break;
    case 3:  // elgin
        comandoCorte = QByteArray("\x1d\x56\x01", 3);
        break;
    case 4:  // pos
    case 6:  // modo3
        avancoLinhaAposFaixa = false;
        break;
    default:
        break;
    }
}

}  // namespace cupomaro
