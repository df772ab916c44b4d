/*
 * Loads and prints the two fiscal lists. Both controllers pass their own service call to one
 * shared template, which drives the flags, stores the rows and turns a failure into text, so a
 * failed load doesn't throw to its caller. Printing sends the rows already loaded to the receipt
 * service and doesn't read them again.
 */
#include "modules/administrativo/paf/controllers/lista_paf_nfce_controllers.h"

#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/paf/controllers/uso_menu_fiscal.h"
#include "modules/administrativo/paf/services/registro_paf_nfce_service.h"
#include "shared/comprovante/i_comprovante_service.h"
#include "shared/exceptions/app_exception.h"
#include "shared/exceptions/mensagem_erro.h"

namespace {

// Rethrows the stored exception just to find its type: AppException supplies message(), other
// standard exceptions what(), and anything else falls through to the fixed text.
QString textoDaFalha(std::exception_ptr falha)
{
    try {
        std::rethrow_exception(falha);
    } catch (const AppException& e) {
        return MensagemErro::paraUsuario(e.message());
    } catch (const std::exception& e) {
        return MensagemErro::paraUsuario(QString::fromUtf8(e.what()));
    } catch (...) {
    }
    return QStringLiteral("Erro desconhecido.");
}

// Loads the rows behind the list's flags; a failure keeps the rows and shows its text.
template <typename Linha, typename Ler>
QCoro::Task<void> carregarLista(ListaPAFNFCeController<Linha>& c, IUsoMenuFiscal* uso, QString evento, Ler ler)
{
    // Loading goes up before the error is cleared and comes down after the outcome is set, which
    // keeps podeImprimir false throughout. After a failure that kept 3 old rows, clearing the
    // error first would make them printable for a moment.
    c.setLoading(true);
    c.setError(std::nullopt);
    std::exception_ptr falha;
    try {
        // Inside the try, so a failure of the usage call also ends as the list's error text and
        // the rows aren't read.
        if (uso) uso->menuFiscalPAFNFCe(evento);
        QCoro::Task<std::vector<Linha>> lendo = ler();
        std::vector<Linha> linhas = co_await std::move(lendo);
        c.linhas = std::move(linhas);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) c.setError(textoDaFalha(falha));
    c.setLoading(false);
}

QString textoDe(bool loading, const std::optional<QString>& error, bool podeImprimir)
{
    return QStringLiteral("loading: %1\nerror: %2\npodeImprimir: %3\n")
        .arg(loading ? QStringLiteral("true") : QStringLiteral("false"), error.value_or(QStringLiteral("null")),
             podeImprimir ? QStringLiteral("true") : QStringLiteral("false"));
}

}  // namespace

QCoro::Task<void> MesasAbertasPAFNFCeController::load()
{
    auto service = service_;
    QCoro::Task<void> t = carregarLista(*this, uso_.get(), QStringLiteral("Mesas abertas"),
                                        [service] { return service->getRegistroS2MesaContaDeClienteAbertas(); });
    co_await std::move(t);
}

QCoro::Task<void> MesasAbertasPAFNFCeController::imprimir()
{
    const bool logo = configComprovantes_->getConfig().habilitadoLogoEmpresa;
    // Returns silently while loading, after a failure or with no rows. The configuration above is
    // read even then, so an exception from it still reaches the caller.
    if (!podeImprimir.peek()) co_return;
    QCoro::Task<void> t = comprovantes_->imprimirMesasAbertasPAFNFCe(linhas.peek(), logo);
    co_await std::move(t);
}

QString MesasAbertasPAFNFCeController::toString() const
{
    return QStringLiteral("_MesasAbertasPAFNFCeControllerBase.mesasAbertas: %1\n").arg(linhas.peek().size()) +
           textoDe(loading.peek(), error.peek(), podeImprimir.peek());
}

QCoro::Task<void> TransferenciaEntreMesasPAFNFCeController::load()
{
    // The lambda holds its own reference to the service, independent of the controller's member.
    auto service = service_;
    QCoro::Task<void> t = carregarLista(*this, uso_.get(), QStringLiteral("Transferências entre mesas"),
                                        [service] { return service->getRegistroTransferenciasEntreMesas(); });
    co_await std::move(t);
}

QCoro::Task<void> TransferenciaEntreMesasPAFNFCeController::imprimir()
{
    const bool logo = configComprovantes_->getConfig().habilitadoLogoEmpresa;
    if (!podeImprimir.peek()) co_return;
    QCoro::Task<void> t = comprovantes_->imprimirTransferenciasEntreMesasPAFNFCe(linhas.peek(), logo);
    co_await std::move(t);
}

QString TransferenciaEntreMesasPAFNFCeController::toString() const
{
    return QStringLiteral("_TransferenciaEntreMesasPAFNFCeControllerBase.transferenciaEntreMesas: %1\n").arg(linhas.peek().size()) +
           textoDe(loading.peek(), error.peek(), podeImprimir.peek());
}
