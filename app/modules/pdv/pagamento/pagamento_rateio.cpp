/*
 * Spreads a sale's amount over its payments and turns typed digits into an amount. The sharing
 * functions take their working set from `livres`, whose shared pointers are the sale's own
 * payments, so setting an amount there changes the sale. Each adds up the free amounts, divides by
 * the number of payments, rounds to the cent and gives the rounding rest to one of them, so the
 * sum stays exact. Callers must change the sale first when removing a payment or changing its
 * total, because the remaining amount is read from it. `ValorDigitado` keeps its own state and
 * does not touch the sale.
 */
#include "modules/pdv/pagamento/pagamento_rateio.h"

#include <algorithm>

#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "utilvano/exceptions/app_exception.h"
#include "utilvano/exceptions/valor_maximo_exception.h"
#include "utilvano/extensions/double_extension.h"

namespace PagamentoRateio {

double round2(double x) { return DoubleExtension::toRound(x, 2); }

std::vector<FormaPagamentoPtr> livres(const VendaStore& venda)
{
    std::vector<FormaPagamentoPtr> out;
    const auto& p = venda.pagamento();
    if (!p) return out;
    for (const auto& f : p->formasPagamentos())
        if (f->formaPagamento() != EnumFormaPagamento::dinheiro && !f->fixada()) out.push_back(f);
    return out;
}

// The free payments are lowered here, but the new one is only answered. Two of 50.00 with nothing
// left to pay: total 100.00, n = 3, each gets 33.33 and the answer is 33.34.
double dividirComNova(VendaStore& venda)
{
    const auto lista = livres(venda);
    const double restante = std::max(0.0, venda.valorRestante());
    // With no free payment the new one takes all that is left, which is 0 when the sale is already
    // covered.
    if (lista.empty()) return restante;
    for (const auto& f : lista)
        if (f->valor() == 0)
            throw AppException(QStringLiteral("Já existe uma forma de pagamento inserida no valor de R$ 0,00"));
    double soma = 0;
    for (const auto& f : lista) soma += f->valor();
    const double n = static_cast<double>(lista.size()) + 1;
    const double total = round2(soma + restante);
    const double cada = round2(total / n);
    action([&] {
        for (const auto& f : lista) f->setValor(cada);
    });
    const double resto = round2(total - cada * n);
    return round2(cada + resto);
}

void redistribuirAposRemocao(VendaStore& venda, double valorRemovido)
{
    const auto lista = livres(venda);
    if (lista.empty()) return;
    double a = 0;
    for (const auto& f : lista) a += f->valor();
    // A fixed payment comes in as 0, so what the sale still lacks is shared instead.
    const double x = std::max(valorRemovido, venda.valorRestante());
    const double n = static_cast<double>(lista.size());
    const double cada = round2((a + x) / n);
    const double resto = round2(a + x - cada * n);
    action([&] {
        for (const auto& f : lista) f->setValor(cada);
        lista.back()->setValor(round2(cada + resto));
    });
}

void redistribuirDiferenca(VendaStore& venda, double diferenca)
{
    if (diferenca == 0) return;
    const auto lista = livres(venda);
    if (lista.empty()) return;
    double s = 0;
    for (const auto& f : lista) s += f->valor();
    const double n = static_cast<double>(lista.size());
    const double cada = round2((s + diferenca) / n);
    const double resto = round2(s + diferenca - cada * n);
    action([&] {
        for (const auto& f : lista) f->setValor(cada);
        if (resto != 0) lista.back()->setValor(round2(cada + resto));
    });
}

// Cash counts here too, since this does not go through `livres`.
bool ajustarPagamentoUnico(VendaStore& venda)
{
    const auto& p = venda.pagamento();
    if (!p || p->formasPagamentos().size() != 1) return false;
    const auto& f = p->formasPagamentos().front();
    if (f->fixada() || f->valor() == venda.valorTotal()) return false;
    f->setValor(venda.valorTotal());
    return true;
}

QDateTime proximoVencimento(const VendaStore& venda, const QDateTime& agora)
{
    std::optional<QDateTime> base;
    bool primeiro = true;
    if (const auto& p = venda.pagamento()) {
        for (const auto& f : p->formasPagamentos()) {
            if (f->formaPagamento() != EnumFormaPagamento::crediario) continue;
            const auto& v = f->vencimento();
            if (primeiro && !v) break;  // the first one without a date: start from now
            primeiro = false;
            if (v && (!base || *v > *base)) base = *v;
        }
    }
    // QDate::addMonths keeps the day, lowered to the month's last day when it is shorter.
    const QDateTime inicio = base.value_or(agora);
    return QDateTime(inicio.date().addMonths(1), inicio.time());
}

}  // namespace PagamentoRateio

void ValorDigitado::digito(QChar d)
{
    // Checked before the text changes, so a refused digit leaves it intact: twelve nines are
    // exactly the maximum and a thirteenth digit throws.
    if (digitando_ && (texto_ + d).toDouble() / 100.0 > kValorMaximo) throw utilvano::ValorMaximoException(kValorMaximo);
    if (digitando_) {
        texto_.append(d);
    } else {
        texto_ = QString(d);
        digitando_ = true;
    }
}

void ValorDigitado::apagar()
{
    // An amount not being typed is dropped whole, not digit by digit.
    if (!digitando_) {
        texto_.clear();
        return;
    }
    if (!texto_.isEmpty()) texto_.chop(1);
}

double ValorDigitado::valor() const
{
    if (texto_.isEmpty()) return 0;
    return DoubleExtension::toRound(texto_.toDouble() * 0.01, 2);
}
