#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "modules/pdv/submodules/venda/dtos/venda_forma_pagamento_dto.h"
#include "shared/components/dialogs/default_dialog.h"

class IDispositivoPOSVinculado;

struct SelecionarPosVinculadoOpcoes {
    // The payment being charged, shown above the list; a Pix payment needs a device with Pix.
    std::optional<VendaFormaPagamentoDto> formaPagamento;
    QString identificacao;
    bool possuiIgnorar = false;
};

// Which linked POS device or app charges: one row per device given (only those that exist),
// "IGNORAR" when offered. A device without Pix is refused for a Pix payment.
class SelecionarAplicativoPOSVinculadoDialog : public DefaultDialog {
    Q_OBJECT
public:
    using Dispositivos = std::vector<std::shared_ptr<IDispositivoPOSVinculado>>;
    using Opcoes = SelecionarPosVinculadoOpcoes;

    SelecionarAplicativoPOSVinculadoDialog(QWidget* context, Dispositivos dispositivos, const QString& titulo, Opcoes opcoes);
    // The chosen device; the ignore record (an OrdemPagamentoConfigPosDto with idPos 0) for
    // "IGNORAR"; null when cancelled or dismissed.
    static QCoro::Task<std::shared_ptr<IDispositivoPOSVinculado>> show(QWidget* context, Dispositivos dispositivos,
                                                                       const QString& titulo, Opcoes opcoes = {});

    void escolher(int indice);

private:
    QCoro::Task<void> recusarPix();

    Dispositivos dispositivos_;
    Opcoes opcoes_;
    bool erroAberto_ = false;
};
