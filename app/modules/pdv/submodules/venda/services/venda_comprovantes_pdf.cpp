/*
 * Each method builds the matching receipt object from the sale data and ambiente_, and returns
 * what its generate() gives: the path that the sharing code then renames.
 */
#include "modules/pdv/submodules/venda/services/venda_comprovantes_pdf.h"

#include "shared/reports/pdf/receipt/receipt_caixa.h"
#include "shared/reports/pdf/receipt/receipt_crediario.h"
#include "shared/reports/pdf/receipt/receipt_venda.h"

QString VendaComprovantesPdf::comprovanteNaoFiscal(const DadosEmpresaDto& empresa, const VendaDto& venda)
{
    return ReceiptComprovanteNaoFiscalVenda(empresa, venda, ambiente_).generate();
}

QString VendaComprovantesPdf::conferencia(const DadosEmpresaDto& empresa, const VendaDto& venda)
{
    return ReceiptConferencia(empresa, venda, ambiente_).generate();
}

QString VendaComprovantesPdf::recebimento(const DadosEmpresaDto& empresa, const VendaDto& venda)
{
    return ReceiptRecebimento(empresa, venda, ambiente_).generate();
}

// Unlike the others, this one also needs the contas; generateFiles calls it only when that list is
// not empty.
QString VendaComprovantesPdf::carne(const DadosEmpresaDto& empresa, const VendaDto& venda, const std::vector<ContaPagarReceberDto>& contas)
{
    return ReceiptCarnePagamento(empresa, venda, contas, ambiente_).generate();
}
