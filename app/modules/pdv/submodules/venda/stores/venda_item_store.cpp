/*
 * Builds, prices, copies and serialises the lines of a sale: items with their add-ons, and
 * compositions that group several items into one product. Factories turn products or dtos into
 * stores, setters change observables inside an action, and Computed members derive the totals that
 * toDto and the text output read. An item points to its composition with a strong pointer, while
 * the composition holds its items weakly, so the items need another owner. Order matters between
 * the two: a composition must exist before its items are read from dtos, and a cloned item takes
 * its original's place in the composition it points to.
 */
#include "modules/pdv/submodules/venda/stores/venda_item_store.h"

#include "modules/produto/dtos/prod_complemento_dto.h"
#include "modules/pdv/submodules/venda/stores/texto_store.h"
#include "modules/produto/dtos/produto_dto.h"
#include "modules/pdv/submodules/venda/submodules/venda_item_transferencia/stores/venda_item_transferencia_store.h"
#include "utilvano/exceptions/app_exception.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// Rounds to two places, for example 3.3333 to 3.33. Add-on sums, the shares of sale-wide amounts
// and the commission pass through here.
double r2Item(double x) { return DoubleExtension::toRound(x, 2); }

// Deletion is a time in the entry's base, not a removal from the list. The live lists are filtered
// with this test, and the pointer must not be null.
bool entradaDeletada(const ComplementoItemPtr& c) { return c->deletado(); }

// "*Bacon R$ 3,00, *Queijo": the selected entries with their value for the whole quantity.
QString linhaComplementos(const std::vector<ComplementoItemPtr>& entradas, double qtd)
{
    QString out;
    for (const auto& c : entradas) {
        if (!c->selecionado()) continue;
        // The separator depends on what has been written, not on the loop position, so unselected
        // entries at the start leave no stray comma.
        if (!out.isEmpty()) out += QStringLiteral(", ");
        out += QLatin1Char('*') + c->descricao().value_or(QString());
        // Prices are per unit: 1.50 with a quantity of 2 shows as 3.00. A missing price counts as
        // 0, and a result of zero or less leaves the name alone.
        const double valor = c->preco().value_or(0) * qtd;
        if (valor > 0) out += QLatin1Char(' ') + DoubleExtension::money(valor);
    }
    return out;
}

// Gives the add-on value for one unit. Selected entries of 2.00 and 1.50 beside an unselected one
// of 4.00 give 3.50. Deleted entries are not checked here, so callers pass a list already
// filtered.
double somaComplementosSelecionados(const std::vector<ComplementoItemPtr>& entradas)
{
    double soma = 0;
    for (const auto& c : entradas)
        if (c->selecionado()) soma += c->preco().value_or(0);
    return r2Item(soma);
}

// Throws an ArgumentError naming the field. The factories call it before they dereference an
// optional, since reading an empty one is undefined behaviour.
void exigir(bool presente, const char* nome)
{
    if (!presente) throw ArgumentError(QString::fromLatin1(nome), QStringLiteral("Must not be null"));
}

}  // namespace

// ---- add-on entry ----

VendaItemComplementoItemStore::VendaItemComplementoItemStore(Campos c)
    : base(c.base ? c.base : std::make_shared<BaseStoreFields>()), idVendaItem(std::move(c.idVendaItem)),
      idComplemento(std::move(c.idComplemento)), selecionado(c.selecionado), descricao(std::move(c.descricao)),
      preco(c.preco), descricaoComplemento(std::move(c.descricaoComplemento)), limiteMinimo(c.limiteMinimo),
      limiteMaximo(c.limiteMaximo)
{
}

bool VendaItemComplementoItemStore::setSelecionado(bool v)
{
    action([&] { selecionado.setValue(v); });
    return v;
}

// Derived from the base each time, so there is no separate flag to keep in step. A null base
// counts as not deleted.
bool VendaItemComplementoItemStore::deletado() const
{
    const auto& b = base();
    return b && b->dataHoraDeletado.has_value();
}

// The selected state is not written, and a missing price goes out as 0. Without a base, the dto
// keeps its default common fields.
VendaItemComplementoItemDto VendaItemComplementoItemStore::toDto() const
{
    VendaItemComplementoItemDto dto;
    if (const auto& b = base.peek()) dto.base = b->toBaseDtoFields();
    dto.idVendaItem = idVendaItem;
    dto.idComplemento = idComplemento;
    dto.descricao = descricao.peek();
    dto.preco = preco.peek().value_or(0);
    dto.descricaoComplemento = descricaoComplemento.peek();
    dto.limiteMinimoComplemento = limiteMinimo.peek();
    dto.limiteMaximoComplemento = limiteMaximo.peek();
    return dto;
}

