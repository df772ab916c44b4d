/*
 * Holds the entry assembled from one purchase invoice and the actions its page offers. load reads
 * the invoice and any stored entry in the background, joins them and publishes the result in
 * entrada, which the other actions then work on. After one item's match changes,
 * updateEntradaItens carries it to the items with the same barcode, and
 * motivoBloqueioGerenciaCusto decides whether the cost review may open. Deleting and sharing need
 * an entry that carries its invoice and throw without one.
 */
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/controllers/produtos_nota_fiscal_controller.h"

#include <cmath>

#include "modules/estoque/submodules/entrada/stores/entrada_item_store.h"
#include "modules/estoque/submodules/entrada/stores/entrada_store.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/services/entrada_nota_fiscal_compra_service.h"
#include "modules/estoque/submodules/nota_fiscal_compra/services/nota_fiscal_compra_service.h"
#include "modules/estoque/submodules/nota_fiscal_compra/stores/nota_fiscal_compra_store.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/utils/temp_directory.h"

namespace {

QString textoBool(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Brings both reads back from the background as one result; the entry may be absent, the invoice
// may not.
struct Carregado {
    std::optional<EntradaDto> entrada;
    std::optional<NotaFiscalCompraDto> nota;
};

}  // namespace

// Starts with a new entry of the purchase invoice type, so observers have a store to read until
// load replaces it.
ProdutosNotaFiscalController::ProdutosNotaFiscalController(std::shared_ptr<IEntradaNotaFiscalCompraService> service,
                                                           std::shared_ptr<INotaFiscalCompraService> notas)
    : entrada(EntradaFactory::newStore(EnumTipoEntrada::notaFiscalCompra)), service_(std::move(service)), notas_(std::move(notas))
{
}

ProdutosNotaFiscalController::~ProdutosNotaFiscalController() = default;

std::shared_ptr<EntradaItemStore> ProdutosNotaFiscalController::setEntradaItemSelected(std::shared_ptr<EntradaItemStore> item)
{
    entradaItemSelected = item;
    return item;
}

bool ProdutosNotaFiscalController::setEditandoProduto(bool value)
{
    editandoProduto = value;
    return value;
}

bool ProdutosNotaFiscalController::setLoading(bool value)
{
    loading = value;
    return value;
}

// entrada is assigned last, so a failed read or assembly leaves the former entry in place. The id
// is taken by value because it has to outlive the caller's string while the coroutine waits.
QCoro::Task<void> ProdutosNotaFiscalController::load(QString idNotaFiscal)
{
    setLoading(true);
    auto service = service_;
    auto notas = notas_;
    std::exception_ptr erro;
    try {
        auto ler = [service, notas, idNotaFiscal] {
            Carregado c;
            c.entrada = service->getEntradaByIdNotaFiscal(idNotaFiscal);
            c.nota = notas->getNotaById(idNotaFiscal, true);
            // Checked inside the background work, so the dereference of c.nota after the wait
            // always finds an invoice.
            if (!c.nota) throw AppException(QStringLiteral("Nota fiscal não encontrada."));
            return c;
        };
        QCoro::Task<Carregado> lendo = Background::run(ler);
        Carregado c = co_await std::move(lendo);
        // An invoice not yet entered has no stored entry; the empty optional is passed on and the
        // assembly works from the invoice.
        const EntradaDto montada = service->montarEntrada(std::move(c.entrada), *c.nota);
        entrada = EntradaFactory::fromDto(montada);
    } catch (...) {
        // Held back so that loading is switched off on success and failure alike; the error is
        // then rethrown to whoever awaits.
        erro = std::current_exception();
    }
    setLoading(false);
    if (erro) std::rethrow_exception(erro);
}

void ProdutosNotaFiscalController::updateEntradaItens(const EntradaItemStore& alterado)
{
    const auto codigo = alterado.codigoBarras.peek();
    // Items without a barcode must not match one another, or a change to one would overwrite all
    // of them. Trimming serves this test only; the comparison below uses the codes exactly as
    // stored.
    if (!codigo || codigo->trimmed().isEmpty()) return;
    const auto& e = entrada.peek();
    if (!e) return;
    action([&] {
        for (const auto& outro : e->itens.items()) {
            if (!outro || outro->base.id == alterado.base.id || outro->codigoBarras.peek() != codigo) continue;
            // The siblings point to the same product store as the changed item, not to copies of
            // it.
            outro->produto = alterado.produto.peek();
            outro->produtoFornecedor = alterado.produtoFornecedor;
            const auto& view = outro->notaFiscalCompraProduto;
            // Unlinked, the sibling goes back to its taxable quantity, as the item itself does.
            double qtd = 0;
            if (view && !alterado.produto.peek()) qtd = view->qtdTrib();
            else if (view) qtd = view->qtd() * (alterado.produtoFornecedor ? alterado.produtoFornecedor->quantidadeProduto : 1);
            // Set before the cost, which is divided by this quantity; a NaN or infinite product
            // becomes 0.
            outro->quantidade = std::isfinite(qtd) ? qtd : 0;
            // The sibling's own invoice line over its own new quantity, not the old cost.
            outro->precoCusto = custoUnitarioNota(view ? view->precoCusto() : 0, outro->quantidade.peek());
        }
    });
}

// Passes a copy of the invoice to its service on the calling thread. The entry held here stays as
// it is, so leaving the page or reloading is up to the caller.
void ProdutosNotaFiscalController::excluirNotaFiscal()
{
    const auto& e = entrada.peek();
    if (!e || !e->notaFiscalCompra) throw AppException(QStringLiteral("Nota fiscal não encontrada."));
    NotaFiscalCompraDto nota = e->notaFiscalCompra->toDto();
    notas_->deleteRecord(nota);
}

// A missing invoice, a missing archive and an archive that unpacks to nothing all give the same
// message. These checks precede the one on the key, so an invoice without XML is reported as such
// whatever its key looks like.
ProdutosNotaFiscalController::XmlCompartilhado ProdutosNotaFiscalController::compartilharXML() const
{
    const auto& e = entrada.peek();
    if (!e || !e->notaFiscalCompra) throw AppException(QStringLiteral("XML não encontrado."));
    const NotaFiscalCompraDto nota = e->notaFiscalCompra->toDto();
    if (!nota.xmlCompactado || nota.xmlCompactado->isEmpty()) throw AppException(QStringLiteral("XML não encontrado."));
    const std::optional<QByteArray> xml = nota.descompactarZipXml();
    if (!xml || xml->isEmpty()) throw AppException(QStringLiteral("XML não encontrado."));
    // The key names the file: only 44 digits, inside the temporary folder.
    validarChaveAcesso(nota.chaveAcesso);
    const QString arquivo = checkedPathInside(getCustomTemporaryDirectory(), nota.chaveAcesso + QStringLiteral(".xml"));
    writeNewFile(arquivo, *xml);
    return {arquivo, QStringLiteral("XML da nota fiscal ") + nota.chaveAcesso};
}

// Unlinked products are reported before quantities, so the user sees one kind of problem at a
// time. An empty string means the review may open.
QString ProdutosNotaFiscalController::motivoBloqueioGerenciaCusto() const
{
    const auto& e = entrada.peek();
    if (!e) return QStringLiteral("Cadastre ou vincule todos os produtos para continuar.");
    if (e->temProdutoNaoVinculado.peek()) return QStringLiteral("Cadastre ou vincule todos os produtos para continuar.");
    QString zerados;
    for (const auto& i : e->itens.items())
        if (i->quantidade.peek() <= 0) zerados += QStringLiteral("\n• ") + i->descricaoProduto.peek();
    if (!zerados.isEmpty())
        return QStringLiteral("Os seguintes produtos estão com quantidade zerada, corrija para continuar:") + u'\n' + zerados;
    return {};
}

// Includes the full text of the entry and of the selected item, each replaced by "null" when
// absent.
QString ProdutosNotaFiscalController::toString() const
{
    const auto& e = entrada.peek();
    const auto& s = entradaItemSelected.peek();
    return QStringLiteral("entrada: ") + (e ? e->toString() : QStringLiteral("null")) + u'\n' + QStringLiteral("editandoProduto: ") +
           textoBool(editandoProduto.peek()) + u'\n' + QStringLiteral("loading: ") + textoBool(loading.peek()) + u'\n' +
           QStringLiteral("entradaItemSelected: ") + (s ? s->toString() : QStringLiteral("null"));
}
