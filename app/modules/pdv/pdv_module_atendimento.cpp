/*
 * Builds the set of callbacks through which the sale screen acts on an attendance: renaming it,
 * checking its identifier, transferring its products, closing its bill and opening the page that
 * closes several tabs. servicosAtendimentoPdv fills the set from what the injector has bound, and
 * the identifier check, the bill closing and the closing page stay unset when the service or route
 * they need is absent. The bill closing is wired in two steps whose order matters: a version over
 * the attendance service goes in first, then the tables-and-tabs service, when present, replaces
 * it.
 */
#include "modules/pdv/pdv_module_atendimento.h"

#include <QApplication>

#include "modules/operador/sessao_operador.h"
#include "modules/mesas_comandas/components/atendimento_avulso_dialog.h"
#include "modules/mesas_comandas/services/mesa_comanda_service.h"
#include "modules/mesas_comandas/transferencia_bindings.h"
#include "modules/pdv/pdv_atendimento_tipos.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/services/venda_atendimento_service.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/repositories/venda_ordem_pagamento_repository_local.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/services/venda_ordem_pagamento_service.h"
#include "shared/classes/background.h"
#include "shared/module/injector.h"
#include "shared/module/router.h"

namespace {

// Null stands for an unbound type, so callers test the pointer instead of asking the injector for
// something it does not have.
template <typename I>
std::shared_ptr<I> seLigadoAtendimentoPdv(Injector& inj)
{
    return inj.isBound<I>() ? inj.get<I>() : nullptr;
}

const QString kRotaFinalizarComandas = QStringLiteral("/mesas_comandas/finalizar_comandas");

}  // namespace

// The record arrives with emFechamento already set to the state wanted, so true asks the closing
// question and false the reopening one. An answer that is missing or negative returns nullopt
// before anything is cancelled or saved.
PdvAtendimentoServicos& ligarFechamentoConta(PdvAtendimentoServicos& s, FechamentoContaAtendimento d)
{
    // Without the attendance service nothing could store the flag, so the callback is left as it
    // was.
    if (!d.atendimentos) return s;
    auto dep = std::make_shared<FechamentoContaAtendimento>(std::move(d));
    s.updateEmFechamento = [dep](VendaAtendimentoDto registro, RespostasFechamentoConta respostas)
        -> QCoro::Task<std::optional<VendaAtendimentoDto>> {
        if (registro.emFechamento) {
            if (!respostas.confirmarFechamento) co_return std::nullopt;
            auto pergunta = respostas.confirmarFechamento();
            if (!co_await std::move(pergunta)) co_return std::nullopt;
            // Without the tables-and-tabs service no terminal is asked: the bill closes without an order.
        } else {
            if (!respostas.confirmarReabertura) co_return std::nullopt;
            auto pergunta = respostas.confirmarReabertura();
            if (!co_await std::move(pergunta)) co_return std::nullopt;
            const std::optional<QString> idVenda = registro.idVenda;
            // An attendance with no sale yet has no payment orders, so reopening goes straight to
            // saving the flag.
            if (idVenda && dep->vendas) {
                // Cancelling an order blocks, hence the background job. It is awaited before the
                // flag is saved further down, so the bill is not stored as reopened while this
                // loop is still running.
                auto cancelando = Background::run([dep, idVenda] {
                    std::optional<VendaDto> venda = dep->vendas->getById(*idVenda);
                    if (!venda) return;
                    for (VendaOrdemPagamentoDto ordem : venda->ordensPagamento) {
                        if (ordem.status != EnumStatusOrdemPagamento::pendente) continue;
                        // Raised only once a pending order is met; a sale whose orders are all
                        // settled or cancelled reopens without a canceller.
                        if (!dep->cancelarOrdemPagamento) throw AppException(QStringLiteral("O serviço de ordens de pagamento não está disponível."));
                        // The order service comes before the sale's own record. If the second of
                        // three orders throws here, the first is already stored as cancelled and
                        // is skipped on a new attempt, while the second is still pending and is
                        // tried again.
                        dep->cancelarOrdemPagamento(ordem.idOrdemPagamento);
                        ordem.status = EnumStatusOrdemPagamento::cancelada;
                        dep->vendas->atualizarVendaOrdemPagamento(*venda, ordem);
                    }
                });
                co_await std::move(cancelando);
            }
        }
        auto servico = dep->atendimentos;
        auto gravando = Background::run([servico, registro] { return servico->updateEmFechamento(registro); });
        co_return co_await std::move(gravando);
    };
    return s;
}

