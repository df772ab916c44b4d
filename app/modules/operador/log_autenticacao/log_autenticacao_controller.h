#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <qcoro/qcorotask.h>

#include "modules/operador/log_autenticacao/log_autenticacao_dto.h"

class ILogAutenticacaoService;

// "Registro de autorizações": the rows of the last "Filtrar", newest first.
class LogAutenticacaoController {
public:
    struct Filtro {
        std::optional<QDateTime> dataHoraInicial;
        std::optional<QDateTime> dataHoraFinal;
        std::optional<QString> idOperadorLogado;
        std::optional<QString> idOperadorAutorizador;
        std::optional<QString> idDispositivo;
    };
    explicit LogAutenticacaoController(std::shared_ptr<ILogAutenticacaoService> service);

    const std::vector<RegistroAutenticacaoDto>& logs() const { return logs_; }
    bool mostrarTentativasNegadas() const { return mostrarTentativasNegadas_; }
    void setMostrarTentativasNegadas(bool v) { mostrarTentativasNegadas_ = v; }

    // Replaces the rows; a failing query fails the call and leaves the list empty.
    QCoro::Task<void> load(Filtro filtro);

private:
    std::shared_ptr<ILogAutenticacaoService> service_;
    std::vector<RegistroAutenticacaoDto> logs_;
    bool mostrarTentativasNegadas_ = false;
};