// The copy has its own observables but shares the base pointer, so a deletion time set in that
// base shows in both entries. An item's clone differs: it clones its base.
ComplementoItemPtr VendaItemComplementoItemStore::clone() const
{
    return std::make_shared<VendaItemComplementoItemStore>(Campos{
        .descricao = descricao.peek(),
        .descricaoComplemento = descricaoComplemento.peek(),
        .idComplemento = idComplemento,
        .limiteMaximo = limiteMaximo.peek(),
        .limiteMinimo = limiteMinimo.peek(),
        .preco = preco.peek(),
        .selecionado = selecionado.peek(),
        .base = base.peek(),
        .idVendaItem = idVendaItem,
    });
}

void VendaItemComplementoItemStore::appendText(std::string& out) const
{
    // Writes into the caller's string, which lets an item or composition nest its entries in one
    // text. The order of the add calls is the order of the output.
    TextoStore t(out);
    t.addBase();
    t.add("selecionado", selecionado()).add("descricao", descricao()).add("preco", preco());
    t.add("descricaoComplemento", descricaoComplemento()).add("limiteMinimo", limiteMinimo()).add("limiteMaximo", limiteMaximo());
    // The deleted state is part of what a sale shows, though the common fields are not.
    t.add("deletado", deletado());
    t.end();
}

// An entry read from a dto is marked as selected, because toDto writes no such state; otherwise it
// would drop out of the sums and the display line. Missing limits become 0.
ComplementoItemPtr VendaItemComplementoItemStoreFactory::fromDto(const VendaItemComplementoItemDto& dto)
{
    auto base = std::make_shared<BaseStoreFields>();
    base->fromBaseDtoFields(dto.base);
    return std::make_shared<VendaItemComplementoItemStore>(VendaItemComplementoItemStore::Campos{
        .descricao = dto.descricao,
        .descricaoComplemento = dto.descricaoComplemento,
        .idComplemento = dto.idComplemento,
        .limiteMaximo = dto.limiteMaximoComplemento.value_or(0),
        .limiteMinimo = dto.limiteMinimoComplemento.value_or(0),
        .preco = dto.preco,
        .selecionado = true,
        .base = base,
        .idVendaItem = dto.idVendaItem,
    });
}

// Offers one add-on of a group as a choice, unselected until setSelecionado is called. The group's
// id, name and limits are copied into the entry, so it can be judged without the group. No base is
// given, so the constructor creates a fresh one.
ComplementoItemPtr VendaItemComplementoItemStoreFactory::fromWithComplementoDto(const ProdComplementoDto& grupo,
                                                                                const ProdComplementoItemDto& item)
{
    return std::make_shared<VendaItemComplementoItemStore>(VendaItemComplementoItemStore::Campos{
        .descricao = item.descricao,
        .descricaoComplemento = grupo.nome,
        .idComplemento = grupo.base.id,
        .limiteMaximo = grupo.limiteMaximo,
        .limiteMinimo = grupo.limiteMinimo,
        .preco = item.preco,
        .selecionado = false,
    });
}

// Flattens the groups in order: one with 3 items followed by one with 2 gives 5 entries. A group
// without items adds nothing.
std::vector<ComplementoItemPtr> VendaItemComplementoItemStoreFactory::fromComplementosDto(const std::vector<ProdComplementoDto>& grupos)
{
    std::vector<ComplementoItemPtr> out;
    for (const ProdComplementoDto& g : grupos)
        for (const ProdComplementoItemDto& i : g.itens) out.push_back(fromWithComplementoDto(g, i));
    return out;
}

void VendaOperadorStore::appendText(std::string& out) const
{
    TextoStore t(out);
    t.add("id", id()).add("nome", nome());
    t.end();
}

// ---- item ----

