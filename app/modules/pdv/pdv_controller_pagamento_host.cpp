/*
 * Adapts the shared PdvController to the interface the payment pages call. Many calls go straight
 * to that controller. What it does not supply (supervisor prompt, bank list, terminal reversal,
 * PIX code, navigation) comes from the Ambiente callbacks and services, where an absent entry is
 * met with a fallback or an error. The sale itself is not stored here: it is read from the
 * controller at each call, so a replaced sale is seen at once. When a sale ends, aposFinalizar
 * picks the screen to return to.
 */
#include "modules/pdv/pdv_controller_pagamento_host.h"

#include "modules/administrativo/instituicao_financeira/services/instituicao_financeira_service.h"
#include "modules/administrativo/instituicao_financeira/stores/instituicao_financeira_store.h"
#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "modules/pdv/components/desconto_dialog.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/taxa/venda_taxa_servico_route.h"
#include "shared/exceptions/app_exception.h"

namespace {

// Without a supervisor dialog bound nobody can authorise.
class SemSupervisor : public ISolicitarPermissaoAdmin {
public:
    QCoro::Task<bool> solicitar(QWidget*, const QString&, const QString&, EnumTipoAutenticacao, std::optional<QString>) override
    {
        co_return false;
    }
};

}  // namespace

PdvPagamentoHost::PdvPagamentoHost(std::shared_ptr<PdvController> controller, Ambiente ambiente)
    : c_(std::move(controller)), amb_(std::move(ambiente))
{
    if (!amb_.supervisor) amb_.supervisor = std::make_shared<SemSupervisor>();
}

std::shared_ptr<VendaStore> PdvPagamentoHost::venda() const { return c_->venda.peek(); }

void PdvPagamentoHost::setVenda(std::shared_ptr<VendaStore> venda)
{
    // A null sale is ignored and the controller keeps its current one.
    if (venda) c_->venda = std::move(venda);
}

QString PdvPagamentoHost::idDispositivo() const
{
    return c_->idDispositivoAtual();
}

QCoro::Task<void> PdvPagamentoHost::validarCaixaAberto()
{
    // Runs without suspending. An exception thrown here is kept in the task and reaches the caller
    // when it is awaited.
    c_->validarCaixaAberto();
    co_return;
}

void PdvPagamentoHost::verificarCaixaAberto()
{
    // Whatever the check throws is dropped, so callers of this variant cannot learn from it that
    // the check failed.
    try {
        c_->verificarCaixaAberto();
    } catch (...) {
    }
}

QCoro::Task<void> PdvPagamentoHost::carregarNfeConfig()
{
    c_->carregarNfeConfig();
    co_return;
}

std::optional<DadosPosConfig> PdvPagamentoHost::dadosPosConfig() const
{
    // The fiscal settings do not carry the POS-data switches yet: all off.
    if (!c_->nfeConfig.peek()) return std::nullopt;
    return DadosPosConfig{};
}

bool PdvPagamentoHost::verificaInformacoesPosHabilitado() const
{
    const auto pos = dadosPosConfig();
    // The order matters: pos has a value only when nfeConfig is set, so testing it first protects
    // the dereference that follows.
    return pos && c_->nfeConfig.peek()->habilitada() && pos->informacoesPosHabilitado;
}

std::vector<std::shared_ptr<InstituicaoFinanceiraStore>> PdvPagamentoHost::getInstituicoesFinanceiras()
{
    std::vector<std::shared_ptr<InstituicaoFinanceiraStore>> out;
    if (!amb_.instituicoes) return out;
    for (const auto& dto : amb_.instituicoes->getAll()) out.push_back(InstituicaoFinanceiraStoreFactory::fromDto(dto));
    return out;
}

bool PdvPagamentoHost::atendimentoComCaixaAberto() const { return c_->atendimentoComCaixaAberto(); }
bool PdvPagamentoHost::visibleCaixaFechadoMesasDelivery() const { return c_->visibleCaixaFechadoMesasDelivery(); }

QCoro::Task<void> PdvPagamentoHost::abrirCaixaDialog(QWidget*)
{
    auto abrindo = c_->abrirCaixaDialog();
    co_await std::move(abrindo);
}

QCoro::Task<void> PdvPagamentoHost::fecharContaOptionMenu(QWidget*)
{
    auto fechando = c_->fecharContaOptionMenu();
    co_await std::move(fechando);
}

