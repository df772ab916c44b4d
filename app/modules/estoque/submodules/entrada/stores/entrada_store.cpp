/*
 * Holds the entry being edited, with its items as stores of their own, and derives the entry's
 * total and its unlinked-product flag from them. EntradaFactory creates a store, either blank or
 * from a DTO, and toDto collects the entry and each item back into a DTO for saving.
 */
#include "modules/estoque/submodules/entrada/stores/entrada_store.h"

#include "modules/estoque/submodules/nota_fiscal_compra/stores/nota_fiscal_compra_store.h"
#include "modules/fornecedor/stores/fornecedor_store.h"

EntradaStore::EntradaStore(Args a)
    : base(a.base ? *a.base : BaseStoreFields()),
      dataHora(a.dataHora),
      fornecedor(std::move(a.fornecedor)),
      notaFiscalCompra(std::move(a.notaFiscalCompra)),
      tipoEntrada(a.tipoEntrada),
      temProdutoNaoVinculado([this] {
          // One item without a product is enough; an entry with no items gives false.
          for (const auto& i : itens.items())
              if (!i->produtoVinculado()) return true;
          return false;
      }),
      valorTotal([this] {
          // Adds the line totals already rounded to cents, so the sum matches the lines on screen:
          // three lines of 1.004 give 3.00, not 3.01.
          double total = 0;
          for (const auto& i : itens.items()) total += i->precoCustoTotal();
          return total;
      })
{
    itens.set(std::move(a.itens));
}

EntradaStore::~EntradaStore() = default;

// Supplier and invoice are set when present. The total is not carried over, since it follows from
// the items.
EntradaDto EntradaStore::toDto() const
{
    EntradaDto d;
    d.base = base.toBaseDtoFields();
    d.dataHora = dataHora;
    if (const auto& f = fornecedor.peek()) d.fornecedor = f->toDto();
    if (notaFiscalCompra) d.notaFiscalCompra = notaFiscalCompra->toDto();
    d.tipoEntrada = tipoEntrada;
    for (const auto& i : itens.items()) d.itens.push_back(i->toDto());
    return d;
}

QString EntradaStore::toString() const
{
    QStringList linhas;
    for (const auto& i : itens.items()) linhas << i->toString();
    return QStringLiteral("fornecedor: %1,\nitens: [%2],\ntemProdutoNaoVinculado: %3,\nvalorTotal: %4")
        .arg(fornecedor.peek() ? fornecedor.peek()->nomeFantasia : QStringLiteral("null"), linhas.join(QStringLiteral(", ")),
             temProdutoNaoVinculado.peek() ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(valorTotal.peek());
}

std::shared_ptr<EntradaStore> EntradaFactory::newStore(EnumTipoEntrada tipo)
{
    // Starts at the current time with no supplier, items or invoice; the nulls and braces stand in
    // the order of the Args fields.
    return std::make_shared<EntradaStore>(EntradaStore::Args{std::nullopt, QDateTime::currentDateTime(), nullptr, {}, nullptr, tipo});
}

std::shared_ptr<EntradaStore> EntradaFactory::fromDto(const EntradaDto& d)
{
    BaseStoreFields base;
    base.fromBaseDtoFields(d.base);
    std::vector<std::shared_ptr<EntradaItemStore>> itens;
    for (const EntradaItemDto& i : d.itens) itens.push_back(EntradaItemFactory::fromDto(i));
    std::shared_ptr<FornecedorStore> fornecedor;
    if (d.fornecedor) fornecedor = FornecedorFactory::fromDto(*d.fornecedor);
    return std::make_shared<EntradaStore>(EntradaStore::Args{
        base, d.dataHora, std::move(fornecedor), std::move(itens),
        d.notaFiscalCompra ? NotaFiscalCompraFactory::fromDto(*d.notaFiscalCompra) : nullptr, d.tipoEntrada});
}

// Copies an entry under new base fields by passing it through the stores; the DTO received is not
// changed. Supplier, invoice and products keep their own ids.
EntradaDto EntradaFactory::recriarIds(const EntradaDto& dto)
{
    auto store = fromDto(dto);
    // Must come before the loop, because each item takes the entry's new id from here; otherwise
    // the items would still point to the old entry.
    store->base = BaseStoreFields();
    for (const auto& item : store->itens.items()) {
        item->base = BaseStoreFields();
        item->idEntrada = store->base.id.value_or(QString());
    }
    return store->toDto();
}
