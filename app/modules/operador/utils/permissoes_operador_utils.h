#pragma once

#include <functional>
#include <optional>

#include "modules/operador/dtos/permissoes_dto.h"

// What the permission checks read of the global state: the permissions row, reloaded at every
// check (the global store's loadPermissoes, whose read errors pass through), and whether the
// logged-in operator is an administrator (true also when nobody is logged in).
struct PermissoesOperadorFonte {
    std::function<std::optional<PermissoesDto>()> loadPermissoes;
    std::function<bool()> operadorAdmin;
};

// Each returns when the action is allowed and throws its Operador... exception when the
// company demands an administrator for it; screens then open the supervisor authorisation.
void verificaOperadorPodeCancelar(const PermissoesOperadorFonte& fonte);
void verificaOperadorPodeCadastrarItemComplemento(const PermissoesOperadorFonte& fonte);
void verificaOperadorPodeTransferirItensNoAtendimento(const PermissoesOperadorFonte& fonte);
void verificaReimpressaoTicket(const PermissoesOperadorFonte& fonte);
