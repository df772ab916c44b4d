#pragma once

#include <QByteArray>

#include <QCoro/QCoroFwd>

#include "cupomaro/src/class/dados_cabecalho.h"

namespace cupomaro {

class IComprovante;

// The header of a receipt: logo or name, the document, the address; the fiscal form for the
// consumer's note, the other with the notice that it is no fiscal document. Writes lines only.
class CabecalhoBloco {
public:
    struct Opcoes {
        DadosCabecalho dados;
        QByteArray logo;  // encoded picture; empty for none
        bool fiscal = false;
        bool logoHabilitada = false;
        bool aguardandoEmissao = false;
    };
    CabecalhoBloco(IComprovante& comprovante, Opcoes opcoes) : comprovante_(comprovante), o_(std::move(opcoes)) {}

    QCoro::Task<void> build();

private:
    IComprovante& comprovante_;
    Opcoes o_;
};

}  // namespace cupomaro
