#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorotask.h>

#include "modules/pdv/submodules/venda/dtos/venda_dto.h"

class IVendaSincConsulta;
class VendaRepositoryLocal;
class VendaStore;

// Whether this device holds the centralised base's latest version of a delivery sale, and the
// cloud's copy taken over when it does not. Without the base every check passes.
class DeliveryService {
public:
    struct Dependencias {
        std::function<bool()> ativada;  // the centralised base is on; default: the global state
        // POST of the version question; raises LockedException for a newer version there.
        std::function<void(const nlohmann::ordered_json& corpo)> postVersao;
        std::shared_ptr<IVendaSincConsulta> sinc;  // GET "vendas/<id>" and the download's preparation
        std::shared_ptr<VendaRepositoryLocal> repository;
    };
    explicit DeliveryService(Dependencias d);

    // Blocking. True when current (or the base is off); false on 423; other failures go on.
    bool validarVersoesVendasCloud(const std::optional<VendaDto>& venda) const;
    // Blocking. The cloud's copy stored over the local row, or the given record unchanged.
    std::optional<VendaDto> buscarVersoesAtualizadasCloud(const std::optional<VendaDto>& venda) const;
    // UI thread: a newer version there replaces the store's fields, and a sale finished, paid or
    // deleted elsewhere is refused with its own message.
    QCoro::Task<void> validarVendasComCloud(std::shared_ptr<VendaStore> pedido) const;

private:
    Dependencias d_;
};
