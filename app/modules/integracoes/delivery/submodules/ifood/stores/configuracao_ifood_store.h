#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "modules/integracoes/delivery/submodules/ifood/dtos/configuracao_ifood_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// The marketplace settings as a page edits them.
class ConfiguracaoIFoodStore {
public:
    struct Campos {
        BaseStoreFields base;
        bool habilitado = false;
        bool aceitarPedidoAutomaticamente = false;
        std::optional<QString> accessToken;
        std::optional<QString> refreshToken;
        std::optional<QString> merchantId;
        std::optional<QString> catalogId;
        QString idDispositivoPolling = kIdDispositivoPollingNenhum;
        bool notificacaoHabilitada = false;
        bool avisoSonoro = false;
        bool avisoSonoroContinuo = false;
    };
    explicit ConfiguracaoIFoodStore(Campos campos);

    BaseStoreFields base;
    Observable<bool> habilitado;
    Observable<bool> aceitarPedidoAutomaticamente;
    Observable<std::optional<QString>> accessToken;
    Observable<std::optional<QString>> refreshToken;
    Observable<std::optional<QString>> merchantId;
    Observable<std::optional<QString>> catalogId;
    Observable<QString> idDispositivoPolling;
    Observable<bool> notificacaoHabilitada;
    Observable<bool> avisoSonoro;
    Observable<bool> avisoSonoroContinuo;
    // Switched on and signed in.
    Computed<bool> configurado;

    void setHabilitado(bool value);
    void setAccessToken(const QString& value);
    void setRefreshToken(const QString& value);
    void setIdDispositivoPolling(const QString& value);
    // No value stores false.
    void setNotificacaoHabilitada(std::optional<bool> value);
    void setAvisoSonoro(std::optional<bool> value);
    void setAvisoSonoroContinuo(std::optional<bool> value);

    ConfiguracaoIFoodDto toDto() const;
    // One line per field; the tokens are left out.
    QString toString() const;
};

namespace ConfiguracaoIFoodStoreFactory {
std::unique_ptr<ConfiguracaoIFoodStore> fromDto(const ConfiguracaoIFoodDto& dto);
// Not stored yet: switched off, no tokens, no merchant, no polling device.
std::unique_ptr<ConfiguracaoIFoodStore> novo();
}  // namespace ConfiguracaoIFoodStoreFactory
