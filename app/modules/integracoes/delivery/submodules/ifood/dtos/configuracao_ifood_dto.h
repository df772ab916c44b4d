#pragma once

#include <optional>

#include <QString>

#include "shared/dtos/base_dto_fields.h"

inline const QString kIdDispositivoPollingNenhum = QStringLiteral("00000000-0000-0000-0000-000000000000");

// The one row of the marketplace settings (config_ifood). The tokens are held as the marketplace
// gave them; only the table keeps them encrypted.
struct ConfiguracaoIFoodDto {
    BaseDtoFields base;
    bool iFoodHabilitado = false;
    bool aceitarPedidoAutomaticamente = false;
    bool notificacaoHabilitada = false;
    bool avisoSonoro = false;
    bool avisoSonoroContinuo = false;
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    std::optional<QString> merchantId;
    std::optional<QString> catalogId;
    // The device that polls the marketplace; the nil UUID while none is chosen.
    QString idDispositivoPolling = kIdDispositivoPollingNenhum;

    // Switched on and signed in.
    bool configurado() const { return iFoodHabilitado && accessToken.has_value(); }
};
