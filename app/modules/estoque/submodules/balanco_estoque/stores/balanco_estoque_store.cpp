/*
 * Keeps a stock count under edit as observable state and converts it to and from its DTOs. The
 * factories build the stores from a record, the screens change items and groups in place, and
 * toDto collects the result. The group text and the merged, sorted item list are derived from the
 * two lists and hold no data of their own. Deleting an item only marks it, so it stays in the list
 * and still reaches the DTO.
 */
#include "modules/estoque/submodules/balanco_estoque/stores/balanco_estoque_store.h"

#include <algorithm>

#include "modules/produto/stores/produto_store.h"

// ---- item ----

BalancoEstoqueItemStore::BalancoEstoqueItemStore(BaseStoreFields base_, double estoqueAnterior_, QString idBalancoEstoque_,
                                                 std::shared_ptr<ProdutoStore> produto_, double qtdEstoque_)
    : base(std::move(base_)),
      idBalancoEstoque(std::move(idBalancoEstoque_)),
      produto(std::move(produto_)),
      qtdEstoque(qtdEstoque_),
      estoqueAnterior(estoqueAnterior_),
      quebraEstoque([this] { return qtdEstoque() - estoqueAnterior; })
{
    // The deleted flag is not a constructor parameter, so this is how an item deleted in an
    // earlier session stays out of itensAgrupados after it is loaded.
    if (base.dataHoraDeletado) delete_();
}

BalancoEstoqueItemStore::~BalancoEstoqueItemStore() = default;

// Gives an empty string both without a product and for a product without id, so itensAgrupados
// merges all such items into one row.
QString BalancoEstoqueItemStore::idProduto() const
{
    const auto& p = produto.peek();
    return p ? p->base.id.value_or(QString()) : QString();
}

double BalancoEstoqueItemStore::setQtdEstoque(double v)
{
    qtdEstoque = v;
    return v;
}

void BalancoEstoqueItemStore::delete_()
{
    action([&] {
        isDeleted_ = true;
        // A time already present is kept, so deleting twice or loading a deleted record does not
        // move the deletion time.
        if (!base.dataHoraDeletado) base.dataHoraDeletado = QDateTime::currentDateTime();
    });
}

// The deleted flag is not written: the deletion travels only as the time in base, from which the
// constructor sets the flag again.
BalancoEstoqueItemDto BalancoEstoqueItemStore::toDto() const
{
    BalancoEstoqueItemDto d;
    d.base = base.toBaseDtoFields();
    d.idBalancoEstoque = idBalancoEstoque.peek();
    if (const auto& p = produto.peek()) d.setProduto(p->toDto());
    d.qtdEstoque = qtdEstoque.peek();
    d.estoqueAnterior = estoqueAnterior;
    return d;
}

std::shared_ptr<BalancoEstoqueItemStore> BalancoEstoqueItemStore::clone() const
{
    const auto& p = produto.peek();
    auto c = std::make_shared<BalancoEstoqueItemStore>(base.clone(), estoqueAnterior, idBalancoEstoque.peek(), p ? p->clone() : nullptr,
                                                       qtdEstoque.peek());
    if (isDeleted_.peek()) c->delete_();
    return c;
}

ProdGrupoDto GrupoBalancoEstoqueStore::toProdGrupoDto() const
{
    ProdGrupoDto g;
    g.base = BaseDtoFields{};
    g.base.id = id.peek();
    g.descricao = descricao.peek();
    return g;
}

// ---- count ----

bool BalancoEstoqueStore::antes(double a, double b)
{
    // Losses (rank 0) from the largest, surpluses (rank 1) from the largest, then no difference.
    const auto rank = [](double q) { return q < 0 ? 0 : (q > 0 ? 1 : 2); };
    // Example: 3, 0, -2, 8, -5 is ordered as -5, -2, 8, 3, 0. Equal values answer false in both
    // directions, as the sort requires. NaN fails both comparisons and so ranks with 0.
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb;
    if (ra == 0) return a < b;
    if (ra == 1) return a > b;
    return false;
}

BalancoEstoqueStore::BalancoEstoqueStore(BaseStoreFields base_, std::vector<Grupo> grupos_, std::vector<Item> itens_,
                                         EnumStatusBalancoEstoque status_)
    : base(std::move(base_)),
      status(status_),
      gruposDisplay([this] {
          // The fixed text depends on the list being empty, not on the selection: with groups
          // present but none selected the result is an empty string.
          if (grupos.items().empty()) return QStringLiteral("Todos os grupos selecionados");
          QStringList d;
          for (const Grupo& g : grupos.items())
              if (g->selecionado()) d << g->descricao();
          return d.join(QStringLiteral(", "));
      }),
      itensAgrupados([this] {
          std::vector<Item> r;
          // Example: two live items of one product, both with 10 before, counted 4 and 3, become
          // one row with 7 counted and a difference of -3. A different stock before on the second
          // item would be ignored.
          for (const Item& i : itens.items()) {
              if (i->isDeleted()) continue;
              const auto& p = i->produto();
              const QString idProduto = p ? p->base.id.value_or(QString()) : QString();
              auto it = std::find_if(r.begin(), r.end(), [&](const Item& e) { return e->idProduto() == idProduto; });
              if (it == r.end()) {
                  // The row must be a new store: adding to the original item would change the
                  // count itself, and add again at each recalculation.
                  r.push_back(std::make_shared<BalancoEstoqueItemStore>(i->base.clone(), i->estoqueAnterior, i->idBalancoEstoque(),
                                                                       p ? p->clone() : nullptr, i->qtdEstoque()));
              } else {
                  (*it)->setQtdEstoque((*it)->qtdEstoque.peek() + i->qtdEstoque());
              }
          }
          // Sorted only after merging, since a difference is final once all quantities are added:
          // in the example above it goes from -6 to -3. Ties keep the order in which the products
          // first appear.
          std::stable_sort(r.begin(), r.end(), [](const Item& a, const Item& b) { return antes(a->quebraEstoque.peek(), b->quebraEstoque.peek()); });
          return r;
      })
{
    grupos.set(std::move(grupos_));
    itens.set(std::move(itens_));
}

