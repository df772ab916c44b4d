/*
 * Holds the iFood settings as observables while they are edited. fromDto gathers a record into
 * Campos, the constructor moves that into the observables, setters change single values, and toDto
 * gathers them into a record again. Fields are copied one by one, so a new one has to be added to
 * Campos, the constructor, fromDto and toDto, or its value is lost between loading and saving.
 */
#include "modules/integracoes/delivery/submodules/ifood/stores/configuracao_ifood_store.h"

#include <QStringList>

// The lambda of configurado captures this, so it is valid only while the store stays at its
// address; the factories return a unique_ptr, which can change owner without moving the object.
// configurado is declared after the observables it reads, so they exist before it does. Enabled
// without a token gives false.
ConfiguracaoIFoodStore::ConfiguracaoIFoodStore(Campos c)
    : base(std::move(c.base)),
      habilitado(c.habilitado),
      aceitarPedidoAutomaticamente(c.aceitarPedidoAutomaticamente),
      accessToken(std::move(c.accessToken)),
      refreshToken(std::move(c.refreshToken)),
      merchantId(std::move(c.merchantId)),
      catalogId(std::move(c.catalogId)),
      idDispositivoPolling(std::move(c.idDispositivoPolling)),
      notificacaoHabilitada(c.notificacaoHabilitada),
      avisoSonoro(c.avisoSonoro),
      avisoSonoroContinuo(c.avisoSonoroContinuo),
      configurado([this] { return habilitado.value() && accessToken.value().has_value(); })
{
}

// Switching off leaves merchantId and catalogId in the store; ConfiguracaoIFoodService clears them
// when the record is saved.
void ConfiguracaoIFoodStore::setHabilitado(bool value) { habilitado = value; }
// Stores a present value whatever the text, so this setter cannot return the token to "none".
void ConfiguracaoIFoodStore::setAccessToken(const QString& value) { accessToken = std::optional<QString>(value); }
void ConfiguracaoIFoodStore::setRefreshToken(const QString& value) { refreshToken = std::optional<QString>(value); }
void ConfiguracaoIFoodStore::setIdDispositivoPolling(const QString& value) { idDispositivoPolling = value; }
void ConfiguracaoIFoodStore::setNotificacaoHabilitada(std::optional<bool> value) { notificacaoHabilitada = value.value_or(false); }
void ConfiguracaoIFoodStore::setAvisoSonoro(std::optional<bool> value) { avisoSonoro = value.value_or(false); }
void ConfiguracaoIFoodStore::setAvisoSonoroContinuo(std::optional<bool> value) { avisoSonoroContinuo = value.value_or(false); }

ConfiguracaoIFoodDto ConfiguracaoIFoodStore::toDto() const
{
    ConfiguracaoIFoodDto d;
    // The base fields travel with the settings, so a store loaded from a stored record gives back
    // that record's base fields.
    d.base = base.toBaseDtoFields();
    d.iFoodHabilitado = habilitado.peek();
    d.aceitarPedidoAutomaticamente = aceitarPedidoAutomaticamente.peek();
    d.notificacaoHabilitada = notificacaoHabilitada.peek();
    d.avisoSonoro = avisoSonoro.peek();
    d.avisoSonoroContinuo = avisoSonoroContinuo.peek();
    d.accessToken = accessToken.peek();
    d.refreshToken = refreshToken.peek();
    d.merchantId = merchantId.peek();
    d.catalogId = catalogId.peek();
    d.idDispositivoPolling = idDispositivoPolling.peek();
    return d;
}

QString ConfiguracaoIFoodStore::toString() const
{
    const auto sim = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    // Keeps a missing value apart from an empty one: no merchant prints "merchantId: null", an
    // empty one prints nothing after the colon.
    const auto opt = [](const std::optional<QString>& t) { return t ? *t : QStringLiteral("null"); };
    return QStringList{
        QStringLiteral("habilitado: ") + sim(habilitado.peek()),
        QStringLiteral("aceitarPedidoAutomaticamente: ") + sim(aceitarPedidoAutomaticamente.peek()),
        QStringLiteral("merchantId: ") + opt(merchantId.peek()),
        QStringLiteral("catalogId: ") + opt(catalogId.peek()),
        QStringLiteral("idDispositivoPolling: ") + idDispositivoPolling.peek(),
        QStringLiteral("notificacaoHabilitada: ") + sim(notificacaoHabilitada.peek()),
        QStringLiteral("avisoSonoro: ") + sim(avisoSonoro.peek()),
        QStringLiteral("avisoSonoroContinuo: ") + sim(avisoSonoroContinuo.peek()),
        QStringLiteral("configurado: ") + sim(configurado.peek()),
    }.join(QLatin1Char('\n'));
}

namespace ConfiguracaoIFoodStoreFactory {

std::unique_ptr<ConfiguracaoIFoodStore> fromDto(const ConfiguracaoIFoodDto& d)
{
    ConfiguracaoIFoodStore::Campos c;
    c.base.fromBaseDtoFields(d.base);
    c.habilitado = d.iFoodHabilitado;
    c.aceitarPedidoAutomaticamente = d.aceitarPedidoAutomaticamente;
    c.accessToken = d.accessToken;
    c.refreshToken = d.refreshToken;
    c.merchantId = d.merchantId;
    c.catalogId = d.catalogId;
    c.idDispositivoPolling = d.idDispositivoPolling;
    c.notificacaoHabilitada = d.notificacaoHabilitada;
    c.avisoSonoro = d.avisoSonoro;
    c.avisoSonoroContinuo = d.avisoSonoroContinuo;
    return std::make_unique<ConfiguracaoIFoodStore>(std::move(c));
}

// The starting values are the member defaults of Campos, so changing a default there changes what
// a new configuration begins with.
std::unique_ptr<ConfiguracaoIFoodStore> novo() { return std::make_unique<ConfiguracaoIFoodStore>(ConfiguracaoIFoodStore::Campos{}); }

}  // namespace ConfiguracaoIFoodStoreFactory
