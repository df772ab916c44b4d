#include "modules/operador/utils/permissoes_operador_utils.h"

#include "shared/exceptions/shared_exceptions.h"

namespace {

template <typename Exception>
void verificar(const PermissoesOperadorFonte& fonte, bool PermissoesDto::*flag)
{
    const std::optional<PermissoesDto> permissoes = fonte.loadPermissoes();
    if (!permissoes || fonte.operadorAdmin()) return;
    if ((*permissoes).*flag) throw Exception();
}

}  // namespace

void verificaOperadorPodeCancelar(const PermissoesOperadorFonte& fonte)
{
    verificar<OperadorNaoPodeCancelarException>(fonte, &PermissoesDto::validarCancelamentos);
}

void verificaOperadorPodeCadastrarItemComplemento(const PermissoesOperadorFonte& fonte)
{
    verificar<OperadorNaoPodeCadastrarItemComplementoException>(fonte, &PermissoesDto::validarCadastroItemComplemento);
}

void verificaOperadorPodeTransferirItensNoAtendimento(const PermissoesOperadorFonte& fonte)
{
    verificar<OperadorNaoPodeTransferirItensNoAtendimentoException>(fonte,
                                                                   &PermissoesDto::validarTransferenciaItensAtendimento);
}

void verificaReimpressaoTicket(const PermissoesOperadorFonte& fonte)
{
    verificar<OperadorNaoPodeReimprimirTicket>(fonte, &PermissoesDto::validarReimpressaoTicket);
}
