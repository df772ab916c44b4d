/*
 * Keeps a whole sale as reactive state and derives its totals, display texts and payment split
 * from it. Item totals feed the service fees, both feed the discount base, and the discounted
 * result plus the settled receivables gives valorTotal(). toDto() freezes that state into a
 * record, spreads the discount and delivery fee over the items and corrects the rounding, while
 * VendaStoreFactory::fromDto() builds the store back. A timer started by the constructor stores a
 * hash of toText(), and alterada() compares against it later, so the sale has no changes to report
 * until that hash exists.
 */
#include "modules/pdv/submodules/venda/stores/venda_store.h"

#include <algorithm>
#include <numeric>

#include <QCryptographicHash>

#include "modules/conta_pagar_receber/stores/recebimento_pagamento_store.h"
#include "modules/pdv/submodules/venda/stores/texto_store.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"
#include "modules/pdv/submodules/venda/stores/venda_delivery_store.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/stores/venda_timers.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "modules/pdv/submodules/venda/submodules/taxa/stores/venda_taxa_servico_store.h"
#include "modules/pdv/submodules/venda/submodules/transacao/stores/venda_forma_pagamento_transacao_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_item_transferencia/stores/venda_item_transferencia_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/stores/venda_ordem_pagamento_store.h"
#include "modules/pdv/submodules/venda/utils/agrupar_itens.h"
#include "utilvano/exceptions/app_exception.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// Sums of doubles carry binary noise, so totals are brought to two decimals before they are
// compared. Tests such as `restante == 0` and `a == b` further down depend on that.
double r2Venda(double x) { return DoubleExtension::toRound(x, 2); }

// Each list lives behind a shared pointer inside an observable, so a sale can change the content
// of a list or replace the list as a whole.
template <typename T>
ListaVenda<T> novaLista(std::vector<T> itens = {})
{
    auto l = std::make_shared<ObservableList<T>>();
    l->set(std::move(itens));
    return l;
}

// Fresh identity for a row to be inserted again; a deleted row stays deleted.
BaseStoreFields identidadeNova(const BaseStoreFields& antiga) { return antiga.novaIdentidade(); }

// Part of the text that alterada() hashes. A field left out here can change without being noticed,
// unless one of the sale's totals shows it.
void textoTaxa(std::string& out, const VendaTaxaServicoStore& t)
{
    TextoStore s(out);
    s.addBase().add("selecionada", t.selecionada()).add("nome", t.nome).add("tipo", t.tipo).add("valor", t.valor);
    s.add("obrigatoria", t.obrigatoria).add("gorjeta", t.gorjeta);
    s.end();
}

void textoAtendimento(std::string& out, const VendaAtendimentoStore& a)
{
    TextoStore s(out);
    s.addBase().add("idMesa", a.idMesa).add("idComanda", a.idComanda).add("identificador", a.identificador());
    s.add("emFechamento", a.emFechamento()).add("versao", a.versao);
    s.end();
}

void textoRecebimento(std::string& out, const RecebimentoPagamentoStore& r)
{
    TextoStore t(out);
    t.add("vencimento", r.contaPagarReceber.vencimento).add("valorLiquido", r.valorLiquido());
    t.end();
}

void textoItemOuRecebimento(std::string& out, const ItemOuRecebimento& e)
{
    // get_if() gives null when the entry holds an item, which leaves std::get() the other
    // alternative. `r` points at the shared pointer, hence the double dereference.
    if (const auto* r = std::get_if<RecebimentoPtr>(&e)) textoRecebimento(out, **r);
    else std::get<VendaItemPtr>(e)->appendText(out);
}

// Largest `valorTotalOperacao` first; equal values keep the sale's order.
std::vector<qsizetype> ordemPorValorOperacao(const QList<VendaItemDto>& itens)
{
    // Returns positions rather than items so the caller can change the record in place. Cancelled
    // items are left out: with values 10, 25 (cancelled), 25 and 10 the result is 2, 0, 3.
    std::vector<qsizetype> idx;
    for (qsizetype i = 0; i < itens.size(); ++i)
        if (!itens[i].cancelado) idx.push_back(i);
    std::stable_sort(idx.begin(), idx.end(),
                     [&](qsizetype a, qsizetype b) { return itens[a].valorTotalOperacao > itens[b].valorTotalOperacao; });
    return idx;
}

}  // namespace

// ---- price calculator ----

double PrecoVenda::valorTotalBruto() const { return r2Venda(venda_.valorTotalLiquidoItens()); }
double PrecoVenda::valorTotalAcrescimos() const { return r2Venda(venda_.valorTotalTaxas()); }
double PrecoVenda::baseCalculoDesconto() const
{
    // The discount base is the net of the live items plus the fees, each rounded first. Items of
    // 100.00 with fees of 10.00 give 110.00, so a sale discount also reduces the fees. Settled
    // receivables are not part of it.
    return r2Venda(venda_.valorTotalLiquidoItens()) + r2Venda(venda_.valorTotalTaxas());
}
double PrecoVenda::descontoReaisTotal() const
{
    return PrecoUtils::calcularDescontoReais(valorTotalBruto() + valorTotalAcrescimos(), venda_.descontoPercentual());
}
void PrecoVenda::setDescontoReaisTotal(double reais)
{
    // Only the percentage is stored. The amount in reais is worked out again from the current
    // items and fees on each read, so a discount typed in reais moves when an item is added or
    // removed later.
    venda_.descontoPercentual.setValue(PrecoUtils::calcularDescontoPercentual(baseCalculoDesconto(), reais));
}
double PrecoVenda::valorTotalLiquido() const { return baseCalculoDesconto() - descontoReaisTotal(); }
double PrecoVenda::valorMaximoDescontoReais(double percentual) const
{
    // The ceiling starts from gross item values, add-ons and fees, so discounts already given on
    // single items do not lower it.
    return PrecoUtils::calcularDescontoReais(
        venda_.valorTotalBrutoItens() + venda_.valorTotalComplementosItens() + r2Venda(venda_.valorTotalTaxas()), percentual);
}

// ---- store ----

VendaStore::VendaStore(bool cancelada, int versaoVenda) : VendaStore(cancelada, versaoVenda, Campos{}) {}

