#pragma once

#include <QCoro/QCoroFwd>

#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"

namespace cupomaro {
class IComprovante;
}

// The company's header on non-fiscal receipts: logo or name, CNPJ for a legal person, address,
// phone and the notice that the receipt is no fiscal document.
class ComprovanteCabecalhoBloco {
public:
    ComprovanteCabecalhoBloco(cupomaro::IComprovante& comprovante, const DadosEmpresaDto& dadosEmpresa, bool logoHabilitada,
                              bool aguardandoEmissao)
        : comprovante_(comprovante), empresa_(dadosEmpresa), logoHabilitada_(logoHabilitada), aguardandoEmissao_(aguardandoEmissao)
    {
    }
    QCoro::Task<void> build();

private:
    cupomaro::IComprovante& comprovante_;
    const DadosEmpresaDto& empresa_;
    bool logoHabilitada_;
    bool aguardandoEmissao_;
};

// Only the company's name or logo.
class ComprovanteCabecalhoSimplificadoNaoFiscalBloco {
public:
    ComprovanteCabecalhoSimplificadoNaoFiscalBloco(cupomaro::IComprovante& comprovante, const DadosEmpresaDto& dadosEmpresa,
                                                   bool logoHabilitada)
        : comprovante_(comprovante), empresa_(dadosEmpresa), logoHabilitada_(logoHabilitada)
    {
    }
    QCoro::Task<void> build();

private:
    cupomaro::IComprovante& comprovante_;
    const DadosEmpresaDto& empresa_;
    bool logoHabilitada_;
};
