/*
 * Keeps the payments of a sale: VendaFormaPagamentoStore is one payment and VendaPagamentoStore
 * the list of them. The list holds deleted payments along with live ones; a computed view leaves
 * the deleted ones out, and the total and the checks by payment form read that view. toDto and
 * clone walk the full list instead, so a deletion is carried along. The base fields hold the
 * creation and deletion times, which decide how a payment is removed and whether it counts as
 * deleted when loaded.
 */
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"

#include "modules/pdv/submodules/venda/stores/texto_store.h"
#include "modules/pdv/submodules/venda/stores/venda_timers.h"
#include "modules/pdv/submodules/venda/submodules/transacao/stores/venda_forma_pagamento_transacao_store.h"
#include "utilvano/exceptions/app_exception.h"
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/extensions/double_extension.h"

// A missing base is replaced by a fresh one, so it can be dereferenced from here on. deletado is
// derived from it, which needs base to be declared before deletado in the class: members are
// initialized in declaration order, not in the order written here.
VendaFormaPagamentoStore::VendaFormaPagamentoStore(Campos c)
    : base(c.base ? std::move(c.base) : std::make_shared<BaseStoreFields>()), idVenda(std::move(c.idVenda)),
      idDispositivo(std::move(c.idDispositivo)), fechadoEmCaixa(c.fechadoEmCaixa),
      deletado(base->dataHoraDeletado.has_value()), formaPagamento(c.formaPagamento),
      pagamentoCanceladoPeloUsuario(c.pagamentoCanceladoPeloUsuario), bandeiraCartao(c.bandeiraCartao),
      nomeInstituicaoFinanceira(std::move(c.nomeInstituicaoFinanceira)),
      cnpjInstituicaoFinanceira(std::move(c.cnpjInstituicaoFinanceira)), valor(c.valor),
      valorRecebimento(c.valorRecebimento), valorVenda(c.valorVenda), modificado(c.modificado),
      vencimento(std::move(c.vencimento)), transacao(std::move(c.transacao)),
      serialOrdemPagamentoAplicativo(std::move(c.serialOrdemPagamentoAplicativo)),
      nomeOrdemPagamentoAplicativo(std::move(c.nomeOrdemPagamentoAplicativo))
{
}

// One reason is enough: changed, tied to an active transaction, already saved, or fechadoEmCaixa.
// The last is a plain field, so a change to it alone wakes no observer.
bool VendaFormaPagamentoStore::fixada() const
{
    if (modificado()) return true;
    if (transacaoAtiva()) return true;
    if (pagamentoSalvo()) return true;
    return fechadoEmCaixa;
}

QString VendaFormaPagamentoStore::vencimentoDisplay() const
{
    if (!isFlutuante() || !vencimento()) return {};
    return DateTimeExtension::formattedOnlyDate(*vencimento());
}

// Needs a transaction whose modeloPos is known and is not naoIntegrado, and which is not
// cancelled. One with no modeloPos counts as inactive. The null tests come first because the later
// ones dereference.
bool VendaFormaPagamentoStore::transacaoAtiva() const
{
    const auto& t = transacao();
    return t && t->modeloPos && *t->modeloPos != posquin::EnumModeloPOS::naoIntegrado && !t->cancelada();
}

// True for an active transaction that has no creation time yet while the payment holds an order
// serial. transacaoAtiva goes first, as it ensures that transacao() is not null.
bool VendaFormaPagamentoStore::transacaoNovaOrdemPagamento() const
{
    return transacaoAtiva() && !transacao()->base.dataHoraCriado && serialOrdemPagamentoAplicativo().has_value();
}

