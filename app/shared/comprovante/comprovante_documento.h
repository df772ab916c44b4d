#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/administrativo/impressora_config/impressora_config_dto.h"

namespace cupomaro {
class IComprovante;
class ImpressoraConfig;
}  // namespace cupomaro

// Base of every receipt document: the printer's mode picks the layout (the picture for POS,
// ESC/POS otherwise) and the command set; the subclass lays itself out and calls imprimir().
class ComprovanteDocumento {
public:
    ComprovanteDocumento(DadosEmpresaDto dadosEmpresa, ImpressoraConfigDto impressoraConfigDto, bool logoHabilitada = false);
    virtual ~ComprovanteDocumento();
    ComprovanteDocumento(const ComprovanteDocumento&) = delete;
    ComprovanteDocumento& operator=(const ComprovanteDocumento&) = delete;

    // Prints the current layout on the document's printer.
    QCoro::Task<bool> imprimir();

    DadosEmpresaDto dadosEmpresa;
    ImpressoraConfigDto impressoraConfigDto;
    std::unique_ptr<cupomaro::ImpressoraConfig> impressoraConfig;
    std::unique_ptr<cupomaro::IComprovante> comprovante;
    bool fonteAumentada = false;
    bool logoHabilitada = false;
    // Print points: sent on their address's own thread.
    bool filaPropria = false;
};
