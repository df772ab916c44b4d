#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/administrativo/impressora_config/impressora_config_dto.h"
#include "modules/pdv/submodules/venda/dtos/enum_forma_pagamento.h"

struct ContaPagarReceberDto;
struct FechamentoCaixaDto;
struct NotaFiscalDto;
struct VendaDto;
struct VendaFormaPagamentoDto;

// Replace the company and printer lookups of one print when given.
struct ComprovanteOpcoes {
    std::optional<DadosEmpresaDto> dadosEmpresa;
    std::optional<ImpressoraConfigDto> impressoraConfig;
};

// Every thermal receipt of the system. Each operation finds the printer ("Impressora não
// configurada.") and the company ("Dados da empresa não encontrados."), builds its document and
// prints it; printer errors pass unchanged. `logo` is the receipt settings' logo switch.
class IComprovanteService {
public:
    virtual ~IComprovanteService() = default;

    virtual bool temImpressoraHabilitada() = 0;

    virtual QCoro::Task<void> imprimirVendaNaoFiscal(VendaDto venda, std::optional<NotaFiscalDto> nota, bool logo,
                                                     ComprovanteOpcoes opcoes = {}) = 0;
    // Only deliveries and attendances.
    virtual QCoro::Task<void> imprimirConferencia(VendaDto venda, std::optional<NotaFiscalDto> nota, bool logo) = 0;
    virtual QCoro::Task<void> imprimirTicket(VendaDto venda, bool logo, ComprovanteOpcoes opcoes = {}) = 0;
    // Only a sale with an attendance number.
    virtual QCoro::Task<void> imprimirNumeroAtendimento(VendaDto venda, bool logo, ComprovanteOpcoes opcoes = {}) = 0;
    virtual QCoro::Task<void> imprimirCrediario(VendaDto venda, QList<ContaPagarReceberDto> contas, bool logo,
                                                ComprovanteOpcoes opcoes = {}) = 0;
    virtual QCoro::Task<void> imprimirRecebimento(VendaDto venda, bool logo, ComprovanteOpcoes opcoes = {}) = 0;
    virtual QCoro::Task<void> imprimirComprovantePix(VendaDto venda, QList<VendaFormaPagamentoDto> pagamentos, bool logo,
                                                     ComprovanteOpcoes opcoes = {}) = 0;
    virtual QCoro::Task<void> imprimirComprovanteTransacaoPOS(VendaFormaPagamentoDto pagamento, bool logo) = 0;
    virtual QCoro::Task<void> imprimirQrCodePix(QString payload, int quantidadePix, int posicao, QString valor, bool logo) = 0;
    // The cancellation, then the PIX receipt when the sale has a live PIX payment.
    virtual QCoro::Task<void> imprimirCancelamento(VendaDto venda, std::optional<NotaFiscalDto> nota, bool logo) = 0;
    virtual QCoro::Task<void> imprimirFechamentoCaixa(FechamentoCaixaDto fechamento, std::optional<QString> nomeDispositivo,
                                                      bool logo) = 0;
    virtual QCoro::Task<void> imprimirConferenciaDeCaixa(FechamentoCaixaDto fechamento, EnumFormaPagamento forma,
                                                         std::optional<QString> nomeDispositivo, bool logo) = 0;
    // `valor` negative for a withdrawal.
    virtual QCoro::Task<void> imprimirSangriaSuprimento(double valor, std::optional<QString> observacao, bool logo) = 0;
    virtual QCoro::Task<void> imprimirCancelamentoSangriaSuprimento(double valor, std::optional<QString> motivo, bool logo) = 0;
    // The NFC-e's DANFE of the note: twice in offline contingency (consumer's, then the
    // establishment's copy), otherwise once. A sent XML that is no readable batch fails before
    // anything prints.
    virtual QCoro::Task<void> imprimirDANFE(NotaFiscalDto nota, bool logo, std::optional<int> numeroAtendimento = std::nullopt,
                                            std::optional<QString> observacao = std::nullopt) = 0;
    // On the given, possibly unsaved, printer settings; the logo on.
    virtual QCoro::Task<void> imprimirTeste(ImpressoraConfigDto impressora) = 0;
};
