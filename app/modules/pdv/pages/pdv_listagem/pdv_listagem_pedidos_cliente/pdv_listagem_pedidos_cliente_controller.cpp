/*
 * Loads a customer's past sales with the current products, warns about what changed since, and
 * turns a past sale into a new one at current prices. load() has to run first: it fills the
 * product index behind produto(), and without it every product counts as deleted. Copying takes
 * two steps: prepararCopia() builds the new sale and the message for the operator, then
 * concluirCopia() takes that result, drops what cannot be sold and returns the sale. Items left
 * out travel along in removidos, which keeps them alive for the second step.
 */
#include "modules/pdv/pages/pdv_listagem/pdv_listagem_pedidos_cliente/pdv_listagem_pedidos_cliente_controller.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>

#include <QSet>

#include "utilvano/extensions/double_extension.h"

QString AvisoItemPedido::texto() const
{
    // There is no default case, so the compiler can warn when a new Tipo has no text here. The
    // return after the switch answers for a value outside the enumerators.
    switch (tipo) {
    case Tipo::nenhum: return {};
    case Tipo::deletado: return QStringLiteral("Este produto foi deletado.");
    case Tipo::precoAlterado:
        return QStringLiteral("Alteração no preço: ") + DoubleExtension::money(precoAntigo) + QStringLiteral(" - ") + DoubleExtension::money(precoNovo);
    case Tipo::semEstoque: return QStringLiteral("Este produto está sem estoque.");
    case Tipo::saboresDeletados: return QStringLiteral("Este produto tem sabores deletados.");
    case Tipo::saboresPrecoZerado: return QStringLiteral("Este produto tem sabores com preço zerado.");
    case Tipo::saboresPrecoAlterado: return QStringLiteral("Este produto tem sabores com preço alterado.");
    }
    return {};
}

PdvListagemPedidosClienteController::PdvListagemPedidosClienteController(Servicos servicos) : s_(std::move(servicos)) {}

void PdvListagemPedidosClienteController::setLoading(bool value)
{
    action([&] { loading = value; });
}

// Call it once per controller: the sales are appended to vendas, not put in place of the earlier
// ones. An empty idCliente skips the sales but still reads the products.
QCoro::Task<void> PdvListagemPedidosClienteController::load(QString idCliente)
{
    setLoading(true);
    // The exception is kept aside so that loading is switched off before the caller sees it. If
    // reading the products fails, the sales already added stay in the list.
    std::exception_ptr erro;
    try {
        if (!idCliente.isEmpty() && s_.vendasPorCliente) {
            std::vector<VendaDto> dtos = s_.vendasPorCliente(idCliente);
            // The stores are built before the action, so a conversion that throws leaves vendas
            // untouched.
            std::vector<VendaStorePtr> stores;
            stores.reserve(dtos.size());
            for (const VendaDto& d : dtos) stores.push_back(VendaStoreFactory::fromDto(d));
            action([&] {
                vendas.modify([&](auto& lista) {
                    for (auto& s : stores) lista.push_back(std::move(s));
                });
            });
        }
        if (s_.produtos) {
            std::vector<ProdutoDto> lidos = s_.produtos();
            // Maps an id to its position in the vector. Deleted products and those without an id
            // are left out, which is how produto() comes to answer null for them. If an id appears
            // twice, the last one wins.
            QHash<QString, size_t> indice;
            indice.reserve(static_cast<qsizetype>(lidos.size()));
            for (size_t i = 0; i < lidos.size(); ++i)
                if (lidos[i].base.id && !lidos[i].base.isDeleted()) indice.insert(*lidos[i].base.id, i);
            // The vector and the index are replaced together, and only after both are complete,
            // because the positions mean nothing in another vector.
            produtos_ = std::move(lidos);
            indice_ = std::move(indice);
        }
    } catch (...) {
        erro = std::current_exception();
    }
    setLoading(false);
    if (erro) std::rethrow_exception(erro);
    co_return;
}

// Null means deleted or unknown. The pointer looks into produtos_, so do not keep it across a
// load().
const ProdutoDto* PdvListagemPedidosClienteController::produto(const QString& id) const
{
    const auto it = indice_.constFind(id);
    return it == indice_.constEnd() ? nullptr : &produtos_[*it];
}

bool PdvListagemPedidosClienteController::apenasComEstoque() const { return s_.apenasProdutosComEstoque && s_.apenasProdutosComEstoque(); }

