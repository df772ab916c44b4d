/*
 * Declares the payment receipts as documents that get all their data at construction and do their
 * work in a build() that takes no arguments. Company, printer settings and logo flag are
 * parameters of each constructor, followed by what that receipt is about. Because build() is a
 * member coroutine and reaches the stored fields through the object, the document must stay alive
 * until the returned task has finished.
 */
#pragma once

#include <QList>

#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "shared/comprovante/comprovante_documento.h"

// The receipts about payments: PIX, the PIX QR code to be paid, a terminal's card transaction,
// store-credit settlements and the store-credit booklet.

class ComprovantePix : public ComprovanteDocumento {
public:
    ComprovantePix(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo, VendaDto venda,
                   QList<VendaFormaPagamentoDto> pagamentos);
    QCoro::Task<void> build();

private:
    VendaDto venda_;
    // Passed beside the sale, so the caller decides which payments the receipt is given.
    QList<VendaFormaPagamentoDto> pagamentos_;
};

class ComprovanteQrCodePix : public ComprovanteDocumento {
public:
    ComprovanteQrCodePix(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo, QString payload, int quantidade,
                         int posicao, QString valor);
    QCoro::Task<void> build();

private:
    QString payload_;
    int quantidade_;
    int posicao_;
    // The amount arrives as text, so its format is settled before construction.
    QString valor_;
};

// Fails with "Transação não informada" for a payment without transaction.
class ComprovanteTransacaoPOS : public ComprovanteDocumento {
public:
    ComprovanteTransacaoPOS(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo, VendaFormaPagamentoDto pagamento);
    QCoro::Task<void> build();

private:
    VendaFormaPagamentoDto pagamento_;
};

class ComprovanteRecebimento : public ComprovanteDocumento {
public:
    ComprovanteRecebimento(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo, VendaDto venda);
    QCoro::Task<void> build();

private:
    VendaDto venda_;
};

class ComprovanteCrediario : public ComprovanteDocumento {
public:
    ComprovanteCrediario(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo, VendaDto venda,
                         QList<ContaPagarReceberDto> contas);
    QCoro::Task<void> build();

private:
    VendaDto venda_;
    QList<ContaPagarReceberDto> contas_;
};