// Campos arrives by value, so its parts can be moved out. Missing receivables become an empty
// list; a null list can only come in later, through setRecebimentos() or copyWith(). The Computed
// lambdas capture `this`, so the store must stay at its address for its whole life, and they run
// on members initialised before them.
VendaStore::VendaStore(bool cancelada, int versaoVenda, Campos c)
    : base(c.base ? std::move(*c.base) : BaseStoreFields()), codigoVenda(c.codigoVenda),
      codigoDispositivo(c.codigoDispositivo), idDispositivo(std::move(c.idDispositivo)),
      dataHoraFinalizada(std::move(c.dataHoraFinalizada)), vendaCancelada(cancelada),
      dataHoraCriado(std::move(c.dataHoraCriado)), dataHoraDeletado(std::move(c.dataHoraDeletado)),
      cliente(std::move(c.cliente)), pagamento(std::move(c.pagamento)), itens(novaLista(std::move(c.itens))),
      recebimentos(novaLista(c.recebimentos.value_or(std::vector<RecebimentoPtr>{}))),
      cpfCnpjNotaFiscal(std::move(c.cpfCnpjNotaFiscal)), observacao(std::move(c.observacao)),
      idNotaFiscal(std::move(c.idNotaFiscal)), tipoVenda(c.tipoVenda), delivery(std::move(c.delivery)),
      numeroAtendimento(c.numeroAtendimento), atendimento(std::move(c.atendimento)),
      taxasServico(novaLista(std::move(c.taxasServico))), ordensPagamento(novaLista(std::move(c.ordensPagamento))),
      descontoPercentual(c.descontoPercentual), versao(versaoVenda), existeCrediarioLiquidado(c.existeCrediarioLiquidado),
      finalizacaoAtendimentos(c.finalizacaoAtendimentos), vendasFinalizadas(std::move(c.vendasFinalizadas)),
      idOperador(std::move(c.idOperador)),
      composicoes_([this] {
          // Compositions are not stored in the sale but collected from its items, cancelled ones
          // included, in order of first appearance. Three items sharing one composition yield it
          // once, because ids are compared before adding.
          std::vector<ComposicaoPtr> out;
          for (const auto& i : listaItens()) {
              if (!i->composicao) continue;
              const auto& id = i->composicao->base.id;
              if (std::none_of(out.begin(), out.end(), [&](const ComposicaoPtr& c) { return c->base.id == id; }))
                  out.push_back(i->composicao);
          }
          return out;
      }),
      itensNaoCancelados_([this] {
          // The basis of the item totals below: an item leaves them as soon as it is cancelled,
          // though it stays in listaItens().
          std::vector<VendaItemPtr> out;
          for (const auto& i : listaItens())
              if (!i->cancelado()) out.push_back(i);
          return out;
      }),
      valorTotalComplementosItens_([this] {
          double s = 0;
          for (const auto& i : itensNaoCancelados()) s += i->valorComplementosTotal();
          return r2Venda(s);
      }),
      valorTotalTaxasServico_([this] {
          double s = 0;
          // Fees are worked out on the live items' net value, after item discounts and before the
          // sale's discount. Reading it once gives each fee the same base, and only the sum is
          // rounded.
          const double baseTaxas = valorTotalLiquidoItens();
          for (const auto& t : taxasServicoSelecionadas()) s += t->calcularValor(baseTaxas);
          return r2Venda(s);
      }),
      valorTotalBrutoItens_([this] {
          double s = 0;
          for (const auto& i : itensNaoCancelados()) s += i->valorTotalBruto();
          return r2Venda(s);
      }),
      valorTotalDescontoReaisItens_([this] {
          double s = 0;
          for (const auto& i : itensNaoCancelados()) s += i->descontoReais();
          return r2Venda(s);
      }),
      valorTotalLiquidoItens_([this] {
          double s = 0;
          for (const auto& i : itensNaoCancelados()) s += i->valorTotalLiquido();
          return r2Venda(s);
      }),
      valorTotalLiquidoRecebimentos_([this] {
          const auto& lista = recebimentos();
          // Must be 0.0 and not 0: the lambda's return type is deduced, and an int here would
          // conflict with the double returned below.
          if (!lista) return 0.0;
          double s = 0;
          for (const auto& r : lista->items()) s += r->valorLiquido();
          return r2Venda(s);
      }),
      valorTotal_([this] { return r2Venda(preco.valorTotalLiquido() + valorTotalLiquidoRecebimentos()); })
{
    // The starting hash is taken when the timer fires, not here, so whatever is changed on the new
    // store until then counts as its initial state. The callback holds a bare `this`, which is why
    // dispose() has to cancel the timer before the store goes away.
    hashTimer_ = VendaTimers::start(500, false, [this] { action([this] { tirarHash(); }); });
}

VendaStore::~VendaStore() { dispose(); }

// May be called more than once: the pointer is tested and then cleared, so the destructor finds
// nothing left after an explicit call. If it runs before the timer fires, no hash is taken and
// alterada() keeps answering false.
void VendaStore::dispose()
{
    if (hashTimer_) hashTimer_->cancel();
    hashTimer_.reset();
}

void VendaStore::tirarHash()
{
    const std::string texto = toText();
    // The view does not copy the text; it is valid here because `texto` lives until the end of the
    // function.
    hashVenda = QCryptographicHash::hash(QByteArrayView(texto.data(), static_cast<qsizetype>(texto.size())),
                                         QCryptographicHash::Sha512);
    hashTimer_.reset();
}

bool VendaStore::alterada() const
{
    // Without a starting hash there is nothing to compare with, so the sale counts as unchanged
    // whatever was edited.
    if (!hashVenda) return false;
    // Builds and hashes the full text on each call, so avoid it in tight loops. As content is
    // compared and not edits, a change that is undone makes the sale unchanged again.
    const std::string texto = toText();
    return QCryptographicHash::hash(QByteArrayView(texto.data(), static_cast<qsizetype>(texto.size())),
                                    QCryptographicHash::Sha512) != *hashVenda;
}

// Changes the current list in place. The item's idVenda is not touched, so it must already carry
// this sale's id.
void VendaStore::adicionarItem(VendaItemPtr item) { itens()->add(std::move(item)); }

std::vector<RecebimentoPtr> VendaStore::listaRecebimentos() const
{
    // Returns a copy and reads a null list as empty, so callers can loop without a test and keep
    // their result if the list changes meanwhile.
    const auto& l = recebimentos();
    return l ? l->items() : std::vector<RecebimentoPtr>{};
}

// ---- actions ----

