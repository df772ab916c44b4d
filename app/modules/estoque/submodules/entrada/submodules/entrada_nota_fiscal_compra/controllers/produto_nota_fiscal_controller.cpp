/*
 * Keeps a draft of one invoice item's match (product, supplier link, quantity) and carries it into
 * the entry item. setEntradaItemStore has to run first: it seeds the draft from the item, and
 * item() throws while there is none. Linking, registering, unlinking and saving the factor share
 * one path: copy the stores into DTOs, let the service work in the background, then write its
 * result to the draft and the item inside one action. The page-opening methods only return what
 * was chosen and change nothing in the draft.
 */
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/controllers/produto_nota_fiscal_controller.h"

#include <cmath>

#include "modules/estoque/submodules/entrada/stores/entrada_item_store.h"
#include "modules/estoque/submodules/entrada/submodules/entrada_nota_fiscal_compra/services/entrada_nota_fiscal_compra_service.h"
#include "modules/estoque/submodules/entrada/submodules/produto_fornecedor/services/produto_fornecedor_service.h"
#include "modules/produto/services/i_prod_grupo_service.h"
#include "modules/produto/services/prod_unidade_service.h"
#include "modules/produto/stores/produto_store.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// An invalid or null variant, or one that cannot become a T, turns into nullopt, so a page closed
// without a choice reads as "nothing chosen" instead of a default-built T.
template <typename T>
std::optional<T> escolhido(const QVariant& v)
{
    if (!v.isValid() || v.isNull() || !v.canConvert<T>()) return std::nullopt;
    return v.value<T>();
}

