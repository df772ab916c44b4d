/*
 * Lets the operator choose which of a customer's open instalments to settle within a sale. load
 * puts the settlements already in the parent sale and the customer's other open instalments into
 * one observable list, the totals are worked out from the ticked entries, and confirmar checks the
 * choice and returns it as DTOs. The parent must be set before load, which reads its settlements
 * and customer from it. A hash of the list, taken at load and followed by a reaction, shows
 * whether anything has changed since.
 */
#include "modules/conta_pagar_receber/recebimento_pagamento/recebimento_pagamento_controller.h"

#include <QHash>

#include "modules/administrativo/financeiro_config/services/i_financeiro_config_service.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"

RecebimentoPagamentoController::RecebimentoPagamentoController(std::shared_ptr<IContaPagarReceberService> contas,
                                                               std::shared_ptr<IFinanceiroConfigService> financeiro,
                                                               std::function<void()> validarCaixaAberto,
                                                               RecebimentoPagamentoStore::Relogio relogio)
    : contas_(std::move(contas)), financeiro_(std::move(financeiro)), validarCaixaAberto_(std::move(validarCaixaAberto)),
      relogio_(std::move(relogio))
{
}

// The reaction's lambdas capture this and read the list, so it is dropped before the other members
// are destroyed.
RecebimentoPagamentoController::~RecebimentoPagamentoController() { reacao_.reset(); }

// Collected anew on each call, in list order. The result shares the stores with the list instead
// of copying them.
std::vector<std::shared_ptr<RecebimentoPagamentoStore>> RecebimentoPagamentoController::escolhidos() const
{
    std::vector<std::shared_ptr<RecebimentoPagamentoStore>> out;
    for (const auto& s : recebimentosPagamentos.items())
        if (s->selecionado()) out.push_back(s);
    return out;
}

bool RecebimentoPagamentoController::temSelecionados() const { return !escolhidos().empty(); }

// Adds the amounts before interest and fines. With 100 and 50 ticked and 30 unticked the result is
// 150.
double RecebimentoPagamentoController::totalRecebimentos() const
{
    double t = 0;
    for (const auto& s : escolhidos()) t += s->valor;
    return t;
}

double RecebimentoPagamentoController::totalJuros() const
{
    double t = 0;
    for (const auto& s : escolhidos()) t += s->jurosReais();
    return t;
}

double RecebimentoPagamentoController::totalMulta() const
{
    double t = 0;
    for (const auto& s : escolhidos()) t += s->multaReais();
    return t;
}

// Sums each store's own valorLiquido instead of adding the three totals above, so it follows the
// store's calculation.
double RecebimentoPagamentoController::totalRecebimentosComJurosMulta() const
{
    double t = 0;
    for (const auto& s : escolhidos()) t += s->valorLiquido();
    return t;
}

// An empty list answers false, so "all selected" is not reported when there is nothing to select.
bool RecebimentoPagamentoController::selecionarTodos() const
{
    const auto& lista = recebimentosPagamentos.items();
    if (lista.empty()) return false;
    for (const auto& s : lista)
        if (!s->selecionado()) return false;
    return true;
}

// An absent value is treated as false and clears every tick.
void RecebimentoPagamentoController::setSelecionarTodos(std::optional<bool> v)
{
    action([&] {
        for (const auto& s : recebimentosPagamentos.items()) s->setSelecionado(v.value_or(false));
    });
}

// Absent ids count as empty text, and an absent interest kind or date as -1. The tick is part of
// the hash, so selecting an entry already counts as a change.
size_t RecebimentoPagamentoController::hashDe(const RecebimentoPagamentoStore& s)
{
    // What the operator can change, with the instalment and the copied rates.
    return qHashMulti(0, s.base.id.value_or(QString()), s.idVenda.value_or(QString()),
                      s.cliente ? s.cliente->base.id.value_or(QString()) : QString(),
                      s.contaPagarReceber.base.id.value_or(QString()), s.valor, s.carencia,
                      s.tipoJuros ? static_cast<int>(*s.tipoJuros) : -1, s.jurosPercentual, s.multaPercentual,
                      s.dataLiquidacao ? s.dataLiquidacao->toMSecsSinceEpoch() : qint64(-1), s.selecionado());
}