std::optional<QString> VendaStore::setIdDispositivo(std::optional<QString> v)
{
    // The setters from here on write inside action() and return the value now held. It is passed
    // on without std::move because it is still needed for the return.
    action([&] { idDispositivo.setValue(v); });
    return v;
}
int VendaStore::setCodigoDispositivo(int v)
{
    action([&] { codigoDispositivo.setValue(v); });
    return v;
}
std::optional<QDateTime> VendaStore::setDataHoraFinalizada(std::optional<QDateTime> v)
{
    action([&] { dataHoraFinalizada.setValue(v); });
    return v;
}
std::optional<QDateTime> VendaStore::setDataHoraDeletado(std::optional<QDateTime> v)
{
    // A date here is what makes cancelada() answer true; setCancelada() raises a separate flag.
    action([&] { dataHoraDeletado.setValue(v); });
    return v;
}
std::shared_ptr<VendaClienteStore> VendaStore::setCliente(std::shared_ptr<VendaClienteStore> v)
{
    action([&] { cliente.setValue(v); });
    return v;
}
std::shared_ptr<VendaPagamentoStore> VendaStore::setPagamento(std::shared_ptr<VendaPagamentoStore> v)
{
    action([&] { pagamento.setValue(v); });
    return v;
}
ListaVenda<RecebimentoPtr> VendaStore::setRecebimentos(ListaVenda<RecebimentoPtr> v)
{
    // Null is accepted: listaRecebimentos() and the total treat it like an empty list, while
    // toText() writes the two differently.
    action([&] { recebimentos.setValue(v); });
    return v;
}
std::optional<QString> VendaStore::setCpfCnpjNotaFiscal(std::optional<QString> v)
{
    action([&] { cpfCnpjNotaFiscal.setValue(v); });
    return v;
}
EnumTipoVenda VendaStore::setTipoVenda(EnumTipoVenda v)
{
    action([&] { tipoVenda.setValue(v); });
    return v;
}
int VendaStore::setVersaoVenda(int v)
{
    action([&] { versao.setValue(v); });
    return v;
}
ListaVenda<TaxaServicoPtr> VendaStore::setTaxasServico(std::vector<TaxaServicoPtr> v)
{
    // Wraps the fees in a new list, so whoever still holds the previous list keeps its old
    // content.
    auto lista = novaLista(std::move(v));
    action([&] { taxasServico.setValue(lista); });
    return lista;
}
bool VendaStore::setCancelada()
{
    // Raises only this flag and takes no value to lower it. cancelada() does not read it; that
    // answer comes from the deletion date and the iFood order.
    action([&] { vendaCancelada.setValue(true); });
    return true;
}

// ---- computed ----

std::vector<TaxaServicoPtr> VendaStore::taxasServicoSelecionadas() const
{
    // An unselected fee stays in the sale and in its record but adds nothing to the totals.
    std::vector<TaxaServicoPtr> out;
    for (const auto& t : taxasServico()->items())
        if (t->selecionada()) out.push_back(t);
    return out;
}

int VendaStore::qtdItensNaoCancelados() const
{
    // Counts products as sold, not rows. Two loose items plus one composition of three flavours
    // give 3: items inside a composition are skipped in the first loop and the composition is
    // counted once in the second.
    int n = 0;
    for (const auto& i : itensNaoCancelados())
        if (!i->composicao) ++n;
    for (const auto& c : composicoes())
        if (!c->cancelado()) ++n;
    return n;
}

std::vector<ItemOuRecebimento> VendaStore::itensNaoCanceladosMaisRecebimentos() const
{
    // Receivables come first, then the live items, each group in its own order.
    std::vector<ItemOuRecebimento> out;
    for (const auto& r : listaRecebimentos()) out.emplace_back(r);
    for (const auto& i : itensNaoCancelados()) out.emplace_back(i);
    return out;
}

std::vector<ItemOuRecebimento> VendaStore::itensMaisRecebimentos() const
{
    // Same order as the method above, but cancelled items stay in.
    std::vector<ItemOuRecebimento> out;
    for (const auto& r : listaRecebimentos()) out.emplace_back(r);
    for (const auto& i : listaItens()) out.emplace_back(i);
    return out;
}

std::vector<VendaItemPtr> VendaStore::itensNovos() const
{
    std::vector<VendaItemPtr> out;
    for (const auto& i : listaItens()) {
        const auto& b = i->base();
        // New means without a creation date. The second test drops an item that was deleted before
        // it ever got one.
        if (!b.dataHoraCriado && !b.dataHoraDeletado) out.push_back(i);
    }
    return out;
}

double VendaStore::valorPago() const
{
    const auto& p = pagamento();
    // A sale without a payment store has paid nothing.
    return p ? p->valorTotalPago() : 0;
}

// Defines a getter that forwards to the payment's getter of the same name, so that name must exist
// in both classes. With no payment each of them answers false.
#define VENDA_FLAG_PAGAMENTO(nome)                                                                                     \
    bool VendaStore::nome() const                                                                                      \
    {                                                                                                                  \
        const auto& p = pagamento();                                                                                   \
        return p && p->nome();                                                                                         \
    }
VENDA_FLAG_PAGAMENTO(temPagamentoEmDinheiro)
VENDA_FLAG_PAGAMENTO(temPagamentoEmCartao)
VENDA_FLAG_PAGAMENTO(temPagamentoEmCartaoCredito)
VENDA_FLAG_PAGAMENTO(temPagamentoEmCartaoDebito)
VENDA_FLAG_PAGAMENTO(temPagamentoEmValeAlimentacao)
VENDA_FLAG_PAGAMENTO(temPagamentoEmValeRefeicao)
VENDA_FLAG_PAGAMENTO(temPagamentoEmCrediario)
#undef VENDA_FLAG_PAGAMENTO

double VendaStore::valorTroco() const { return r2Venda(valorPago() - valorTotal()); }

bool VendaStore::temPagamento() const
{
    const auto& p = pagamento();
    // A payment store alone does not count; it needs at least one payment form in it.
    return p && !p->formasPagamentos().empty();
}

double VendaStore::valorRestante() const
{
    // Never negative, unlike valorTroco(). With a total of 50.00, paying 30.00 leaves 20.00 and a
    // troco of -20.00; paying 60.00 leaves 0 and a troco of 10.00.
    const double r = r2Venda(valorTotal() - valorPago());
    return r > 0 ? r : 0.0;
}

QString VendaStore::clienteDisplay() const
{
    const auto& c = cliente();
    // isNull() is true only for a string that was never given a value, so an empty but non-null
    // name is returned as it is.
    if (!c || c->nome().isNull()) return QStringLiteral("Não selecionado");
    return c->nome();
}

