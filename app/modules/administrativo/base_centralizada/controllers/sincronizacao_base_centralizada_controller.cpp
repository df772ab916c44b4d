/*
 * Switches synchronisation on and off from the page and keeps the global state in step. The switch
 * leads to ativar() or desativar(), which put the questions to the page's interface and then hand
 * over to ativarBaseCentralizada() or resetarBaseCentralizada() for the work. Blocking service
 * calls run on a worker, and the hooks in Estado reload or change the global state afterwards.
 * load() has to run before an activation, because the company data and device info it stores are
 * used there. Those flows keep a copy of vivo_ and test it after waiting, since the page may have
 * closed meanwhile.
 */
#include "modules/administrativo/base_centralizada/controllers/sincronizacao_base_centralizada_controller.h"

#include "modules/administrativo/base_centralizada/services/base_centralizada_service.h"
#include "modules/administrativo/base_centralizada/services/i_dispositivo_cliente_service.h"
#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/app_config/estado_aplicacao.h"
#include "shared/classes/background.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/services/logger.h"

SincronizacaoBaseCentralizadaController::SincronizacaoBaseCentralizadaController(
    std::shared_ptr<IBaseCentralizadaService> servico, std::shared_ptr<IDispositivoClienteService> dispositivos, Estado estado)
    : servico_(std::move(servico)), dispositivos_(std::move(dispositivos)), estado_(std::move(estado))
{
}

// The flag lives on the heap and is shared with suspended coroutines, so they can still read false
// from their own copy once this object and its members are gone.
SincronizacaoBaseCentralizadaController::~SincronizacaoBaseCentralizadaController() { *vivo_ = false; }

int SincronizacaoBaseCentralizadaController::qtdDadosEnviar() const
{
    // Without a sincInfo the count is 0, and textoDesativacao() then leaves out its warning about
    // unsent data.
    return estado_.sincInfo ? estado_.sincInfo->qtdDados.value() : 0;
}

QString SincronizacaoBaseCentralizadaController::textoDesativacao(int pendentes)
{
    QString t = QStringLiteral("Se a sincronização for reativada no futuro, os dados registrados com a sincronização desativada "
                               "serão PERDIDOS.");
    if (pendentes > 0)
        t += QStringLiteral("\nExistem dados pendentes de envio para a nuvem. Ao prosseguir, estes dados também serão perdidos.");
    return t;
}

void SincronizacaoBaseCentralizadaController::recarregarDispositivo()
{
    // Looks for this device's row by the id in the global state. With no service or no matching
    // row, dispositivoCliente keeps what it held before.
    const QString id = baseCentralizada().idDispositivo.peek();
    if (!dispositivos_) return;
    for (const DispositivoClienteDto& d : dispositivos_->getAll())
        if (d.idDispositivo == id) {
            dispositivoCliente.fromDto(d);
            return;
        }
}

QCoro::Task<void> SincronizacaoBaseCentralizadaController::load()
{
    // A failure is held back until isLoading is false again, because onPopInvoked() refuses to
    // close the page while it is true. Steps done before the failure keep their results: if
    // deviceInfo() throws, dadosEmpresa is already the new one.
    isLoading = true;
    std::exception_ptr falha;
    try {
        if (estado_.carregarDadosEmpresa) dadosEmpresa = estado_.carregarDadosEmpresa();
        recarregarDispositivo();
        if (estado_.deviceInfo) {
            QCoro::Task<QVariantMap> info = estado_.deviceInfo();
            deviceInfo = co_await std::move(info);
        }
        const QString s = deviceInfo.value(QStringLiteral("serial")).toString();
        // A map without the serial key gives an empty string here, which is stored as no serial at
        // all.
        serial = s.isEmpty() ? std::nullopt : std::optional<QString>(s);
    } catch (...) {
        falha = std::current_exception();
    }
    isLoading = false;
    if (falha) std::rethrow_exception(falha);
}

QCoro::Task<void> SincronizacaoBaseCentralizadaController::save()
{
    auto servico = servico_;
    // The row is read from the store before the worker starts, so the store is not touched from
    // there. The DTO returned by the service is dropped; the hook at the end reloads the saved row
    // into the global state.
    const BaseCentralizadaDto row = baseCentralizada().toDto();
    QCoro::Task<BaseCentralizadaDto> gravar = Background::run([servico, row] { return servico->saveOrUpdate(row); });
    (void)co_await std::move(gravar);
    if (estado_.recarregarBaseCentralizada) estado_.recarregarBaseCentralizada();
}

