/*
 * Shows the dialogs, bottom sheets and pages that the cash commands ask for and hands the answers
 * back through awaited tasks. The object registers itself with the controller when built and
 * withdraws when destroyed; it holds the controller weakly and the page through a QPointer, so
 * either may go first. Dialogs take their parent from contexto(), while the methods that open a
 * page by path dismiss the open routes and then await the opener given in Ambiente. Yes/no
 * questions that need authorisation share one sheet, which runs the authorisation before it
 * closes.
 */
#include "modules/pdv/components/pdv_caixa_tela.h"

#include <typeinfo>

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "imprilo/src/exceptions/printer_exception.h"
#include "modules/administrativo/config_comprovantes/components/numero_atendimento_dialog.h"
#include "modules/administrativo/nfe_config/nfe_config_module.h"
#include "modules/pdv/pagamento/selecionar_aplicativo_pos_vinculado_dialog.h"
#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "modules/pdv/components/excluir_negociacao.h"
#include "modules/pdv/components/sangria_suprimento_dialog.h"
#include "modules/pdv/components/stepper_negociacao_dialog.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/submodules/venda/submodules/taxa/venda_taxa_servico_route.h"
#include "shared/module/router.h"
#include "shared/components/bottom_sheet/bottom_sheets.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/dialogs/printer_error_dialog.h"

namespace {
// Finds the type held by the exception_ptr by rethrowing it and seeing which handler catches it.
// Printer failures and a cash drawer that is not enabled give true; other exceptions end in the
// catch-all and give false, as does a null pointer.
bool erroDeImpressoraCaixa(std::exception_ptr erro)
{
    try {
        // Rethrowing a null exception_ptr is undefined behaviour, hence the test.
        if (erro) std::rethrow_exception(erro);
    } catch (const PrinterException&) {
        return true;
    } catch (const GavetaDinheiroNaoHabilitadaException&) {
        return true;
    } catch (...) {
    }
    return false;
}
}  // namespace

// The page is the QObject parent and so deletes this object. The controller receives a plain
// `this`, which the destructor has to take back.
PdvCaixaTela::PdvCaixaTela(QWidget* pagina, std::shared_ptr<PdvController> controller, Ambiente ambiente)
    : QObject(pagina), pagina_(pagina), c_(controller), amb_(std::move(ambiente))
{
    if (controller) controller->setCaixaUi(this);
}

PdvCaixaTela::~PdvCaixaTela()
{
    // Another page may have registered itself in the meantime; clearing without the comparison
    // would cut off that newer one.
    if (auto c = c_.lock(); c && c->caixaUi() == this) c->setCaixaUi(nullptr);
}

// Gives null when no route is open and the page has already been destroyed.
QWidget* PdvCaixaTela::contexto() const
{
    // Dialogs open over whatever layer is on top (the side menu), so they stay in front of it.
    if (ModalRoute* topo = ModalRoute::top()) return topo;
    return pagina_.data();
}

QCoro::Task<void> PdvCaixaTela::abrirSangriaSuprimento(SangriaSuprimentoType tipo, double disponivelEmCaixa)
{
    // The locked pointer stays in the coroutine frame, so the controller lives at least as long as
    // the dialog is awaited.
    auto c = c_.lock();
    if (!c) co_return;
    auto dialogo = SangriaSuprimentoDialog::show(contexto(), c, tipo, disponivelEmCaixa);
    co_await std::move(dialogo);
}

QCoro::Task<void> PdvCaixaTela::emProgresso(QString mensagem, std::function<QCoro::Task<void>()> operacao)
{
    std::function<QCoro::Task<void>(LoadingDialogController&)> op = [operacao](LoadingDialogController&) { return operacao(); };
    auto rodando = LoadingDialog::inProgress<void>(contexto(), mensagem, op);
    co_await std::move(rodando);
}

