/*
 * Builds a stock entry from a purchase invoice and ties its items to catalogue products through
 * supplier links. montarEntrada makes or refreshes the items and then either matches products
 * automatically or reloads the links of an entry that already has items. The per-item actions
 * validate first, call the sync service when the centralised base is active, and only then write
 * locally in one transaction. Quantities and costs depend on the link's factor, the number of
 * product units in one invoice unit, so the same factor must be used when converting and when
 * saving.
 */
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/services/entrada_nota_fiscal_compra_service.h"

#include <cmath>
#include <QHash>

#include "fiskaro/src/nfe/nfe.h"
#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/estoque/submodules/nota_fiscal_compra/dtos/nota_fiscal_compra_dto.h"
#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/repositories/produto_fornecedor_repository_local.h"
#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/services/produto_fornecedor_sinc_service.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "shared/exceptions/app_exception.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/uuid_generator.h"

namespace {

// Same reading of "the decimal it stands for" as the rounding: a few hundred ulps.
constexpr double kTolerancia = 1e-13;

bool blank(const QString& s) { return s.trimmed().isEmpty(); }
bool blank(const std::optional<QString>& s) { return !s || blank(*s); }

// Never more than 4 decimals in stock, whatever the unit says.
int casasEstoque(const ProdutoDto& p) { return std::min(p.calcularNumeroCasasDecimaisEstoque(p.qtdEstoque), 4); }

// NaN and infinities become 0, which keeps cortarCasasDecimais from throwing on them while the
// items are being built.
double quantidadeValida(double q) { return std::isfinite(q) ? q : 0; }

// Guards the divisions by the invoice quantity: zero, negative, NaN and infinite values throw
// before a factor is computed.
void exigirQuantidadeNota(const NotaFiscalCompraProdutoDto& view)
{
    const double q = view.qtd();
    if (!std::isfinite(q) || q <= 0) throw AppException(QStringLiteral("Quantidade do item na nota fiscal inválida."));
}

// The reference points into the item, so it is valid only while that item lives and keeps its
// view.
const NotaFiscalCompraProdutoDto& viewDe(const EntradaItemDto& item)
{
    if (!item.notaFiscalCompraProduto) throw AppException(QStringLiteral("Item sem produto da nota fiscal."));
    return *item.notaFiscalCompraProduto;
}

// The first link of that product for the invoice's taxable unit, letter case aside.
const ProdutoFornecedorDto* linkPorUnidade(const std::vector<ProdutoFornecedorDto>& links, const std::optional<QString>& idProduto,
                                           const QString& unidadeTrib)
{
    if (!idProduto) return nullptr;
    const QString unidade = unidadeTrib.toLower();
    // Returns a pointer into the caller's vector, which must outlive it unchanged. When several
    // links fit, the first in the vector's order wins.
    for (const ProdutoFornecedorDto& l : links)
        if (l.idProduto == *idProduto && l.unidadeNota.toLower() == unidade) return &l;
    return nullptr;
}

QString cpfCnpjDe(const EntradaDto& entrada)
{
    return entrada.notaFiscalCompra ? entrada.notaFiscalCompra->cpfCnpjFornecedor : QString();
}

}  // namespace

// Scales, cuts and scales back. A scaled value that lies within the tolerance of a whole number is
// taken as that number, otherwise the fraction is dropped. With two places, 1.15 * 100 comes out
// as 114.99999999999999 and still gives 1.15, while 3.339 gives 3.33. A plain trunc would turn
// 1.15 into 1.14. NaN and infinity throw.
double cortarCasasDecimais(double valor, int casas)
{
    if (!std::isfinite(valor)) throw AppException(QStringLiteral("Valor inválido."));
    const double escala = std::pow(10.0, casas);
    const double s = valor * escala;
    const double inteiro = std::round(s);
    // The tolerance grows with the value, as floating-point error does; the floor of 1.0 keeps it
    // from shrinking to nothing for values near zero.
    if (std::fabs(s - inteiro) <= kTolerancia * std::max(std::fabs(s), 1.0)) return inteiro / escala;
    return std::trunc(s) / escala;
}

