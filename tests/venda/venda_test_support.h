/*
 * Test helpers for the sale stores: a replacement for the timer factory and clock, plus builders
 * for products, items, payments and complements. While a TimersManuais lives, timers created
 * through VendaTimers land in its list and time stands still until a test changes agora. A test
 * builds it before the stores under test, sets up data with the builders, then calls disparar with
 * an interval to run the matching callbacks.
 */
#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/stores/venda_item_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/stores/venda_timers.h"

namespace venda_test {

// Timers that fire only when the test says so, and a clock the test moves.
class TimersManuais {
public:
    struct Timer : IVendaTimer {
        int intervalo = 0;
        bool periodico = false;
        bool ativo = true;
        std::function<void()> aoDisparar;
        void cancel() override { ativo = false; }
        bool isActive() const override { return ativo; }
    };

    // Both hooks capture this, so the object has to stay in place and outlive the stores that
    // create timers; the destructor puts the defaults back.
    TimersManuais()
    {
        VendaTimers::factory() = [this](int ms, bool periodic, std::function<void()> fn) -> std::unique_ptr<IVendaTimer> {
            auto t = std::make_unique<ManualHandle>(std::make_shared<Timer>());
            t->timer->intervalo = ms;
            t->timer->periodico = periodic;
            t->timer->aoDisparar = std::move(fn);
            timers.push_back(t->timer);
            return t;
        };
        VendaTimers::clock() = [this] { return agora; };
    }
    ~TimersManuais() { VendaTimers::restoreDefaults(); }

    // Fires every active timer with that interval once.
    int disparar(int intervalo)
    {
        int n = 0;
        // Iterates over a copy because a callback may create a timer, and the push_back would
        // invalidate the iterators. Timers born during the pass wait for the next call, and one
        // cancelled by an earlier callback is skipped.
        const auto copia = timers;
        for (const auto& t : copia)
            if (t->ativo && t->intervalo == intervalo) {
                // A one-shot goes inactive before its callback runs, so the callback already sees
                // it as spent.
                if (!t->periodico) t->ativo = false;
                t->aoDisparar();
                ++n;
            }
        return n;
    }
    int ativos(int intervalo) const
    {
        int n = 0;
        for (const auto& t : timers)
            if (t->ativo && t->intervalo == intervalo) ++n;
        return n;
    }

    QDateTime agora = QDateTime(QDate(2026, 3, 6), QTime(19, 0));
    std::vector<std::shared_ptr<Timer>> timers;

private:
    // The store owns its handle; the test keeps the timer to fire it after the store let go.
    struct ManualHandle : IVendaTimer {
        explicit ManualHandle(std::shared_ptr<Timer> t) : timer(std::move(t)) {}
        // Dropping the handle counts as cancelling: disparar and ativos then skip the timer,
        // though its record stays in the list.
        ~ManualHandle() override { timer->ativo = false; }
        void cancel() override { timer->ativo = false; }
        bool isActive() const override { return timer->ativo; }
        std::shared_ptr<Timer> timer;
    };
};

inline ProdutoVenda produto(const char* id, double preco, int casas = 0)
{
    ProdutoVenda p;
    p.id = QString::fromLatin1(id);
    p.descricao = QStringLiteral("Produto ") + QString::fromLatin1(id);
    p.unidadeDescricao = QStringLiteral("UN");
    p.unidadeNumeroCasasDecimais = casas;
    p.precoVenda = preco;
    // Cost is half the price, so a product sold at 10 costs 5.
    p.precoCusto = preco / 2;
    return p;
}

inline VendaItemPtr item(VendaStore& venda, const char* id, double preco, double qtd = 1)
{
    // The sale's id is dereferenced here, so the store must already have one.
    auto i = VendaItemStoreFactory::novo(produto(id, preco), qtd, *venda.base.peek().id);
    venda.adicionarItem(i);
    return i;
}

inline FormaPagamentoPtr pagamento(EnumFormaPagamento forma, double valor)
{
    return std::make_shared<VendaFormaPagamentoStore>(VendaFormaPagamentoStore::Campos{.formaPagamento = forma, .valor = valor});
}

inline ComplementoItemPtr complemento(const char* descricao, std::optional<double> preco, bool selecionado = true)
{
    return std::make_shared<VendaItemComplementoItemStore>(VendaItemComplementoItemStore::Campos{
        .descricao = QString::fromLatin1(descricao),
        .descricaoComplemento = QStringLiteral("Adicionais"),
        .idComplemento = QStringLiteral("grupo-1"),
        .limiteMaximo = 3,
        .preco = preco,
        .selecionado = selecionado,
    });
}

}  // namespace venda_test