bool VendaStore::cancelada() const
{
    // A deletion date decides at once. Otherwise only an iFood order can make the sale cancelled,
    // by its own state.
    if (dataHoraDeletado()) return true;
    if (const auto& d = delivery())
        if (const auto& f = d->iFood()) return f->canceladoPeloIFood();
    return false;
}

QString VendaStore::pagoDescricaoDisplay() const
{
    if (!pagamento()) return {};
    const double restante = valorRestante();
    // An exact comparison works because valorRestante() is rounded and cut at zero. For a total of
    // 80.00, paying 80.00 gives PAGO, paying 30.00 leaves 50.00 and gives PARCIALMENTE PAGO, and
    // paying nothing leaves the full 80.00 and gives an empty text.
    if (restante == 0) return QStringLiteral("PAGO");
    if (restante < valorTotal()) return QStringLiteral("PARCIALMENTE PAGO");
    return {};
}

bool VendaStore::showButtonNFCe() const
{
    const auto& d = delivery();
    if (!d) return false;
    // Orders picked up at the store are decided here by payment alone, before the status checks
    // below can hide the button. The order of these tests matters for that reason.
    if (!idNotaFiscal() && d->tipoEntrega() == EnumDeliveryTipoEntrega::retiradaNoLocal) return temPagamento();
    if (idNotaFiscal()) return false;
    // For other deliveries the button waits until the order has passed confirmation, the open
    // state and preparation.
    if (d->statusAguardandoConfirmacao() || d->statusEmAberto() || d->statusEmPreparo()) return false;
    return true;
}

bool VendaStore::isIFood() const
{
    const auto& d = delivery();
    // The iFood part may be present without an order id; the sale counts as iFood only once the id
    // is set.
    return d && d->iFood() && !d->iFood()->id().isNull();
}

bool VendaStore::isCatalogoOnline() const
{
    const auto& d = delivery();
    return d && d->idCatalogoOnline.has_value();
}

QString VendaStore::integrador() const
{
    // iFood is tested first, so a sale that also has an online catalogue id is still shown as
    // iFood.
    if (isIFood()) return QStringLiteral("iFood");
    if (isCatalogoOnline()) return QStringLiteral("Catálogo Online");
    return QStringLiteral("Aplicativo");
}

bool VendaStore::criadoPeloProprioDispositivo() const { return idDispositivo() == VendaDisplay::idDispositivoLocal(); }

double VendaStore::valorTotalTaxaEntrega() const
{
    const auto& d = delivery();
    if (!d) return 0;
    const auto& t = d->taxaEntrega();
    return t ? t->valor() : 0;
}

QString VendaStore::tituloVendaDisplay() const
{
    // Both the type and the store are needed; otherwise the title falls back to the type's
    // description. A table wins over a tab, so an atendimento with both ids and identifier 12
    // shows "Mesa 12".
    if (tipoVenda() == EnumTipoVenda::atendimento && atendimento()) {
        const auto& a = *atendimento();
        if (a.idMesa) return QStringLiteral("Mesa ") + a.identificador();
        if (a.idComanda) return QStringLiteral("Comanda ") + a.identificador();
        return a.identificador();
    }
    return EnumTipoVendaHelper::descricao(tipoVenda());
}

QString VendaStore::tituloVendaPAFDisplay() const
{
    // Same choice as tituloVendaDisplay(), except that a tab is worded as "Conta de Cliente". A
    // change in the order of the cases belongs in both methods.
    if (tipoVenda() == EnumTipoVenda::atendimento && atendimento()) {
        const auto& a = *atendimento();
        if (a.idMesa) return QStringLiteral("Mesa ") + a.identificador();
        if (a.idComanda) return QStringLiteral("Conta de Cliente ") + a.identificador();
        return a.identificador();
    }
    return EnumTipoVendaHelper::descricao(tipoVenda());
}

QString VendaStore::codigoVendaDisplay() const { return VendaDisplay::codigoVenda(codigoDispositivo(), codigoVenda()); }

std::vector<VendaItemPtr> VendaStore::itensAgrupados() const
{
    // Grouping works on records, so the sale is converted, grouped and loaded into a temporary
    // store. The returned items are new stores, and editing them leaves this sale alone.
    VendaDto dto = toDto();
    dto.vendaItens = AgruparItens::agruparItensVenda(dto.vendaItens, dto.composicoes);
    auto temporaria = VendaStoreFactory::fromDto(dto);
    // The temporary store is dropped on return, so its hash timer is stopped first. The items
    // outlive it because the returned list holds owning pointers.
    temporaria->dispose();
    return temporaria->listaItens();
}

std::optional<EnumStatusOrdemPagamento> VendaStore::statusUltimaOrdemPagamento()
{
    // Sorts the sale's own list, not a copy, which is why the method is not const.
    auto lista = ordensPagamento();
    lista->modify([](std::vector<OrdemPagamentoPtr>& v) {
        std::stable_sort(v.begin(), v.end(), [](const OrdemPagamentoPtr& a, const OrdemPagamentoPtr& b) {
            const auto& ca = a->base.dataHoraCriado;
            const auto& cb = b->base.dataHoraCriado;
            // Orders without a creation date go first, so the last position holds the latest dated
            // one. Dates of none, 10:00 and 09:00 become none, 09:00, 10:00. Two undated orders
            // must compare as not less, or the sort's ordering rule would be broken.
            if (!ca) return cb.has_value();
            if (!cb) return false;
            return *ca < *cb;
        });
    });
    const auto& v = lista->items();
    if (v.empty()) return std::nullopt;
    return v.back()->status();
}

bool VendaStore::ultimaOrdemPagamentoFinalizada()
{
    // With no orders the optional is empty and never equals a status, so the answer is false.
    return statusUltimaOrdemPagamento() == EnumStatusOrdemPagamento::finalizada;
}

bool VendaStore::ultimaOrdemPagamentoCancelada()
{
    const auto s = statusUltimaOrdemPagamento();
    // Having no order at all counts the same as having the last one cancelled.
    return !s || *s == EnumStatusOrdemPagamento::cancelada;
}

// ---- spreading the payments ----

