#include "modules/pdv/submodules/venda/stores/ultima_venda_store.h"

#include "modules/pdv/submodules/venda/stores/venda_store.h"

UltimaVendaStore::UltimaVendaStore()
    : finalizadaComPendencia_([this] { return finalizadaComPendenciaValor_(); }),
      mensagemFinalizadaComPendencia_([this] { return mensagemValor_(); }),
      temVenda_([this] {
          const auto& v = venda();
          return v && v->base().id.has_value();
      }),
      isDelivery_([this] {
          const auto& v = venda();
          return v && v->isDelivery();
      })
{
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

void UltimaVendaStore::setFinalizadaComPendencia(bool pendente, std::optional<QString> mensagem)
{
    action([&] {
        finalizadaComPendenciaValor_.setValue(pendente);
        mensagemValor_.setValue(std::move(mensagem));
    });
}

void UltimaVendaStore::reset()
{
    setVenda(nullptr);
    contasPagarReceber = {};
    setAnimation(false);
    setFinalizadaComPendencia(false, std::nullopt);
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
    out += "finalizadaComPendencia: " + b(finalizadaComPendencia()) + "\n";
    const auto m = mensagemFinalizadaComPendencia();
    out += "mensagemFinalizadaComPendencia: " + (m ? m->toStdString() : std::string("null")) + "\n";
    out += "temVenda: " + b(temVenda()) + "\n";
    out += "isDelivery: " + b(isDelivery());
    return out;
}