std::pair<bool, bool> SincronizacaoBaseCentralizadaController::verificarCadastro(IBaseCentralizadaService& servico,
                                                                                  const std::optional<QString>& cpfCnpj, bool redeLocal)
{
    // A registered company skips the local network test, so that test can only refuse a new
    // registration. An unregistered one gives {false, false}, or the exception when a local server
    // does not accept another company; on the cloud that question is not asked.
    if (servico.empresaCadastrada(cpfCnpj)) {
        const auto ids = servico.buscarIdsCloud();
        return {true, servico.verificarCargaInicialRealizada(ids.first)};
    }
    if (redeLocal && !servico.podeCadastrarNaRedeLocal())
        throw AppException(QStringLiteral("Já existe uma empresa ativa neste servidor da rede local."));
    return {false, false};
}

QCoro::Task<void> SincronizacaoBaseCentralizadaController::verificaCadastroCloud()
{
    auto servico = servico_;
    const std::optional<QString> cpf = dadosEmpresa ? dadosEmpresa->cpfCnpj : std::nullopt;
    const bool redeLocal = AmbienteServidorCloud::redeLocal(baseCentralizada().ambienteServidorCloud.peek());
    QCoro::Task<std::pair<bool, bool>> t = Background::run([servico, cpf, redeLocal] {
        // The caches are emptied first so that the answer does not come from an earlier check. The
        // worker only returns the pair; the two members are set after the wait, outside the
        // worker.
        servico->invalidarCachesEmpresa();
        return verificarCadastro(*servico, cpf, redeLocal);
    });
    const std::pair<bool, bool> r = co_await std::move(t);
    empresaCadastrada = r.first;
    cargaInicialRealizada = r.second;
}

QCoro::Task<void> SincronizacaoBaseCentralizadaController::baseCentralizadaSwitchStatusChange(bool valor,
                                                                                            ISincronizacaoBaseCentralizadaUi& ui)
{
    // Answers of an earlier switch are dropped. Activation fills them again through
    // verificaCadastroCloud(), while a deactivation leaves both false.
    empresaCadastrada = false;
    cargaInicialRealizada = false;
    // The outcome is only noted in the handlers, because C++ does not allow co_await inside a
    // catch block and the dialogs have to be awaited.
    std::exception_ptr falha;
    bool cancelada = false;
    try {
        QCoro::Task<void> fluxo = valor ? ativar(ui) : desativar(ui);
        co_await std::move(fluxo);
    } catch (const LoadingDialogCancelException&) {
        // This handler has to come before the general one, or a cancellation would be shown as an
        // error.
        cancelada = true;
    } catch (...) {
        falha = std::current_exception();
    }
    if (cancelada) {
        QCoro::Task<void> t = ui.aviso(QStringLiteral("Operação cancelada pelo usuário"));
        co_await std::move(t);
    } else if (falha) {
        QCoro::Task<void> t = ui.erro(falha);
        co_await std::move(t);
    }
}

QCoro::Task<void> SincronizacaoBaseCentralizadaController::ativar(ISincronizacaoBaseCentralizadaUi& ui)
{
    std::shared_ptr<bool> vivo = vivo_;
    QCoro::Task<void> verificando = ui.emProgresso(
        QStringLiteral("Verificando cadastro..."), [this](LoadingDialogController&) { return verificaCadastroCloud(); }, false);
    co_await std::move(verificando);
    if (!*vivo) co_return;
    bool seguir = false;
    // Both flags are needed for the download route. A company that is registered but has no
    // initial load on the server, {true, false}, takes the upload route like an unregistered one.
    if (empresaCadastrada && cargaInicialRealizada) {
        QCoro::Task<bool> escolha = ui.escolherDownload();
        seguir = co_await std::move(escolha);
        if (!seguir || !*vivo) co_return;
        // Downloading replaces the data on this device, so it takes a second confirmation that the
        // upload route does not have.
        QCoro::Task<bool> atencao = ui.confirmar(
            QStringLiteral("Atenção"),
            QStringLiteral("Ao continuar, você perderá os dados salvos neste dispositivo e substituirá pelos dados salvos em nuvem."),
            QStringLiteral("CONTINUAR"));
        seguir = co_await std::move(atencao);
    } else {
        QCoro::Task<bool> escolha = ui.escolherEnvio();
        seguir = co_await std::move(escolha);
    }
    if (!seguir || !*vivo) co_return;
    // cargaInicialRealizada is true only together with empresaCadastrada, as verificarCadastro()
    // returns {false, false} for an unregistered company. So baixou marks the download route,
    // which ends without the success dialog.
    const bool baixou = cargaInicialRealizada;
    QCoro::Task<void> ativando = ui.emProgresso(
        QStringLiteral("Ativando sincronização com a nuvem..."),
        [this](LoadingDialogController& c) { return ativarBaseCentralizada(c); }, true);
    co_await std::move(ativando);
    if (!*vivo || baixou) co_return;
    QCoro::Task<void> fim = ui.sucesso();
    co_await std::move(fim);
}

