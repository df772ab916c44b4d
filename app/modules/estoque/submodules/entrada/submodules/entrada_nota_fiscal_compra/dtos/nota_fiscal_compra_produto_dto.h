#pragma once

#include <memory>
#include <optional>

#include <QString>

namespace fiskaro {
class Det;
}

// Read-only view of one item of a supplier's NF-e, as a stock entry sees it. Every value is read
// from the item on each call: a missing element or a text that is no number reads 0, a missing
// text reads empty. Copies share the item.
class NotaFiscalCompraProdutoDto {
public:
    NotaFiscalCompraProdutoDto(const fiskaro::Det& det, QString cpfCnpjFornecedor);

    const fiskaro::Det& det() const { return *det_; }
    // The issuer's CPF/CNPJ as the invoice record holds it.
    QString cpfCnpjFornecedor;

    std::optional<QString> numeroItem() const;
    QString descricao() const;
    // The supplier's own product code.
    std::optional<QString> codigoProduto() const;
    QString ncm() const;
    QString cest() const;
    QString exTipi() const;
    QString unidade() const;
    QString unidadeTrib() const;
    double qtd() const;
    double qtdTrib() const;
    double valorProduto() const;
    double valorFrete() const;
    double valorSeguro() const;
    double valorDesconto() const;
    double valorOutrasDespesas() const;
    double valorIPI() const;
    double valorICMSST() const;
    std::optional<int> origemMercadoria() const;
    // The taxable unit's GTIN; empty for "SEM GTIN" in any letter case.
    QString eanTrib() const;
    // "Não informado" for an empty GTIN.
    QString eanTribDisplay() const;
    int qtdCasasDecimais() const;
    // "1.234,5 CX".
    QString qtdDisplay() const;
    // Cost of the whole line: product, freight, insurance, other expenses, ICMS-ST and IPI, less
    // the discount.
    double precoCusto() const;

private:
    std::shared_ptr<const fiskaro::Det> det_;
};