size_t RecebimentoPagamentoController::hashLista() const
{
    size_t h = 0;
    // Each step uses the previous hash as seed, so the order of the entries matters as well as
    // their content. An empty list gives 0.
    for (const auto& s : recebimentosPagamentos.items()) h = qHashMulti(h, hashDe(*s));
    return h;
}

void RecebimentoPagamentoController::load()
{
    isLoading = true;
    try {
        // Without the settings row the load fails: interest is never silently zero.
        const FinanceiroConfigDto config = financeiro_->get();
        std::vector<std::shared_ptr<RecebimentoPagamentoStore>> lista;
        QStringList jaLiquidadas;
        if (parent)
            for (const auto& dto : parent->recebimentosPagamentos) {
                // Settlements already in the sale are rebuilt from their DTOs without the current
                // settings, and start ticked.
                std::shared_ptr<RecebimentoPagamentoStore> s = RecebimentoPagamentoStoreFactory::fromDto(dto, relogio_);
                s->setSelecionado(true);
                jaLiquidadas << s->contaPagarReceber.base.id.value_or(QString());
                lista.push_back(std::move(s));
            }
        // Set before the instalments are fetched: if that fetch throws, the list still holds the
        // sale's own settlements.
        recebimentosPagamentos.set(lista);
        // Without a customer there is nothing of anyone's to settle (the service would list every
        // customer's instalments).
        const std::optional<QString> idCliente = parent ? parent->idCliente : std::nullopt;
        const std::vector<ContaPagarReceberDto> abertas =
            idCliente && !idCliente->isEmpty() ? contas_->get(idCliente) : std::vector<ContaPagarReceberDto>{};
        for (const auto& conta : abertas) {
            // The service may return an instalment this sale already settles. If the sale holds A
            // and the service returns A and B, the list ends as A, ticked, followed by B.
            if (jaLiquidadas.contains(conta.base.id.value_or(QString()))) continue;
            std::shared_ptr<RecebimentoPagamentoStore> s = RecebimentoPagamentoStoreFactory::novo(conta, config, relogio_);
            lista.push_back(std::move(s));
        }
        action([&] {
            recebimentosPagamentos.set(lista);
            // Taken after the list is set, since hashLista reads it. Both hashes start equal, so a
            // list just loaded counts as unchanged.
            const size_t h = hashLista();
            hashInicial = h;
            hashAtual = h;
        });
        // From here on only hashAtual follows the list, while hashInicial keeps the loaded state.
        // Loading again replaces the earlier reaction.
        reacao_ = std::make_unique<Reaction<size_t>>([this] { return hashLista(); }, [this](const size_t& h) { setHashAtual(h); });
    } catch (...) {
        // The loading flag is cleared on failure too, before the error goes on to the caller.
        isLoading = false;
        throw;
    }
    isLoading = false;
}

// With nothing ticked both checks are skipped and an empty list is returned, so earlier
// settlements can be taken back without them. Otherwise an exception from either check leaves
// before any DTO is made.
RecebimentosEscolhidos RecebimentoPagamentoController::confirmar()
{
    // The selection is taken once, so the entries checked are the same ones returned.
    const auto lista = escolhidos();
    RecebimentosEscolhidos out;
    if (!lista.empty()) {
        if (validarCaixaAberto_) validarCaixaAberto_();
        std::vector<ContaPagarReceberDto> contas;
        for (const auto& s : lista) contas.push_back(s->contaPagarReceber);
        contas_->validarContasPagarReceberSelecionadas(contas);
    }
    for (const auto& s : lista) out.push_back(s->toDto());
    return out;
}