void VendaStore::calcularValorFormasPagamentoOperacao()
{
    // Splits what was paid among the operations: old results are cleared, payments are put in a
    // fixed order, and receivables are covered before the sale. Every operation but the last takes
    // just what it needs, and the last one receives whatever remains, change included. Values are
    // read with peek(). Without a payment nothing is touched, not even the receivables' earlier
    // settled values.
    const auto p = pagamento.peek();
    if (!p) return;
    const std::vector<FormaPagamentoPtr> formas = p->formasPagamentos();
    for (const auto& f : formas) {
        // The amounts below are posted slice by slice, so they must start from zero or a second
        // run would add to the first.
        f->valorVenda.setValue(0);
        f->valorRecebimento.setValue(0);
    }
    const std::vector<RecebimentoPtr> recs = listaRecebimentos();
    // lancar() adds to the settled value, so it is reset for the same reason.
    for (const auto& r : recs) r->setValorLiquidadoOperacao(0);

    struct Entrada {
        FormaPagamentoPtr forma;
        double usado = 0;
    };
    // `usado` tracks how much of each payment is already assigned; valor minus usado is what it
    // can still give.
    std::vector<Entrada> entradas;
    // Decides which payments are used up first: crediário, then cards, cash, pix and finally the
    // rest. The earlier a group comes, the more of it lands on the receivables at the front of the
    // queue.
    auto grupo = [](EnumFormaPagamento f) {
        if (f == EnumFormaPagamento::crediario) return 0;
        if (FormaPagamento::isCartao(f)) return 1;
        if (f == EnumFormaPagamento::dinheiro) return 2;
        if (f == EnumFormaPagamento::pix) return 3;
        return 4;
    };
    // The bounds must match the numbers grupo() returns, as a form in a group outside them would
    // be left out of the split. Looping over the groups outside keeps the sale's order inside each
    // group.
    for (int g = 0; g <= 4; ++g)
        for (const auto& f : formas)
            if (grupo(f->formaPagamento.peek()) == g) entradas.push_back({f, 0});

    struct Operacao {
        // A bare pointer, valid because `recs` and `ordenados` hold the receivables until the
        // method ends and the sale is `this`.
        IPdvOperacao* op;
        double coberto = 0;
        // Turns negative once an operation got more than its value, which happens to the last one
        // when there is change.
        double necessidade() const { return op->valorOperacao() - coberto; }
    };
    std::vector<RecebimentoPtr> ordenados = recs;
    // Latest due date first, undated ones at the end: due dates of 10 February, none and 10 March
    // are served as March, February, none.
    std::stable_sort(ordenados.begin(), ordenados.end(), [](const RecebimentoPtr& a, const RecebimentoPtr& b) {
        const auto& va = a->contaPagarReceber.vencimento;
        const auto& vb = b->contaPagarReceber.vencimento;
        if (!va) return false;
        if (!vb) return true;
        return *va > *vb;
    });
    std::vector<Operacao> ops;
    for (const auto& r : ordenados) ops.push_back({r.get(), 0});
    // The sale goes last, and only when it has a live item or a service fee. When only receivables
    // are paid, the last of them takes the remainder instead.
    if (!itensNaoCancelados().empty() || valorTotalTaxasServico() > 0) ops.push_back({this, 0});
    if (ops.empty()) return;

    // `valor` is what the payment hands to the operation; `liquidado` is the part that may count
    // as settled. They differ when the payment exceeds what the operation still needs.
    auto lancar = [](Entrada& e, Operacao& o, double valor, double liquidado) {
        e.forma->addValorOperacao(o.op->tipoOperacao(), valor);
        e.usado += valor;
        o.coberto += valor;
        // A floating payment form covers the operation but does not raise its settled value. The
        // test for a positive amount keeps a negative need, left after an overpayment, from
        // reducing what is already settled.
        if (!FormaPagamento::isFlutuante(e.forma->formaPagamento.peek()) && liquidado > 0)
            o.op->setValorLiquidadoOperacao(o.op->valorLiquidadoOperacao() + liquidado);
    };
    // Leaves out the last operation. Take a receivable of 50, a sale of 80, a card of 60 and cash
    // of 90: here the card gives 50 to the receivable, and its other 10 and all the cash wait for
    // the loop below.
    for (size_t k = 0; k + 1 < ops.size(); ++k) {
        Operacao& o = ops[k];
        for (Entrada& e : entradas) {
            const double valor = e.forma->valor.peek();
            if (!(valor > e.usado)) continue;
            const double parte = std::min(o.necessidade(), valor - e.usado);
            // Nothing more is needed, so the remaining payments are kept for the next operations.
            if (parte <= 0) break;
            lancar(e, o, parte, parte);
        }
    }
    Operacao& ultima = ops.back();
    for (Entrada& e : entradas) {
        const double valor = e.forma->valor.peek();
        if (!(valor > e.usado)) continue;
        // The whole rest is posted, even beyond the need. Continuing the example, the card posts
        // 10 to the sale and cash posts 90, of which only 70 can count as settled; the 20 of
        // change stays in the cash amount posted to the sale.
        const double resto = valor - e.usado;
        const double coberto = std::min(ultima.necessidade(), resto);
        lancar(e, ultima, resto, coberto);
    }
}

// ---- conversion ----

RateioVenda VendaStore::rateio() const
{
    return RateioVenda{valorTotalLiquidoItens(), preco.descontoReaisTotal(), valorTotalTaxaEntrega(), valorTotalTaxasServico()};
}

void VendaConversao::aplicarRestoDesconto(VendaDto& venda)
{
    const double a = venda.descontoReais;
    double soma = 0;
    for (const auto& i : venda.vendaItens)
        if (!i.cancelado) soma += i.descontoReaisOperacao.value_or(0);
    // Shares are rounded one by one, so their sum can miss the discount. For 10.00 over three
    // items at 3.33 the sum is 9.99, the remainder 0.01, and the first item in `ordem` goes to
    // 3.34. The sum is rounded before comparing so that binary noise does not count as a
    // remainder.
    const double b = r2Venda(soma);
    if (a == b) return;
    // Can be negative when the shares add up to too much; adding it then lowers the chosen item's
    // share.
    const double c = r2Venda(a - b);
    const auto ordem = ordemPorValorOperacao(venda.vendaItens);
    // A remainder of a cent or less goes to the same item as any other, so the shares always
    // add up to the sale's discount.
    if (ordem.empty())
        throw AppException(QStringLiteral("Não foi possível aplicar o desconto da venda nos itens da venda."));
    auto& primeiro = venda.vendaItens[ordem.front()];
    primeiro.descontoReaisOperacao = r2Venda(primeiro.descontoReaisOperacao.value_or(0) + c);
}