VendaItemStore::VendaItemStore(Campos c)
    : base(std::move(c.base)), idProduto(std::move(c.idProduto)), idVenda(std::move(c.idVenda)),
      composicao(std::move(c.composicao)), itemTransferencia(std::move(c.itemTransferencia)),
      descricao(std::move(c.descricao)), descricaoUnidade(std::move(c.descricaoUnidade)),
      casasDecimaisUnidade(c.casasDecimaisUnidade), precoCustoUnitario(c.precoCustoUnitario),
      outrosCustosUnitario(c.outrosCustosUnitario), margem(c.margem), valorUnitario(c.valorUnitario), qtd(c.qtd),
      cancelado(c.cancelado), observacao(std::move(c.observacao)), operador(std::move(c.operador)),
      comissaoPercentual(c.comissaoPercentual), descontoPercentual(c.descontoPercentual),
      idPedidoMenuDigital(std::move(c.idPedidoMenuDigital)), codigoPedidoMenuDigital(std::move(c.codigoPedidoMenuDigital)),
      idPontoImpressaoConfig(std::move(c.idPontoImpressaoConfig)), codigoPedido(std::move(c.codigoPedido)),
      dataHoraFinalizadoPreparoKds(std::move(c.dataHoraFinalizadoPreparoKds)), statusProducaoKds(c.statusProducaoKds),
      complementoItens_([this] {
          // Deleted entries are hidden from the live list but stay in complementoItensAll, which
          // toDto reads, so a removal still reaches the dto.
          std::vector<ComplementoItemPtr> vivos;
          for (const auto& e : complementoItensAll.items())
              if (!entradaDeletada(e)) vivos.push_back(e);
          return vivos;
      }),
      valorComplementosProdutoUnitario_([this] { return somaComplementosSelecionados(complementoItens()); }),
      valorComplementosTotal_([this] { return r2Item(valorComplementosProdutoUnitario() * qtd()); }),
      valorTotalBruto_([this] { return preco.valorTotalBruto(); }),
      valorTotalLiquido_([this] { return preco.valorTotalLiquido(); }),
      descontoReais_([this] { return preco.descontoReaisTotal(); }),
      comissaoReais_([this] { return r2Item(valorTotalLiquido() * comissaoPercentual() / 100); }),
      texto_([this] { return montarTexto(); })
{
    // The entries go in once all members are built. From there the values chain: selected entries
    // of 2.00 and 0.50 give 2.50 per unit, and a quantity of 3 gives 7.50. Commission is taken on
    // the net total, so 5 percent of 80.00 is 4.00.
    complementoItensAll.set(std::move(c.complementoItens));
}

// Defined here, where the transfer store's header is included.
VendaItemStore::~VendaItemStore() = default;

QString VendaItemStore::itensComplementosComValoresCalculadosDisplay() const
{
    return linhaComplementos(complementoItens(), qtd());
}

double VendaItemStore::setQtd(std::optional<double> v)
{
    // An absent quantity becomes 0, which also brings the add-on total to 0. The returned value is
    // the one stored, not the optional received.
    const double q = v.value_or(0);
    action([&] { qtd.setValue(q); });
    return q;
}

// Takes no argument: it sets two decimal places whatever the unit had before, and returns that 2.
int VendaItemStore::setCasasDecimaisUnidade()
{
    action([&] { casasDecimaisUnidade.setValue(2); });
    return 2;
}

double VendaItemStore::setValorUnitario(double v)
{
    action([&] { valorUnitario.setValue(v); });
    return v;
}

// Replaces the full list, deleted entries included, instead of merging. To keep a deletion on
// record, the caller must pass the deleted entry along.
void VendaItemStore::setComplementoItens(std::vector<ComplementoItemPtr> itens)
{
    action([&] { complementoItensAll.set(std::move(itens)); });
}

std::optional<QString> VendaItemStore::setObservacao(std::optional<QString> v)
{
    // The value is copied, not moved, because it is returned afterwards.
    action([&] { observacao.setValue(v); });
    return v;
}

double VendaItemStore::setComissaoPercentual(double v)
{
    action([&] { comissaoPercentual.setValue(v); });
    return v;
}

// The item and the caller share the operator object. Null stands for no operator, and both toDto
// and montarTexto test for it.
std::shared_ptr<VendaOperadorStore> VendaItemStore::setOperador(std::shared_ptr<VendaOperadorStore> v)
{
    action([&] { operador.setValue(v); });
    return v;
}

