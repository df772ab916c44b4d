/*
 * Keeps the last-sale panel's state in separate observables; the setters that touch several of
 * them write inside one action.
 */
#pragma once

#include <memory>

#include <QString>

#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "shared/stores/observable.h"

// The last finished sale shown beside the open one, and the state of its panel.
class UltimaVendaStore {
public:
    Observable<VendaStorePtr> venda;
    Observable<bool> animation{false};
    Observable<bool> loader{false};
    Observable<bool> finalizadaComPendencia{false};
    Observable<QString> mensagemFinalizadaComPendencia;

    // A store whose sale has no id yet counts as no sale.
    bool temVenda() const { return venda() && venda()->base().id.has_value(); }
    bool isDelivery() const { return venda() && venda()->isDelivery(); }

    void setVenda(VendaStorePtr v) { venda = std::move(v); }
    void setAnimation(bool v) { animation = v; }
    void setLoader(bool v) { loader = v; }
    // Flag and message are set together: leaving the message out writes an empty one, so an
    // earlier text does not linger.
    void setFinalizadaComPendencia(bool v, const QString& mensagem = QString())
    {
        action([&] {
            finalizadaComPendencia = v;
            mensagemFinalizadaComPendencia = mensagem;
        });
    }
    // Puts all five fields back to their starting state; a field added to the class needs its line
    // here too.
    void reset()
    {
        action([&] {
            venda = nullptr;
            animation = false;
            loader = false;
            finalizadaComPendencia = false;
            mensagemFinalizadaComPendencia = QString();
        });
    }
};