double custoUnitarioNota(double custoLinha, double quantidade)
{
    // Returning 0 here avoids both the division by zero and the exception cortarCasasDecimais
    // throws for a value that isn't finite.
    if (!std::isfinite(quantidade) || quantidade == 0 || !std::isfinite(custoLinha)) return 0;
    return cortarCasasDecimais(custoLinha / quantidade, 2);
}

EntradaNotaFiscalCompraService::EntradaNotaFiscalCompraService(std::shared_ptr<IEntradaRepositoryLocal> entradas,
                                                               std::shared_ptr<ProdutoRepositoryLocal> produtos,
                                                               std::shared_ptr<IProdutoFornecedorRepositoryLocal> links,
                                                               std::shared_ptr<IProdutoFornecedorSincService> sinc)
    : entradas_(std::move(entradas)), produtos_(std::move(produtos)), links_(std::move(links)), sinc_(std::move(sinc))
{
}

EntradaNotaFiscalCompraService::~EntradaNotaFiscalCompraService() = default;

// An empty result can be passed on to montarEntrada, which then starts a new entry.
std::optional<EntradaDto> EntradaNotaFiscalCompraService::getEntradaByIdNotaFiscal(const QString& idNotaFiscalCompra) const
{
    return entradas_->getByIdNotaFiscal(idNotaFiscalCompra);
}

// Runs in two modes. A new entry, or one without items, gets one item per invoice line and
// automatic product matching. An entry with items keeps their quantities, costs and products, and
// only has the invoice view and the supplier link attached again.
EntradaDto EntradaNotaFiscalCompraService::montarEntrada(std::optional<EntradaDto> dado, const NotaFiscalCompraDto& notaFiscal) const
{
    EntradaDto entrada;
    if (dado) {
        entrada = std::move(*dado);
    } else {
        entrada.dataHora = QDateTime::currentDateTime();
        entrada.notaFiscalCompra = notaFiscal;
        entrada.tipoEntrada = EnumTipoEntrada::notaFiscalCompra;
    }
    const std::optional<fiskaro::NFe> nfe = notaFiscal.toNFe();
    if (!nfe || !nfe->infNFe || nfe->infNFe->det.empty())
        throw AppException(QStringLiteral("Nenhum produto encontrado nesta Nota Fiscal."));
    // An invoice stored before its numbers were checked is refused here, before any item is made.
    validarNumerosItensNFe(*nfe);

    // An entry that has an id but no items counts as new as well, so its items are built again
    // from the invoice.
    const bool nova = !entrada.base.id || entrada.base.isNew() || entrada.itens.empty();
    // The invoice already held by the entry takes precedence over the one passed in, in line with
    // cpfCnpjDe, which looks up the links.
    const QString cpfCnpj = entrada.notaFiscalCompra ? entrada.notaFiscalCompra->cpfCnpjFornecedor : notaFiscal.cpfCnpjFornecedor;
    for (const fiskaro::Det& det : nfe->infNFe->det) {
        NotaFiscalCompraProdutoDto view(det, cpfCnpj);
        if (nova) {
            EntradaItemDto item;
            item.idEntrada = entrada.base.id.value_or(QString());
            item.numeroItemNotaFiscal = det.nItem;
            // A taxable quantity of 0 or no number gives quantity 0 and cost 0: the cost review
            // then refuses the zero quantity instead of dividing by it.
            item.quantidade = quantidadeValida(view.qtdTrib());
            item.precoCusto = custoUnitarioNota(view.precoCusto(), item.quantidade);
            item.precoCustoTotal = item.precoCusto * item.quantidade;
            // The view is moved away here, so whatever is read from it must come before this line.
            item.notaFiscalCompraProduto = std::move(view);
            entrada.itens.push_back(std::move(item));
        } else {
            // Lines and items are paired by item number, not by position. An item whose number is
            // missing or not on the invoice is left as it was.
            for (EntradaItemDto& item : entrada.itens)
                if (item.numeroItemNotaFiscal && det.nItem && *item.numeroItemNotaFiscal == *det.nItem) {
                    item.notaFiscalCompraProduto = view;
                    break;
                }
        }
    }
    // Both branches need the views set in the loop above: unit, barcode and supplier code are read
    // from them.
    if (nova)
        vincularProdutosAutomaticamente(entrada);
    else
        carregarProdutoFornecedorEntradaItem(entrada);
    return entrada;
}