// Writes the item together with its part of the sale's discount, delivery fee and service fee. The
// rateio must hold the totals of the same sale, as each part is the item's net total in proportion
// to liquidoItens.
VendaItemDto VendaItemStore::toDto(const RateioVenda& rateio) const
{
    VendaItemDto dto;
    const double n = valorTotalLiquido();
    double d = 0, e = 0, s = 0;
    // With a net sum of zero there is nothing to divide by, so the three shares stay 0 and the
    // operation total equals the item's net total.
    if (rateio.liquidoItens != 0) {
        // For example, with a sale net of 100, an item net of 30, a discount of 10, delivery of 5
        // and service of 10, the shares are 3.00, 1.50 and 3.00. The operation total is then 30 -
        // 3 + 1.50 + 3 = 31.50.
        d = r2Item(rateio.descontoReais / rateio.liquidoItens * n);
        e = r2Item(rateio.taxaEntrega / rateio.liquidoItens * n);
        s = r2Item(rateio.taxasServico / rateio.liquidoItens * n);
    }
    dto.descontoReaisOperacao = d;
    dto.taxaEntregaReaisOperacao = e;
    dto.taxaServicoReaisOperacao = s;
    dto.valorTotalOperacao = r2Item(n - d + e + s);

    dto.base = base.peek().toBaseDtoFields();
    dto.idProduto = idProduto;
    dto.idVenda = idVenda;
    // Only the id of the composition is written. Embedding the composition would loop, since its
    // own toDto writes its items.
    if (composicao) dto.idVendaItemComposicao = composicao->base.id;
    dto.descricao = descricao.peek();
    dto.unidade = descricaoUnidade.peek();
    dto.casasDecimaisUnidade = casasDecimaisUnidade.peek();
    dto.precoCustoUnitario = precoCustoUnitario.peek();
    dto.outrosCustosUnitario = outrosCustosUnitario.peek();
    dto.margem = margem.peek();
    dto.valorUnitario = valorUnitario.peek();
    dto.qtd = qtd.peek();
    dto.valorTotalBruto = valorTotalBruto();
    dto.valorTotalComplementos = valorComplementosTotal();
    dto.descontoPercentual = descontoPercentual.peek();
    dto.descontoReais = descontoReais();
    // Goes through the full list, so deleted entries are written too.
    for (const auto& c : complementoItensAll.items()) dto.vendaItemComplementoItems.append(c->toDto());
    // fromDto keeps the discount percentage only when this is true; without it, the discount would
    // come back as 0.
    dto.informadoDescontoPercentualOuReais = true;
    dto.valorTotalLiquido = n;
    dto.cancelado = cancelado.peek();
    dto.observacao = observacao.peek();
    if (const auto& op = operador.peek()) dto.operador = op->toDto();
    dto.comissaoReais = comissaoReais();
    dto.comissaoPercentual = comissaoPercentual.peek();
    if (itemTransferencia) dto.vendaItemTransferencia = itemTransferencia->toDto();
    dto.idPedidoMenuDigital = idPedidoMenuDigital;
    dto.codigoPedidoMenuDigital = codigoPedidoMenuDigital;
    dto.idPontoImpressaoConfig = idPontoImpressaoConfig;
    dto.codigoPedido = codigoPedido;
    dto.dataHoraFinalizadoPreparoKds = dataHoraFinalizadoPreparoKds;
    dto.statusProducaoKds = statusProducaoKds;
    return dto;
}

