#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "modules/administrativo/pix_config/dtos/pix_config_dto.h"

class PixConfigController;
class QWidget;
class VendaStore;

// Whether finishing a sale may go on after its PIX payments: a paired terminal with PIX takes
// them; else the static code of each unsaved PIX payment is shown and must be confirmed.
struct QrCodePixVenda {
    std::function<bool()> terminalComPix;
    std::function<std::optional<PixConfigDto>()> pixConfig;
    std::function<QCoro::Task<void>(QString payload, int quantidade, int posicao, QString valor)> imprimir;
    std::shared_ptr<PixConfigController> controller;

    QCoro::Task<bool> showDialogQrCodePix(QWidget* context, std::shared_ptr<VendaStore> venda) const;
};