// Pass 1 settles items whose barcode belongs to a product; pass 2 tries items without a barcode by
// supplier code. An item with a barcode no product has is left unlinked, and pass 2 doesn't retry
// it. Items already built keep their invoice quantity and cost unless a link supplies a factor.
void EntradaNotaFiscalCompraService::vincularProdutosAutomaticamente(EntradaDto& entrada) const
{
    const std::vector<ProdutoFornecedorDto> links = links_->getByCnpjFornecedor(cpfCnpjDe(entrada));

    QStringList codigos;
    for (const EntradaItemDto& item : entrada.itens)
        if (const auto c = item.codigoBarras(); !blank(c)) codigos << *c;
    std::vector<ProdutoDto> candidatos;
    if (!codigos.isEmpty()) candidatos = produtos_->getByListCodigoBarras(codigos);
    // Exact text of each active barcode -> its first product.
    QHash<QString, const ProdutoDto*> porCodigo;
    // The map holds pointers into candidatos, so that vector must not change while the map is in
    // use. When two products share a barcode, the one returned first is kept.
    for (const ProdutoDto& p : candidatos)
        for (const ProdCodBarrasDto& c : p.codigosBarras)
            if (c.codigoBarra && !c.base.isDeleted() && !porCodigo.contains(*c.codigoBarra)) porCodigo.insert(*c.codigoBarra, &p);

    // Pass 1: by barcode.
    for (EntradaItemDto& item : entrada.itens) {
        if (!item.notaFiscalCompraProduto) continue;
        const auto codigo = item.codigoBarras();
        if (blank(codigo)) continue;
        const ProdutoDto* achado = porCodigo.value(*codigo, nullptr);
        if (!achado) continue;
        const ProdutoDto& produto = *achado;
        const NotaFiscalCompraProdutoDto& view = *item.notaFiscalCompraProduto;
        // A product found without a link for this unit is still attached, but without a factor, so
        // quantity and cost stay as montarEntrada set them.
        const ProdutoFornecedorDto* link = linkPorUnidade(links, produto.base.id, view.unidadeTrib());
        item.produto = produto;
        item.produtoFornecedor = link ? std::optional<ProdutoFornecedorDto>(*link) : std::nullopt;
        if (link) {
            // The factor turns invoice units into product units: 2 boxes with a factor of 12 give
            // 24, and a view cost of 120 then gives 5 per unit. The quantity is cut to the
            // product's stock decimals first, and if that leaves 0 the cost is 0 instead of a
            // division by zero.
            item.quantidade = cortarCasasDecimais(quantidadeValida(view.qtd() * link->quantidadeProduto), casasEstoque(produto));
            item.precoCusto = item.quantidade != 0 ? view.precoCusto() / item.quantidade : 0;
        }
        item.analytics.vinculadoAutomaticamente = true;
    }

    // Pass 2: by the supplier's own code, only for items without a GTIN.
    std::vector<EntradaItemDto*> porCodigoFornecedor;
    QStringList ids;
    for (EntradaItemDto& item : entrada.itens) {
        if (item.produto || !item.notaFiscalCompraProduto || !blank(item.codigoBarras())) continue;
        const NotaFiscalCompraProdutoDto& view = *item.notaFiscalCompraProduto;
        const auto codigo = view.codigoProduto();
        if (blank(codigo)) continue;
        const QString unidade = view.unidadeTrib().toLower();
        for (const ProdutoFornecedorDto& l : links) {
            // The supplier code must match exactly, while the unit ignores letter case. The unit
            // is part of the match because the factor holds for one unit only.
            if (blank(l.codigoProdutoFornecedor) || *l.codigoProdutoFornecedor != *codigo || l.unidadeNota.toLower() != unidade) continue;
            item.produtoFornecedor = l;
            ids << l.idProduto;
            porCodigoFornecedor.push_back(&item);
            break;
        }
    }
    if (ids.isEmpty()) return;
    QueryOptions o;
    QStringList marcas;
    // One placeholder is added per id, so two ids give "?, ?" and the values are bound in the same
    // order. An id may appear twice when two items share a product, which does no harm in an IN
    // list.
    for (const QString& id : ids) {
        marcas << QStringLiteral("?");
        o.whereArgs << id;
    }
    o.where = QStringLiteral("produto.id_produto in (") + marcas.join(QStringLiteral(", ")) + QStringLiteral(")");
    const std::vector<ProdutoDto> lidos = produtos_->getAll(o);
    QHash<QString, const ProdutoDto*> porId;
    for (const ProdutoDto& p : lidos)
        if (p.base.id && !porId.contains(*p.base.id)) porId.insert(*p.base.id, &p);
    for (EntradaItemDto* item : porCodigoFornecedor) {
        const ProdutoDto* achado = porId.value(item->produtoFornecedor->idProduto, nullptr);
        // A deleted product: the link stays, without product.
        if (!achado) continue;
        const ProdutoDto& produto = *achado;
        const NotaFiscalCompraProdutoDto& view = *item->notaFiscalCompraProduto;
        const double fator = item->produtoFornecedor->quantidadeProduto;
        item->produto = produto;
        item->quantidade = cortarCasasDecimais(quantidadeValida(view.qtd() * fator), casasEstoque(produto));
        // A factor of 0 makes the quantity 0, so this test also protects the division by fator.
        // With a view cost of 120, a taxable quantity of 2 and a factor of 12, the unit cost is 60
        // and the result 5.
        item->precoCusto = item->quantidade != 0 ? custoUnitarioNota(view.precoCusto(), view.qtdTrib()) / fator : 0;
        item->analytics.vinculadoAutomaticamente = true;
    }
}

