/*
 * Ties a receipt's layout to the printer it goes to. The constructor replaces absent settings with
 * defaults and picks the layout class, and imprimir hands both to a print service and waits for
 * it. The true it returns only says that the service finished without throwing.
 */
#include "shared/comprovante/comprovante_documento.h"

#include "cupomaro/src/comprovante.h"
#include "cupomaro/src/comprovante_imagem.h"
#include "shared/comprovante/impressao_comprovante_service.h"

ComprovanteDocumento::ComprovanteDocumento(DadosEmpresaDto empresa, ImpressoraConfigDto dto, bool logo)
    : dadosEmpresa(std::move(empresa)), impressoraConfigDto(std::move(dto)), logoHabilitada(logo)
{
    // A printer with no mode set counts as disabled, and one with no column count gets 48.
    const int modo = static_cast<int>(impressoraConfigDto.configuracao.value_or(EnumPrinterMode::desabilitado));
    // Built before the layout, because either layout class is constructed with it.
    impressoraConfig = std::make_unique<cupomaro::ImpressoraConfig>(modo);
    const int colunas = impressoraConfigDto.numeroColunas.value_or(48);
    if (impressoraConfigDto.configuracao == EnumPrinterMode::pos)
        comprovante = std::make_unique<cupomaro::ComprovanteImagem>(colunas, *impressoraConfig);
    else
        comprovante = std::make_unique<cupomaro::Comprovante>(colunas, *impressoraConfig);
    fonteAumentada = impressoraConfigDto.aumentarFonteImpressao.value_or(false);
}

// Defined here because the header only forward-declares the types held by unique_ptr, and deleting
// them needs their full definitions.
ComprovanteDocumento::~ComprovanteDocumento() = default;

QCoro::Task<bool> ComprovanteDocumento::imprimir()
{
    // The service lives in the coroutine frame and works on this document's members, so the
    // document must stay alive until the task ends.
    ImpressaoComprovanteService servico(*comprovante, impressoraConfigDto, *impressoraConfig);
    servico.setFilaPropria(filaPropria);
    QCoro::Task<void> imprimindo = servico.imprimir();
    co_await std::move(imprimindo);
    co_return true;
}