// Finds the group by id and then the option by its description, taking the first match. An option
// that was renamed or removed, or a group that is not found, leaves the old price in place. Groups
// that were found stay cached in complementos_ for the controller's lifetime, so a later price
// change in them is not seen.
void PdvListagemPedidosClienteController::atualizarPrecoComplemento(VendaItemComplementoItemStore& complemento)
{
    if (!complemento.idComplemento) return;
    const QString& id = *complemento.idComplemento;
    auto grupo = complementos_.constFind(id);
    if (grupo == complementos_.constEnd()) {
        // A group that is not found is asked for again next time.
        const std::optional<ProdComplementoDto> lido = s_.complementoPorId ? s_.complementoPorId(id) : std::nullopt;
        if (!lido) return;
        grupo = complementos_.insert(id, *lido);
    }
    const std::optional<QString> descricao = complemento.descricao.peek();
    for (const ProdComplementoItemDto& item : grupo->itens) {
        if (item.descricao == descricao) {
            complemento.preco = item.preco;
            return;
        }
    }
}

// Builds the new sale from the base, note, type and version of the past one, then sorts its items:
// cancelled ones are skipped, unusable ones go to removidos and the rest take the product's
// current data. The past sale's items are changed for a while in between, and must have their
// compositions back before this returns.
VendaAtualizadaParams PdvListagemPedidosClienteController::atualizarVenda(const VendaStore& passada)
{
    VendaStore::Campos campos;
    campos.base = passada.base.peek();
    campos.observacao = passada.observacao.peek();
    campos.tipoVenda = passada.tipoVenda.peek();
    auto nova = std::make_shared<VendaStore>(false, passada.versao.peek(), std::move(campos));
    VendaAtualizadaParams r{nova, {}};

    // Copies of the compositions: cloning points the past items at the copies, which the item
    // copies below then take over; the past sale gets its own compositions back at the end.
    const std::vector<VendaItemPtr> passados = passada.listaItens();
    const std::vector<ComposicaoPtr> composicoes = passada.composicoes();
    std::vector<std::pair<VendaItemPtr, ComposicaoPtr>> originais;
    std::vector<ComposicaoPtr> copias;
    // Saved before the clone loop below, which overwrites item->composicao; after it the past
    // items no longer lead to their own compositions.
    for (const VendaItemPtr& item : passados)
        if (item->composicao) originais.emplace_back(item, item->composicao);
    for (const ComposicaoPtr& c : composicoes) copias.push_back(c->clone());

    const bool estoque = apenasComEstoque();
    std::vector<VendaItemPtr> itens;
    for (const VendaItemPtr& item : passados) {
        // A cancelled item is not reported in removidos either, so it never makes the operator
        // confirm anything.
        if (item->cancelado.peek()) continue;
        VendaItemPtr copia = item->clone();
        // A copy of the list: a price change may renew the item's derived lists.
        const std::vector<ComplementoItemPtr> complementos = copia->complementoItens();
        for (const ComplementoItemPtr& c : complementos) atualizarPrecoComplemento(*c);
        const ProdutoDto* p = produto(copia->idProduto);
        // A missing product always removes the item; stock matters only when the setting is on.
        // With it on and a stock of 0, a simple item is removed but an item inside a composition
        // stays.
        const bool utilizavel = !estoque || (p && p->qtdEstoque > 0) || copia->composicao;
        if (!p || !utilizavel) {
            r.removidos.push_back(copia);
            continue;
        }
        copia->descricao = p->descricao.value_or(QString());
        copia->descricaoUnidade = p->prodUnidade->descricao.value_or(QString());
        copia->casasDecimaisUnidade = p->prodUnidade->numeroCasasDecimais.value_or(0);
        copia->precoCustoUnitario = p->precoCusto;
        copia->outrosCustosUnitario = p->outrosCustos;
        copia->margem = p->margem;
        copia->valorUnitario = p->precoVenda;
        // The copy starts at the full current price; the percentage given in the past sale is not
        // carried over.
        copia->descontoPercentual = 0.0;
        itens.push_back(std::move(copia));
    }
    // Has to come after the item loop: each item's clone takes its composition from the past item,
    // which until here points at the copied one.
    for (auto& [item, composicao] : originais) item->composicao = composicao;
    // A copied composition lists only copied items (cancelled ones were not copied).
    QSet<const VendaItemStore*> copiados;
    // The removed copies count as copied too. A composition must go on listing a removed flavour,
    // or concluirCopia() could not tell that it is incomplete.
    for (const auto& i : itens) copiados.insert(i.get());
    for (const auto& i : r.removidos) copiados.insert(i.get());
    for (const ComposicaoPtr& c : copias)
        c->itens.modify([&](auto& lista) {
            lista.erase(std::remove_if(lista.begin(), lista.end(),
                                       [&](const std::weak_ptr<VendaItemStore>& w) {
                                           auto i = w.lock();
                                           return !i || !copiados.contains(i.get());
                                       }),
                        lista.end());
        });
    action([&] {
        for (auto& i : itens) nova->adicionarItem(std::move(i));
    });
    return r;
}