// Sets the link of each item from what is stored now. An item without product or view, or with no
// link for its unit, has its earlier link cleared.
void EntradaNotaFiscalCompraService::carregarProdutoFornecedorEntradaItem(EntradaDto& entrada) const
{
    const std::vector<ProdutoFornecedorDto> links = links_->getByCnpjFornecedor(cpfCnpjDe(entrada));
    for (EntradaItemDto& item : entrada.itens) {
        const ProdutoFornecedorDto* link =
            item.produto && item.notaFiscalCompraProduto
                ? linkPorUnidade(links, item.produto->base.id, item.notaFiscalCompraProduto->unidadeTrib())
                : nullptr;
        item.produtoFornecedor = link ? std::optional<ProdutoFornecedorDto>(*link) : std::nullopt;
    }
}

// Builds the product in memory only; cadastrarProduto is what stores it. The id is made here so
// that the barcode can refer to the product before either is saved.
ProdutoDto EntradaNotaFiscalCompraService::criarProdutoDaNota(const EntradaItemDto& item) const
{
    ProdutoDto produto = ProdutoDto::novo();
    produto.base.id = UuidGenerator::v1();
    produto.descricao = item.notaFiscalCompraProduto ? item.notaFiscalCompraProduto->descricao() : QString();
    produto.codigosBarras = SharedList<ProdCodBarrasDto>();
    if (item.notaFiscalCompraProduto && !blank(item.notaFiscalCompraProduto->eanTrib())) {
        ProdCodBarrasDto c(item.notaFiscalCompraProduto->eanTrib());
        c.base.id = UuidGenerator::v1();
        c.idProduto = produto.base.id;
        produto.codigosBarras.push_back(std::move(c));
    }
    return produto;
}

// The factor is the item's stock quantity over the invoice quantity: 24 units received for 2 boxes
// give 12. It throws when the item has no view, the product no id, or the invoice quantity can't
// be a divisor.
ProdutoFornecedorDto EntradaNotaFiscalCompraService::montarProdutoFornecedor(const EntradaItemDto& item, const ProdutoDto& produto) const
{
    const NotaFiscalCompraProdutoDto& view = viewDe(item);
    if (!produto.base.id) throw AppException(QStringLiteral("Produto sem identificador."));
    exigirQuantidadeNota(view);
    return ProdutoFornecedorDto::novo(view.cpfCnpjFornecedor, *produto.base.id, view.unidadeTrib(), item.quantidade / view.qtd(),
                                      view.codigoProduto());
}

