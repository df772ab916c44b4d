/*
 * Lets a sale go on at once when there is no static code to show, and otherwise waits for the
 * answer of the QR-code dialog. Settings and payments are gathered inside the try, so a failure
 * there gets the PIX key message, while errors from the dialog itself pass through unchanged.
 */
#include "modules/administrativo/pix_config/components/qr_code_pix_venda_dialog.h"

#include "modules/administrativo/pix_config/components/qr_code_pix_dialog.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "shared/exceptions/app_exception.h"

QCoro::Task<bool> QrCodePixVenda::showDialogQrCodePix(QWidget* context, std::shared_ptr<VendaStore> venda) const
{
    std::optional<PixConfigDto> config;
    std::vector<double> valores;
    QString transacao;
    try {
        if (terminalComPix && terminalComPix()) co_return true;
        config = pixConfig ? pixConfig() : std::nullopt;
        if (!config || !config->chavePix || !config->caixaHabilitado) co_return true;
        if (venda && venda->pagamento.peek())
            for (const auto& p : venda->pagamento.peek()->formasPagamentos())
                if (p->formaPagamento.peek() == EnumFormaPagamento::pix && !p->pagamentoSalvo()) valores.push_back(p->valor.peek());
        // A null venda also ends here, because it leaves valores empty, so the line below can
        // dereference it.
        if (valores.empty()) co_return true;
        transacao = venda->isDelivery() ? QStringLiteral("DELIVERY") : QStringLiteral("VENDA");
    } catch (const std::exception& e) {
        throw AppException(QStringLiteral("Erro ao buscar sua chave pix. \n") + QString::fromUtf8(e.what()));
    }
    QCoro::Task<std::optional<bool>> aberto = QrCodePixDialog::show(context, *config, std::move(valores), transacao, controller, imprimir);
    const std::optional<bool> r = co_await std::move(aberto);
    // A cancelled dialog gives null, which the caller gets as false.
    co_return r.value_or(false);
}