QCoro::Task<void> SincronizacaoBaseCentralizadaController::ativarBaseCentralizada(LoadingDialogController& progresso)
{
    std::shared_ptr<bool> vivo = vivo_;
    // While this is true onPopInvoked() keeps the page open. Failures are therefore held in
    // `falha` and rethrown at the end, after the flag is cleared.
    processandoAtivacaoOuDesativacao = true;
    std::exception_ptr falha;
    try {
        const QString email = dadosEmpresa ? dadosEmpresa->email.value_or(QString()).trimmed() : QString();
        // An address made of spaces only is empty after the trim and stops here as well, before
        // the service is called.
        if (email.isEmpty())
            throw AppException(QStringLiteral("O Campo e-mail no cadastro da empresa é obrigatório para ativar a sincronização com a nuvem."));
        auto servico = servico_;
        const std::optional<QString> cpf = dadosEmpresa ? dadosEmpresa->cpfCnpj : std::nullopt;
        const bool redeLocal = AmbienteServidorCloud::redeLocal(baseCentralizada().ambienteServidorCloud.peek());
        const QVariantMap info = deviceInfo;
        // The worker reports through this plain pointer, so the progress dialog must stay alive
        // until the run has ended.
        LoadingDialogController* c = &progresso;
        // One worker run: the service saves the row and hands it to the global state itself.
        QCoro::Task<void> t = Background::run([servico, cpf, redeLocal, info, c] {
            // Refreshed: a company registered meanwhile by another device is found now.
            servico->invalidarCachesEmpresa();
            const auto [cadastrada, carga] = verificarCadastro(*servico, cpf, redeLocal);
            (void)carga;
            BaseCentralizadaDto row;
            // The fresh answer decides here, not empresaCadastrada from the earlier check. If the
            // user chose to upload but the company has been registered since, the existing
            // registration is fetched instead of a second one being made.
            if (cadastrada) {
                c->setMessage(QStringLiteral("Buscando cadastro da sua empresa..."));
                row = servico->buscarCadastroNoCloud(info);
            } else {
                c->setMessage(QStringLiteral("Cadastrando sua empresa..."));
                row = servico->cadastrarBaseCentralizada(info);
            }
            servico->realizarSincronizacaoInicial([c](const QString& m) { c->setMessage(m); }, row);
            c->setMessage(QStringLiteral("Finalizando..."));
        });
        co_await std::move(t);
        if (!*vivo) co_return;
        // The state is reloaded first because recarregarDispositivo() finds its row by the
        // idDispositivo held there.
        if (estado_.recarregarBaseCentralizada) estado_.recarregarBaseCentralizada();
        recarregarDispositivo();
        if (estado_.sairOperador) {
            QCoro::Task<void> sair = estado_.sairOperador();
            co_await std::move(sair);
        }
    } catch (...) {
        falha = std::current_exception();
    }
    if (!*vivo) co_return;
    // The page data is read again after a failed activation too. An error in this reload is only
    // logged, so that it does not take the place of the activation's own failure in `falha`.
    try {
        QCoro::Task<void> l = load();
        co_await std::move(l);
    } catch (const std::exception& e) {
        Logger::saveLogFile(e, Logger::currentStackTrace());
    }
    if (!*vivo) co_return;
    // The reported text follows the stored row, not the outcome of the attempt: if activation
    // failed and ativada is still false, it is "Desabilitada".
    if (estado_.registrarEstado)
        estado_.registrarEstado(baseCentralizada().ativada.peek() ? QStringLiteral("Habilitada") : QStringLiteral("Desabilitada"));
    processandoAtivacaoOuDesativacao = false;
    if (falha) std::rethrow_exception(falha);
}