// The reverse of the factor computed in montarProdutoFornecedor: 2 boxes times 12 give 24. The
// result isn't cut to the stock decimals here.
double EntradaNotaFiscalCompraService::aplicarFatorConversao(const EntradaItemDto& item, const ProdutoFornecedorDto& link) const
{
    return viewDe(item).qtd() * link.quantidadeProduto;
}

// Adds the invoice barcode to the product if it lacks it, and stores the link, new or given. The
// checks come first, so a bad item throws before the sync service or the local tables are touched.
ProdutoVinculadoNota EntradaNotaFiscalCompraService::vincularProduto(const EntradaItemDto& item, ProdutoDto produto,
                                                                     std::optional<ProdutoFornecedorDto> link)
{
    const bool ativada = BaseCentralizadaContext::ativada();
    const NotaFiscalCompraProdutoDto& view = viewDe(item);
    exigirQuantidadeNota(view);
    if (!produto.base.id) throw AppException(QStringLiteral("Produto sem identificador."));

    std::optional<ProdCodBarrasDto> novoCodigo;
    const QString ean = view.eanTrib();
    if (!blank(ean)) {
        bool tem = false;
        for (const ProdCodBarrasDto& c : produto.codigosBarras)
            if (c.codigoBarra && *c.codigoBarra == ean) tem = true;
        if (!tem) {
            ProdCodBarrasDto c(ean);
            c.base.id = UuidGenerator::v1();
            c.idProduto = produto.base.id;
            novoCodigo = c;
        }
    }
    ProdutoFornecedorDto vinculo;
    if (link) {
        vinculo = std::move(*link);
        // A given link keeps its id and factor; only the supplier's code is renewed from the
        // invoice.
        vinculo.codigoProdutoFornecedor = view.codigoProduto();
    } else {
        vinculo = montarProdutoFornecedor(item, produto);
    }

    if (ativada) {
        // Called before the local transaction opens, so an exception here leaves the local tables
        // as they were. The returned records replace the ones built above and are what gets
        // stored.
        IProdutoFornecedorSincService::Vinculo r = sinc_->vincularProdutoFornecedor(novoCodigo, *produto.base.id, vinculo);
        if (novoCodigo) novoCodigo = std::move(r.codigoBarras);
        vinculo = std::move(r.produtoFornecedor);
    }

    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    if (novoCodigo) produtos_->salvarCodigoBarras(*novoCodigo, txn);
    // A link without a creation time is taken as not stored and goes to the insert without a
    // lookup. One that has it is still looked up, since it may not exist in this database.
    if (vinculo.base.dataHoraCriado && links_->dataExists(vinculo.base.id, &txn))
        links_->updateInTransaction(vinculo, txn, ativada);
    else
        links_->saveInTransaction(vinculo, txn, ativada);
    txn.commit();

    // The caller's product gets the barcode only after the commit, so the returned copy matches
    // what was written.
    if (novoCodigo) produto.codigosBarras.push_back(*novoCodigo);
    return {std::move(produto), std::move(vinculo)};
}

// Removes the supplier link and the product's barcode that equals the invoice's, each only if
// present. Other barcodes of the product stay, and a blank invoice barcode matches none.
void EntradaNotaFiscalCompraService::desvincularProduto(const EntradaItemDto& item, ProdutoDto produto)
{
    const bool ativada = BaseCentralizadaContext::ativada();
    std::optional<ProdCodBarrasDto> codigo;
    if (item.notaFiscalCompraProduto) {
        const QString ean = item.notaFiscalCompraProduto->eanTrib();
        for (const ProdCodBarrasDto& c : produto.codigosBarras)
            if (c.codigoBarra && *c.codigoBarra == ean && !blank(ean)) {
                codigo = c;
                break;
            }
    }
    // With neither link nor barcode to remove, it returns before the sync service is called or a
    // transaction opened.
    if (!item.produtoFornecedor && !codigo) return;
    if (codigo) {
        auto& lista = produto.codigosBarras.items();
        std::erase_if(lista, [&](const ProdCodBarrasDto& c) { return c.base.id == codigo->base.id && c.codigoBarra == codigo->codigoBarra; });
    }
    if (ativada)
        sinc_->desvincularProdutoFornecedor(codigo ? codigo->base.id : std::nullopt, produto.base.id.value_or(QString()),
                                            item.produtoFornecedor ? item.produtoFornecedor->base.id : std::nullopt);
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    if (codigo) produtos_->deletarCodigosBarras({*codigo}, txn);
    if (item.produtoFornecedor) links_->deleteInTransaction(*item.produtoFornecedor, txn);
    txn.commit();
}