QCoro::Task<void> PdvPagamentoHost::taxasServicoOptionMenu(QWidget*)
{
    std::shared_ptr<Router> r = router();
    if (!r) throw AppException(QStringLiteral("Taxas de serviço indisponíveis nesta tela."));
    // The task gets a raw pointer, so r stays in this coroutine's frame to hold the router until
    // the await ends.
    QCoro::Task<void> aberta = abrirTaxasServicoVenda(venda(), r.get());
    co_await std::move(aberta);
}

QCoro::Task<bool> PdvPagamentoHost::alterarDescontoVenda(QWidget* context)
{
    // The same dialog and checks as the side menu's, over the payment page.
    DescontoUiDialogos ui(context, amb_.supervisor, amb_.corDestaque);
    // The local copy keeps the controller alive while the dialog is open, even if this host is
    // destroyed meanwhile. The ui object also lives in the frame, as the task may use it until it
    // finishes.
    auto controller = c_;
    auto alteracao = controller->alterarDescontoVenda(ui);
    const bool aplicado = co_await std::move(alteracao);
    co_return aplicado;
}

QCoro::Task<void> PdvPagamentoHost::cancelarTransacoesPOS(QWidget* context, std::shared_ptr<VendaFormaPagamentoStore> pagamento)
{
    // Card terminals are reached through the payment hub, one transaction at a time.
    std::vector<std::shared_ptr<VendaFormaPagamentoStore>> lista;
    // A null pagamento means every payment of the current sale. The loop runs over its own list,
    // so changes to the sale's list during an await do not disturb it.
    if (pagamento) lista.push_back(pagamento);
    else if (const auto& pg = c_->venda.peek()->pagamento()) lista = pg->formasPagamentos();
    auto cancelar = amb_.cancelarTransacaoPos;
    for (const auto& p : lista) {
        // Payments with serialOrdemPagamentoAplicativo set and those without an active transaction
        // are passed over. A throw ends the loop, and reversals already made before it stay made.
        if (p->serialOrdemPagamentoAplicativo.peek() || !p->transacaoAtiva()) continue;
        if (!cancelar) {
            // A PIX taken without a terminal has nothing to reverse.
            if (p->formaPagamento.peek() == EnumFormaPagamento::pix) continue;
            throw AppException(QStringLiteral("Não foi possível cancelar a transação."));
        }
        co_await cancelar(context, p);
    }
}

QCoro::Task<bool> PdvPagamentoHost::showDialogQrCodePix(QWidget* context)
{
    if (!amb_.qrCodePix) co_return true;
    auto mostrar = amb_.qrCodePix;
    QCoro::Task<bool> t = mostrar(context, c_->venda.peek());
    co_return co_await std::move(t);
}

QCoro::Task<void> PdvPagamentoHost::validarVendaComCloud(QWidget*, std::shared_ptr<VendaStore>)
{
    co_return;
}

QCoro::Task<bool> PdvPagamentoHost::finalizarVenda(QWidget*, bool finalizar)
{
    auto finalizando = c_->finalizarVenda(finalizar);
    co_return co_await std::move(finalizando);
}

void PdvPagamentoHost::setAnimacaoUltimaVenda() { c_->ultimaVendaStore.setAnimation(true); }

std::shared_ptr<VendaStore> PdvPagamentoHost::ultimaVenda() const { return c_->ultimaVendaStore.venda.peek(); }

void PdvPagamentoHost::resetUltimaVenda() { c_->ultimaVendaStore.reset(); }

QCoro::Task<void> PdvPagamentoHost::aposFinalizar(QWidget*)
{
    // Read before aposFinalizar() runs, so the route taken belongs to the sale just finished
    // whatever that call changes.
    const bool atendimento = c_->isAtendimento();
    c_->aposFinalizar();
    if (atendimento) {
        // Only the attendance route clears the last sale here; the other route leaves it in
        // ultimaVendaStore.
        c_->ultimaVendaStore.reset();
        if (amb_.voltarAosAtendimentos) amb_.voltarAosAtendimentos();
    } else if (amb_.voltarAoCaixa) {
        amb_.voltarAoCaixa();
    }
    co_return;
}

ISolicitarPermissaoAdmin& PdvPagamentoHost::permissaoAdmin() { return *amb_.supervisor; }