// An answer the screen did not supply stays unset in the result too, rather than becoming a
// wrapper around an empty function.
PerguntasFechamento perguntasFechamentoDoCaixa(RespostasFechamentoConta r)
{
    PerguntasFechamento p;
    p.confirmarFechamento = r.confirmarFechamento;
    if (auto reabrir = r.confirmarReabertura)
        p.confirmarReabertura = [reabrir](const VendaDto&) { return reabrir(); };
    if (auto escolher = r.escolherTerminal)
        p.escolherTerminal = [escolher](const std::vector<OrdemPagamentoConfigPosDto>& terminais)
            -> QCoro::Task<std::optional<OrdemPagamentoConfigPosDto>> {
            std::vector<std::shared_ptr<IDispositivoPOSVinculado>> opcoes;
            for (const auto& t : terminais) opcoes.push_back(std::make_shared<OrdemPagamentoConfigPosDto>(t));
            auto escolha = escolher(std::move(opcoes));
            const std::shared_ptr<IDispositivoPOSVinculado> escolhido = co_await std::move(escolha);
            // No choice at all gives nullopt, which is a different result from the explicit
            // ignorar() returned below.
            if (!escolhido) co_return std::nullopt;
            // Anything but a paired terminal is the dialog's own "skip" entry.
            if (const auto terminal = std::dynamic_pointer_cast<OrdemPagamentoConfigPosDto>(escolhido)) co_return *terminal;
            co_return OrdemPagamentoConfigPosDto::ignorar();
        };
    return p;
}

PdvAtendimentoServicos& ligarFechamentoContaComOrdem(PdvAtendimentoServicos& s, std::shared_ptr<MesaComandaService> mesas)
{
    // A null service keeps the callback installed earlier, which is what makes
    // ligarFechamentoConta the fallback.
    if (!mesas) return s;
    s.updateEmFechamento = [mesas](VendaAtendimentoDto registro, RespostasFechamentoConta respostas)
        -> QCoro::Task<std::optional<VendaAtendimentoDto>> {
        auto gravando = mesas->updateEmFechamento(std::move(registro), perguntasFechamentoDoCaixa(std::move(respostas)));
        co_return co_await std::move(gravando);
    };
    return s;
}

PdvAtendimentoServicos servicosAtendimentoPdv(Injector& inj)
{
    PdvAtendimentoServicos s;
    // Renaming: the tables screen's walk-in dialog in its editing mode (no number to propose).
    s.atendimentoAvulso = [](QString atual) -> QCoro::Task<QString> {
        auto pedindo = AtendimentoAvulsoDialog::show(QApplication::activeWindow(), {}, std::optional<QString>(atual));
        const QString novo = co_await std::move(pedindo);
        co_return novo;
    };
    auto atendimentos = seLigadoAtendimentoPdv<IVendaAtendimentoService>(inj);
    if (atendimentos)
        s.identificadorDisponivel = [atendimentos](const QString& identificador) {
            return atendimentos->verificaIdentificadorDisponivelAtendimentoAvulso(identificador);
        };
    s.transferirProdutos = abrirTransferenciaProdutos(inj);
    // Held weakly so that these callbacks do not prolong the operator session's life.
    std::weak_ptr<ISessaoOperador> app = seLigadoAtendimentoPdv<ISessaoOperador>(inj);
    s.verificaOperadorPodeTransferir = [app] {
        if (auto a = app.lock()) a->verificaOperadorPodeTransferirItensNoAtendimento();
    };
    FechamentoContaAtendimento fechamento;
    fechamento.atendimentos = atendimentos;
    fechamento.vendas = seLigadoAtendimentoPdv<IVendaService>(inj);
    auto ordens = std::make_shared<VendaOrdemPagamentoService>(std::make_shared<VendaOrdemPagamentoRepositoryLocal>());
    fechamento.cancelarOrdemPagamento = [ordens](int id) { ordens->removerOrdemPagamentoApi(id); };
    ligarFechamentoConta(s, std::move(fechamento));
    // Has to follow ligarFechamentoConta: both assign updateEmFechamento and the last one wins.
    ligarFechamentoContaComOrdem(s, seLigadoAtendimentoPdv<IMesaComandaService>(inj));
    if (inj.isBound<Router>()) {
        std::weak_ptr<Router> router = inj.get<Router>();
        // Offered only while the tables module mounts its closing page.
        if (auto r = router.lock(); r && r->resolves(kRotaFinalizarComandas))
            s.abrirFinalizarAtendimentos = [router] {
                auto r = router.lock();
                if (!r) return;
                // The push is passed as a parameter, not captured, because a coroutine keeps its
                // parameters in its own frame while captures stay in the lambda object, which is
                // gone after this statement.
                detach([](QCoro::Task<QVariant> aberta) -> QCoro::Task<void> { co_await std::move(aberta); }(r->push(kRotaFinalizarComandas)));
            };
    }
    return s;
}