void VendaConversao::aplicarRestoTaxaEntrega(VendaDto& venda)
{
    // The fee is read from the record, so the delivery must already have been converted.
    const double f = venda.delivery && venda.delivery->taxaEntrega ? venda.delivery->taxaEntrega->valor : 0;
    double soma = 0;
    for (const auto& i : venda.vendaItens)
        if (!i.cancelado) soma += i.taxaEntregaReaisOperacao.value_or(0);
    const double b = r2Venda(soma);
    if (f == b) return;
    // The sign is the reverse of the discount's: shares minus fee, subtracted below. A fee of 5.00
    // shared as three times 1.67 sums to 5.01, so the remainder is 0.01 and the chosen item drops
    // to 1.66.
    const double c = r2Venda(b - f);
    const auto ordem = ordemPorValorOperacao(venda.vendaItens);
    // Without a live item the fee stays in the sale's total only.
    if (ordem.empty()) return;
    auto& primeiro = venda.vendaItens[ordem.front()];
    primeiro.taxaEntregaReaisOperacao = r2Venda(primeiro.taxaEntregaReaisOperacao.value_or(0) - c);
}

VendaDto VendaStore::toDto() const
{
    VendaDto dto;
    // Computed once and passed to each item and composition, so all lines are shared out from the
    // same totals.
    const RateioVenda r = rateio();
    dto.base = base.peek().toBaseDtoFields();
    // Cancelled items are written too; they are only skipped when the remainders are spread.
    for (const auto& i : listaItens()) dto.vendaItens.append(i->toDto(r));
    dto.versao = versao.peek();
    dto.codigoVenda = codigoVenda.peek();
    dto.codigoDispositivo = codigoDispositivo.peek();
    dto.idDispositivo = idDispositivo.peek();
    dto.dataHoraFinalizada = dataHoraFinalizada.peek();
    dto.vendaCancelada = vendaCancelada.peek();
    dto.descontoPercentual = descontoPercentual.peek();
    dto.cpfCnpjNotaFiscal = cpfCnpjNotaFiscal.peek();
    dto.observacao = observacao.peek();
    dto.idNotaFiscal = idNotaFiscal.peek();
    dto.tipoVenda = tipoVenda.peek();
    dto.numeroAtendimento = numeroAtendimento.peek();
    dto.finalizacaoAtendimentos = finalizacaoAtendimentos;
    dto.idOperador = idOperador;
    dto.existeCrediarioLiquidado = existeCrediarioLiquidado;
    // Totals are written as results of the current state. fromDto() does not read them back, so a
    // loaded sale works them out again.
    dto.valorTotalBrutoItens = valorTotalBrutoItens();
    dto.valorTotalComplementosItens = valorTotalComplementosItens();
    dto.valorTotalTaxasServico = valorTotalTaxasServico();
    dto.valorTotalDescontoReaisItens = valorTotalDescontoReaisItens();
    dto.valorTotalLiquidoItens = valorTotalLiquidoItens();
    dto.valorTotalLiquidoRecebimentos = valorTotalLiquidoRecebimentos();
    dto.valorTotal = valorTotal();
    dto.valorPago = valorPago();
    dto.valorTroco = valorTroco();
    dto.descontoReais = preco.descontoReaisTotal();
    dto.valorTotalLiquido = preco.baseCalculoDesconto() - preco.descontoReaisTotal();
    dto.informadoDescontoPercentualOuReais = true;
    if (const auto& c = cliente.peek()) dto.cliente = c->toDto();
    if (const auto& p = pagamento.peek()) dto.pagamento = p->toDto();
    if (const auto& d = delivery.peek()) dto.delivery = d->toDto();
    if (const auto& a = atendimento.peek()) dto.atendimento = a->toDto();
    for (const auto& c : composicoes()) dto.composicoes.append(c->toDto(r));
    for (const auto& rec : listaRecebimentos()) dto.recebimentosPagamentos.push_back(rec->toDto());
    // The same base valorTotalTaxasServico() uses, so the value in each fee's row agrees with the
    // total.
    const double baseTaxas = valorTotalLiquidoItens();
    for (const auto& t : taxasServico.peek()->items()) dto.taxasServico.append(t->toDto(baseTaxas));
    for (const auto& o : ordensPagamento.peek()->items()) dto.ordensPagamento.push_back(o->toDto());
    // Both corrections come last because they compare the items' shares with dto.descontoReais and
    // dto.delivery, which must be filled by then. They change only the record, never the stores.
    VendaConversao::aplicarRestoDesconto(dto);
    VendaConversao::aplicarRestoTaxaEntrega(dto);
    return dto;
}

void VendaStore::copyWith(VendaStore& o)
{
    // A shallow copy: lists, client, payment and delivery are shared with `o` afterwards, so a
    // change inside one of them shows in both sales. The starting hash is not copied, so
    // alterada() still compares with this store's own earlier state.
    base.setValue(o.base.peek());
    codigoVenda.setValue(o.codigoVenda.peek());
    codigoDispositivo.setValue(o.codigoDispositivo.peek());
    idDispositivo.setValue(o.idDispositivo.peek());
    dataHoraFinalizada.setValue(o.dataHoraFinalizada.peek());
    vendaCancelada.setValue(o.vendaCancelada.peek());
    dataHoraCriado.setValue(o.dataHoraCriado.peek());
    dataHoraDeletado.setValue(o.dataHoraDeletado.peek());
    cliente.setValue(o.cliente.peek());
    pagamento.setValue(o.pagamento.peek());
    itens.setValue(o.itens.peek());
    recebimentos.setValue(o.recebimentos.peek());
    cpfCnpjNotaFiscal.setValue(o.cpfCnpjNotaFiscal.peek());
    observacao.setValue(o.observacao.peek());
    idNotaFiscal.setValue(o.idNotaFiscal.peek());
    tipoVenda.setValue(o.tipoVenda.peek());
    delivery.setValue(o.delivery.peek());
    numeroAtendimento.setValue(o.numeroAtendimento.peek());
    atendimento.setValue(o.atendimento.peek());
    taxasServico.setValue(o.taxasServico.peek());
    descontoPercentual.setValue(o.descontoPercentual.peek());
    // Plain fields like this one change without notifying observers.
    finalizacaoAtendimentos = o.finalizacaoAtendimentos;
    vendasFinalizadas = o.vendasFinalizadas;
    versao.setValue(o.versao.peek());
    idOperador = o.idOperador;
    ordensPagamento.setValue(o.ordensPagamento.peek());
    existeCrediarioLiquidado = o.existeCrediarioLiquidado;
}

