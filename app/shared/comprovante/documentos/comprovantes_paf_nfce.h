/*
 * Declares two printable reports on top of ComprovanteDocumento, each taking the company, printer
 * settings and logo flag plus its own list of records.
 */
#pragma once

#include <vector>

#include <qcoro/qcorotask.h>

#include "modules/administrativo/paf/dtos/registro_paf_nfce_dtos.h"
#include "shared/comprovante/comprovante_documento.h"

// The PAF-NFC-e reports of the tables and tabs open now and of the items moved between them.
class ComprovanteMesasAbertasPAFNFCe : public ComprovanteDocumento {
public:
    ComprovanteMesasAbertasPAFNFCe(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo,
                                   std::vector<RegistroS2MesaContaDeClienteAbertasPAFNFCeDto> mesasAbertas);
    // The coroutine goes on reading the members after it suspends, so the document must stay alive
    // until this task has finished.
    QCoro::Task<void> build();

private:
    std::vector<RegistroS2MesaContaDeClienteAbertasPAFNFCeDto> mesasAbertas_;
};

class ComprovanteTransferenciasEntreMesasPAFNFCe : public ComprovanteDocumento {
public:
    ComprovanteTransferenciasEntreMesasPAFNFCe(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo,
                                               std::vector<RegistroTransferenciasEntreMesasPAFNFCeDto> transferencias);
    QCoro::Task<void> build();

private:
    std::vector<RegistroTransferenciasEntreMesasPAFNFCeDto> transferencias_;
};