// The confirm button does not answer by itself: it runs `autorizar`, and the result decides.
// Granted closes the sheet with true. Refused closes it with false when `fecharSeRecusado`, and
// otherwise leaves it open with the button enabled for another try. An exception is shown first
// and then counts as a refusal.
QCoro::Task<bool> PdvCaixaTela::perguntaComAutorizacao(QWidget* context, QString titulo, QString voltar, QString confirmar,
                                                       std::function<QCoro::Task<bool>()> autorizar, bool fecharSeRecusado)
{
    auto* rotulo = new QLabel(titulo);
    rotulo->setObjectName(QStringLiteral("tituloSheet"));
    rotulo->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    QWidget* botaoVoltar = ModalBottomSheetConfiguration::textAction(voltar, false, QStringLiteral("Btn ") + voltar);
    auto* botaoConfirmar = new QPushButton(confirmar);
    botaoConfirmar->setObjectName(QStringLiteral("Btn ") + confirmar);
    botaoConfirmar->setProperty("variant", "text");
    botaoConfirmar->setCursor(Qt::PointingHandCursor);
    botaoConfirmar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QObject::connect(botaoConfirmar, &QPushButton::clicked, botaoConfirmar, [botaoConfirmar, autorizar, fecharSeRecusado] {
        QPointer<QPushButton> b(botaoConfirmar);
        // Disabled while the authorisation is pending, so a second click cannot start a second
        // one.
        b->setEnabled(false);
        // The values go in as parameters because a coroutine copies those into its frame. Captures
        // would belong to the temporary lambda and be gone after the first suspension.
        detach([](QPointer<QPushButton> b, std::function<QCoro::Task<bool>()> autorizar, bool fechar) -> QCoro::Task<void> {
            bool ok = false;
            // A handler cannot contain co_await, so the exception is kept here and its dialog is
            // awaited after the try block.
            std::exception_ptr erro;
            try {
                auto pedindo = autorizar();
                ok = co_await std::move(pedindo);
            } catch (...) {
                erro = std::current_exception();
            }
            // The sheet can be closed while the authorisation runs; the QPointer is then null and
            // there is nothing left to update.
            if (!b) co_return;
            ModalRoute* sheet = ModalRoute::of(b);
            if (erro) {
                auto mostrando = ErrorDialog::show(b, erro);
                co_await std::move(mostrando);
                // The error dialog was another suspension, so the button has to be checked again.
                if (!b) co_return;
            }
            b->setEnabled(true);
            if (sheet && (ok || fechar)) sheet->closeWith(ok);
        }(b, autorizar, fecharSeRecusado));
    });
    auto pergunta = ModalBottomSheetConfiguration::show(context, rotulo, {botaoVoltar, botaoConfirmar});
    const QVariant r = co_await std::move(pergunta);
    // A sheet that ends without a value counts as no.
    co_return r.isValid() && r.toBool();
}

// A refused authorisation ends this question with false.
QCoro::Task<bool> PdvCaixaTela::confirmarCancelarOperacao(std::function<QCoro::Task<bool>()> autorizar)
{
    auto pergunta = perguntaComAutorizacao(contexto(), QStringLiteral("Cancelar operação?"), QStringLiteral("Voltar"),
                                           QStringLiteral("Cancelar"), std::move(autorizar), true);
    co_return co_await std::move(pergunta);
}

// Here a refusal keeps the sheet open, so the operator can try again or go back.
QCoro::Task<bool> PdvCaixaTela::confirmarDescarteSaida(std::function<QCoro::Task<bool>()> autorizar)
{
    auto pergunta = perguntaComAutorizacao(contexto(), QStringLiteral("Descartar operação e sair do caixa?"), QStringLiteral("Cancelar"),
                                           QStringLiteral("Descartar e sair"), std::move(autorizar), false);
    co_return co_await std::move(pergunta);
}

// `resumo` is a reference, so the caller must keep it alive until the task is done.
QCoro::Task<bool> PdvCaixaTela::confirmarExclusaoNegociacao(const ExclusaoNegociacaoResumo& resumo)
{
    ConfirmarExclusaoNegociacaoDialog::Dependencias d;
    d.verificaOperadorPodeCancelar = amb_.verificaOperadorPodeCancelar;
    d.autorizacao = amb_.supervisor;
    auto pergunta = ConfirmarExclusaoNegociacaoDialog::show(contexto(), resumo, std::move(d));
    co_return co_await std::move(pergunta);
}

QCoro::Task<bool> PdvCaixaTela::confirmar(QString titulo, QString texto, QString botaoConfirmar)
{
    auto pergunta = ConfirmDialog::confirm(contexto(), titulo, texto, botaoConfirmar);
    co_return co_await std::move(pergunta);
}

QCoro::Task<void> PdvCaixaTela::stepperExclusao(std::vector<std::shared_ptr<StepStore>> passos)
{
    auto stepper = StepperExcluirNegociacaoDialog::show(contexto(), std::move(passos));
    co_await std::move(stepper);
}