BalancoEstoqueStore::~BalancoEstoqueStore() = default;

// Without a creation time each call gives a later moment; nothing is stored in base.
QDateTime BalancoEstoqueStore::dataCriacao() const { return base.dataHoraCriado.value_or(QDateTime::currentDateTime()); }

BalancoEstoqueDto BalancoEstoqueStore::toDto() const
{
    BalancoEstoqueDto d;
    d.base = base.toBaseDtoFields();
    d.status = status.peek();
    for (const Item& i : itens.items()) d.itens.push_back(i->toDto());
    // The DTO has no place for selecionado, so unselected groups are written too and come back
    // selected.
    for (const Grupo& g : grupos.items()) d.grupos.push_back(g->toDto());
    return d;
}

// A deep copy, down to the items' products. The derived values capture this, so a store can't
// simply be copied member by member.
std::shared_ptr<BalancoEstoqueStore> BalancoEstoqueStore::clone() const
{
    std::vector<Item> itensCopia;
    for (const Item& i : itens.items()) itensCopia.push_back(i->clone());
    std::vector<Grupo> gruposCopia;
    for (const Grupo& g : grupos.items()) gruposCopia.push_back(g->clone());
    return std::make_shared<BalancoEstoqueStore>(base.clone(), std::move(gruposCopia), std::move(itensCopia), status.peek());
}

// The item and group stores are replaced, not updated: a pointer taken from the lists before this
// call refers to an object the count no longer contains, and edits to it are lost.
void BalancoEstoqueStore::atualizarInstanciaByDto(const BalancoEstoqueDto& dto)
{
    action([&] {
        base.fromBaseDtoFields(dto.base);
        status = dto.status;
        std::vector<Item> novosItens;
        for (const BalancoEstoqueItemDto& i : dto.itens) novosItens.push_back(BalancoEstoqueItemStoreFactory::fromDto(i));
        itens.set(std::move(novosItens));
        std::vector<Grupo> novosGrupos;
        for (const GrupoBalancoEstoqueDto& g : dto.grupos) novosGrupos.push_back(GrupoBalancoEstoqueStoreFactory::fromDto(g));
        grupos.set(std::move(novosGrupos));
    });
}

// ---- factories ----

std::shared_ptr<BalancoEstoqueItemStore> BalancoEstoqueItemStoreFactory::fromDto(const BalancoEstoqueItemDto& d)
{
    BaseStoreFields base;
    base.fromBaseDtoFields(d.base);
    return std::make_shared<BalancoEstoqueItemStore>(std::move(base), d.estoqueAnterior, d.idBalancoEstoque, ProdutoStoreFactory::fromDto(d.produto()),
                                                     d.qtdEstoque);
}

std::shared_ptr<GrupoBalancoEstoqueStore> GrupoBalancoEstoqueStoreFactory::fromDto(const GrupoBalancoEstoqueDto& d)
{
    return std::make_shared<GrupoBalancoEstoqueStore>(d.id, d.descricao, true);
}

std::shared_ptr<BalancoEstoqueStore> BalancoEstoqueStoreFactory::novo()
{
    return std::make_shared<BalancoEstoqueStore>(BaseStoreFields(), std::vector<BalancoEstoqueStore::Grupo>{},
                                                 std::vector<BalancoEstoqueStore::Item>{}, EnumStatusBalancoEstoque::pendente);
}

std::shared_ptr<BalancoEstoqueStore> BalancoEstoqueStoreFactory::fromDto(const BalancoEstoqueDto& d)
{
    BaseStoreFields base;
    base.fromBaseDtoFields(d.base);
    std::vector<BalancoEstoqueStore::Item> itens;
    for (const BalancoEstoqueItemDto& i : d.itens) itens.push_back(BalancoEstoqueItemStoreFactory::fromDto(i));
    std::vector<BalancoEstoqueStore::Grupo> grupos;
    for (const GrupoBalancoEstoqueDto& g : d.grupos) grupos.push_back(GrupoBalancoEstoqueStoreFactory::fromDto(g));
    return std::make_shared<BalancoEstoqueStore>(std::move(base), std::move(grupos), std::move(itens), d.status);
}
