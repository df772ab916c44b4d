#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "modules/conta_pagar_receber/dtos/conta_pagar_receber_dto.h"
#include "modules/nota_fiscal/nota_fiscal_erros.h"
#include "modules/pdv/components/step_nota_fiscal.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"

class StepStore;

// What one run of the finishing steps leaves behind: the record as stored, its receivables and
// which steps completed.
struct PdvPassosEstado {
    VendaDto registro;
    std::vector<ContaPagarReceberDto> contas;
    bool salvo = false;
    bool notaVinculada = false;
    bool impresso = false;
};

// The steps of finishing (or saving) a sale, for the finishing and the steppers of the screen.
struct PdvPassosFinalizacao {
    bool finalizarVenda = true;
    EnumModelo modelo = EnumModelo::NFCe;
    // The fiscal step appears only when a note is to be issued, the printing step only when the
    // receipts print by themselves.
    bool emitirNota = false;
    bool imprimir = false;
    std::function<QCoro::Task<void>()> salvar;
    StepNotaFiscal::Emissao emitir;
    StepNotaFiscal::EmissaoOffline emitirOffline;
    StepNotaFiscalTrail trail;
    std::function<QString()> uf;
    std::function<QCoro::Task<void>()> imprimirComprovantes;
};

// "Finalizar negociação" (or "Salvar negociação"), then "Emitir <model>" and "Imprimir
// comprovante" when due.
std::vector<std::shared_ptr<StepStore>> montarPassosFinalizacao(PdvPassosFinalizacao passos);