void VendaStore::recriarIds(std::optional<BaseStoreFields> baseVenda)
{
    // Checked before anything is written, so a refused call leaves the sale as it was.
    if (baseVenda && !baseVenda->id) throw ArgumentError(QStringLiteral("baseVenda"), QStringLiteral("Must have an id"));
    base.setValue(baseVenda ? *baseVenda : BaseStoreFields());
    // Read only after the new base is in place, because the rows below store it as their link to
    // the sale.
    const QString s = *base.peek().id;
    if (const auto& p = pagamento.peek()) {
        for (const auto& f : p->getPagamentos()) {
            // Puts a new object in place instead of editing the old one, so any other holder of
            // the old pointer keeps its id.
            f->setBase(std::make_shared<BaseStoreFields>(identidadeNova(*f->base)));
            f->idVenda = s;
            if (const auto& t = f->transacao.peek()) {
                t->base = identidadeNova(t->base);
                // Needs the payment form's new id, so the form has to be renewed before its
                // transaction.
                t->idVendaFormaPagamento = *f->base->id;
            }
        }
    }
    for (const auto& i : listaItens()) {
        i->base.setValue(identidadeNova(i->base.peek()));
        i->idVenda = s;
        // Taken after the item's own renewal; add-ons and the transfer link to this id, and
        // reading it earlier would tie them to the old one.
        const QString idItem = *i->base.peek().id;
        // A copy: renewing an entry's common fields recomputes the item's list.
        const std::vector<ComplementoItemPtr> entradas = i->complementoItens();
        for (const auto& c : entradas) {
            // An entry may share its common fields with the one it was cloned from. A new object
            // gives this entry its own id without altering the other.
            c->base.setValue(std::make_shared<BaseStoreFields>(identidadeNova(*c->base.peek())));
            c->idVendaItem = idItem;
        }
        if (i->itemTransferencia) {
            i->itemTransferencia->base = identidadeNova(i->itemTransferencia->base);
            i->itemTransferencia->setIdVendaItem(idItem);
        }
    }
    // The list holds each composition once, so one shared by several items is renewed a single
    // time and they all see the same new id.
    const std::vector<ComposicaoPtr> comps = composicoes();
    for (const auto& c : comps) {
        c->base = identidadeNova(c->base);
        c->idVenda = s;
    }
    for (const auto& r : listaRecebimentos()) {
        r->base = identidadeNova(r->base);
        r->idVenda = s;
    }
    for (const auto& t : taxasServico.peek()->items()) {
        t->base = identidadeNova(t->base);
        t->idVenda = s;
    }
    // An atendimento is optional, so a sale of another type simply skips this step.
    if (const auto& a = atendimento.peek()) {
        a->base = identidadeNova(a->base);
        a->idVenda = s;
    }
}

std::string VendaStore::toText() const
{
    std::string out;
    // Only a size guess that avoids repeated growing of the string; a longer text still fits.
    out.reserve(4096 + listaItens().size() * 2048);
    TextoStore t(out);
    t.addBase();
    t.add("codigoVenda", codigoVenda()).add("codigoDispositivo", codigoDispositivo()).add("idDispositivo", idDispositivo());
    t.add("dataHoraFinalizada", dataHoraFinalizada()).add("vendaCancelada", vendaCancelada());
    t.add("dataHoraCriado", dataHoraCriado()).add("dataHoraDeletado", dataHoraDeletado());
    // nome() writes the key alone, so exactly one value must follow it, either appended straight
    // to `out` or written by null(). Skipping it would garble the text.
    t.nome("cliente");
    if (const auto& c = cliente()) c->appendText(out);
    else t.null();
    t.nome("pagamento");
    if (const auto& p = pagamento()) p->appendText(out);
    else t.null();
    t.addList("itens", listaItens(), [&](const VendaItemPtr& i) { i->appendText(out); });
    t.nome("recebimentos");
    // A null list and an empty one are written differently, so going from one to the other changes
    // the hash.
    if (const auto& r = recebimentos()) {
        out += '[';
        bool primeiro = true;
        for (const auto& rec : r->items()) {
            if (!primeiro) out += ", ";
            primeiro = false;
            textoRecebimento(out, *rec);
        }
        out += ']';
    } else {
        t.null();
    }
    t.add("cpfCnpjNotaFiscal", cpfCnpjNotaFiscal()).add("observacao", observacao()).add("idNotaFiscal", idNotaFiscal());
    t.nome("tipoVenda");
    t.enumValue("EnumTipoVenda", EnumTipoVendaHelper::nome(tipoVenda()));
    t.nome("delivery");
    if (const auto& d = delivery()) d->appendText(out);
    else t.null();
    t.add("numeroAtendimento", numeroAtendimento());
    t.nome("atendimento");
    if (const auto& a = atendimento()) textoAtendimento(out, *a);
    else t.null();
    t.addList("taxasServico", taxasServico()->items(), [&](const TaxaServicoPtr& x) { textoTaxa(out, *x); });
    t.addList("ordensPagamento", ordensPagamento()->items(), [&](const OrdemPagamentoPtr& o) { out += o->toString(); });
    t.add("descontoPercentual", descontoPercentual()).add("versao", versao());

    // From here on the text holds derived values, so a change that shows only in one of them also
    // makes alterada() true. Items appear again in several lists, which stays cheap because each
    // one appends its kept text.
    t.addList("composicoes", composicoes(), [&](const ComposicaoPtr& c) { c->appendText(out); });
    t.addList("taxasServicoSelecionadas", taxasServicoSelecionadas(), [&](const TaxaServicoPtr& x) { textoTaxa(out, *x); });
    t.addList("itensNaoCancelados", itensNaoCancelados(), [&](const VendaItemPtr& i) { i->appendText(out); });
    t.add("qtdItensNaoCancelados", qtdItensNaoCancelados());
    t.addList("itensNaoCanceladosMaisRecebimentos", itensNaoCanceladosMaisRecebimentos(),
              [&](const ItemOuRecebimento& e) { textoItemOuRecebimento(out, e); });
    t.addList("itensMaisRecebimentos", itensMaisRecebimentos(), [&](const ItemOuRecebimento& e) { textoItemOuRecebimento(out, e); });
    t.addList("itensNovos", itensNovos(), [&](const VendaItemPtr& i) { i->appendText(out); });
    t.add("vendaFinalizada", vendaFinalizada()).add("valorTotalComplementosItens", valorTotalComplementosItens());
    t.add("valorTotalTaxasServico", valorTotalTaxasServico()).add("valorTotalBrutoItens", valorTotalBrutoItens());
    t.add("valorTotalDescontoReaisItens", valorTotalDescontoReaisItens()).add("valorTotalLiquidoItens", valorTotalLiquidoItens());
    t.add("valorTotalLiquidoRecebimentos", valorTotalLiquidoRecebimentos()).add("temDesconto", temDesconto());
    t.add("valorTotal", valorTotal()).add("quantidadeItens", quantidadeItens()).add("valorPago", valorPago());
    t.add("temPagamentoEmDinheiro", temPagamentoEmDinheiro()).add("temPagamentoEmCartao", temPagamentoEmCartao());
    t.add("temPagamentoEmCartaoCredito", temPagamentoEmCartaoCredito());
    t.add("temPagamentoEmCartaoDebito", temPagamentoEmCartaoDebito());
    t.add("temPagamentoEmValeAlimentacao", temPagamentoEmValeAlimentacao());
    t.add("temPagamentoEmValeRefeicao", temPagamentoEmValeRefeicao());
    t.add("temPagamentoEmCrediario", temPagamentoEmCrediario());
    t.add("valorTroco", valorTroco()).add("temPagamento", temPagamento()).add("valorRestante", valorRestante());
    t.add("temTroco", temTroco()).add("clienteDisplay", clienteDisplay()).add("cancelada", cancelada());
    t.add("pagoDescricaoDisplay", pagoDescricaoDisplay()).add("showButtonNFCe", showButtonNFCe());
    t.add("isDelivery", isDelivery()).add("isIFood", isIFood()).add("isCatalogoOnline", isCatalogoOnline());
    t.add("integrador", integrador()).add("criadoPeloProprioDispositivo", criadoPeloProprioDispositivo());
    t.add("valorTotalTaxas", valorTotalTaxas()).add("valorTotalTaxaEntrega", valorTotalTaxaEntrega());
    t.add("tituloVendaDisplay", tituloVendaDisplay());
    t.end();
    return out;
}

