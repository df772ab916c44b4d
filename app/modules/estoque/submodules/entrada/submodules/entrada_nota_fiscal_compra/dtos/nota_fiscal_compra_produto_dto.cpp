/*
 * Reads the fields of one NF-e item on demand and hands them over as plain text and numbers. The
 * constructor copies the parsed item into shared, immutable storage, and the getters go back to
 * that copy instead of keeping results. Fields of prod pass through two local macros that first
 * test for a missing element, while the tax values walk down imposto level by level. Cost and
 * display values are built from the other getters and so inherit their zero or empty fallbacks.
 */
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/dtos/nota_fiscal_compra_produto_dto.h"

#include "fiskaro/src/nfe/det.h"
#include "modules/estoque/submodules/nota_fiscal_compra/dtos/nota_fiscal_compra_dto.h"
#include "shared/utils/numero_externo.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// The layout's reading of a decimal; what it refuses (a sign, an exponent, "inf") reads 0, as
// an absent value does. The import refused such an invoice already.
double numeroProd(const fiskaro::Texto& t, NumeroExterno::CampoNFe campo = NumeroExterno::kValorNFe)
{
    if (!t) return 0;
    return NumeroExterno::decimalNFe(*t, campo).value_or(0);
}

}  // namespace

// Copying the item here lets the view outlive the invoice it was taken from.
NotaFiscalCompraProdutoDto::NotaFiscalCompraProdutoDto(const fiskaro::Det& det, QString cpfCnpj)
    : cpfCnpjFornecedor(std::move(cpfCnpj)), det_(std::make_shared<const fiskaro::Det>(det))
{
}

#define QUELVO_PROD_TEXTO(campo) (det_->prod && det_->prod->campo ? *det_->prod->campo : QString())
// __VA_OPT__ adds the comma only when a field kind is given: qCom passes kQuantidadeNFe, while
// vProd passes none and gets numeroProd's default, kValorNFe.
#define QUELVO_PROD_NUMERO(campo, ...) (det_->prod ? numeroProd(det_->prod->campo __VA_OPT__(, ) __VA_ARGS__) : 0.0)

std::optional<QString> NotaFiscalCompraProdutoDto::numeroItem() const { return det_->nItem; }
QString NotaFiscalCompraProdutoDto::descricao() const { return QUELVO_PROD_TEXTO(xProd); }
std::optional<QString> NotaFiscalCompraProdutoDto::codigoProduto() const
{
    // Stays optional, so a caller can tell a missing code from an empty one, which ncm() and the
    // other text getters do not allow.
    return det_->prod ? det_->prod->cProd : std::nullopt;
}
QString NotaFiscalCompraProdutoDto::ncm() const { return QUELVO_PROD_TEXTO(NCM); }
QString NotaFiscalCompraProdutoDto::cest() const { return QUELVO_PROD_TEXTO(CEST); }
QString NotaFiscalCompraProdutoDto::exTipi() const { return QUELVO_PROD_TEXTO(EXTIPI); }
QString NotaFiscalCompraProdutoDto::unidade() const { return QUELVO_PROD_TEXTO(uCom); }
QString NotaFiscalCompraProdutoDto::unidadeTrib() const { return QUELVO_PROD_TEXTO(uTrib); }
double NotaFiscalCompraProdutoDto::qtd() const { return QUELVO_PROD_NUMERO(qCom, NumeroExterno::kQuantidadeNFe); }
double NotaFiscalCompraProdutoDto::qtdTrib() const { return QUELVO_PROD_NUMERO(qTrib, NumeroExterno::kQuantidadeNFe); }
double NotaFiscalCompraProdutoDto::valorProduto() const { return QUELVO_PROD_NUMERO(vProd); }
double NotaFiscalCompraProdutoDto::valorFrete() const { return QUELVO_PROD_NUMERO(vFrete); }
double NotaFiscalCompraProdutoDto::valorSeguro() const { return QUELVO_PROD_NUMERO(vSeg); }
double NotaFiscalCompraProdutoDto::valorDesconto() const { return QUELVO_PROD_NUMERO(vDesc); }
double NotaFiscalCompraProdutoDto::valorOutrasDespesas() const { return QUELVO_PROD_NUMERO(vOutro); }

#undef QUELVO_PROD_TEXTO
#undef QUELVO_PROD_NUMERO

double NotaFiscalCompraProdutoDto::valorIPI() const
{
    // An IPI element without an IPITrib group adds nothing to the cost.
    if (!det_->imposto || !det_->imposto->IPI || !det_->imposto->IPI->IPITrib) return 0;
    return numeroProd(det_->imposto->IPI->IPITrib->vIPI);
}

double NotaFiscalCompraProdutoDto::valorICMSST() const
{
    if (!det_->imposto || !det_->imposto->ICMS || !det_->imposto->ICMS->item) return 0;
    return numeroProd(textoICMSST(*det_->imposto->ICMS->item));
}

std::optional<int> NotaFiscalCompraProdutoDto::origemMercadoria() const
{
    if (!det_->imposto || !det_->imposto->ICMS || !det_->imposto->ICMS->item) return std::nullopt;
    const fiskaro::Texto orig = det_->imposto->ICMS->item->origem();
    if (!orig) return std::nullopt;
    bool ok = false;
    const int v = orig->trimmed().toInt(&ok);
    // toInt returns 0 when it fails, so ok is what keeps unreadable text from passing as origin 0.
    return ok ? std::optional<int>(v) : std::nullopt;
}

QString NotaFiscalCompraProdutoDto::eanTrib() const
{
    if (!det_->prod || !det_->prod->cEANTrib) return {};
    const QString& ean = *det_->prod->cEANTrib;
    // Upper case serves the comparison alone; the GTIN comes back as written, spaces included,
    // which is why eanTribDisplay() trims before its test.
    return ean.toUpper() == QLatin1String("SEM GTIN") ? QString() : ean;
}

QString NotaFiscalCompraProdutoDto::eanTribDisplay() const
{
    const QString ean = eanTrib();
    return ean.trimmed().isEmpty() ? QStringLiteral("Não informado") : ean;
}

int NotaFiscalCompraProdutoDto::qtdCasasDecimais() const { return DoubleExtension::getQtdDecimals(qtd()); }

QString NotaFiscalCompraProdutoDto::qtdDisplay() const
{
    return DoubleExtension::numberFormat(qtd(), qtdCasasDecimais()) + QLatin1Char(' ') + unidade();
}

double NotaFiscalCompraProdutoDto::precoCusto() const
{
    // Product 100, freight 10, insurance 2, other expenses 3, ICMS-ST 5, IPI 4 and discount 14
    // give 110.
    return valorProduto() + valorFrete() + valorSeguro() + valorOutrasDespesas() + valorICMSST() + valorIPI() - valorDesconto();
}
