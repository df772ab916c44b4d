// A child process for the crash tests, in the database of its working folder, reporting each step
// on stdout, then waiting to be killed. Pairing (url, code): pairs the terminal, names it and
// stores it. Charge (url, "cobranca", stop): charges the sale's debit payment on the paired
// terminal and stores the sale; stop "COBRADO" waits after the charge, "SALVANDO" inside the
// sale's transaction.
#include <cstdio>
#include <atomic>
#include <thread>

#include <sqlite3.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "modules/pagamento_integrado/components/pdv_pagamento_integrado_transacao.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "pagamento_venda_teste.h"
#include "shared/sqflite/sqflite_helper.h"

#include "modules/administrativo/base_centralizada/dtos/base_centralizada_dto.h"
#include "modules/pagamento_integrado/cliente_hub_atual.h"
#include "modules/pagamento_integrado/controllers/pagamento_integrado_pos_controller.h"
#include "modules/pagamento_integrado/services/pagamento_hub.h"
#include "modules/pagamento_integrado/services/pagamento_integrado_services.h"
#include "shared/stores/observable.h"

namespace {

// Keeps the client record in memory only. One instance is shared through shared_ptr by every hub
// that novoHub builds, so a connection id or name set through one hub is seen by the next.
class Cliente : public IClienteHubAtual {
public:
    std::optional<ClienteHubDto> c;
    QCoro::Task<void> carregarClienteWebsocket() override
    {
        // Only the first call fills the record. Later calls leave it alone, so they don't wipe a
        // connection id or name stored since.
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
        // The id is returned even when no record is loaded yet, but in that case it isn't kept.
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
    // A piped stdout is normally block buffered, and a killed process loses what is still in the
    // buffer. Flushing each step lets the reader see it before the kill.
    std::fflush(stdout);
}

}  // namespace

int cobrar(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString url = QString::fromLocal8Bit(argv[1]);
    const QString parada = QString::fromLocal8Bit(argv[3]);
    auto config = std::make_shared<PagamentoIntegradoConfigService>();
    auto cliente = std::make_shared<Cliente>();
    // Widgets need the QApplication above, which is why this mode doesn't use the QCoreApplication
    // of the pairing mode. The charge gets this widget through contexto.
    auto* host = new QWidget;
    host->resize(800, 600);
    host->show();
    PdvPagamentoIntegradoTransacao::Dependencias d;
    d.pos = std::make_shared<PagamentoIntegradoPOSService>();
    d.novoHub = [config, cliente, url] {
        PagamentoHub::Dependencias h;
        h.cliente = cliente;
        h.config = config;
        h.baseCentralizada = [] { return BaseCentralizadaDto(); };
        h.cpfCnpjEmpresa = [] { return QStringLiteral("12345678000190"); };
        h.url = url;
        return PagamentoHub::novo(h);
    };
    // Reads the record at call time, so it is empty until a hub has called
    // carregarClienteWebsocket.
    d.cliente = [cliente] { return cliente->c; };
    d.contexto = [host] { return host; };
    auto cobranca = std::make_shared<PdvPagamentoIntegradoTransacao>(std::move(d));
    QTimer::singleShot(0, [cobranca, parada] {
        // The lambda captures nothing and takes its values as parameters, which are copied into
        // the coroutine frame. Captures would live in the temporary lambda and dangle after the
        // first suspension.
        detach([](std::shared_ptr<PdvPagamentoIntegradoTransacao> c, QString parada) -> QCoro::Task<void> {
            try {
                VendaDto venda = pagamento_teste::vendaNoCartao();
                FormaPagamentoPtr pagamento = VendaFormaPagamentoStoreFactory::fromDto(venda.pagamento.formasPagamento[0]);
                // The callback holds its own copy of the sale as it was before the charge; the
                // assignment below doesn't reach it.
                co_await c->cobrar(pagamento, 1, 1, [venda] { return venda; });
                // The charge works on the store object, not on the DTO, so its result must be
                // copied back before the sale is saved.
                venda.pagamento.formasPagamento[0] = pagamento->toDto();
                relatar("COBRADO");
                // Ends only the coroutine. The event loop keeps the process alive, with the sale
                // still unsaved.
                if (parada == QLatin1String("COBRADO")) co_return;
                pagamento_teste::vendaService()->saveOrUpdateComTransacao(venda, [parada](Transaction&) {
                    relatar("SALVANDO");
                    // Never returning from the callback keeps the transaction open, and also
                    // blocks the event loop. Any other stop value goes on to SALVO.
                    if (parada == QLatin1String("SALVANDO"))
                        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
                });
                relatar("SALVO");
            } catch (const std::exception& e) {
                std::printf("ERRO %s\n", e.what());
                std::fflush(stdout);
            }
        }(cobranca, parada));
    });
    return app.exec();
}

int main(int argc, char** argv)
{
    // The charge needs all three arguments: "url cobranca" alone gives argc 3 and is handled as a
    // pairing with the code "cobranca".
    if (argc > 3 && QByteArray(argv[2]) == "cobranca") return cobrar(argc, argv);
    QCoreApplication app(argc, argv);
    const QString url = QString::fromLocal8Bit(argv[1]);
    const QString codigo = QString::fromLocal8Bit(argv[2]);
    // "COMMIT": once the terminal is named, the next commit (the terminal row's) stops inside its
    // own transaction, before it ends.
    static std::atomic<bool> armado{false};
    if (argc > 3 && QByteArray(argv[3]) == "COMMIT")
        sqlite3_commit_hook(
            SQFLiteHelper::getDb()->handle(),
            [](void*) -> int {
                // Zero lets the commit proceed, so commits made before the naming pass untouched.
                // A nonzero result would turn them into rollbacks.
                if (!armado) return 0;
                relatar("COMMIT");
                for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
            },
            nullptr);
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
        // Must be set before the name is returned, since the commit to be stopped comes after
        // that. Without "COMMIT" no hook reads it.
        armado = true;
        co_return QStringLiteral("Caixa 2");
    };
    auto controller = std::make_shared<PagamentoIntegradoPOSController>(std::move(d));
    QTimer::singleShot(0, [controller, codigo] {
        detach([](std::shared_ptr<PagamentoIntegradoPOSController> c, QString cod) -> QCoro::Task<void> {
            try {
                // The parent widget can be null because nomear answers with a fixed name and opens
                // no window.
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
