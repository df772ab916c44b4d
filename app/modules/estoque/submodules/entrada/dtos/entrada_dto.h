#pragma once

#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>

#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/dtos/nota_fiscal_compra_produto_dto.h"
#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/dtos/produto_fornecedor_dto.h"
#include "modules/estoque/submodules/nota_fiscal_compra/dtos/nota_fiscal_compra_dto.h"
#include "modules/fornecedor/dtos/fornecedor_dto.h"
#include "modules/produto/dtos/produto_dto.h"

// Kind of a stock entry; the numbers are stored and sent to the cloud.
enum class EnumTipoEntrada { manual = 1, notaFiscalCompra = 2 };
std::optional<EnumTipoEntrada> tipoEntradaByValue(std::optional<qint64> value);
QString descricaoTipoEntrada(EnumTipoEntrada tipo);

// How an item's product was linked, for the usage event of the finalisation; memory only.
struct EntradaItemAnalytics {
    bool vinculadoAutomaticamente = false;
    bool vinculadoManualmente = false;
    bool vinculado() const { return vinculadoAutomaticamente || vinculadoManualmente; }
    bool operator==(const EntradaItemAnalytics&) const = default;
};

// Fresh common fields: a new UUID v1, no times.
BaseDtoFields novaBaseEntrada();

struct EntradaItemDto {
    BaseDtoFields base = novaBaseEntrada();
    QString idEntrada;
    double quantidade = 0;
    double precoCusto = 0;
    double precoCustoTotal = 0;
    std::optional<QString> numeroItemNotaFiscal;
    // The invoice line and the supplier link it was matched with: memory only, never stored.
    std::optional<NotaFiscalCompraProdutoDto> notaFiscalCompraProduto;
    std::optional<ProdutoDto> produto;
    std::optional<ProdutoFornecedorDto> produtoFornecedor;
    EntradaItemAnalytics analytics;

    // "Identificador da entrada não informado." for none.
    void setParentId(const std::optional<QString>& id);
    // The product's barcode equal to the invoice line's taxable GTIN, else that GTIN; none
    // without invoice line.
    std::optional<QString> codigoBarras() const;
};

struct EntradaDto {
    BaseDtoFields base = novaBaseEntrada();
    QDateTime dataHora;
    std::optional<FornecedorDto> fornecedor;
    std::optional<NotaFiscalCompraDto> notaFiscalCompra;
    EnumTipoEntrada tipoEntrada = EnumTipoEntrada::manual;
    std::vector<EntradaItemDto> itens;
};

// One row of the entry list.
struct EntradaSimpleDto {
    QString idEntrada;
    QDateTime dataHora;
    QString nomeFantasia;
    double valorTotal = 0;
};
