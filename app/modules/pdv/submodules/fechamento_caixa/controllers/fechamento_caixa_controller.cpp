/*
 * Keeps a window of three sessions over a device's cash history: the one shown as a store in
 * `current`, its neighbours as DTOs in `previous` and `next`. load() fills the window,
 * sendToPrevious() and sendToNext() slide it by one and fetch the neighbour beyond it, and opening
 * or closing replaces `current` with what the service reads back. idDispositivo has to be set
 * before load(), because it keys the reads. Background work gets its own copies of the service
 * pointer and values, and the observables are assigned outside it.
 */
#include "modules/pdv/submodules/fechamento_caixa/controllers/fechamento_caixa_controller.h"

#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "shared/classes/background.h"
#include "shared/components/dialogs/stepper_loading/step_store.h"
#include "shared/utils/uuid_generator.h"

namespace {
// Sets the flag back when the action ends, also by a failure.
struct CarregandoCaixa {
    // Held by reference, so the controller must outlive any coroutine whose frame holds this
    // guard.
    Observable<bool>& flag;
    explicit CarregandoCaixa(Observable<bool>& f) : flag(f) { flag = true; }
    ~CarregandoCaixa() { flag = false; }
};

using AtualEAnterior = std::pair<std::optional<FechamentoCaixaDto>, std::optional<FechamentoCaixaDto>>;

// The device's open (or last) session and the one before it, read off the UI thread. A busy
// session holds tens of thousands of operations: they come back behind a pointer and are moved
// out, not copied on the UI thread.
QCoro::Task<AtualEAnterior> lerAtualEAnterior(std::shared_ptr<IFechamentoCaixaService> service, QString id)
{
    auto leitura = Background::run([service, id] {
        auto lido = std::make_shared<AtualEAnterior>();
        lido->first = service->getCurrent(id);
        // The previous session is looked up from the current one's id. With no current session
        // both halves stay empty and getPrevious is not called.
        if (lido->first) lido->second = service->getPrevious(lido->first->base.id.value_or(QString()), id);
        return lido;
    });
    std::shared_ptr<AtualEAnterior> lido = co_await std::move(leitura);
    co_return std::move(*lido);
}
}  // namespace

FechamentoCaixaController::FechamentoCaixaController(Dependencias dependencias) : deps_(std::move(dependencias)) {}

FechamentoCaixaController::~FechamentoCaixaController() = default;

std::shared_ptr<FechamentoCaixaStore> FechamentoCaixaController::placeholder() const
{
    FechamentoCaixaDto d = FechamentoCaixaDto::novo(idDispositivo);
    // novo() stamps the present time, so it is cleared to an invalid date: this session was never
    // opened.
    d.dataAbertura = QDateTime();
    // One total for each form in kTodas, its valor left at the default 0.
    for (EnumFormaPagamento forma : FormaPagamento::kTodas) {
        FechamentoCaixaFormaPagamentoDto f;
        f.base.id = UuidGenerator::v1();
        f.formaPagamento = forma;
        f.idDispositivo = idDispositivo;
        d.fechamentoCaixaFormaPagamentos.push_back(f);
    }
    return FechamentoCaixaStoreFactory::fromDto(d);
}

QCoro::Task<void> FechamentoCaixaController::load()
{
    // Lives in the coroutine frame, so the flag stays true across the co_await and drops on the
    // early co_return as well.
    CarregandoCaixa carregando(isLoading);
    QCoro::Task<AtualEAnterior> lendo = lerAtualEAnterior(deps_.service, idDispositivo);
    AtualEAnterior lido = co_await std::move(lendo);
    if (!lido.first) {
        current = placeholder();
        co_return;
    }
    current = FechamentoCaixaStoreFactory::fromDto(std::move(lido.first));
    previous = std::move(lido.second);
}

QCoro::Task<void> FechamentoCaixaController::sendToPrevious()
{
    CarregandoCaixa carregando(isLoading);
    if (!previous.peek()) co_return;
    auto service = deps_.service;
    const QString id = idDispositivo;
    const FechamentoCaixaDto novoAtual = *previous.peek();
    // The session being left must go into `next` before `current` is overwritten. Showing session
    // 5 with 4 before it, `next` becomes 5, `current` 4, and the read below puts 3 into
    // `previous`.
    next = current.peek() ? std::optional<FechamentoCaixaDto>(current.peek()->toDto()) : std::nullopt;
    current = FechamentoCaixaStoreFactory::fromDto(novoAtual);
    QCoro::Task<std::optional<FechamentoCaixaDto>> lendo =
        Background::run([service, id, novoAtual] { return service->getPrevious(novoAtual.base.id.value_or(QString()), id); });
    previous = co_await std::move(lendo);
}

QCoro::Task<void> FechamentoCaixaController::sendToNext()
{
    CarregandoCaixa carregando(isLoading);
    if (!next.peek()) co_return;
    auto service = deps_.service;
    const QString id = idDispositivo;
    const FechamentoCaixaDto novoAtual = *next.peek();
    // Mirror of sendToPrevious(): the session being left is saved first, here as the older
    // neighbour.
    previous = current.peek() ? std::optional<FechamentoCaixaDto>(current.peek()->toDto()) : std::nullopt;
    current = FechamentoCaixaStoreFactory::fromDto(novoAtual);
    using Par = std::pair<std::optional<FechamentoCaixaDto>, std::optional<FechamentoCaixaDto>>;
    // Both reads share one background call, and the second is made only when no later session
    // exists.
    QCoro::Task<Par> lendo = Background::run([service, id, novoAtual]() -> Par {
        auto seguinte = service->getNext(novoAtual.base.id.value_or(QString()), id);
        // On the newest session again: reloaded, so an open one shows its totals as of now.
        std::optional<FechamentoCaixaDto> recarregado;
        if (!seguinte) recarregado = service->getCurrent(id);
        return {seguinte, recarregado};
    });
    Par lido = co_await std::move(lendo);
    next = lido.first;
    // The copy taken from `next` dates from when the user paged back, so it is shown at once and
    // replaced when the reread arrives. If getCurrent finds nothing, the copy stays.
    if (!lido.first && lido.second) current = FechamentoCaixaStoreFactory::fromDto(lido.second);
}

