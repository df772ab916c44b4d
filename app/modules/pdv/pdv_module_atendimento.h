#pragma once

#include <functional>
#include <memory>

class Injector;
class IVendaService;
class MesaComandaService;
class VendaAtendimentoService;
struct PdvAtendimentoServicos;
struct PerguntasFechamento;
struct RespostasFechamentoConta;

// What the attendance operations use of this installation: the walk-in dialog to rename, the
// identifier check, the transfer right, the bill's closing over the attendance service and the
// closing of several tabs while its route exists. The transfer dialog joins with its screen.
PdvAtendimentoServicos servicosAtendimentoPdv(Injector& injector);

// The bill's closing flag stored through the answers: closing after "Fechar conta"; reopening
// after "Reabrir conta", cancelling the sale's pending payment orders first.
struct FechamentoContaAtendimento {
    std::shared_ptr<VendaAtendimentoService> atendimentos;
    std::shared_ptr<IVendaService> vendas;
    // Cancels one payment order at the payment-order service (blocking).
    std::function<void(int idOrdemPagamento)> cancelarOrdemPagamento;
};
PdvAtendimentoServicos& ligarFechamentoConta(PdvAtendimentoServicos& servicos, FechamentoContaAtendimento dependencias);

// With the tables-and-tabs service: the bill's closing is that service's, which also sends the
// bill to a paired payment-order terminal the operator chooses. The screen's answers adapted.
PdvAtendimentoServicos& ligarFechamentoContaComOrdem(PdvAtendimentoServicos& servicos, std::shared_ptr<MesaComandaService> mesas);
PerguntasFechamento perguntasFechamentoDoCaixa(RespostasFechamentoConta respostas);