double VendaFormaPagamentoStore::setValor(double v)
{
    action([&] { valor.setValue(v); });
    return v;
}
bool VendaFormaPagamentoStore::setModificado(bool v)
{
    action([&] { modificado.setValue(v); });
    return v;
}
std::optional<QDateTime> VendaFormaPagamentoStore::setVencimento(std::optional<QDateTime> v)
{
    action([&] { vencimento.setValue(v); });
    return v;
}
EnumFormaPagamento VendaFormaPagamentoStore::setFormaPagamento(EnumFormaPagamento v)
{
    action([&] { formaPagamento.setValue(v); });
    return v;
}
std::optional<EnumBandeiraCartao> VendaFormaPagamentoStore::setBandeiraCartao(std::optional<EnumBandeiraCartao> v)
{
    action([&] { bandeiraCartao.setValue(v); });
    return v;
}
std::optional<QString> VendaFormaPagamentoStore::setCnpjInstituicaoFinanceira(std::optional<QString> v)
{
    action([&] { cnpjInstituicaoFinanceira.setValue(v); });
    return v;
}
std::optional<QString> VendaFormaPagamentoStore::setNomeInstituicaoFinanceira(std::optional<QString> v)
{
    action([&] { nomeInstituicaoFinanceira.setValue(v); });
    return v;
}
// Both marks are needed: the flag drops the payment from the computed list, and the time in base
// is what toDto sends and what the constructor reads to restore the flag.
void VendaFormaPagamentoStore::setDeletado()
{
    action([&] {
        deletado.setValue(true);
        base->dataHoraDeletado = VendaTimers::now();
    });
}
bool VendaFormaPagamentoStore::setPagCanceladoPeloUsuario()
{
    action([&] { pagamentoCanceladoPeloUsuario.setValue(true); });
    return true;
}

// Adds to the running amount of one side and leaves valor alone. With valorVenda at 10, a Venda of
// 5 makes it 15; another operation type adds to valorRecebimento.
void VendaFormaPagamentoStore::addValorOperacao(TipoPdvOperacao tipo, double v)
{
    if (tipo == TipoPdvOperacao::Venda) valorVenda.setValue(valorVenda.peek() + v);
    else valorRecebimento.setValue(valorRecebimento.peek() + v);
}

// modificado is not written to the DTO, and fromDto sets it to false. The deleted state travels
// inside base as a time.
VendaFormaPagamentoDto VendaFormaPagamentoStore::toDto() const
{
    VendaFormaPagamentoDto dto;
    dto.base = base->toBaseDtoFields();
    dto.idVenda = idVenda;
    dto.idDispositivo = idDispositivo;
    dto.fechadoEmCaixa = fechadoEmCaixa;
    dto.formaPagamento = formaPagamento.peek();
    dto.pagamentoCanceladoPeloUsuario = pagamentoCanceladoPeloUsuario.peek();
    dto.bandeiraCartao = bandeiraCartao.peek();
    dto.cnpjInstituicaoFinanceira = cnpjInstituicaoFinanceira.peek();
    dto.nomeInstituicaoFinanceira = nomeInstituicaoFinanceira.peek();
    dto.valor = valor.peek();
    dto.valorRecebimento = valorRecebimento.peek();
    dto.valorVenda = valorVenda.peek();
    dto.vencimento = vencimento.peek();
    if (const auto& t = transacao.peek()) dto.transacao = t->toDto();
    dto.serialOrdemPagamentoAplicativo = serialOrdemPagamentoAplicativo.peek();
    dto.nomeOrdemPagamentoAplicativo = nomeOrdemPagamentoAplicativo.peek();
    return dto;
}

// The copy points to the same base object, so an id or time written there through one is seen by
// the other, while the transaction is cloned. Its deletado is derived again from that base, not
// copied.
FormaPagamentoPtr VendaFormaPagamentoStore::clone() const
{
    return std::make_shared<VendaFormaPagamentoStore>(Campos{
        .base = base,
        .idVenda = idVenda,
        .idDispositivo = idDispositivo,
        .formaPagamento = formaPagamento.peek(),
        .valor = valor.peek(),
        .valorRecebimento = valorRecebimento.peek(),
        .valorVenda = valorVenda.peek(),
        .pagamentoCanceladoPeloUsuario = pagamentoCanceladoPeloUsuario.peek(),
        .cnpjInstituicaoFinanceira = cnpjInstituicaoFinanceira.peek(),
        .nomeInstituicaoFinanceira = nomeInstituicaoFinanceira.peek(),
        .modificado = modificado.peek(),
        .vencimento = vencimento.peek(),
        .bandeiraCartao = bandeiraCartao.peek(),
        .transacao = transacao.peek() ? transacao.peek()->clone() : nullptr,
        .serialOrdemPagamentoAplicativo = serialOrdemPagamentoAplicativo.peek(),
        .nomeOrdemPagamentoAplicativo = nomeOrdemPagamentoAplicativo.peek(),
        .fechadoEmCaixa = fechadoEmCaixa,
    });
}