// Copies the item with its own base, its own add-on entries and its own transfer, if there is one.
// The operator and the composition remain shared with the original. When there is a composition,
// this call also changes it, as the copy replaces the original in its list.
VendaItemPtr VendaItemStore::clone() const
{
    std::vector<ComplementoItemPtr> entradas;
    for (const auto& c : complementoItensAll.items()) entradas.push_back(c->clone());
    auto copia = std::make_shared<VendaItemStore>(Campos{
        .base = base.peek().clone(),
        .cancelado = cancelado.peek(),
        .casasDecimaisUnidade = casasDecimaisUnidade.peek(),
        .codigoPedido = codigoPedido,
        .complementoItens = std::move(entradas),
        .dataHoraFinalizadoPreparoKds = dataHoraFinalizadoPreparoKds,
        .descontoPercentual = descontoPercentual.peek(),
        .descricao = descricao.peek(),
        .descricaoUnidade = descricaoUnidade.peek(),
        .idPontoImpressaoConfig = idPontoImpressaoConfig,
        .idProduto = idProduto,
        .idVenda = idVenda,
        .margem = margem.peek(),
        .outrosCustosUnitario = outrosCustosUnitario.peek(),
        .precoCustoUnitario = precoCustoUnitario.peek(),
        .qtd = qtd.peek(),
        .statusProducaoKds = statusProducaoKds,
        .valorUnitario = valorUnitario.peek(),
        .observacao = observacao.peek(),
        .operador = operador.peek(),
        .itemTransferencia = itemTransferencia ? itemTransferencia->clone() : nullptr,
        .composicao = composicao,
        .idPedidoMenuDigital = idPedidoMenuDigital,
        .codigoPedidoMenuDigital = codigoPedidoMenuDigital,
        .comissaoPercentual = comissaoPercentual.peek(),
    });
    // Swaps the copy in at the same position: a list of A and B becomes A's copy and B when A is
    // cloned. Position matters because the first live item answers for cancellation and, in a
    // multissabor, for the add-ons. References to items already gone are skipped, and the search
    // stops at the first matching id.
    if (composicao) {
        const auto& id = base.peek().id;
        composicao->itens.modify([&](auto& lista) {
            for (auto& w : lista) {
                auto item = w.lock();
                if (item && item->base.peek().id == id) {
                    w = copia;
                    break;
                }
            }
        });
    }
    return copia;
}

// Produces the item's whole text, derived values included. Nested entries and the operator append
// to the same string, so the order of the calls must be kept.
std::string VendaItemStore::montarTexto() const
{
    std::string out;
    // Just a starting capacity to spare reallocations; longer texts still grow the string.
    out.reserve(1024);
    TextoStore t(out);
    t.addBase();
    t.add("descricao", descricao()).add("descricaoUnidade", descricaoUnidade()).add("casasDecimaisUnidade", casasDecimaisUnidade());
    t.add("precoCustoUnitario", precoCustoUnitario()).add("outrosCustosUnitario", outrosCustosUnitario()).add("margem", margem());
    t.add("valorUnitario", valorUnitario()).add("qtd", qtd()).add("cancelado", cancelado()).add("observacao", observacao());
    t.add("comissaoPercentual", comissaoPercentual()).add("descontoPercentual", descontoPercentual());
    t.addList("complementoItens", complementoItens(), [&](const ComplementoItemPtr& c) { c->appendText(out); });
    t.addList("complementoItensAll", complementoItensAll.items(), [&](const ComplementoItemPtr& c) { c->appendText(out); });
    // The name is written first and the value follows from another writer: either the operator's
    // own text or an explicit null. One of the two must follow, or the name would stand without a
    // value.
    t.nome("operador");
    if (const auto& op = operador()) op->appendText(out);
    else t.null();
    t.add("comissaoReais", comissaoReais()).add("valorComplementosProdutoUnitario", valorComplementosProdutoUnitario());
    t.add("valorComplementosTotal", valorComplementosTotal()).add("valorTotalBruto", valorTotalBruto());
    t.add("valorTotalLiquido", valorTotalLiquido()).add("temDesconto", temDesconto()).add("descontoReais", descontoReais());
    t.add("itensComplementosComValoresCalculadosDisplay", itensComplementosComValoresCalculadosDisplay());
    t.end();
    return out;
}

VendaItemPtr VendaItemStoreFactory::novo(const ProdutoVenda& produto, double qtd, const QString& idVenda,
                                         std::vector<ComplementoItemPtr> complementos)
{
    // These checks come before the dereferences below. A missing number of decimal places is
    // accepted and becomes 0.
    exigir(produto.id.has_value(), "idProduto");
    exigir(produto.descricao.has_value(), "descricao");
    exigir(produto.unidadeDescricao.has_value(), "unidade");
    return std::make_shared<VendaItemStore>(VendaItemStore::Campos{
        .casasDecimaisUnidade = produto.unidadeNumeroCasasDecimais.value_or(0),
        .complementoItens = std::move(complementos),
        .descricao = *produto.descricao,
        .descricaoUnidade = *produto.unidadeDescricao,
        .idPontoImpressaoConfig = produto.idPontoImpressaoConfig,
        .idProduto = *produto.id,
        .idVenda = idVenda,
        .margem = produto.margem,
        .outrosCustosUnitario = produto.outrosCustos,
        .precoCustoUnitario = produto.precoCusto,
        .qtd = qtd,
        .valorUnitario = produto.precoVenda,
    });
}

