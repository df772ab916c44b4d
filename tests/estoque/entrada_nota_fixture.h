/*
 * Prepares both sides of matching a supplier invoice to products: an invoice in memory and the
 * catalogue rows its lines can be matched with. Det renders one line as XML, and nota() joins such
 * lines into a zipped, pending invoice that it returns without saving. inserirProduto() and
 * salvarLink() do write to the database. Invoice and links share kFornecedor unless a test names
 * another supplier, so a link saved with the defaults belongs to the issuer of the invoice.
 */
#pragma once

#include <QString>

#include "estoque_fixture.h"
#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/repositories/produto_fornecedor_repository_local.h"
#include "modules/estoque/submodules/nota_fiscal_compra/dtos/nota_fiscal_compra_dto.h"
#include "shared/sqflite/sqflite_helper.h"

// Invoices, products, barcodes and supplier links for the invoice-to-entry tests and bench.
namespace entrada_nota_teste {

inline const QString kFornecedor = QStringLiteral("12345678000199");

// The fields are text because they are pasted into the XML as they stand, so numbers need a
// decimal point. The first three have no default and must come from the test.
struct Det {
    QString nItem;
    QString cProd;
    QString cEANTrib;  // "SEM GTIN" for none
    QString uCom = QStringLiteral("CX");
    QString qCom = QStringLiteral("1");
    QString uTrib = QStringLiteral("UN");
    QString qTrib = QStringLiteral("1");
    QString vProd = QStringLiteral("10.00");
    QString xProd = QStringLiteral("Produto da nota");
    QString orig = QStringLiteral("0");

    QString xml() const
    {
        // The values go in unescaped and must already be valid XML text. cEAN is fixed at "SEM
        // GTIN", so a line's barcode can only come from cEANTrib.
        return QStringLiteral("<det nItem=\"%1\"><prod><cProd>%2</cProd><cEAN>SEM GTIN</cEAN><xProd>%3</xProd><NCM>04012010</NCM>"
                              "<CEST>1700100</CEST><CFOP>5102</CFOP><uCom>%4</uCom><qCom>%5</qCom><vProd>%6</vProd>"
                              "<cEANTrib>%7</cEANTrib><uTrib>%8</uTrib><qTrib>%9</qTrib><indTot>1</indTot></prod>")
                   .arg(nItem, cProd, xProd, uCom, qCom, vProd, cEANTrib, uTrib, qTrib) +
               QStringLiteral("<imposto><ICMS><ICMS00><orig>%1</orig><CST>00</CST></ICMS00></ICMS></imposto></det>").arg(orig);
    }
};

// A pending invoice of the supplier with these items, its XML zipped as stored.
inline NotaFiscalCompraDto nota(const std::vector<Det>& dets, const QString& id = QStringLiteral("nf-1"))
{
    estoque_teste::NfeXml x;
    // Drops whatever lines NfeXml starts with, so the invoice holds just the given ones.
    x.dets.clear();
    for (const Det& d : dets) x.dets += d.xml();
    NotaFiscalCompraDto n = NotaFiscalCompraDto::novo(id);
    // Clears what novo() put in the base fields; only the id is set again.
    n.base = BaseDtoFields{};
    n.base.id = id;
    n.chaveAcesso = x.chave;
    n.cpfCnpjFornecedor = kFornecedor;
    n.nomeFornecedor = QStringLiteral("Serra Azul");
    n.situacao = EnumSituacaoNotaFiscalCompra::entradaPendente;
    // The plain XML goes in first because the next call zips this same field in place.
    n.xmlCompactado = x.xml().toUtf8();
    compactarXmlNotaFiscalCompra(n);
    return n;
}

// A product on the seeded unit, group and subgroup, with these barcodes.
inline void inserirProduto(Database& db, const QString& id, const QStringList& barras = {}, const QString& descricao = {},
                           const QString& unidade = QStringLiteral("UN"))
{
    // The unit is found by its description, so it must be seeded; the code is the row count plus
    // one, 1 in an empty table.
    db.execute(QStringLiteral("INSERT INTO produto (id_produto, data_hora_criado, descricao, id_prod_unidade, id_prod_subgrupo, "
                              "id_prod_grupo, origem_mercadoria, codigo_produto, qtd_estoque) VALUES (?, '2026-01-01T10:00:00.000', ?, "
                              "(SELECT id_prod_unidade FROM prod_unidade WHERE descricao = ? LIMIT 1), "
                              "(SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1), (SELECT id_prod_grupo FROM prod_grupo LIMIT 1), "
                              "0, (SELECT COUNT(*) + 1 FROM produto), 0)"),
               {id, descricao.isEmpty() ? id : descricao, unidade});
    // Numbers the barcode ids within the product: p1-cb0, p1-cb1.
    int n = 0;
    for (const QString& b : barras)
        db.execute(QStringLiteral("INSERT INTO prod_cod_barras (id_prod_cod_barras, data_hora_criado, codigo_barra, id_produto) "
                                  "VALUES (?, '2026-01-01T10:00:00.000', ?, ?)"),
                   {id + QStringLiteral("-cb") + QString::number(n++), b, id});
}

inline ProdutoFornecedorDto salvarLink(const QString& idProduto, const QString& unidade, double fator,
                                       std::optional<QString> codigo = std::nullopt, const QString& fornecedor = kFornecedor)
{
    ProdutoFornecedorDto l = ProdutoFornecedorDto::novo(fornecedor, idProduto, unidade, fator, std::move(codigo));
    ProdutoFornecedorRepositoryLocal().save(l);
    return l;
}

}  // namespace entrada_nota_teste
