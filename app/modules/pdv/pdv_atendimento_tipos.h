#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/pdv/submodules/venda/submodules/atendimento/dtos/venda_atendimento_dto.h"

class IDispositivoPOSVinculado;
struct VendaDto;

// The three answers the bill's closing asks while it stores the new state.
struct RespostasFechamentoConta {
    // "Fechar conta": true to close.
    std::function<QCoro::Task<bool>()> confirmarFechamento;
    // "Reabrir conta" and, with a pending payment order, "Excluir ordem de pagamento": true to reopen.
    std::function<QCoro::Task<bool>()> confirmarReabertura;
    // The terminal that receives the payment order of the closed bill; the skip record to send
    // none, null when the choice was closed.
    std::function<QCoro::Task<std::shared_ptr<IDispositivoPOSVinculado>>(std::vector<std::shared_ptr<IDispositivoPOSVinculado>>)>
        escolherTerminal;
};

// What the attendance operations use of tables and tabs. Each seam is optional: the entry or key
// that needs a missing one is not offered.
struct PdvAtendimentoServicos {
    // The walk-in dialog on the current identifier: "#" + the typed text, or empty.
    std::function<QCoro::Task<QString>(QString identificadorAtual)> atendimentoAvulso;
    // Whether no other open walk-in attendance uses the identifier (blocking: off the UI thread).
    std::function<bool(const QString& identificador)> identificadorDisponivel;
    // The transfer dialog over the sale's record; true when items were moved.
    std::function<QCoro::Task<bool>(VendaDto venda)> transferirProdutos;
    // Throws OperadorNaoPodeTransferirItensNoAtendimentoException without the right.
    std::function<void()> verificaOperadorPodeTransferir;
    // Stores the attendance's new closing flag through the answers; the stored record, or none
    // when an answer gave up.
    std::function<QCoro::Task<std::optional<VendaAtendimentoDto>>(VendaAtendimentoDto atendimento, RespostasFechamentoConta respostas)>
        updateEmFechamento;
    // Opens the closing of several tabs over the sale screen, without waiting for it.
    std::function<void()> abrirFinalizarAtendimentos;
};