void VendaFormaPagamentoStore::appendText(std::string& out) const
{
    TextoStore t(out);
    t.addBase();
    t.add("deletado", deletado());
    t.nome("formaPagamento");
    t.enumValue("EnumFormaPagamento", FormaPagamento::nome(formaPagamento()).toLatin1().constData());
    t.add("pagamentoCanceladoPeloUsuario", pagamentoCanceladoPeloUsuario());
    t.nome("bandeiraCartao");
    if (bandeiraCartao()) t.value(static_cast<int>(*bandeiraCartao()));
    else t.null();
    t.add("nomeInstituicaoFinanceira", nomeInstituicaoFinanceira()).add("cnpjInstituicaoFinanceira", cnpjInstituicaoFinanceira());
    t.add("valor", valor()).add("valorRecebimento", valorRecebimento()).add("valorVenda", valorVenda());
    t.add("modificado", modificado()).add("vencimento", vencimento());
    t.nome("transacao");
    if (const auto& tr = transacao()) tr->appendText(out);
    else t.null();
    t.add("serialOrdemPagamentoAplicativo", serialOrdemPagamentoAplicativo());
    t.add("nomeOrdemPagamentoAplicativo", nomeOrdemPagamentoAplicativo());
    t.add("fixada", fixada()).add("vencimentoDisplay", vencimentoDisplay()).add("isFlutuante", isFlutuante());
    t.add("compativelComPOS", compativelComPOS()).add("transacaoAtiva", transacaoAtiva());
    t.add("transacaoNovaOrdemPagamento", transacaoNovaOrdemPagamento());
    t.end();
}

// ---- list ----

VendaPagamentoStore::VendaPagamentoStore(std::vector<FormaPagamentoPtr> formas)
    : formasPagamentos_([this] {
          // Built from the full list, in its order, and by reading deletado() on the elements, so
          // marking one as deleted changes this view without an entry leaving the list.
          std::vector<FormaPagamentoPtr> vivos;
          for (const auto& f : formasPagamentosAll.items())
              if (!f->deletado()) vivos.push_back(f);
          return vivos;
      }),
      valorTotalPago_([this] {
          // Sums the live payments. Rounding to two places takes away the binary residue: 0.1 +
          // 0.2 gives 0.30000000000000004, which becomes 0.3.
          double soma = 0;
          for (const auto& f : formasPagamentos()) soma += f->valor();
          return DoubleExtension::toRound(soma, 2);
      })
{
    formasPagamentosAll.set(std::move(formas));
}

bool VendaPagamentoStore::temPagamentoEm(EnumFormaPagamento forma) const
{
    for (const auto& f : formasPagamentos())
        if (f->formaPagamento() == forma) return true;
    return false;
}

bool VendaPagamentoStore::temPagamentoEmCartao() const
{
    for (const auto& f : formasPagamentos())
        if (FormaPagamento::isCartao(f->formaPagamento())) return true;
    return false;
}

void VendaPagamentoStore::adicionarPagamento(FormaPagamentoPtr f)
{
    action([&] { formasPagamentosAll.add(std::move(f)); });
}

// Two ways out, by whether the payment has a creation time. Without one it is taken out of the
// list; with one it stays, marked as deleted and cancelled by the user, so that toDto still
// reports the removal.
void VendaPagamentoStore::removerPagamento(const FormaPagamentoPtr& f)
{
    action([&] {
        if (!f->base->dataHoraCriado) {
            const auto& lista = formasPagamentosAll.items();
            for (size_t i = 0; i < lista.size(); ++i)
                if (lista[i] == f) {
                    // Matched by pointer, so an id is not needed. lista refers to the list being
                    // changed, so the loop must end right after the removal.
                    formasPagamentosAll.removeAt(i);
                    return;
                }
            return;
        }
        // Matched by id, so f may be a clone and the entry held by the list is still the one
        // marked. The first match ends the search; no match changes nothing.
        for (const auto& e : formasPagamentosAll.items())
            if (e->base->id == f->base->id) {
                e->setDeletado();
                e->setPagCanceladoPeloUsuario();
                return;
            }
    });
}