QString texto(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

// The computed values capture this, so the controller must stay at one address: a copied or moved
// one would still read the old object.
ProdutoNotaFiscalController::ProdutoNotaFiscalController(std::shared_ptr<IEntradaNotaFiscalCompraService> service,
                                                         std::shared_ptr<IProdUnidadeService> unidades,
                                                         std::shared_ptr<IProdGrupoService> grupos,
                                                         std::shared_ptr<IProdutoFornecedorService> links, AbrirRota abrirRota)
    : produto(ProdutoStoreFactory::novo()),
      produtoNaoEncontradoVisible([this] {
          // The creation date tells a stored product from a draft built out of the invoice; a
          // product without it counts as not found, just like no product at all.
          const auto& p = produto();
          return !p || !p->base.dataHoraCriado;
      }),
      unidadeProdutoNotaFiscalDisplay([this] {
          // Goes through itemObservado_ because item_ is a plain pointer, and a change of item
          // there would not reach the displays.
          const auto& i = itemObservado_();
          return i && i->notaFiscalCompraProduto ? i->notaFiscalCompraProduto->unidade() : QString();
      }),
      quantidadeProdutoNotaFiscalDisplay([this] {
          const auto& i = itemObservado_();
          if (!i || !i->notaFiscalCompraProduto) return DoubleExtension::numberFormat(0, 0);
          const auto& v = *i->notaFiscalCompraProduto;
          return DoubleExtension::numberFormat(v.qtd(), v.qtdCasasDecimais());
      }),
      numeroCasasDecimaisQuantidade([this] {
          // The larger of the two counts wins, so neither the quantity nor the product's stock
          // precision is cut: 1 decimal from the item and 3 from the product show 3.
          const auto& p = produto();
          return std::max(numeroCasasDecimais_(), p ? p->numeroCasasDecimaisEstoque() : 0);
      }),
      quantidadeProdutoEntradaDisplay([this] { return DoubleExtension::numberFormat(quantidade(), numeroCasasDecimaisQuantidade()); }),
      service_(std::move(service)),
      unidades_(std::move(unidades)),
      grupos_(std::move(grupos)),
      links_(std::move(links)),
      abrirRota_(std::move(abrirRota))
{
}

ProdutoNotaFiscalController::~ProdutoNotaFiscalController() = default;

// The single guard for a missing item. Code that goes through it can use the reference without a
// null check, and the reference is to the shared store, so writes through it change the entry.
EntradaItemStore& ProdutoNotaFiscalController::item() const
{
    if (!item_) throw AppException(QStringLiteral("Nenhum item da nota fiscal selecionado."));
    return *item_;
}

// Requires a non-null item. item_ is replaced before anything else because the item() and
// criarProdutoDaNota() calls below read it.
void ProdutoNotaFiscalController::setEntradaItemStore(std::shared_ptr<EntradaItemStore> novo)
{
    action([&] {
        item_ = std::move(novo);
        itemObservado_ = item_;
        const double q = item().quantidade.peek();
        // Assigned directly, not through setQuantidade, so the decimals on the next line come from
        // the item's own quantity even when it is 0.
        quantidade = q;
        numeroCasasDecimais_ = DoubleExtension::getQtdDecimals(q);
        const auto& p = item().produto.peek();
        // An item without a product gets a draft made from its invoice line. Only the panel holds
        // that draft; the item stays without a product until one is linked or registered.
        produto = p ? p : criarProdutoDaNota();
        produtoFornecedor = item().produtoFornecedor;
    });
}

// Changes the draft alone; the item receives the quantity when one of the save methods finishes.
// Values other than 0 leave the decimals as they are, so a display at 3 decimals stays there while
// 2 is typed.
void ProdutoNotaFiscalController::setQuantidade(double value)
{
    action([&] {
        quantidade = value;
        const auto& p = produto.peek();
        if (value == 0 && p) {
            const auto& unidade = p->prodUnidade.peek();
            if (unidade && unidade->base.dataHoraCriado) numeroCasasDecimais_ = p->numeroCasasDecimaisEstoque.peek();
        }
    });
}

bool ProdutoNotaFiscalController::setFormChanged(bool value)
{
    formChanged = value;
    return value;
}

std::shared_ptr<ProdutoStore> ProdutoNotaFiscalController::setProduto(std::shared_ptr<ProdutoStore> value)
{
    produto = value;
    return value;
}

std::optional<ProdutoFornecedorDto> ProdutoNotaFiscalController::setProdutoFornecedor(std::optional<ProdutoFornecedorDto> value)
{
    produtoFornecedor = value;
    return value;
}

std::shared_ptr<ProdutoStore> ProdutoNotaFiscalController::criarProdutoDaNota() const
{
    return ProdutoStoreFactory::fromDto(service_->criarProdutoDaNota(item().toDto()));
}

// Needs a product in the draft. Both lookups finish before the action starts, and one that finds
// nothing leaves the draft's present value in place.
void ProdutoNotaFiscalController::configPadrao()
{
    const std::optional<ProdGrupoDto> grupo = grupos_->getGrupoPadrao();
    const std::optional<ProdUnidadeDto> unidade = unidades_->getUnidadeFromDescricao(item().descricaoUnidadeNotaFiscal());
    const auto p = produto.peek();
    action([&] {
        if (grupo) {
            p->setProdGrupo(ProdGrupoStoreFactory::fromDto(*grupo));
            // A subgroup is filled in only when there is no choice to make; with none or with two
            // or more it is left as it was.
            if (grupo->prodSubgrupos.size() == 1) p->setProdSubgrupo(ProdSubgrupoStoreFactory::fromDto(grupo->prodSubgrupos.front()));
        }
        if (unidade) p->setProdUnidade(ProdUnidadeStoreFactory::fromDto(*unidade));
    });
}

// Route and arguments are taken by value so that the coroutine frame owns them while the page is
// open; abrirRota_ receives them by reference, and a caller's temporaries would be gone by then.
template <typename T>
QCoro::Task<std::optional<T>> ProdutoNotaFiscalController::abrir(QString rota, QVariantMap argumentos) const
{
    QCoro::Task<QVariant> aberta = abrirRota_(rota, argumentos);
    const QVariant r = co_await std::move(aberta);
    co_return escolhido<T>(r);
}

// Shows the draft's description on the search page, so the user can compare it with the results.
// The chosen product is only returned; linking it takes a call to vincularProduto.
QCoro::Task<std::optional<ProdutoDto>> ProdutoNotaFiscalController::selecionarProduto()
{
    const auto& p = produto.peek();
    QVariantMap args;
    args[QStringLiteral("visibilityFloatActionButton")] = false;
    args[QStringLiteral("info")] = QVariantMap{{QStringLiteral("title"), QStringLiteral("Item da nota fiscal:")},
                                               {QStringLiteral("text"), p ? p->descricao.peek() : QString()}};
    return abrir<ProdutoDto>(QStringLiteral("/produto/buscar"), args);
}

QCoro::Task<std::optional<ProdGrupoDto>> ProdutoNotaFiscalController::selecionarGrupo()
{
    return abrir<ProdGrupoDto>(QStringLiteral("/prod_grupo/buscar"), {});
}

QCoro::Task<std::optional<ProdSubgrupoDto>> ProdutoNotaFiscalController::selecionarSubgrupo(const ProdGrupoDto& grupo)
{
    QVariantMap args;
    // The list is positional: the group first, then the group service. The group is copied into
    // the variant here, so the caller's reference need not outlive this call.
    args[QStringLiteral("arguments")] = QVariantList{QVariant::fromValue(grupo), QVariant::fromValue(grupos_)};
    return abrir<ProdSubgrupoDto>(QStringLiteral("./buscar_subgrupo"), args);
}

QCoro::Task<std::optional<ProdUnidadeDto>> ProdutoNotaFiscalController::selecionarUnidade()
{
    return abrir<ProdUnidadeDto>(QStringLiteral("/prod_unidade/buscar"), {});
}

std::optional<ProdutoFornecedorDto> ProdutoNotaFiscalController::getProdutoFornecedor(const QString& cpfCnpjFornecedor,
                                                                                      const QString& idProduto,
                                                                                      const QString& unidadeNota) const
{
    return links_->getProdutoFornecedor(cpfCnpjFornecedor, idProduto, unidadeNota);
}

// Divides by the quantity already stored in the item, so callers assign the item's quantity first.
// A line cost of 120 over 24 units gives 5; with the former quantity still in place the cost would
// be wrong. Without an invoice line the cost goes in as 0.
void ProdutoNotaFiscalController::aplicarCustoUnitario() const
{
    EntradaItemStore& i = item();
    const double custoLinha = i.notaFiscalCompraProduto ? i.notaFiscalCompraProduto->precoCusto() : 0;
    i.precoCusto = custoUnitarioNota(custoLinha, i.quantidade.peek());
}

// Links the item to an existing product. If the awaited work throws, the action below is never
// reached and draft and item keep their former values.
QCoro::Task<void> ProdutoNotaFiscalController::vincularProduto(ProdutoDto escolhidoDto, std::optional<ProdutoFornecedorDto> link)
{
    auto service = service_;
    // Keeps the item alive across the wait, even if the controller lets go of it.
    const std::shared_ptr<EntradaItemStore> alvo = item_;
    EntradaItemDto dto = item().toDto();
    // With a link the quantity is worked out from its factor and replaces what was typed; without
    // one the typed quantity stands. It goes into the DTO before the call, so the service and the
    // item get the same number.
    const double q = link ? service->aplicarFatorConversao(dto, *link) : quantidade.peek();
    dto.quantidade = q;
    // Captures copies only, so the background work never touches the observable stores.
    auto vincular = [service, dto, escolhidoDto, link] { return service->vincularProduto(dto, escolhidoDto, link); };
    QCoro::Task<ProdutoVinculadoNota> vinculando = Background::run(vincular);
    const ProdutoVinculadoNota r = co_await std::move(vinculando);
    action([&] {
        setProduto(ProdutoStoreFactory::fromDto(r.produto));
        setProdutoFornecedor(r.produtoFornecedor);
        // Comes after setProduto because a quantity of 0 takes its decimals from the product then
        // in the draft.
        setQuantidade(q);
        // Panel and item share this one store, so a later edit to the product in the panel shows
        // in the item too.
        alvo->produto = produto.peek();
        alvo->produtoFornecedor = r.produtoFornecedor;
        alvo->quantidade = q;
        aplicarCustoUnitario();
        // Read, changed and put back, so the other analytics values survive; registering and
        // unlinking reset them all instead.
        EntradaItemAnalytics a = alvo->analytics();
        a.vinculadoManualmente = true;
        alvo->setAnalytics(a);
    });
}

QCoro::Task<void> ProdutoNotaFiscalController::desvincularProduto()
{
    const std::shared_ptr<EntradaItemStore> alvo = item_;
    const auto p = produto.peek();
    // A draft that was never stored has no link for the service to undo, so only the reset in
    // memory below runs.
    if (p && p->base.dataHoraCriado) {
        auto service = service_;
        const EntradaItemDto dto = item().toDto();
        const ProdutoDto produtoDto = p->toDto();
        auto desvincular = [service, dto, produtoDto] { service->desvincularProduto(dto, produtoDto); };
        QCoro::Task<void> desvinculando = Background::run(desvincular);
        co_await std::move(desvinculando);
    }
    action([&] {
        const double qtdTrib = alvo->notaFiscalCompraProduto ? alvo->notaFiscalCompraProduto->qtdTrib() : 0;
        // A NaN or infinite taxable quantity becomes 0, so it cannot spread into the entry.
        // Otherwise an item linked as 120 units whose invoice line says 10 goes back to 10.
        const double q = std::isfinite(qtdTrib) ? qtdTrib : 0;
        alvo->produto = nullptr;
        alvo->produtoFornecedor.reset();
        alvo->quantidade = q;
        numeroCasasDecimais_ = DoubleExtension::getQtdDecimals(q);
        // The item is cleared first because the new draft is built from the item's present state.
        // The panel then shows this draft while the item itself has no product.
        setProduto(criarProdutoDaNota());
        setProdutoFornecedor(std::nullopt);
        setQuantidade(q);
        alvo->setAnalytics({});
    });
}

// Stores the typed quantity together with the supplier link. Without a link in the draft one is
// built from the product, which must then be present. The item's product and analytics are not
// touched.
QCoro::Task<void> ProdutoNotaFiscalController::salvarFatorConversao()
{
    auto service = service_;
    const std::shared_ptr<EntradaItemStore> alvo = item_;
    EntradaItemDto dto = item().toDto();
    const double q = quantidade.peek();
    dto.quantidade = q;
    // Built before the call and kept after a failure: a later save stores this same link.
    if (!produtoFornecedor.peek()) setProdutoFornecedor(service->montarProdutoFornecedor(dto, produto.peek()->toDto()));
    const ProdutoFornecedorDto link = *produtoFornecedor.peek();
    auto salvar = [service, dto, link] { return service->salvarFatorConversao(dto, link); };
    QCoro::Task<ProdutoFornecedorDto> salvando = Background::run(salvar);
    const ProdutoFornecedorDto r = co_await std::move(salvando);
    action([&] {
        setProdutoFornecedor(r);
        alvo->produtoFornecedor = r;
        alvo->quantidade = q;
        aplicarCustoUnitario();
    });
}

// Registers the edited draft as a product. The service returns the product with its link, and a
// new store made from that result replaces the draft in both panel and item.
QCoro::Task<void> ProdutoNotaFiscalController::cadastrarProduto()
{
    auto service = service_;
    const std::shared_ptr<EntradaItemStore> alvo = item_;
    EntradaItemDto dto = item().toDto();
    const double q = quantidade.peek();
    dto.quantidade = q;
    const ProdutoDto produtoDto = produto.peek()->toDto();
    auto cadastrar = [service, dto, produtoDto] { return service->cadastrarProduto(dto, produtoDto); };
    QCoro::Task<ProdutoVinculadoNota> cadastrando = Background::run(cadastrar);
    const ProdutoVinculadoNota r = co_await std::move(cadastrando);
    action([&] {
        setProduto(ProdutoStoreFactory::fromDto(r.produto));
        setProdutoFornecedor(r.produtoFornecedor);
        alvo->produto = produto.peek();
        alvo->produtoFornecedor = r.produtoFornecedor;
        alvo->quantidade = q;
        aplicarCustoUnitario();
        // Clears a manual-link mark left by an earlier vincularProduto, since this product was
        // registered from the item rather than picked.
        alvo->setAnalytics({});
    });
}

// Uses peek throughout, so printing the state does not subscribe the caller to it. A missing
// product or link prints "null", while a link without an id prints as empty text.
QString ProdutoNotaFiscalController::toString() const
{
    const auto& p = produto.peek();
    const auto& l = produtoFornecedor.peek();
    return QStringLiteral("formChanged: ") + texto(formChanged.peek()) + u'\n' + QStringLiteral("produto: ") +
           (p ? p->descricao.peek() : QStringLiteral("null")) + u'\n' + QStringLiteral("produtoFornecedor: ") +
           (l ? l->base.id.value_or(QString()) : QStringLiteral("null")) + u'\n' + QStringLiteral("quantidade: ") +
           QString::number(quantidade.peek()) + u'\n' + QStringLiteral("produtoNaoEncontradoVisible: ") +
           texto(produtoNaoEncontradoVisible.peek()) + u'\n' + QStringLiteral("unidadeProdutoNotaFiscalDisplay: ") +
           unidadeProdutoNotaFiscalDisplay.peek() + u'\n' + QStringLiteral("quantidadeProdutoNotaFiscalDisplay: ") +
           quantidadeProdutoNotaFiscalDisplay.peek() + u'\n' + QStringLiteral("numeroCasasDecimaisQuantidade: ") +
           QString::number(numeroCasasDecimaisQuantidade.peek()) + u'\n' + QStringLiteral("quantidadeProdutoEntradaDisplay: ") +
           quantidadeProdutoEntradaDisplay.peek();
}
