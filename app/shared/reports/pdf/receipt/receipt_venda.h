#pragma once

#include <memory>
#include <optional>

#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "shared/reports/pdf/receipt/receipt.h"

// One line of the items table: description, quantity, unit, unit value, total value. The
// four value columns of one table share their widths.
class ReceiptVendaTableRow {
public:
    struct Colunas;
    ReceiptVendaTableRow(std::shared_ptr<Colunas> colunas, QString descricao, QString qtd, QString unidade, QString valorUnitario,
                         QString valorTotal, bool header = false);
    ReceiptPdf::BlocoPtr build() const;
    // The columns of a new table.
    static std::shared_ptr<Colunas> novaTabela();

private:
    std::shared_ptr<Colunas> colunas_;
    QString descricao_;
    int indice_;
};

// A label (with its 10 pt subtitle line under it) on the left and a value on the right.
class ReceiptVendaSpacedRow {
public:
    ReceiptVendaSpacedRow(QString label, QString value, std::optional<QString> subtitle = std::nullopt, bool bold = false, bool small = false)
        : label_(std::move(label)), value_(std::move(value)), subtitle_(std::move(subtitle)), bold_(bold), small_(small)
    {
    }
    ReceiptPdf::BlocoPtr build() const;

private:
    QString label_;
    QString value_;
    std::optional<QString> subtitle_;
    bool bold_;
    bool small_;
};

// The sale's items: merged as receipts merge them, with discounts, add-ons, flavours and notes.
class ReceiptVendaPdfWidget {
public:
    explicit ReceiptVendaPdfWidget(const VendaDto& venda) : venda_(venda) {}
    // Throws when an item's composition is missing from the sale.
    ReceiptPdf::Blocos build() const;

private:
    const VendaDto& venda_;
};

// Subtotal, fees, discount, total, the payments and the change.
class ReceiptVendaTotais {
public:
    explicit ReceiptVendaTotais(const VendaDto& venda) : venda_(venda) {}
    ReceiptPdf::Blocos build() const;

private:
    const VendaDto& venda_;
};

class ComprovanteNaoFiscalBody {
public:
    explicit ComprovanteNaoFiscalBody(const VendaDto& venda) : venda_(venda) {}
    ReceiptPdf::Blocos build() const;

private:
    const VendaDto& venda_;
};

// The non-fiscal sale receipt, "venda_n<id>.pdf".
class ReceiptComprovanteNaoFiscalVenda : public Receipt {
public:
    ReceiptComprovanteNaoFiscalVenda(DadosEmpresaDto empresa, VendaDto venda, Ambiente ambiente = {})
        : Receipt(std::move(empresa), std::move(ambiente)), venda_(std::move(venda))
    {
    }

protected:
    ReceiptPdf::Blocos body() const override { return ComprovanteNaoFiscalBody(venda_).build(); }
    QString fileName(const QDateTime&) const override;
    std::optional<QString> observacaoRodape() const override;

private:
    VendaDto venda_;
};

namespace ReceiptPdf {
// The title of a sale's document, the attendance number when there is one and the customer.
void tituloEClienteDaVenda(Blocos& out, const QString& titulo, const VendaDto& venda, bool mostrarEndereco);
}  // namespace ReceiptPdf

namespace ReceiptVendaTextos {
// The shortest decimal form with a comma: 2, 1,5, 0,255.
QString quantidade(double qtd);
}  // namespace ReceiptVendaTextos