// ---- store from record ----

VendaStorePtr VendaStoreFactory::fromDto(const std::optional<VendaDto>& r)
{
    // Without a record the result is an empty sale, not cancelled, with version 1.
    if (!r) return std::make_shared<VendaStore>(false, 1);
    std::vector<ComposicaoPtr> composicoes;
    // Compositions are built before the items because each item looks up its own by id in the loop
    // below.
    for (const auto& c : r->composicoes) composicoes.push_back(VendaItemComposicaoStoreFactory::fromDto(c));
    std::vector<VendaItemPtr> itens;
    itens.reserve(static_cast<size_t>(r->vendaItens.size()));
    for (const auto& i : r->vendaItens) {
        // Stays null when the item names no composition or the id matches none, and the item is
        // then loaded as a loose one.
        ComposicaoPtr dona;
        if (i.idVendaItemComposicao)
            for (const auto& c : composicoes)
                if (c->base.id == i.idVendaItemComposicao) {
                    dona = c;
                    break;
                }
        // Passing `dona` also adds the item to that composition. Only the items keep compositions
        // alive once this function ends, so a composition record that no item refers to is
        // dropped.
        itens.push_back(VendaItemStoreFactory::fromDto(i, dona));
    }
    BaseStoreFields base;
    base.fromBaseDtoFields(r->base);
    std::vector<RecebimentoPtr> recebimentos;
    for (const auto& rec : r->recebimentosPagamentos) recebimentos.push_back(RecebimentoPtr(RecebimentoPagamentoStoreFactory::fromDto(rec)));
    std::vector<TaxaServicoPtr> taxas;
    for (const auto& t : r->taxasServico) taxas.push_back(VendaTaxaServicoStoreFactory::fromDto(t));
    std::vector<OrdemPagamentoPtr> ordens;
    for (const auto& o : r->ordensPagamento) ordens.push_back(VendaOrdemPagamentoStoreFactory::fromDto(o));
    // The creation and deletion dates go both into `base` and into the sale's own fields. A record
    // without a type becomes a negociacao, and one without the cancelled flag counts as not
    // cancelled. The initialisers must keep the declaration order of VendaStore::Campos.
    return std::make_shared<VendaStore>(
        r->vendaCancelada.value_or(false), r->versao,
        VendaStore::Campos{
            .base = base,
            .codigoVenda = r->codigoVenda,
            .codigoDispositivo = r->codigoDispositivo,
            .idDispositivo = r->idDispositivo,
            .dataHoraCriado = r->base.dataHoraCriado,
            .dataHoraDeletado = r->base.dataHoraDeletado,
            .dataHoraFinalizada = r->dataHoraFinalizada,
            .cliente = VendaClienteStoreFactory::fromDto(r->cliente),
            .pagamento = VendaPagamentoStoreFactory::fromDto(r->pagamento),
            .itens = std::move(itens),
            .recebimentos = std::move(recebimentos),
            .cpfCnpjNotaFiscal = r->cpfCnpjNotaFiscal,
            .observacao = r->observacao,
            .idNotaFiscal = r->idNotaFiscal,
            .delivery = VendaDeliveryStoreFactory::fromDto(r->delivery),
            .descontoPercentual = r->descontoPercentual,
            .tipoVenda = r->tipoVenda.value_or(EnumTipoVenda::negociacao),
            .numeroAtendimento = r->numeroAtendimento,
            .atendimento = r->atendimento ? VendaAtendimentoStoreFactory::fromDto(*r->atendimento) : nullptr,
            .taxasServico = std::move(taxas),
            .finalizacaoAtendimentos = r->finalizacaoAtendimentos,
            .idOperador = r->idOperador,
            .ordensPagamento = std::move(ordens),
            .existeCrediarioLiquidado = r->existeCrediarioLiquidado.value_or(false),
        });
}

// Defined here, not beside the other item methods, because it needs the full VendaStore type that
// this source already includes.
VendaItemDto VendaItemStore::toDto(const VendaStore& venda) const { return toDto(venda.rateio()); }

VendaItemComposicaoDto VendaItemComposicaoStore::toDto(const VendaStore& venda) const { return toDto(venda.rateio()); }
