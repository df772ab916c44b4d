/*
 * Turns the options of one finishing run into an ordered list of steps: storing the sale, then the
 * fiscal note and the printing when their flags ask for them.
 */
#include "modules/pdv/components/pdv_finalizacao_steps.h"

#include "shared/components/dialogs/stepper_loading/step_store.h"

std::vector<std::shared_ptr<StepStore>> montarPassosFinalizacao(PdvPassosFinalizacao p)
{
    // With finalizarVenda off, the texts become "Salvar negociação", "Salvando negociação..." and
    // "Negociação salva".
    const QString palavra = QStringLiteral("Negociação");
    const QString minuscula = palavra.toLower();
    const QString rotulo = (p.finalizarVenda ? QStringLiteral("Finalizar ") : QStringLiteral("Salvar ")) + minuscula;
    const QString carregando = (p.finalizarVenda ? QStringLiteral("Finalizando ") : QStringLiteral("Salvando ")) + minuscula + QStringLiteral("...");
    const QString sucesso = palavra + (p.finalizarVenda ? QStringLiteral(" finalizada") : QStringLiteral(" salva"));
    std::vector<std::shared_ptr<StepStore>> steps;
    // Copied into the lambda because the step outlives the parameter p.
    auto salvar = p.salvar;
    steps.push_back(std::make_shared<StepStore>(
        rotulo, carregando, [salvar](StepStore&, bool) { return salvar(); }, sucesso, true));
    if (p.emitirNota)
        steps.push_back(std::make_shared<StepNotaFiscal>(p.modelo, p.emitir, p.emitirOffline, true, p.trail, p.uf));
    if (p.imprimir) steps.push_back(std::make_shared<StepImpressora>(p.imprimirComprovantes));
    return steps;
}