bool PdvListagemPedidosClienteController::temSaboresDeletados(const VendaItemComposicaoStore& composicao) const
{
    for (const VendaItemPtr& sabor : composicao.itensVivos())
        if (!produto(sabor->idProduto)) return true;
    return false;
}

// Looks at the product's current price, not the one in the sale. A deleted flavour is passed over
// here, since temSaboresDeletados() answers for it.
bool PdvListagemPedidosClienteController::temSaboresComPrecosZerado(const VendaItemComposicaoStore& composicao) const
{
    for (const VendaItemPtr& sabor : composicao.itensVivos())
        if (const ProdutoDto* p = produto(sabor->idProduto); p && p->precoVenda == 0) return true;
    return false;
}

bool PdvListagemPedidosClienteController::temSaboresComPrecoAlterado(const VendaItemComposicaoStore& composicao) const
{
    for (const VendaItemPtr& sabor : composicao.itensVivos()) {
        const ProdutoDto* p = produto(sabor->idProduto);
        // Compared in cents: 0.02 apart is within the tolerance, whatever the binary fractions.
        if (p && std::llround(std::fabs(sabor->valorUnitario.peek() - p->precoVenda) * 100.0) > 2) return true;
    }
    return false;
}

// Gives one warning per item, the first that applies, so the order of the tests is the order of
// importance.
AvisoItemPedido PdvListagemPedidosClienteController::aviso(const VendaItemStore& item) const
{
    AvisoItemPedido a;
    using T = AvisoItemPedido::Tipo;
    if (item.composicao) {
        const VendaItemComposicaoStore& c = *item.composicao;
        // For a composition the multi-flavour product itself is checked first, then its flavours:
        // deleted, zero price, changed price. None of these sets riscado, so a composition is not
        // struck out even when its product is gone.
        if (!c.idProduto || !produto(*c.idProduto)) a.tipo = T::deletado;
        else if (temSaboresDeletados(c)) a.tipo = T::saboresDeletados;
        else if (temSaboresComPrecosZerado(c)) a.tipo = T::saboresPrecoZerado;
        else if (temSaboresComPrecoAlterado(c)) a.tipo = T::saboresPrecoAlterado;
        return a;
    }
    // Price comes before stock: an item sold at 10 whose product now costs 12 and has no stock
    // shows the price change and is not struck out. The comparison is exact, without the tolerance
    // given to flavours.
    const ProdutoDto* p = produto(item.idProduto);
    if (!p) {
        a.tipo = T::deletado;
        a.riscado = true;
    } else if (p->precoVenda != item.valorUnitario.peek()) {
        a.tipo = T::precoAlterado;
        a.precoAntigo = item.valorUnitario.peek();
        a.precoNovo = p->precoVenda;
    } else if (!(p->qtdEstoque > 0) && apenasComEstoque()) {
        a.tipo = T::semEstoque;
        a.riscado = true;
    }
    return a;
}

