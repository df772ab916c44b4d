/*
 * Builds the sale's PIX step by filling a QrCodePixVenda with callbacks and returning a function
 * that runs it. The receipt services are resolved once, when the step is built, while terminals
 * and the settings row are read again for each sale.
 */
#include "modules/administrativo/pix_config/pix_config_bindings.h"

#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/pix_config/components/qr_code_pix_venda_dialog.h"
#include "modules/administrativo/pix_config/pix_config_controller.h"
#include "modules/administrativo/pix_config/repositories/config_pix_repository_local.h"
#include "modules/pagamento_integrado/services/pagamento_integrado_services.h"
#include "shared/comprovante/i_comprovante_service.h"
#include "shared/exceptions/app_exception.h"
#include "shared/module/injector.h"

std::function<QCoro::Task<bool>(QWidget*, std::shared_ptr<VendaStore>)> qrCodePixPdv(Injector& inj)
{
    auto q = std::make_shared<QrCodePixVenda>();
    q->terminalComPix = [] {
        // The first terminal that takes PIX settles the answer; an empty list gives false.
        for (const auto& pos : PagamentoIntegradoPOSService().getAll())
            if (pos.possuiPix()) return true;
        return false;
    };
    q->pixConfig = [] { return PixConfigRepositoryLocal().getFirst(); };
    std::shared_ptr<IComprovanteService> comprovantes = inj.isBound<IComprovanteService>() ? inj.get<IComprovanteService>() : nullptr;
    std::shared_ptr<IConfigComprovantesService> config =
        inj.isBound<IConfigComprovantesService>() ? inj.get<IConfigComprovantesService>() : nullptr;
    q->imprimir = [comprovantes, config](QString payload, int n, int pos, QString valor) -> QCoro::Task<void> {
        // A missing receipt service is reported only when printing is asked for, so the codes can
        // still be shown without one.
        if (!comprovantes) throw AppException(QStringLiteral("Impressora não configurada."));
        const bool logo = config && config->getConfig().habilitadoLogoEmpresa;
        QCoro::Task<void> t = comprovantes->imprimirQrCodePix(std::move(payload), n, pos, std::move(valor), logo);
        co_await std::move(t);
    };
    // The dialog keeps only the page on screen of it.
    q->controller = std::make_shared<PixConfigController>(nullptr, nullptr);
    // The returned function shares ownership of q, which keeps the callbacks alive while the
    // dialog coroutine uses them.
    return [q](QWidget* context, std::shared_ptr<VendaStore> venda) { return q->showDialogQrCodePix(context, std::move(venda)); };
}
