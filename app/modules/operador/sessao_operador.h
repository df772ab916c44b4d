#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

#include "modules/operador/dtos/operador_dto.h"
#include "modules/operador/dtos/permissoes_dto.h"
#include "shared/stores/observable.h"

// The operator in session and what the company lets them do, for the whole run.
class ISessaoOperador {
public:
    virtual ~ISessaoOperador() = default;

    Observable<std::optional<OperadorDto>> operador;
    // As last loaded (loadPermissoes); the checks read this, not the database.
    std::optional<PermissoesDto> permissoes;

    // True for a logged-in administrator, and while nobody is logged in only as long as no
    // operator exists (then every user is the administrator).
    virtual bool operadorAdmin() const = 0;
    // True only for a logged-in attendant.
    virtual bool operadorAtendente() const = 0;
    // True while no operator is registered; false when that cannot be read.
    virtual bool semOperadores() const = 0;

    virtual QCoro::Task<void> loadPermissoes() = 0;
    // Each throws its Operador... exception when the company demands an administrator for the
    // action and the operator logged in is not one.
    virtual void verificaOperadorPodeCancelar() const = 0;
    virtual void verificaOperadorPodeCadastrarItemComplemento() const = 0;
    virtual void verificaOperadorPodeTransferirItensNoAtendimento() const = 0;
    virtual void verificaReimpressaoTicket() const = 0;
    // The highest discount percentage the operator may grant alone; reloads the permissions.
    virtual QCoro::Task<double> descontoMaximoPorOperadorCaixa() = 0;
    // False when operators exist and nobody is logged in.
    virtual QCoro::Task<bool> verificaOperadorLogado() = 0;
    // Forgets the remembered login; with `limparOperadorLogado` also the operator in session.
    virtual QCoro::Task<void> limpaInformacoesOperador(bool limparOperadorLogado = false) = 0;
    // Ends the operator's session in the store.
    void limparOperador() { operador = std::nullopt; }
};