// Reduces a full product to the fields an item needs. The product must come with its unit, while
// the print point may be absent and then leaves its id unset.
ProdutoVenda VendaItemStoreFactory::produtoVenda(const ProdutoDto& p)
{
    ProdutoVenda v;
    v.id = p.base.id;
    v.descricao = p.descricao;
    v.unidadeDescricao = p.prodUnidade->descricao;
    v.unidadeNumeroCasasDecimais = p.prodUnidade->numeroCasasDecimais;
    v.precoCusto = p.precoCusto;
    v.outrosCustos = p.outrosCustos;
    v.margem = p.margem;
    v.precoVenda = p.precoVenda;
    if (p.pontoImpressao) v.idPontoImpressaoConfig = p.pontoImpressao->base.id;
    return v;
}

VendaItemPtr VendaItemStoreFactory::novo(const ProdutoDto& produto, double qtd, const QString& idVenda,
                                         std::vector<ComplementoItemPtr> complementos)
{
    // Goes through the reduced form so that both ways of creating an item share the same
    // required-field checks.
    return novo(produtoVenda(produto), qtd, idVenda, std::move(complementos));
}

// Rebuilds an item from its record and, when a composition is given, links the two in both
// directions. The caller must keep the returned pointer, because the composition's reference does
// not keep the item alive.
VendaItemPtr VendaItemStoreFactory::fromDto(const VendaItemDto& dto, const ComposicaoPtr& composicao)
{
    exigir(dto.idProduto.has_value(), "idProduto");
    exigir(dto.descricao.has_value(), "descricao");
    exigir(dto.unidade.has_value(), "unidade");
    BaseStoreFields base;
    base.fromBaseDtoFields(dto.base);
    std::vector<ComplementoItemPtr> entradas;
    entradas.reserve(static_cast<size_t>(dto.vendaItemComplementoItems.size()));
    for (const auto& c : dto.vendaItemComplementoItems) entradas.push_back(VendaItemComplementoItemStoreFactory::fromDto(c));
    // The discount percentage is taken only if informadoDescontoPercentualOuReais is true; any
    // other state gives 0. Missing margin and costs become 0, and the item starts with no
    // transfer.
    auto item = std::make_shared<VendaItemStore>(VendaItemStore::Campos{
        .base = base,
        .cancelado = dto.cancelado,
        .casasDecimaisUnidade = dto.casasDecimaisUnidade,
        .codigoPedido = dto.codigoPedido,
        .complementoItens = std::move(entradas),
        .dataHoraFinalizadoPreparoKds = dto.dataHoraFinalizadoPreparoKds,
        .descontoPercentual = dto.informadoDescontoPercentualOuReais == true ? dto.descontoPercentual : 0,
        .descricao = *dto.descricao,
        .descricaoUnidade = *dto.unidade,
        .idPontoImpressaoConfig = dto.idPontoImpressaoConfig,
        .idProduto = *dto.idProduto,
        .idVenda = dto.idVenda,
        .margem = dto.margem.value_or(0),
        .outrosCustosUnitario = dto.outrosCustosUnitario.value_or(0),
        .precoCustoUnitario = dto.precoCustoUnitario.value_or(0),
        .qtd = dto.qtd,
        .statusProducaoKds = dto.statusProducaoKds,
        .valorUnitario = dto.valorUnitario,
        .observacao = dto.observacao,
        .operador = dto.operador ? VendaOperadorStoreFactory::fromDto(*dto.operador) : nullptr,
        .itemTransferencia = nullptr,
        .composicao = composicao,
        .idPedidoMenuDigital = dto.idPedidoMenuDigital,
        .codigoPedidoMenuDigital = dto.codigoPedidoMenuDigital,
        .comissaoPercentual = dto.comissaoPercentual,
    });
    // Done after make_shared because the list needs a reference to the finished item. Items join
    // in the order they are read, which decides which one is first.
    if (composicao) composicao->itens.add(item);
    return item;
}

// ---- composition ----