QCoro::Task<void> PdvCaixaTela::abrirSangriasSuprimentos()
{
    // Tested before the routes are dismissed, so without an opener the open dialogs stay as they
    // are.
    if (!amb_.abrir) co_return;
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    auto pagina = amb_.abrir(QStringLiteral("/pdv/buscar/buscar_sangrias_suprimentos"), {});
    co_await std::move(pagina);
}

QCoro::Task<void> PdvCaixaTela::abrirBuscaVendas()
{
    if (!amb_.abrir) co_return;
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    auto pagina = amb_.abrir(QStringLiteral("/pdv/buscar/"), {});
    co_await std::move(pagina);
}

QCoro::Task<void> PdvCaixaTela::abrirNfeConfig()
{
    if (!amb_.abrir) co_return;
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    auto pagina = amb_.abrir(NfeConfigModule::rota(), {});
    co_await std::move(pagina);
}

// Completes with the order the page closed with. The result is null without an opener, or when the
// page returned nothing or a value of another type, since QVariant::value then gives a default
// pointer.
QCoro::Task<std::shared_ptr<VendaStore>> PdvCaixaTela::abrirPedidosCliente(QString idCliente)
{
    if (!amb_.abrir) co_return std::shared_ptr<VendaStore>();
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    auto pagina = amb_.abrir(QStringLiteral("/pdv/buscar/pedidos_cliente"), {{QStringLiteral("idCliente"), idCliente}});
    const QVariant r = co_await std::move(pagina);
    co_return r.value<std::shared_ptr<VendaStore>>();
}

// `copia` is used by reference across the wait and must outlive the task.
QCoro::Task<void> PdvCaixaTela::numeroAtendimento(ConfigComprovantesDto& copia, std::function<QCoro::Task<void>(ConfigComprovantesDto&)> salvar)
{
    auto dialogo = NumeroAtendimentoDialog::show(copia, contexto(), std::move(salvar));
    co_await std::move(dialogo);
}

QCoro::Task<std::shared_ptr<IDispositivoPOSVinculado>> PdvCaixaTela::escolherTerminalOrdemPagamento(
    std::vector<std::shared_ptr<IDispositivoPOSVinculado>> terminais)
{
    SelecionarPosVinculadoOpcoes opcoes;
    opcoes.possuiIgnorar = true;
    auto escolha = SelecionarAplicativoPOSVinculadoDialog::show(contexto(), std::move(terminais), QStringLiteral("Ordem de Pagamento"), opcoes);
    co_return co_await std::move(escolha);
}

QCoro::Task<void> PdvCaixaTela::abrirMenuFiscal()
{
    if (!amb_.abrir) co_return;
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    auto pagina = amb_.abrir(QStringLiteral("/paf/"), {});
    co_await std::move(pagina);
}

// Goes through the page's Router instead of `amb_.abrir`, so it works without an opener, but does
// nothing once the page is gone.
QCoro::Task<void> PdvCaixaTela::abrirTaxasServico(std::shared_ptr<VendaStore> venda)
{
    Router* r = pagina_ ? Router::of(pagina_) : nullptr;
    if (!r) co_return;
    auto pagina = abrirTaxasServicoVenda(std::move(venda), r);
    co_await std::move(pagina);
}

// Unlike the other pages opened by path, a missing opener is an error here: the exception reaches
// whoever awaits the task.
QCoro::Task<void> PdvCaixaTela::abrirTotaisCaixa(QString idDispositivo)
{
    if (!amb_.abrir) throw AppException(QStringLiteral("Os totais em caixa não estão disponíveis nesta tela."));
    // The page is a route of its own: the menu closes under it.
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    QVariantMap args{{QStringLiteral("read_only"), false}, {QStringLiteral("id_dispositivo"), idDispositivo}};
    auto pagina = amb_.abrir(QStringLiteral("/pdv/fechamento_caixa/totais_caixa_dispositivos"), args);
    co_await std::move(pagina);
}

// Printer and cash drawer failures get their own dialog; the rest go to the general one.
QCoro::Task<void> PdvCaixaTela::mostrarErro(std::exception_ptr erro)
{
    if (erroDeImpressoraCaixa(erro)) {
        auto mostrando = PrinterErrorDialog::show(contexto(), erro);
        co_await std::move(mostrando);
        co_return;
    }
    auto mostrando = ErrorDialog::show(contexto(), erro);
    co_await std::move(mostrando);
}

void PdvCaixaTela::voltarPara(PdvDestino destino)
{
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    // Dismissing the routes is enough to get back to the sale page, so `pdv` needs no navigation.
    if (destino != PdvDestino::pdv && amb_.navegar) amb_.navegar(destino);
}
