#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "modules/delivery/dtos/enum_integrador.h"
#include "modules/integracoes/delivery/submodules/integracoes_pedido_error/dtos/i_integracoes_pedido.h"
#include "shared/dtos/base_dto_fields.h"

// One order from outside that could not become a sale, with the error that stopped it.
struct IntegracoesPedidoErrorDto {
    BaseDtoFields base;
    QString idPedido;
    EnumIntegrador integrador = EnumIntegrador::iFood;
    // The order; stored as the JSON text of its toJson.
    std::shared_ptr<const IIntegracoesPedido> itens;
    // The stored text when it could not be read into `itens`, written back as it was.
    std::optional<QString> jsonNaoLido;
    QString error;
};
