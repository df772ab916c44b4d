#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "shared/reports/pdf/receipt/receipt.h"

class RecebimentoPagamentoStore;
struct PdfReportTableGroup;

// One line of the booklet's table: the document in a 150 pt box, the due date, the value.
class CarnePagamentoTableRow {
public:
    CarnePagamentoTableRow(QString documento, QString vencimento, QString valor)
        : documento_(std::move(documento)), vencimento_(std::move(vencimento)), valor_(std::move(valor))
    {
    }
    ReceiptPdf::BlocoPtr build() const;

private:
    QString documento_, vencimento_, valor_;
};

class CarnePagamentoBody {
public:
    CarnePagamentoBody(const VendaDto& venda, const std::vector<ContaPagarReceberDto>& contas) : venda_(venda), contas_(contas) {}
    ReceiptPdf::Blocos build() const;

private:
    const VendaDto& venda_;
    const std::vector<ContaPagarReceberDto>& contas_;
};

// The store-credit booklet of a sale, "carne_crediario_venda_n<sale number>.pdf".
class ReceiptCarnePagamento : public Receipt {
public:
    ReceiptCarnePagamento(DadosEmpresaDto empresa, VendaDto venda, std::vector<ContaPagarReceberDto> contas, Ambiente ambiente = {})
        : Receipt(std::move(empresa), std::move(ambiente)), venda_(std::move(venda)), contas_(std::move(contas))
    {
    }

protected:
    ReceiptPdf::Blocos body() const override { return CarnePagamentoBody(venda_, contas_).build(); }
    QString fileName(const QDateTime&) const override;

private:
    VendaDto venda_;
    std::vector<ContaPagarReceberDto> contas_;
};

// One settled instalment: document, due date, original value, interest, fine, value.
class RecebimentoPagamentoBloco {
public:
    explicit RecebimentoPagamentoBloco(const RecebimentoPagamentoDto& recebimento) : recebimento_(recebimento) {}
    ReceiptPdf::BlocoPtr build() const;

private:
    const RecebimentoPagamentoDto& recebimento_;
};

class RecebimentoBody {
public:
    explicit RecebimentoBody(const VendaDto& venda) : venda_(venda) {}
    ReceiptPdf::Blocos build() const;

private:
    const VendaDto& venda_;
};

// The receipt of the instalments settled with a sale, "recebimento_venda_n<id>.pdf".
class ReceiptRecebimento : public Receipt {
public:
    ReceiptRecebimento(DadosEmpresaDto empresa, VendaDto venda, Ambiente ambiente = {})
        : Receipt(std::move(empresa), std::move(ambiente)), venda_(std::move(venda))
    {
    }

protected:
    ReceiptPdf::Blocos body() const override { return RecebimentoBody(venda_).build(); }
    QString fileName(const QDateTime&) const override;

private:
    VendaDto venda_;
};

// The per-customer group headings of the receivables PDF: the customer's name, principal
// address, phone and e-mail over that customer's settlements.
class CabecalhoClienteWidget {
public:
    using Grupo = std::pair<QString, std::vector<const RecebimentoPagamentoStore*>>;
    using Linha = std::function<std::vector<QVariant>(const RecebimentoPagamentoStore&)>;

    // The groups in the caller's order; `linha` gives the table row of one settlement.
    CabecalhoClienteWidget(std::vector<Grupo> grupos, Linha linha) : grupos_(std::move(grupos)), linha_(std::move(linha)) {}
    std::vector<PdfReportTableGroup> build() const;

private:
    std::vector<Grupo> grupos_;
    Linha linha_;
};
