#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/administrativo/impressora_config/impressora_config_dto.h"
#include "modules/administrativo/ponto_impressao_config/dtos/ponto_impressao_config_dto.h"
#include "modules/nota_fiscal/nota_fiscal_erros.h"
#include "modules/pdv/submodules/venda/dtos/enum_forma_pagamento.h"

struct ContaPagarReceberDto;
struct FechamentoCaixaDto;
struct NotaFiscalDto;
struct VendaDto;
struct VendaFormaPagamentoDto;
struct VendaItemComposicaoDto;
struct VendaItemDto;
struct RegistroS2MesaContaDeClienteAbertasPAFNFCeDto;
struct RegistroTransferenciasEntreMesasPAFNFCeDto;

// Replace the company and printer lookups of one print when given.
struct ComprovanteOpcoes {
    std::optional<DadosEmpresaDto> dadosEmpresa;
    std::optional<ImpressoraConfigDto> impressoraConfig;
};

// The two switches of the NF-e settings the automatic receipts read.
struct NfeConfigImpressao {
    bool isNfcHabilitada = false;
    bool imprimirComprovanteNaoFiscal = false;
};

// What a run of the automatic receipts has printed: a retry given the same record sends only
// the receipts and the print points' orders not yet printed.
struct ImpressoesAutomaticasProgresso {
    QSet<QString> etapas;
    QSet<QString> pontosImpressao;
    bool pedidoPrincipal = false;
};

// Every thermal receipt of the system. Each operation finds the printer ("Impressora não
// configurada.") and the company ("Dados da empresa não encontrados."), builds its document and
// prints it; printer errors pass unchanged. `logo` is the receipt settings' logo switch.
class IComprovanteService {
public:
    virtual ~IComprovanteService() = default;

    virtual bool temImpressoraHabilitada() = 0;
    // A live print point with printing on exists.
    virtual bool temPontoImpressaoConfigurado() = 0;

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
    // The PAF-NFC-e reports of the open tables and tabs and of the transfers between them.
    virtual QCoro::Task<void> imprimirMesasAbertasPAFNFCe(std::vector<RegistroS2MesaContaDeClienteAbertasPAFNFCeDto> mesasAbertas,
                                                          bool logo) = 0;
    virtual QCoro::Task<void> imprimirTransferenciasEntreMesasPAFNFCe(
        std::vector<RegistroTransferenciasEntreMesasPAFNFCeDto> transferencias, bool logo) = 0;
    // A test order on the point's own printer, whatever the main printer says.
    virtual QCoro::Task<void> imprimirTestePontoImpressao(bool logo, PontoImpressaoConfigDto pontoImpressao) = 0;

    // The kitchen or attendance order: one per enabled print point with items of its own (all
    // points served side by side), or one on the main printer when there are no points. Only
    // the new items unless `imprimirTodosOsItens`.
    virtual QCoro::Task<void> imprimirPedidoAtendimento(VendaDto venda, bool logo, bool imprimirTodosOsItens = false,
                                                        std::shared_ptr<ImpressoesAutomaticasProgresso> progresso = nullptr) = 0;
    virtual bool temImpressaoAutomaticaDoPedidoParaRealizar(bool habilitadoPedidoAtendimento, const VendaDto& pedido) = 0;
    // Whether impressoesAutomaticas is expected to print anything.
    virtual bool temImpressoesAutomaticas(EnumModelo modelo, std::optional<NfeConfigImpressao> nfe, bool emitirNota,
                                          const VendaDto& venda, const VendaDto& pedido) = 0;
    // The receipts a finished sale prints by itself, in their fixed order; `venda` as saved,
    // `pedido` as it was before (its new records carry no creation time).
    virtual QCoro::Task<void> impressoesAutomaticas(std::optional<NfeConfigImpressao> nfe, std::optional<NotaFiscalDto> nota,
                                                    QList<ContaPagarReceberDto> contas, VendaDto venda, VendaDto pedido,
                                                    std::shared_ptr<ImpressoesAutomaticasProgresso> progresso = nullptr) = 0;
};
