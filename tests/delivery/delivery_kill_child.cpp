// A child process for the crash test of the desk's deletion, in the database of its working
// folder: it deletes every live marketplace order there, one after another, through the desk's
// deletion (with the shop's reason), printing "EXCLUIDO <id>" after each, then "FIM" and waits
// to be killed.
#include <cstdio>

#include <QCoreApplication>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/integracoes/delivery/controllers/delivery_controller.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "shared/sqflite/sqflite_helper.h"

namespace {

QCoro::Task<void> excluirTodos(std::shared_ptr<DeliveryController> desk, std::shared_ptr<VendaService> vendas)
{
    const auto ids = SQFLiteHelper::getDb()->query(
        QStringLiteral("SELECT id_venda FROM venda WHERE data_hora_deletado IS NULL AND delivery_ifood_id IS NOT NULL ORDER BY id_venda"));
    for (const auto& linha : ids) {
        const QString id = linha.text(u"id_venda");
        const std::optional<VendaDto> v = vendas->getById(id);
        if (!v) continue;
        QCoro::Task<void> t = desk->deletePedido(VendaStoreFactory::fromDto(v), std::optional<QString>(QStringLiteral("Pedido excluído pelo operador.")));
        co_await std::move(t);
        std::printf("EXCLUIDO %s\n", id.toUtf8().constData());
        std::fflush(stdout);
    }
    std::printf("FIM\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    VendaService::Dependencias dv;
    dv.repository = std::make_shared<VendaRepositoryLocal>();
    dv.contas = std::make_shared<ContaPagarReceberService>();
    auto vendas = std::make_shared<VendaService>(std::move(dv));
    DeliveryController::Dependencias d;
    d.vendaRepository = std::make_shared<VendaRepositoryLocal>();
    d.vendaService = vendas;
    auto desk = std::make_shared<DeliveryController>(std::move(d));
    QTimer::singleShot(0, &app, [desk, vendas] { detach(excluirTodos(desk, vendas)); });
    return app.exec();
}
