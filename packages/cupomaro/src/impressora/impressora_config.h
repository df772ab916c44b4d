#pragma once

#include <QByteArray>

namespace cupomaro {

// The command set of one printer mode. Defaults are what most ESC/POS printers take.
struct IImpressoraConfig {
    QByteArray comandoInicializar = QByteArray("\x1b\x40", 2);
    QByteArray comandoAvancoLinha = QByteArray("\x0a", 1);
    QByteArray comandoCorte = QByteArray("\x1b\x6d", 2);
    QByteArray comandoImagem = QByteArray("\x1b\x2a", 2);
    QByteArray modoImagem = QByteArray("\x21", 1);
    bool fonteCondensada = false;
    bool avancoLinhaAposFaixa = true;
    bool envioRapido = true;

    // ESC ! n. Without flags it is the font reset.
    QByteArray comandoDeFonteAdaptativo(bool negrito = false, bool dobroAltura = false,
                                        bool dobroLargura = false) const;
    // The n of that command.
    char bitsDeFonte(bool negrito = false, bool dobroAltura = false, bool dobroLargura = false) const
    {
        return char((fonteCondensada ? 1 : 0) + (negrito ? 8 : 0) + (dobroAltura ? 16 : 0) + (dobroLargura ? 32 : 0));
    }

    virtual ~IImpressoraConfig() = default;
};

// Modes as stored in the printer settings: desabilitado 0, modo1 1, modo2 2, elgin 3, pos 4,
// modo3 6. Any other value keeps every default.
class ImpressoraConfig : public IImpressoraConfig {
public:
    explicit ImpressoraConfig(int modo = 0);
};

}  // namespace cupomaro
