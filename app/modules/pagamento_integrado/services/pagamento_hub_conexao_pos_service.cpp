/*
 * Pairs a terminal by folding three possible endings, the hub's signal of a linked terminal, its
 * error signal and a timer, into one awaited result. Both signals are connected and the timer is
 * started before the request goes out, so an early answer is still caught. A failure is held until
 * the timer is stopped, the signals are disconnected and the hub is disposed of, and only then
 * rethrown.
 */
#include "modules/pagamento_integrado/services/pagamento_hub_conexao_pos_service.h"

#include <QTimer>

#include "modules/pagamento_integrado/services/pagamento_hub.h"
#include "shared/exceptions/app_exception.h"
#include "shared/signalr/conclusao.h"
#include "shared/stores/observable.h"

QCoro::Task<POSHubDto> PagamentoHubConexaoPOSService::vincularPOS(const QString& codigoVinculacao)
{
    // Keeps the hub alive in the coroutine's frame, even if this service is destroyed during the
    // wait.
    auto hub = hub_;
    Conclusao<POSHubDto> resultado;
    const QMetaObject::Connection vinculado =
        QObject::connect(hub.get(), &PagamentoHub::onAplicativoVinculado, hub.get(), [resultado](const POSHubDto& pos) mutable {
            resultado.concluir(pos);
        });
    const QMetaObject::Connection erro =
        QObject::connect(hub.get(), &PagamentoHub::onError, hub.get(), [resultado](const PagamentoErroHubDto& e) mutable {
            resultado.falhar(std::make_exception_ptr(AppException(e.mensagem)));
        });
    // Fixed, never extended, and it includes opening the connection.
    QTimer limite;
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, [resultado]() mutable {
        resultado.falhar(std::make_exception_ptr(AppException(QStringLiteral("Tempo excedido durante a conexão com o aplicativo."))));
    });
    limite.start(tempoLimiteMs_);
    std::exception_ptr falha;
    std::optional<POSHubDto> pos;
    try {
        // The request runs beside the wait: its failure fails the result, its completion does not.
        auto pedir = [](std::shared_ptr<PagamentoHub> hub, QString codigo, Conclusao<POSHubDto> r) mutable -> QCoro::Task<void> {
            try {
                co_await hub->vincularPOS(codigo);
            } catch (...) {
                r.falhar(std::current_exception());
            }
        };
        // Its own end is not awaited once the terminal answered.
        detach(pedir(hub, codigoVinculacao, resultado));
        pos = co_await resultado.aguardar();
    } catch (...) {
        falha = std::current_exception();
    }
    limite.stop();
    QObject::disconnect(vinculado);
    QObject::disconnect(erro);
    hub->dispose();
    if (falha) std::rethrow_exception(falha);
    co_return *pos;
}
