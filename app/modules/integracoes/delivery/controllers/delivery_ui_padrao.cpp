/*
 * Answers the desk's questions with progress, terminal, printer and error dialogs, and moves
 * between pages. The calls lock the weak router anew, so a dialog opens over the page on top at
 * that moment. When the router is gone, emProgresso still runs its work, only without a dialog,
 * push answers with an invalid QVariant, and the return to the list does nothing.
 */
#include "modules/integracoes/delivery/controllers/delivery_ui_padrao.h"

#include <QPointer>
#include <QWidget>

#include "modules/pdv/pagamento/selecionar_aplicativo_pos_vinculado_dialog.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/printer_error_dialog.h"
#include "shared/module/router.h"

QWidget* DeliveryUiPadrao::contexto() const
{
    auto r = router_.lock();
    return r ? r->currentPage() : nullptr;
}

QCoro::Task<void> DeliveryUiPadrao::emProgresso(QString mensagem, std::function<QCoro::Task<void>()> operacao)
{
    QWidget* c = contexto();
    if (!c) {
        QCoro::Task<void> direto = operacao();
        co_await std::move(direto);
        co_return;
    }
    QCoro::Task<void> rodando = LoadingDialog::inProgress<void>(c, mensagem, [operacao](LoadingDialogController&) { return operacao(); });
    co_await std::move(rodando);
}

QCoro::Task<std::optional<OrdemPagamentoConfigPosDto>> DeliveryUiPadrao::escolherTerminal(std::vector<OrdemPagamentoConfigPosDto> terminais)
{
    SelecionarAplicativoPOSVinculadoDialog::Dispositivos dispositivos;
    // The dialog works on shared devices, so each terminal is copied into one; the cast below gets
    // the chosen copy back.
    for (const auto& t : terminais) dispositivos.push_back(std::make_shared<OrdemPagamentoConfigPosDto>(t));
    SelecionarPosVinculadoOpcoes opcoes;
    opcoes.possuiIgnorar = true;
    auto escolha = SelecionarAplicativoPOSVinculadoDialog::show(contexto(), dispositivos, QStringLiteral("Ordem de Pagamento"), opcoes);
    const std::shared_ptr<IDispositivoPOSVinculado> escolhido = co_await std::move(escolha);
    const auto terminal = std::dynamic_pointer_cast<OrdemPagamentoConfigPosDto>(escolhido);
    // The cast yields null both for no choice and for a device of another type.
    if (!terminal) co_return std::nullopt;
    co_return *terminal;
}

QCoro::Task<void> DeliveryUiPadrao::falhaImpressao(std::exception_ptr erro, std::function<QCoro::Task<void>()> tentarNovamente)
{
    // Guarded, as the page can be destroyed while the print is tried again; a new failure is then
    // dropped without a dialog.
    QPointer<QWidget> c = contexto();
    PrinterErrorDialog::Retry retry = [tentarNovamente, c]() -> QCoro::Task<void> {
        std::exception_ptr falha;
        try {
            auto rodando = tentarNovamente();
            co_await std::move(rodando);
        } catch (...) {
            falha = std::current_exception();
        }
        if (falha && c) co_await ErrorDialog::show(c, falha);
    };
    auto dialogo = PrinterErrorDialog::show(c, erro, retry);
    co_await std::move(dialogo);
}

QCoro::Task<QVariant> DeliveryUiPadrao::push(QString rota, QVariantMap argumentos)
{
    auto r = router_.lock();
    if (!r) co_return QVariant();
    QCoro::Task<QVariant> aberta = r->push(rota, argumentos);
    co_return co_await std::move(aberta);
}

void DeliveryUiPadrao::voltarParaLista()
{
    auto r = router_.lock();
    if (!r) return;
    // Looked for first, so the pop only runs when it has a page to stop at.
    bool temLista = false;
    for (const QString& p : r->stackPaths()) temLista = temLista || p == QStringLiteral("/delivery/");
    if (temLista) r->popUntil([](const QString& rota) { return rota == QStringLiteral("/delivery/"); });
}