VendaPagamento VendaPagamentoStore::toDto() const
{
    VendaPagamento dto;
    // Walks the full list, deleted payments included, or their deletion would not leave the store.
    for (const auto& f : formasPagamentosAll.items()) dto.formasPagamento.append(f->toDto());
    return dto;
}

std::shared_ptr<VendaPagamentoStore> VendaPagamentoStore::clone() const
{
    std::vector<FormaPagamentoPtr> copias;
    for (const auto& f : formasPagamentosAll.items()) copias.push_back(f->clone());
    return std::make_shared<VendaPagamentoStore>(std::move(copias));
}

void VendaPagamentoStore::appendText(std::string& out) const
{
    TextoStore t(out);
    // Writes the live payments, unlike toDto: a deletion shows in the text as a missing entry.
    t.addList("formasPagamentos", formasPagamentos(), [&](const FormaPagamentoPtr& f) { f->appendText(out); });
    t.add("valorTotalPago", valorTotalPago());
    t.add("temPagamentoEmDinheiro", temPagamentoEmDinheiro()).add("temPagamentoEmCartao", temPagamentoEmCartao());
    t.add("temPagamentoEmCartaoCredito", temPagamentoEmCartaoCredito());
    t.add("temPagamentoEmCartaoDebito", temPagamentoEmCartaoDebito());
    t.add("temPagamentoEmValeAlimentacao", temPagamentoEmValeAlimentacao());
    t.add("temPagamentoEmValeRefeicao", temPagamentoEmValeRefeicao());
    t.add("temPagamentoEmCrediario", temPagamentoEmCrediario()).add("temPagamentoEmPix", temPagamentoEmPix());
    t.add("temPagamentoEmOutros", temPagamentoEmOutros());
    t.end();
}

FormaPagamentoPtr VendaFormaPagamentoStoreFactory::fromDto(const VendaFormaPagamentoDto& dto)
{
    if (!dto.formaPagamento) throw AppException(QStringLiteral("Forma de pagamento não informada."));
    auto base = std::make_shared<BaseStoreFields>();
    // Must come before the store is built, because its constructor reads the deletion time from
    // base.
    base->fromBaseDtoFields(dto.base);
    return std::make_shared<VendaFormaPagamentoStore>(VendaFormaPagamentoStore::Campos{
        .base = base,
        .idVenda = dto.idVenda,
        .idDispositivo = dto.idDispositivo,
        .formaPagamento = *dto.formaPagamento,
        .valor = dto.valor,
        .valorRecebimento = dto.valorRecebimento,
        .valorVenda = dto.valorVenda,
        .pagamentoCanceladoPeloUsuario = dto.pagamentoCanceladoPeloUsuario,
        .cnpjInstituicaoFinanceira = dto.cnpjInstituicaoFinanceira,
        .nomeInstituicaoFinanceira = dto.nomeInstituicaoFinanceira,
        .modificado = false,
        .vencimento = dto.vencimento,
        .bandeiraCartao = dto.bandeiraCartao,
        .transacao = dto.transacao ? VendaFormaPagamentoTransacaoStoreFactory::fromDto(*dto.transacao) : nullptr,
        .serialOrdemPagamentoAplicativo = dto.serialOrdemPagamentoAplicativo,
        .nomeOrdemPagamentoAplicativo = dto.nomeOrdemPagamentoAplicativo,
        .fechadoEmCaixa = dto.fechadoEmCaixa,
    });
}

std::shared_ptr<VendaPagamentoStore> VendaPagamentoStoreFactory::fromDto(const std::optional<VendaPagamento>& dto)
{
    // No DTO gives null, while a DTO with no payments gives an empty list. A payment without a
    // form throws from the loop below, so no half-filled list is returned.
    if (!dto) return nullptr;
    std::vector<FormaPagamentoPtr> formas;
    for (const auto& f : dto->formasPagamento) formas.push_back(VendaFormaPagamentoStoreFactory::fromDto(f));
    return std::make_shared<VendaPagamentoStore>(std::move(formas));
}