// Stores a product together with its supplier link, then returns the product as read back from the
// database. The product must already have an id, as criarProdutoDaNota gives it, or building the
// link throws.
ProdutoVinculadoNota EntradaNotaFiscalCompraService::cadastrarProduto(const EntradaItemDto& item, ProdutoDto produto)
{
    const bool ativada = BaseCentralizadaContext::ativada();
    const NotaFiscalCompraProdutoDto* view = item.notaFiscalCompraProduto ? &*item.notaFiscalCompraProduto : nullptr;
    produto.ncm = view ? std::optional<QString>(view->ncm()) : std::nullopt;
    produto.cest = view ? std::optional<QString>(view->cest()) : std::nullopt;
    produto.exTipi = view ? std::optional<QString>(view->exTipi()) : std::nullopt;
    // Origin code 1 on the invoice is stored as 2 on the product; every other code gives 0.
    const bool importadaDireta = view && view->origemMercadoria() == 1;
    produto.origemMercadoria = OrigemMercadoriaDto::getByCodigo(importadaDireta ? 2 : 0);
    // An item without a view ends here with an exception, before anything is sent or stored.
    ProdutoFornecedorDto vinculo = montarProdutoFornecedor(item, produto);
    // With the centralised base the server registers both first; its copies are stored here.
    if (ativada) {
        if (produto.base.isNew()) produto.base.generateInitialFields();
        if (vinculo.base.isNew()) vinculo.base.generateInitialFields();
        IProdutoFornecedorSincService::Cadastro c = sinc_->cadastrarProdutoFornecedor(produto, vinculo);
        produto = std::move(c.produto);
        vinculo = std::move(c.produtoFornecedor);
    }

    {
        // The inner block ends the transaction's lifetime before getById reads the product again.
        auto db = SQFLiteHelper::getDb();
        Transaction txn(*db);
        produtos_->saveInTransaction(produto, txn, ativada);
        links_->saveInTransaction(vinculo, txn, ativada);
        txn.commit();
    }
    std::optional<ProdutoDto> lido = produtos_->getById(produto.base.id, true);
    if (!lido) throw AppException(QStringLiteral("Erro ao atualizar produto."));
    return {std::move(*lido), std::move(vinculo)};
}

// Recomputes the factor from the item's current quantity, as montarProdutoFornecedor does for a
// new link, and stores it. Changing 24 units to 20 for 2 boxes moves the factor from 12 to 10.
ProdutoFornecedorDto EntradaNotaFiscalCompraService::salvarFatorConversao(const EntradaItemDto& item, ProdutoFornecedorDto link)
{
    const bool ativada = BaseCentralizadaContext::ativada();
    const NotaFiscalCompraProdutoDto& view = viewDe(item);
    exigirQuantidadeNota(view);
    link.quantidadeProduto = item.quantidade / view.qtd();
    if (ativada) {
        std::optional<ProdutoFornecedorDto> r = sinc_->put(link).record;
        // A reply without a record stops here, before the local link is changed.
        if (!r) throw AppException(QStringLiteral("Erro ao atualizar produto."));
        link = std::move(*r);
    }
    auto db = SQFLiteHelper::getDb();
    Transaction txn(*db);
    // The link may be missing from this database, in which case it is inserted rather than
    // updated.
    if (links_->dataExists(link.base.id, &txn))
        links_->updateInTransaction(link, txn, ativada);
    else
        links_->saveInTransaction(link, txn, ativada);
    txn.commit();
    return link;
}
