#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "modules/operador/dtos/operador_dto.h"
#include "shared/dtos/base_dto_fields.h"

// The kind of action that asked for an administrator; stored as its position.
enum class EnumTipoAutenticacao {
    descontoItem = 0,
    descontoVenda,
    cancelamentoItem,
    cancelamentoVenda,
    cancelamentoOperacaoVenda,
    cancelamentoOperacaoSangria,
    cancelamentoOperacaoSuprimento,
    abrirGaveta,
    cancelamentoTaxaObrigatoria,
    cancelamentoFormaPagamento,
    reimpressaoTicket,
    transferenciaDeItensNoAtendimento,
    limiteConsumo,
    cadastrarItemComplemento,
    proximaAutenticacao,
};

namespace TipoAutenticacao {
// The text the log page shows (empty for proximaAutenticacao).
QString descricao(EnumTipoAutenticacao tipo);
// "EnumTipoAutenticacao.<name>".
QString toString(EnumTipoAutenticacao tipo);
// The kind with that stored number; otherwise writes the failure to the message log and throws
// ErroEnumException ("Erro ao converter valores.").
EnumTipoAutenticacao getByValue(std::optional<qint64> value);
}  // namespace TipoAutenticacao

// One request for an administrator's authorisation, stamped with the device that asked.
struct LogAutenticacaoDto : ISincTriggerDto {
    BaseDtoFields base;
    QString idOperadorLogado;
    std::optional<QString> idOperadorAutorizador;
    std::optional<QString> detalhes;
    EnumTipoAutenticacao tipoAutenticacao = EnumTipoAutenticacao::descontoItem;
    bool autorizada = false;

    // A new row of this device; id and creation time come when it is saved.
    static LogAutenticacaoDto novo(const std::optional<QString>& detalhes, const QString& idOperadorLogado,
                                   EnumTipoAutenticacao tipo);
};

// One line of the log page. The operators carry what the page shows only: never a password.
struct RegistroAutenticacaoDto {
    BaseDtoFields base;
    OperadorDto operadorLogado;
    std::optional<OperadorDto> operadorAutorizador;
    QString nomeDispositivo;
    bool autorizada = false;
    std::optional<QString> detalhes;
    EnumTipoAutenticacao tipoAutenticacao = EnumTipoAutenticacao::descontoItem;
};

// The filters of the log page; every value travels as a bound argument.
struct FiltroRegistrosAutenticacao {
    std::optional<QDateTime> dataHoraInicial;
    std::optional<QDateTime> dataHoraFinal;
    std::optional<QString> idOperadorLogado;
    std::optional<QString> idOperadorAutorizador;
    std::optional<QString> idDispositivo;
    bool mostrarTentativasNegadas = false;
};
