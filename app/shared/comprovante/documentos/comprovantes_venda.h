#pragma once

#include <optional>

#include <QList>

#include "modules/administrativo/ponto_impressao_config/dtos/ponto_impressao_config_dto.h"
#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "shared/comprovante/comprovante_documento.h"

// The receipts that follow a sale. Each build() lays the receipt out on the document's layout
// and prints it.

class ComprovanteVendaNaoFiscal : public ComprovanteDocumento {
public:
    ComprovanteVendaNaoFiscal(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo, VendaDto venda,
                              std::optional<NotaFiscalDto> notaFiscal);
    QCoro::Task<void> build();
    // The layout alone, without printing.
    QCoro::Task<void> escrever();

private:
    VendaDto venda_;
    std::optional<NotaFiscalDto> nota_;
};

// The order for the kitchen or the attendance, on the printer it is given (a print point's, or
// the main one).
class ComprovantePedidoAtendimento : public ComprovanteDocumento {
public:
    ComprovantePedidoAtendimento(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo, VendaDto venda,
                                 QList<VendaItemDto> itens, QList<VendaItemComposicaoDto> composicoes,
                                 std::optional<PontoImpressaoConfigDto> pontoImpressao);
    QCoro::Task<void> build();

private:
    VendaDto venda_;
    QList<VendaItemDto> itens_;
    QList<VendaItemComposicaoDto> composicoes_;
    std::optional<PontoImpressaoConfigDto> ponto_;
};

// Product tickets: one per unit of an item sold by the unit, in jobs of at most ten.
class ComprovanteTicket : public ComprovanteDocumento {
public:
    static constexpr int kTicketsPorImpressao = 10;

    ComprovanteTicket(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo, std::optional<VendaItemDto> item,
                      QString codigoVenda);
    QCoro::Task<void> build();
    // The tickets of the compositions in one job; a composition given twice prints once.
    QCoro::Task<void> buildMultissabor(QList<VendaItemComposicaoDto> composicoes);

    // How many tickets each job of an item prints: a fraction on a unit without decimals is
    // taken upwards, so 2.5 UN gives 3.
    static QList<int> ticketsPorImpressao(double qtd);

private:
    QCoro::Task<void> cabecalho();
    void rodape();
    void linhaGrande(const QString& texto);

    std::optional<VendaItemDto> item_;
    QString codigoVenda_;
};

class ComprovanteNumeroAtendimento : public ComprovanteDocumento {
public:
    ComprovanteNumeroAtendimento(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo, VendaDto venda);
    QCoro::Task<void> build();

private:
    VendaDto venda_;
};

class ComprovanteCancelamento : public ComprovanteDocumento {
public:
    ComprovanteCancelamento(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo, VendaDto venda,
                            std::optional<NotaFiscalDto> notaFiscal);
    QCoro::Task<void> build();

private:
    VendaDto venda_;
    std::optional<NotaFiscalDto> nota_;
};

// The printer test page, on the settings under test.
class ComprovanteTeste : public ComprovanteDocumento {
public:
    using ComprovanteDocumento::ComprovanteDocumento;
    QCoro::Task<void> build();
};