// First step of the copy. It changes only the new sale and decides whether the operator must
// confirm; zero-priced items are counted here but leave the sale only in concluirCopia().
CopiaPedido PdvListagemPedidosClienteController::prepararCopia(const VendaStore& venda)
{
    CopiaPedido c;
    c.atualizada = atualizarVenda(venda);
    VendaStore& nova = *c.atualizada.venda;
    // A composition whose own multi-flavour product is gone cannot be recomputed: its items go
    // with the removed ones, so the operator is told.
    QSet<QString> semProduto;
    for (const ComposicaoPtr& comp : nova.composicoes())
        if (!comp->idProduto || !produto(*comp->idProduto)) semProduto.insert(comp->base.id.value_or(QString()));
    if (!semProduto.isEmpty()) {
        std::vector<VendaItemPtr> ficam;
        for (const VendaItemPtr& i : nova.listaItens()) {
            if (i->composicao && semProduto.contains(i->composicao->base.id.value_or(QString()))) c.atualizada.removidos.push_back(i);
            else ficam.push_back(i);
        }
        // Done before the prices are counted, so the items just moved to removidos do not count as
        // having value.
        action([&] { nova.itens()->set(std::move(ficam)); });
    }
    // With prices 0, 12 and 8 left in the sale, temZerado is set and itensComValor is 2, so the
    // operator is asked and told that some products will not be copied. If only the 0 were left,
    // itensComValor would be 0 and the message would say that the order cannot be copied.
    bool temZerado = false;
    for (const VendaItemPtr& i : nova.listaItens()) {
        if (i->valorUnitario.peek() == 0) temZerado = true;
        else if (i->valorUnitario.peek() > 0) ++c.itensComValor;
    }
    c.precisaConfirmar = !c.atualizada.removidos.empty() || temZerado;
    if (c.precisaConfirmar) {
        const bool estoque = apenasComEstoque();
        // Only the text is chosen here. concluirCopia() does not look at itensComValor, so it is
        // up to the caller to stop when it is 0.
        if (c.itensComValor == 0)
            c.mensagem = estoque ? QStringLiteral("Neste pedido todos os produtos foram deletados, estão com o valor zerado ou estão sem estoque.\n"
                                                  "O pedido não poderá ser copiado.")
                                 : QStringLiteral("Neste pedido todos os produtos foram deletados ou estão com o valor zerado.\n"
                                                  "O pedido não poderá ser copiado.");
        else
            c.mensagem = estoque ? QStringLiteral("Este pedido possui produtos que foram deletados, estão com o valor zerado ou não possui estoque.\n"
                                                  "Estes produtos não serão copiados.")
                                 : QStringLiteral("Este pedido possui produtos que foram deletados ou estão com o valor zerado.\n"
                                                  "Estes produtos não serão copiados.");
    }
    return c;
}

// Second step of the copy. The argument is taken by value, so its removidos keep the removed
// flavours alive to the end; compositions hold their items weakly and would otherwise lose sight
// of them.
VendaStorePtr PdvListagemPedidosClienteController::concluirCopia(CopiaPedido copia)
{
    VendaStorePtr venda = copia.atualizada.venda;
    // The zero-priced items stay alive here: their compositions still look at them below.
    std::vector<VendaItemPtr> zerados;
    std::vector<VendaItemPtr> ficam;
    for (const VendaItemPtr& i : venda->listaItens()) (i->valorUnitario.peek() == 0 ? zerados : ficam).push_back(i);
    action([&] { venda->itens()->set(ficam); });
    QSet<QString> removidos;
    for (const VendaItemPtr& i : copia.atualizada.removidos) removidos.insert(i->base.peek().id.value_or(QString()));
    QSet<QString> descartar;
    const std::vector<ComposicaoPtr> composicoes = venda->composicoes();
    // One bad flavour discards the whole composition: if one of three was removed or costs 0, the
    // other two go as well. Only complete compositions are recomputed.
    for (const ComposicaoPtr& comp : composicoes) {
        bool incompleta = false;
        for (const VendaItemPtr& sabor : comp->itensVivos())
            if (sabor->valorUnitario.peek() == 0 || removidos.contains(sabor->base.peek().id.value_or(QString()))) incompleta = true;
        if (incompleta) descartar.insert(comp->base.id.value_or(QString()));
        else if (s_.recalcularItensMultissabor) s_.recalcularItensMultissabor(*comp);
    }
    // A second pass is needed because the good flavours of a discarded composition have a price
    // and so passed the first filter.
    if (!descartar.isEmpty()) {
        std::vector<VendaItemPtr> restantes;
        for (const VendaItemPtr& i : venda->listaItens())
            if (!i->composicao || !descartar.contains(i->composicao->base.id.value_or(QString()))) restantes.push_back(i);
        action([&] { venda->itens()->set(std::move(restantes)); });
    }
    // Comes last so that the event describes the sale as it is handed over. The conversion with
    // toDto() is inside the try too, so its failure does not stop the copy either.
    if (s_.coletaDados) {
        try {
            s_.coletaDados(venda->toDto());
        } catch (...) {
            // A usage event never stops the copy.
        }
    }
    return venda;
}

// Completes when the summary's task does, or at once when there is no callback to open it.
QCoro::Task<void> PdvListagemPedidosClienteController::toVendaResumo(QString idVenda)
{
    if (!s_.abrirResumo) co_return;
    QCoro::Task<void> t = s_.abrirResumo(std::move(idVenda));
    co_await std::move(t);
}

// The product count is that of the whole vector, deleted ones included, so it can be higher than
// the number produto() can find.
QString PdvListagemPedidosClienteController::toString() const
{
    return QStringLiteral("loading: %1\nvendas: %2\nprodutos: %3")
        .arg(loading.peek() ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(vendas.items().size())
        .arg(produtos_.size());
}
