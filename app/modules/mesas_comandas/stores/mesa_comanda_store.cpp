/*
 * Derives what a card of the grid shows from its optional sale, table and payment order. Status
 * and identifier are worked out on request from the sale's attendance and the table, while the
 * centre text is stored and recomputed by a one-second tick. Setters change the observable parts
 * inside action. The DTO conversions at the end turn the same three parts into plain data and
 * back, leaving out whichever is absent.
 */
#include "modules/mesas_comandas/stores/mesa_comanda_store.h"

#include <algorithm>

#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/stores/mesa_config_store.h"
#include "modules/pdv/submodules/venda/stores/venda_atendimento_simple_store.h"
#include "modules/pdv/submodules/venda/stores/venda_timers.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/stores/venda_ordem_pagamento_store.h"

namespace {

// Reduces text comparisons and number differences to the same -1, 0 or 1 for compararMesaComanda.
int sinal(qint64 v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// A tab is recognised by the tab id on its attendance, so a card without a sale or attendance is
// not one.
bool ehComanda(const MesaComandaStore& s)
{
    const auto a = s.atendimento();
    return a && a->idComanda.has_value();
}

bool ehAvulso(const MesaComandaStore& s)
{
    const auto a = s.atendimento();
    return a && a->avulso();
}

}  // namespace

MesaComandaStore::MesaComandaStore(std::shared_ptr<MesaConfigStore> mesa_, std::shared_ptr<VendaOrdemPagamentoStore> ordemPagamento_,
                                   std::shared_ptr<VendaAtendimentoSimpleStore> venda_)
    : venda(std::move(venda_)), mesa(std::move(mesa_)), ordemPagamento(std::move(ordemPagamento_))
{
    // A card with an attendance opens on its time whatever its status; the first tick decides.
    display_ = textoDisplay(true);
    // One shared tick for every card: two hundred tables cost one wake-up a second.
    if (!timer_) timer_ = VendaTimers::startCompartilhado(1000, [this] { atualizarDisplay(); });
}

// The callbacks of both timers capture this, so they must be cancelled before the members go.
MesaComandaStore::~MesaComandaStore() { dispose(); }

std::shared_ptr<VendaAtendimentoStore> MesaComandaStore::atendimento() const
{
    const auto& v = venda();
    return v ? v->atendimento() : nullptr;
}

// The order of the checks is the priority. A blocked table stays blocked even with an open
// attendance, and an attendance being closed shows that before it shows as a walk-in. What remains
// is told apart by the table: ocupada with one, aberta without.
EnumStatusMesaComanda MesaComandaStore::status() const
{
    const auto& m = mesa();
    if (m && m->bloqueada()) return EnumStatusMesaComanda::bloqueada;
    const auto a = atendimento();
    // Reached by an unblocked table without attendance, and also by a card that has no parts at
    // all.
    if (!a) return EnumStatusMesaComanda::livre;
    if (a->emFechamento()) return EnumStatusMesaComanda::emFechamento;
    if (a->avulso()) return EnumStatusMesaComanda::atendimentoAvulso;
    if (!m) return EnumStatusMesaComanda::aberta;
    return EnumStatusMesaComanda::ocupada;
}

// The attendance's own identifier wins over the table number. At table 12, an attendance with an
// empty identifier shows "12"; with neither source the result is a null string.
QString MesaComandaStore::identificador() const
{
    if (const auto a = atendimento(); a && !a->identificador().isEmpty()) return a->identificador();
    if (const auto& m = mesa()) return QString::number(m->numero());
    return QString();
}

std::optional<QString> MesaComandaStore::observacao() const
{
    const auto& v = venda();
    return v ? v->observacao : std::nullopt;
}

bool MesaComandaStore::temPagamentoParcial() const
{
    const auto& v = venda();
    return v && v->temPagamento;
}

std::shared_ptr<MesaConfigStore> MesaComandaStore::setMesa(std::shared_ptr<MesaConfigStore> value)
{
    action([&] { mesa = value; });
    return value;
}

std::shared_ptr<VendaAtendimentoStore> MesaComandaStore::setAtendimento(std::shared_ptr<VendaAtendimentoStore> value)
{
    return action([&]() -> std::shared_ptr<VendaAtendimentoStore> {
        const auto& v = venda.peek();
        if (!v) return nullptr;
        // The attendance belongs to the sale part, not to the card, so it can only be replaced
        // where a sale exists.
        v->atendimento = value;
        return value;
    });
}

void MesaComandaStore::setLoading(std::optional<bool> value)
{
    // An optional holding no value is not equal to true, so passing null takes the lower path and
    // is stored at once, like false.
    if (value == true) {
        action([&] { loading = std::nullopt; });
        loadingTimer_ = VendaTimers::start(500, false, [this] {
            // Only a card still waiting is switched to true, so a value stored in the meantime is
            // not overwritten.
            if (!loading.peek().has_value()) action([&] { loading = true; });
        });
        return;
    }
    // Work that ends after 300 ms cancels the 500 ms timer here, and the indicator does not
    // appear.
    if (loadingTimer_) loadingTimer_->cancel();
    loadingTimer_.reset();
    action([&] { loading = value; });
}

void MesaComandaStore::atualizarDisplay()
{
    action([&] { display_ = textoDisplay(false); });
}

// With sempreTempo, an attendance is enough to show the elapsed time; without it the status must
// also allow it. A blocked table with an attendance open for 65 minutes therefore starts as
// "01:05" and turns to "BLOQUEADA" on the first tick.
QString MesaComandaStore::textoDisplay(bool sempreTempo) const
{
    const auto a = atendimento();
    const EnumStatusMesaComanda s = status();
    const bool tempo = a && (sempreTempo || (s != EnumStatusMesaComanda::livre && s != EnumStatusMesaComanda::bloqueada));
    if (tempo) return tempoDecorrido(a->dataHoraAbertura(), VendaTimers::now());
    return EnumStatusMesaComandaHelper::descricao(s).toUpper();
}

// Integer division drops the seconds: 7,530,000 ms is 125 minutes, hence 2 hours and 125 - 120 = 5
// minutes, "02:05". The width of 2 is a minimum, so 100 hours print as "100:00". A missing opening
// time counts as zero minutes.
QString MesaComandaStore::tempoDecorrido(const std::optional<QDateTime>& abertura, const QDateTime& agora)
{
    const qint64 minutos = abertura ? std::max<qint64>(0, abertura->msecsTo(agora) / 60000) : 0;
    const qint64 horas = minutos / 60;
    return QStringLiteral("%1:%2").arg(horas, 2, 10, QLatin1Char('0')).arg(minutos - horas * 60, 2, 10, QLatin1Char('0'));
}

// Only pointers are copied, so afterwards both cards refer to the same part objects. The centre
// text is not recomputed here; it follows on the next tick or call of atualizarDisplay.
void MesaComandaStore::atualizarTodosDados(const MesaComandaStore& outro)
{
    action([&] {
        venda = outro.venda.peek();
        mesa = outro.mesa.peek();
        ordemPagamento = outro.ordemPagamento.peek();
    });
}

int MesaComandaStore::compararMesaComanda(const MesaComandaStore& outro) const
{
    if ((!mesa.peek() || !outro.mesa.peek()) && !(ehComanda(*this) && ehComanda(outro))) {
        if (!ehAvulso(*this)) return -1;
        if (!ehAvulso(outro)) return 1;
        // Walk-ins compare as text, where "10" comes before "9".
        return sinal(identificador().compare(outro.identificador()));
    }
    // Numbers are compared as numbers, so 9 comes before 10. Text that is no number counts as 0.
    return sinal(identificador().toLongLong() - outro.identificador().toLongLong());
}

MesaComandaDto MesaComandaStore::toDto() const
{
    MesaComandaDto dto;
    if (const auto& v = venda.peek()) dto.venda = v->toDto();
    if (const auto& m = mesa.peek()) dto.mesa = m->toDto();
    if (const auto& o = ordemPagamento.peek()) dto.ordemPagamento = o->toDto();
    return dto;
}

// May be called more than once: the reset pointers make a later call, such as the destructor's, do
// nothing. After it the centre text no longer refreshes by itself.
void MesaComandaStore::dispose()
{
    if (timer_) timer_->cancel();
    timer_.reset();
    if (loadingTimer_) loadingTimer_->cancel();
    loadingTimer_.reset();
}

QString MesaComandaStore::toString() const
{
    const auto nulo = QStringLiteral("null");
    const auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    const auto& v = venda.peek();
    const auto& m = mesa.peek();
    const auto& o = ordemPagamento.peek();
    const auto l = loading.peek();
    const auto a = atendimento();
    const auto obs = observacao();
    // The first arg call fills %1 to %9 in one pass and leaves %10 for the second.
    return QStringLiteral("venda: %1\nmesa: %2\nordemPagamento: %3\nloading: %4\natendimento: %5\nstatus: %6\n"
                          "identificador: %7\ndisplay: %8\nobservacao: %9\ntemPagamentoParcial: %10")
        .arg(v ? QString::fromStdString(v->toString()) : nulo, m ? m->toString() : nulo,
             o ? QString::fromStdString(o->toString()) : nulo, l ? b(*l) : nulo, a ? a->identificador.peek() : nulo,
             EnumStatusMesaComandaHelper::toString(status()), identificador(), display_.peek(), obs.value_or(nulo))
        .arg(b(temPagamentoParcial()));
}

// Absent parts become null pointers, which is how a free table without a sale is represented.
std::shared_ptr<MesaComandaStore> MesaComandaStoreFactory::fromDto(const MesaComandaDto& dto)
{
    return std::make_shared<MesaComandaStore>(dto.mesa ? MesaConfigStoreFactory::fromDto(*dto.mesa) : nullptr,
                                              dto.ordemPagamento ? VendaOrdemPagamentoStoreFactory::fromDto(*dto.ordemPagamento) : nullptr,
                                              dto.venda ? VendaAtendimentoSimpleStoreFactory::fromDto(*dto.venda) : nullptr);
}
