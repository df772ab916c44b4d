#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>

#include "modules/integracoes/delivery/submodules/ifood/polling/polling_ifood_service.h"

class INotificationService;
struct VendaDto;

// The in-app notice of new delivery orders; tapping it opens the delivery desk.
class DeliveryNotificationService final : public INotificacaoNovosPedidos {
public:
    explicit DeliveryNotificationService(std::shared_ptr<INotificationService> notificacoes);

    void notificarNovosPedidos(const std::vector<VendaDto>& vendas, int integrador) override;
    void showNotificationVendas(const QString& origem, int quantidade, const std::optional<VendaDto>& venda);

    // The order's code as the notice shows it.
    static QString codigoDoPedido(const VendaDto& venda);

private:
    std::shared_ptr<INotificationService> notificacoes_;
};