QCoro::Task<void> SincronizacaoBaseCentralizadaController::desativar(ISincronizacaoBaseCentralizadaUi& ui)
{
    std::shared_ptr<bool> vivo = vivo_;
    QCoro::Task<bool> escolha = ui.escolherDesativacao();
    // The wait comes first in the condition, so the life flag is read after the dialog has closed.
    // A refusal at either question ends here with nothing changed.
    if (!co_await std::move(escolha) || !*vivo) co_return;
    QCoro::Task<bool> atencao = ui.confirmar(QStringLiteral("Atenção"), textoDesativacao(qtdDadosEnviar()), QStringLiteral("CONTINUAR"));
    if (!co_await std::move(atencao) || !*vivo) co_return;
    ISincronizacaoBaseCentralizadaUi* u = &ui;
    // The polling question is passed on as a function because only resetarBaseCentralizada() finds
    // out whether it has to be asked.
    QCoro::Task<void> t = resetarBaseCentralizada([u] { return u->perguntarPolling(); });
    co_await std::move(t);
}

QCoro::Task<void> SincronizacaoBaseCentralizadaController::resetarBaseCentralizada(std::function<QCoro::Task<bool>()> perguntarPolling)
{
    std::shared_ptr<bool> vivo = vivo_;
    processandoAtivacaoOuDesativacao = true;
    std::exception_ptr falha;
    try {
        const std::optional<ConfiguracaoCatalogoDto> catalogo = estado_.lerCatalogo ? estado_.lerCatalogo() : std::nullopt;
        // The question comes up only if one of the two catalogue switches is on and this very
        // device does the polling. With the catalogue on but another device polling, deactivation
        // goes straight on.
        if (catalogo && (catalogo->habilitado || catalogo->menuDigitalHabilitado) &&
            catalogo->idDispositivoPolling == baseCentralizada().idDispositivo.peek()) {
            QCoro::Task<bool> pergunta = perguntarPolling();
            const bool desligar = co_await std::move(pergunta);
            if (!*vivo) co_return;
            if (!desligar) {
                // Nothing has been changed yet, so a refusal just ends the operation. This return
                // bypasses the end of the method and has to clear the flag itself.
                processandoAtivacaoOuDesativacao = false;
                co_return;
            }
            // Trouble with the catalogue is logged and does not stop the deactivation.
            try {
                if (estado_.pararPollingCatalogo) estado_.pararPollingCatalogo();
                if (estado_.desligarCatalogo) estado_.desligarCatalogo();
            } catch (const std::exception& e) {
                Logger::saveLogFile(e, Logger::currentStackTrace());
            }
        }
        // Synchronisation is stopped before its attributes are reset. The reset must in turn come
        // before save(), which builds the row it writes from the store.
        servico_->stop_sync();
        baseCentralizada().setAtributosSincronizacaoDesativada();
        if (estado_.sincInfo) estado_.sincInfo->reiniciar();
        QCoro::Task<void> s = save();
        co_await std::move(s);
        if (!*vivo) co_return;
        if (estado_.registrarEstado)
            estado_.registrarEstado(baseCentralizada().ativada.peek() ? QStringLiteral("Habilitada") : QStringLiteral("Desabilitada"));
    } catch (...) {
        falha = std::current_exception();
    }
    if (!*vivo) co_return;
    // Cleared before the rethrow, otherwise a failed deactivation would leave the page unable to
    // close.
    processandoAtivacaoOuDesativacao = false;
    if (falha) std::rethrow_exception(falha);
}

QCoro::Task<void> SincronizacaoBaseCentralizadaController::abortarSincronizacao()
{
    // The hook and the service are copied for the worker, which then needs nothing from this
    // object. There the synchronisation is stopped before the database is put back to the restore
    // point.
    auto restaurar = estado_.restaurarPonto;
    auto servico = servico_;
    QCoro::Task<void> t = Background::run([restaurar, servico] {
        servico->stop_sync();
        if (restaurar) restaurar();
    });
    co_await std::move(t);
    // The restored file's row is read back before it is reset and saved.
    if (estado_.recarregarBaseCentralizada) estado_.recarregarBaseCentralizada();
    baseCentralizada().setAtributosSincronizacaoDesativada();
    QCoro::Task<void> s = save();
    co_await std::move(s);
}

QCoro::Task<bool> SincronizacaoBaseCentralizadaController::onPopInvoked(ISincronizacaoBaseCentralizadaUi& ui)
{
    // While loading, or during a switch, the answer is no and no dialog is shown.
    if (isLoading.peek() || processandoAtivacaoOuDesativacao.peek()) co_return false;
    if (!baseCentralizada().sincronizando.peek()) co_return true;
    std::shared_ptr<bool> vivo = vivo_;
    QCoro::Task<void> t = ui.cargaInterrompida();
    co_await std::move(t);
    if (!*vivo) co_return false;
    // The state is read again because the dialog may have changed it: if sincronizando is still
    // true once it closes, the page stays open.
    co_return !baseCentralizada().sincronizando.peek();
}
