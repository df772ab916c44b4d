/*
 * Keeps the last finished sale and its flags: the setters write the observables inside an action,
 * the queries are worked out from the held sale on each call, and reset clears everything through
 * those setters.
 */
#include "modules/pdv/submodules/venda/stores/ultima_venda_store.h"

#include "modules/pdv/submodules/venda/stores/venda_store.h"

// A held sale whose base has no id counts as no sale, so this can be false while isDelivery, which
// ignores the id, is true.
bool UltimaVendaStore::temVenda() const
{
    const auto& v = venda();
    return v && v->base().id.has_value();
}

bool UltimaVendaStore::isDelivery() const
{
    const auto& v = venda();
    return v && v->isDelivery();
}

void UltimaVendaStore::setVenda(std::shared_ptr<VendaStore> v)
{
    action([&] { venda.setValue(std::move(v)); });
}

void UltimaVendaStore::setLoader(bool v)
{
    action([&] { loader.setValue(v); });
}

void UltimaVendaStore::setAnimation(bool v)
{
    action([&] { animation.setValue(v); });
}

void UltimaVendaStore::setFinalizadaComPendencia(bool pendente, const QString& mensagem)
{
    action([&] {
        finalizadaComPendencia.setValue(pendente);
        mensagemFinalizadaComPendencia.setValue(mensagem);
    });
}

void UltimaVendaStore::reset()
{
    setVenda(nullptr);
    // A plain vector rather than an observable, so it is emptied directly, without an action.
    contasPagarReceber = {};
    setAnimation(false);
    // Leaving out the message passes an empty QString, which clears the old text along with the
    // flag.
    setFinalizadaComPendencia(false);
    setLoader(false);
}

std::string UltimaVendaStore::toText() const
{
    auto b = [](bool x) { return std::string(x ? "true" : "false"); };
    const auto& v = venda.peek();
    std::string out;
    out += "venda: " + (v ? v->toText() : std::string("null")) + "\n";
    out += "loader: " + b(loader.peek()) + "\n";
    out += "animation: " + b(animation.peek()) + "\n";
    out += "finalizadaComPendencia: " + b(finalizadaComPendencia.peek()) + "\n";
    // An empty message is written as null, like an absent sale.
    const QString m = mensagemFinalizadaComPendencia.peek();
    out += "mensagemFinalizadaComPendencia: " + (m.isEmpty() ? std::string("null") : m.toStdString()) + "\n";
    out += "temVenda: " + b(temVenda()) + "\n";
    out += "isDelivery: " + b(isDelivery());
    return out;
}