VendaItemComposicaoStore::VendaItemComposicaoStore(Campos c)
    : base(c.base ? std::move(*c.base) : BaseStoreFields()), idProduto(std::move(c.idProduto)),
      idVenda(std::move(c.idVenda)), descricao(std::move(c.descricao)), tipoProdutoComposicao(c.tipoProdutoComposicao),
      qtd(c.qtd), descricaoUnidade(std::move(c.descricaoUnidade)), casasDecimaisUnidade(c.casasDecimaisUnidade),
      observacao(std::move(c.observacao)), idPontoImpressaoConfig(std::move(c.idPontoImpressaoConfig)),
      valorUnitario_([this] {
          // The price of one composition is the sum of its items' gross totals: 20.00 and 25.00
          // give 45.00.
          double soma = 0;
          for (const auto& i : itensVivos()) soma += i->valorTotalBruto();
          return r2Item(soma);
      }),
      descontoPercentual_([this] {
          // Weights each item's percentage by its quantity. Two halves of 0.5 at 10 percent give 5
          // + 5 = 10, so the sum is an average where the quantities add up to 1.
          double soma = 0;
          for (const auto& i : itensVivos()) soma += r2Item(i->descontoPercentual() * i->qtd());
          return soma;
      }),
      valorTotalLiquido_([this] {
          // Adds figures the items have already worked out; the composition stores no net total of
          // its own that could go stale.
          double soma = 0;
          for (const auto& i : itensVivos()) soma += i->valorTotalLiquido();
          return soma;
      }),
      descontoReais_([this] {
          double soma = 0;
          for (const auto& i : itensVivos()) soma += i->descontoReais();
          return soma;
      }),
      valorComplementosProdutoUnitario_([this] { return somaComplementosSelecionados(complementosItens()); })
{
    // The strong pointers received are kept only as weak ones. Strong references both ways would
    // make an item and its composition hold each other in memory for good.
    std::vector<std::weak_ptr<VendaItemStore>> refs(c.itens.begin(), c.itens.end());
    itens.set(std::move(refs));
}

// Locks the weak references and skips items that no longer exist. The returned pointers keep the
// rest alive while the caller works with them, and the list order is preserved.
std::vector<VendaItemPtr> VendaItemComposicaoStore::itensVivos() const
{
    std::vector<VendaItemPtr> out;
    for (const auto& w : itens.items())
        if (auto i = w.lock()) out.push_back(std::move(i));
    return out;
}

std::vector<ComplementoItemPtr> VendaItemComposicaoStore::complementosItensAll() const
{
    const auto vivos = itensVivos();
    // In a multissabor only the first live item's entries count. If two flavours both carry an
    // add-on of 5.00, the composition adds 5.00 and not 10.00. The empty check is needed because
    // front() on an empty vector is undefined.
    if (tipoProdutoComposicao == EnumTipoProdutoComposicao::multissabor) {
        if (vivos.empty()) return {};
        return vivos.front()->complementoItensAll.items();
    }
    // Other kinds join the entries of all live items in item order, so an add-on present in two
    // items appears twice.
    std::vector<ComplementoItemPtr> all;
    for (const auto& i : vivos) {
        const auto& e = i->complementoItensAll.items();
        all.insert(all.end(), e.begin(), e.end());
    }
    return all;
}

// Filters the joined list, so the sums and the display line follow the same multissabor rule and
// leave out deleted entries.
std::vector<ComplementoItemPtr> VendaItemComposicaoStore::complementosItens() const
{
    std::vector<ComplementoItemPtr> out;
    for (auto& c : complementosItensAll())
        if (!entradaDeletada(c)) out.push_back(c);
    return out;
}

QString VendaItemComposicaoStore::itensComplementosComValoresCalculadosDisplay() const
{
    // Uses the composition's own quantity, not that of its items.
    return linhaComplementos(complementosItens(), qtd());
}

// The first live item speaks for the whole group, so items should be cancelled together. A
// composition with no live items is not cancelled.
bool VendaItemComposicaoStore::cancelado() const
{
    const auto vivos = itensVivos();
    return !vivos.empty() && vivos.front()->cancelado();
}

std::optional<QString> VendaItemComposicaoStore::setObservacao(std::optional<QString> v)
{
    action([&] { observacao.setValue(v); });
    return v;
}

// The percentage lives in the items, so the same value is written to each live one, within a
// single action. Set to 10 on two items of quantity 0.5, it reads back as 10.
double VendaItemComposicaoStore::setDescontoPercentual(double v)
{
    action([&] {
        for (const auto& i : itensVivos()) i->descontoPercentual.setValue(v);
    });
    return v;
}

