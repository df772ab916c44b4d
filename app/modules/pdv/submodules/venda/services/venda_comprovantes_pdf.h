/*
 * Implements the receipt interface that VendaCompartilhamento calls, using one Receipt::Ambiente
 * for all four documents.
 */
#pragma once

#include "modules/pdv/submodules/venda/services/venda_compartilhamento.h"
#include "shared/reports/pdf/receipt/receipt.h"

// The sale's non-fiscal PDF documents, each written to the temporary folder. Safe on a worker.
class VendaComprovantesPdf : public IVendaComprovantesPdf {
public:
    // With no argument, the receipts work with a default Ambiente.
    explicit VendaComprovantesPdf(Receipt::Ambiente ambiente = {}) : ambiente_(std::move(ambiente)) {}
    QString comprovanteNaoFiscal(const DadosEmpresaDto& empresa, const VendaDto& venda) override;
    QString conferencia(const DadosEmpresaDto& empresa, const VendaDto& venda) override;
    QString recebimento(const DadosEmpresaDto& empresa, const VendaDto& venda) override;
    QString carne(const DadosEmpresaDto& empresa, const VendaDto& venda, const std::vector<ContaPagarReceberDto>& contas) override;

private:
    // Set at construction and passed to every receipt, so documents from one instance share it.
    Receipt::Ambiente ambiente_;
};
