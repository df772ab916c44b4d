// A child process for the crash tests of the delivery desk, in the database of its working
// folder.
// Without arguments: deletes every live marketplace order there, one after another, through the
// desk's deletion (with the shop's reason), printing "EXCLUIDO <id>" after each, then "FIM" and
// waits to be killed.
// With "avancar <p>": with the centralised base on (BASE_CENTRALIZADA_API_URL, the test keys and
// CA in QUELVO_KILL_*, this device in QUELVO_KILL_DISPOSITIVO), moves every live delivery order
// along as the desk's next-status button does (the version check, then the next status), round
// and round until only finishing is left for each, printing "AVANCADO <id> <status>" after each step,
// then "FIM". The status patch number p (from 0; none when negative) stops once the base
// answered it, before the local update, and reports "ENVIADO <id>" there. A failure prints
// "FALHA <text>".
#include <cstdio>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/sincronizacao/repositories/sincronizacao_repository_local.h"
#include "modules/administrativo/sincronizacao/submodules/entidades/servicos_entidades.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/integracoes/delivery/controllers/delivery_controller.h"
#include "modules/integracoes/delivery/helper/delivery_pedido_regras.h"
#include "modules/integracoes/delivery/services/delivery_service.h"
#include "modules/mesas_comandas/services/i_mesa_comanda_sinc.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "shared/api/api_context.h"
#include "shared/exceptions/app_exception.h"
#include "shared/module/injector.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/repositories/json_patch_document.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/instalacao_settings.h"

namespace {

void linha(const QString& texto)
{
    std::printf("%s\n", texto.toUtf8().constData());
    std::fflush(stdout);
}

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

class Dispositivo : public IBaseCentralizadaContext {
public:
    explicit Dispositivo(QString id) : id_(std::move(id)) {}
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return id_; }

private:
    QString id_;
};

class Empresa : public IApiContext {
public:
    explicit Empresa(QString id) : id_(std::move(id)) {}
    std::optional<DadosEmpresaApi> dadosEmpresa() override
    {
        return DadosEmpresaApi{QStringLiteral("Padaria Teste"), QStringLiteral("11222333000181")};
    }
    BaseCentralizadaApiInfo baseCentralizada() override
    {
        BaseCentralizadaApiInfo i;
        i.idDispositivo = id_;
        return i;
    }

private:
    QString id_;
};

// The sales' sends to the base, stopping once the chosen patch was answered there.
class PausaDepoisDoPatch final : public IVendaSincService {
public:
    PausaDepoisDoPatch(std::shared_ptr<IVendaSincService> real, int pausa) : real_(std::move(real)), pausa_(pausa) {}
    VendaDto post(const VendaDto& venda) override { return real_->post(venda); }
    VendaDto put(const VendaDto& venda) override { return real_->put(venda); }
    std::vector<VendaDto> updatePatch(const JsonPatchDocument& document) override
    {
        std::vector<VendaDto> r = real_->updatePatch(document);
        if (enviados_++ == pausa_) {
            linha(QStringLiteral("ENVIADO ") + (document.ids.empty() ? QString() : document.ids.front()));
            QThread::sleep(60);
        }
        return r;
    }
    void finalizarAtendimentos(const VendaDto& venda, const std::vector<VendaDto>& vendasADeletar) override
    {
        real_->finalizarAtendimentos(venda, vendasADeletar);
    }

private:
    std::shared_ptr<IVendaSincService> real_;
    int pausa_;
    int enviados_ = 0;
};

QCoro::Task<void> avancarTodos(std::shared_ptr<DeliveryController> desk, std::shared_ptr<VendaService> vendas)
{
    try {
        for (bool algum = true; algum;) {
            algum = false;
            const auto ids = SQFLiteHelper::getDb()->query(QStringLiteral(
                "SELECT id_venda FROM venda WHERE data_hora_deletado IS NULL AND delivery_status IS NOT NULL ORDER BY id_venda"));
            for (const auto& l : ids) {
                const QString id = l.text(u"id_venda");
                const std::optional<VendaDto> v = vendas->getById(id);
                if (!v) continue;
                auto pedido = VendaStoreFactory::fromDto(v);
                const auto antes = DeliveryPedidoRegras::proximoStatus(*pedido);
                if (!antes || *antes == EnumDeliveryPedidoStatus::finalizado) continue;
                // As the button does: the version check first, then the status after what it left.
                QCoro::Task<void> validando = desk->deliveryService().validarVendasComCloud(pedido);
                co_await std::move(validando);
                const auto proximo = DeliveryPedidoRegras::proximoStatus(*pedido);
                if (!proximo || *proximo == EnumDeliveryPedidoStatus::finalizado) continue;
                QCoro::Task<void> mudando = desk->atualizarStatusPedido(pedido, *proximo);
                co_await std::move(mudando);
                linha(QStringLiteral("AVANCADO %1 %2").arg(id).arg(static_cast<int>(*proximo)));
                algum = true;
            }
        }
        linha(QStringLiteral("FIM"));
    } catch (const AppException& e) {
        linha(QStringLiteral("FALHA ") + e.message());
    } catch (const std::exception& e) {
        linha(QStringLiteral("FALHA ") + QString::fromUtf8(e.what()));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool avancar = argc >= 3 && QByteArray(argv[1]) == "avancar";
    Injector injector;
    VendaService::Dependencias dv;
    dv.repository = std::make_shared<VendaRepositoryLocal>();
    dv.contas = std::make_shared<ContaPagarReceberService>();
    DeliveryController::Dependencias d;
    if (avancar) {
        const QString dispositivo = qEnvironmentVariable("QUELVO_KILL_DISPOSITIVO");
        InstalacaoSettings::setValue(QStringLiteral("chaveCriptografia"), qEnvironmentVariable("QUELVO_KILL_CHAVE_CRIPTOGRAFIA"));
        InstalacaoSettings::setValue(QStringLiteral("baseCentralizadaApiKey"), qEnvironmentVariable("QUELVO_KILL_CHAVE_BASE"));
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), qEnvironmentVariable("QUELVO_KILL_CA"));
        BaseCentralizadaContext::install(std::make_shared<Dispositivo>(dispositivo));
        ApiContext::install(std::make_shared<Empresa>(dispositivo));
        ServicosEntidades::ligar(injector, ServicosEntidades::criar(std::make_shared<SincronizacaoRepositoryLocal>(), nullptr));
        dv.sinc = std::make_shared<PausaDepoisDoPatch>(injector.get<IVendaSincService>(), QByteArray(argv[2]).toInt());
        DeliveryService::Dependencias ds;
        ds.sinc = injector.get<IVendaSincConsulta>();
        ds.repository = std::make_shared<VendaRepositoryLocal>();
        d.deliveryService = std::make_shared<DeliveryService>(std::move(ds));
    }
    auto vendas = std::make_shared<VendaService>(std::move(dv));
    d.vendaRepository = std::make_shared<VendaRepositoryLocal>();
    d.vendaService = vendas;
    auto desk = std::make_shared<DeliveryController>(std::move(d));
    QTimer::singleShot(0, &app, [desk, vendas, avancar] { detach(avancar ? avancarTodos(desk, vendas) : excluirTodos(desk, vendas)); });
    return app.exec();
}