VendaItemComposicaoDto VendaItemComposicaoStore::toDto(const RateioVenda& rateio) const
{
    VendaItemComposicaoDto dto;
    dto.base = base.toBaseDtoFields();
    dto.idProduto = idProduto;
    dto.idVenda = idVenda;
    dto.descricao = descricao;
    dto.unidade = descricaoUnidade.peek();
    dto.casasDecimaisUnidade = casasDecimaisUnidade.peek();
    dto.tipoProdutoComposicao = tipoProdutoComposicao;
    // Each item works out its own share from the same rateio; the composition adds no share of its
    // own. Items that no longer exist are not written.
    for (const auto& i : itensVivos()) dto.itens.append(i->toDto(rateio));
    dto.qtd = qtd.peek();
    dto.valorUnitario = valorUnitario();
    dto.valorTotalBruto = preco.valorTotalBruto();
    dto.descontoPercentual = descontoPercentual();
    dto.descontoReais = descontoReais();
    dto.valorTotalLiquido = valorTotalLiquido();
    dto.cancelado = cancelado();
    dto.observacao = observacao.peek();
    dto.idPontoImpressaoConfig = idPontoImpressaoConfig;
    return dto;
}

// Copies the composition but not its items: the copy's list refers to the same live items. Clone
// the composition first and its items afterwards, so that each item's clone finds the copy through
// its composicao and takes its place there.
ComposicaoPtr VendaItemComposicaoStore::clone()
{
    const auto vivos = itensVivos();
    auto copia = std::make_shared<VendaItemComposicaoStore>(Campos{
        .casasDecimaisUnidade = casasDecimaisUnidade.peek(),
        .descricao = descricao,
        .descricaoUnidade = descricaoUnidade.peek(),
        .idPontoImpressaoConfig = idPontoImpressaoConfig,
        .idProduto = idProduto,
        .idVenda = idVenda,
        .qtd = qtd.peek(),
        .tipoProdutoComposicao = tipoProdutoComposicao,
        .base = base.clone(),
        .itens = vivos,
        .observacao = observacao.peek(),
    });
    // This changes the existing items, which now point to the copy. VendaItemStore::clone relies
    // on it to swap its result into the copy's list.
    for (const auto& i : vivos) i->composicao = copia;
    return copia;
}

// Unlike an item's text, this one does not call addBase. Each item is nested in full, including
// its own entries, and the composition's add-ons then follow as a list of their own.
void VendaItemComposicaoStore::appendText(std::string& out) const
{
    TextoStore t(out);
    t.add("qtd", qtd());
    t.addList("itens", itensVivos(), [&](const VendaItemPtr& i) { i->appendText(out); });
    t.add("descricaoUnidade", descricaoUnidade()).add("casasDecimaisUnidade", casasDecimaisUnidade());
    t.add("observacao", observacao());
    t.addList("complementosItens", complementosItens(), [&](const ComplementoItemPtr& c) { c->appendText(out); });
    t.add("itensComplementosComValoresCalculadosDisplay", itensComplementosComValoresCalculadosDisplay());
    t.add("cancelado", cancelado()).add("valorUnitario", valorUnitario()).add("descontoPercentual", descontoPercentual());
    t.add("valorTotalLiquido", valorTotalLiquido()).add("temDesconto", temDesconto()).add("descontoReais", descontoReais());
    t.add("valorComplementosProdutoUnitario", valorComplementosProdutoUnitario());
    t.add("valorComplementosTotal", valorComplementosTotal());
    t.end();
}

// The composition starts with no items, and dto.itens is not read here. They join afterwards, when
// VendaItemStoreFactory::fromDto is called with this composition. A missing unit becomes an empty
// text instead of an error.
ComposicaoPtr VendaItemComposicaoStoreFactory::fromDto(const VendaItemComposicaoDto& dto)
{
    BaseStoreFields base;
    base.fromBaseDtoFields(dto.base);
    return std::make_shared<VendaItemComposicaoStore>(VendaItemComposicaoStore::Campos{
        .casasDecimaisUnidade = dto.casasDecimaisUnidade,
        .descricao = dto.descricao,
        .descricaoUnidade = dto.unidade.value_or(QString()),
        .idPontoImpressaoConfig = dto.idPontoImpressaoConfig,
        .idProduto = dto.idProduto,
        .idVenda = dto.idVenda,
        .qtd = dto.qtd,
        .tipoProdutoComposicao = dto.tipoProdutoComposicao,
        .base = base,
        .observacao = dto.observacao,
    });
}
