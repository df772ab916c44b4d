/*
 * Declares the desk's dialog and navigation answers, which share one weak router so that they find
 * the page on top at each call without keeping the router alive.
 */
#pragma once

#include <memory>

#include "modules/integracoes/delivery/controllers/delivery_controller.h"

class Router;

// The desk's questions answered with the standard dialogs over the router's top page.
class DeliveryUiPadrao final : public IDeliveryUi {
public:
    explicit DeliveryUiPadrao(std::weak_ptr<Router> router) : router_(std::move(router)) {}

    QCoro::Task<void> emProgresso(QString mensagem, std::function<QCoro::Task<void>()> operacao) override;
    QCoro::Task<std::optional<OrdemPagamentoConfigPosDto>> escolherTerminal(std::vector<OrdemPagamentoConfigPosDto> terminais) override;
    QCoro::Task<void> falhaImpressao(std::exception_ptr erro, std::function<QCoro::Task<void>()> tentarNovamente) override;
    QCoro::Task<QVariant> push(QString rota, QVariantMap argumentos) override;
    void voltarParaLista() override;

private:
    // Null when the router is gone or gives no page; callers must allow for that.
    QWidget* contexto() const;
    std::weak_ptr<Router> router_;
};
