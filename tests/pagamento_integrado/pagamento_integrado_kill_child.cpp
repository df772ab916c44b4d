// A child process for the pairing crash test: pairs the terminal with the code given (the hub at
// the address given) in the database of its working folder, names it and stores it, reporting
// each step on stdout, then waits to be killed.
#include <cstdio>

#include <QCoreApplication>
#include <QTimer>

#include "modules/administrativo/base_centralizada/dtos/base_centralizada_dto.h"
#include "modules/pagamento_integrado/cliente_hub_atual.h"
#include "modules/pagamento_integrado/controllers/pagamento_integrado_pos_controller.h"
#include "modules/pagamento_integrado/services/pagamento_hub.h"
#include "modules/pagamento_integrado/services/pagamento_integrado_services.h"
#include "shared/stores/observable.h"

namespace {

class Cliente : public IClienteHubAtual {
public:
    std::optional<ClienteHubDto> c;
    QCoro::Task<void> carregarClienteWebsocket() override
    {
        if (!c) {
            ClienteHubDto x;
            x.idCliente = 1;
            x.conexaoId = QString();
            x.nome = QStringLiteral("Caixa");
            x.cpfCnpj = QStringLiteral("12345678000190");
            x.empresa = QStringLiteral("Loja");
            x.serial = QStringLiteral("serial-do-caixa");
            c = x;
        }
        co_return;
    }
    std::optional<ClienteHubDto> clienteHubAtual() const override { return c; }
    std::optional<QString> atualizarConexaoIdCliente(const QString& id) override
    {
        if (c) c->conexaoId = id;
        return id;
    }
    void limparConexaoIdCliente(const QString&) override {}
    void atualizarNomeClienteHub(const QString& n) override
    {
        if (c) c->nome = n;
    }
};

void relatar(const char* passo)
{
    std::printf("%s\n", passo);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString url = QString::fromLocal8Bit(argv[1]);
    const QString codigo = QString::fromLocal8Bit(argv[2]);
    auto config = std::make_shared<PagamentoIntegradoConfigService>();
    auto cliente = std::make_shared<Cliente>();
    PagamentoIntegradoPOSController::Dependencias d;
    d.pos = std::make_shared<PagamentoIntegradoPOSService>();
    d.config = config;
    d.baseCentralizada = [] { return BaseCentralizadaDto(); };
    d.novoHub = [config, cliente, url] {
        PagamentoHub::Dependencias h;
        h.cliente = cliente;
        h.config = config;
        h.baseCentralizada = [] { return BaseCentralizadaDto(); };
        h.cpfCnpjEmpresa = [] { return QStringLiteral("12345678000190"); };
        h.url = url;
        relatar("HUB");
        return PagamentoHub::novo(h);
    };
    d.nomear = [](QWidget*, PagamentoIntegradoPOSController::Dispositivos, std::shared_ptr<IDispositivoPOSVinculado>)
        -> QCoro::Task<std::optional<QString>> {
        relatar("ANUNCIADO");
        co_return QStringLiteral("Caixa 2");
    };
    auto controller = std::make_shared<PagamentoIntegradoPOSController>(std::move(d));
    QTimer::singleShot(0, [controller, codigo] {
        detach([](std::shared_ptr<PagamentoIntegradoPOSController> c, QString cod) -> QCoro::Task<void> {
            try {
                co_await c->adicionaNovoPOS(nullptr, cod);
                relatar("SALVO");
            } catch (const std::exception& e) {
                std::printf("ERRO %s\n", e.what());
                std::fflush(stdout);
            }
        }(controller, codigo));
    });
    return app.exec();
}
