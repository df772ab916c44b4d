#pragma once

#include <exception>
#include <functional>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/operador/log_autenticacao/log_autenticacao_dto.h"
#include "modules/pdv/submodules/venda/dtos/desconto_dto.h"

// What a discount asks of the screen it is given on: the discount dialog and the supervisor.
// The sale page and the payment page each give one over their own window; tests script theirs.
class IPdvDescontoUi {
public:
    virtual ~IPdvDescontoUi() = default;
    // The dialog over a copy of `dto`: the edited and validated record, or nothing when cancelled.
    virtual QCoro::Task<std::optional<DescontoDto>> informarDesconto(DescontoDto dto) = 0;
    virtual QCoro::Task<bool> solicitarPermissaoAdmin(QString detalhes, QString mensagem, EnumTipoAutenticacao tipo) = 0;
};

// What the discount checks read of the global state, anew at every check.
struct PdvDescontoServicos {
    // True when nobody is logged in or the operator is an administrator.
    std::function<bool()> operadorAdmin;
    // The largest percentage the operator may give alone (100 when unchecked); reloads the
    // permission flags.
    std::function<QCoro::Task<double>()> descontoMaximo;
};