// Opening and closing both call this first, so an attendant is refused before a dialog appears or
// the service is used. Thrown inside those coroutines, the exception reaches the caller at its
// co_await.
void FechamentoCaixaController::exigirCaixaOuAdmin() const
{
    if (deps_.operadorAtendente && deps_.operadorAtendente())
        throw AppException(QStringLiteral("Operação não permitida para o operador atendente."));
}

QCoro::Task<void> FechamentoCaixaController::abrirCaixaAction(QWidget* context)
{
    exigirCaixaOuAdmin();
    if (deps_.abrirCaixaDialog) {
        QCoro::Task<void> dialogo = deps_.abrirCaixaDialog(context);
        co_await std::move(dialogo);
    }
    // The dialog reports no result, so the sessions are read again however it ended. A read that
    // finds none leaves the display as it was.
    QCoro::Task<AtualEAnterior> lendo = lerAtualEAnterior(deps_.service, idDispositivo);
    AtualEAnterior lido = co_await std::move(lendo);
    if (!lido.first) co_return;
    current = FechamentoCaixaStoreFactory::fromDto(std::move(lido.first));
    previous = std::move(lido.second);
}

QCoro::Task<void> FechamentoCaixaController::fecharCaixa(QString id)
{
    exigirCaixaOuAdmin();
    CarregandoCaixa carregando(isLoading);
    auto service = deps_.service;
    // Check, close and reread run in this order in one background call. A post-dated operation
    // throws before service->fecharCaixa, so the session stays open, and the reread brings back
    // the session as the service closed it.
    QCoro::Task<std::optional<FechamentoCaixaDto>> fechando = Background::run([service, id] {
        if (service->getPostDated(id))
            throw AppException(QStringLiteral("Não é possível fechar o caixa.\nExistem ") + QStringLiteral("Negociações").toLower() +
                               QStringLiteral(" com data futura."));
        service->fecharCaixa(id);
        return service->getCurrent(id);
    });
    std::optional<FechamentoCaixaDto> fechado = co_await std::move(fechando);
    // Skipped when the background call throws: the page goes on showing the session it had, while
    // the guard still resets isLoading.
    current = FechamentoCaixaStoreFactory::fromDto(fechado);
}

QCoro::Task<void> FechamentoCaixaController::imprimirFechamento()
{
    // Having no printing function is an error for the caller, but having no session loaded just
    // ends the action quietly.
    if (!deps_.imprimirFechamento) throw AppException(QStringLiteral("Impressora não configurada."));
    if (!current.peek()) co_return;
    QCoro::Task<void> imprimindo = deps_.imprimirFechamento(current.peek()->toDto(), nomeDispositivo);
    co_await std::move(imprimindo);
}

QCoro::Task<void> FechamentoCaixaController::compartilharFechamento()
{
    if (!current.peek()) co_return;
    auto service = deps_.service;
    auto empresas = deps_.dadosEmpresa;
    // A DTO snapshot, so the background call works on its own data and not on the store the page
    // is bound to.
    const FechamentoCaixaDto sessao = current.peek()->toDto();
    const QString nome = nomeDispositivo;
    QCoro::Task<QString> gerando = Background::run([service, empresas, sessao, nome] {
        std::optional<DadosEmpresaDto> empresa = empresas ? empresas->getFirst() : std::nullopt;
        // Reached both without a company service and when it has no company record; the report
        // cannot be generated without one.
        if (!empresa) throw AppException(QStringLiteral("Dados da empresa não encontrados."));
        return service->gerarRelatorioFechamento(*empresa, sessao, nome);
    });
    const QString arquivo = co_await std::move(gerando);
    // Exporting starts only once the file has been generated, and is called outside
    // Background::run.
    QCoro::Task<void> exportando = service->exportarRelatorioFechamento(arquivo);
    co_await std::move(exportando);
}

void FechamentoCaixaController::visualizarConferenciaFormaPagamento(EnumFormaPagamento forma)
{
    // Passes the store itself, not a DTO copy, so the conference shares the session object shown
    // here.
    if (deps_.abrirConferencia && current.peek()) deps_.abrirConferencia(current.peek(), forma, nomeDispositivo);
}

std::vector<std::shared_ptr<StepStore>> FechamentoCaixaController::passosFechamento()
{
    std::vector<std::shared_ptr<StepStore>> passos;
    // The step lambdas capture `this`, so the controller must outlive the steps returned.
    passos.push_back(std::make_shared<StepStore>(
        QStringLiteral("Fechar caixa"), QStringLiteral("Fechando caixa..."),
        [this](StepStore&, bool) -> QCoro::Task<void> {
            QCoro::Task<void> fechando = fecharCaixa(idDispositivo);
            co_await std::move(fechando);
        },
        QStringLiteral("Caixa fechado")));
    // The setting is asked when the steps are built, not when they run. Printing is placed after
    // closing because imprimirFechamento() prints `current`, which fecharCaixa() has by then
    // replaced with the closed session.
    if (deps_.imprimirFechamento && deps_.imprimirAoFechar && deps_.imprimirAoFechar())
        passos.push_back(std::make_shared<StepImpressora>([this]() -> QCoro::Task<void> {
            QCoro::Task<void> imprimindo = imprimirFechamento();
            co_await std::move(imprimindo);
        }));
    return passos;
}
