#pragma once

#include <optional>

#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_dto.h"
#include "shared/comprovante/comprovante_documento.h"

// The cash register's receipts: the closing report, the conference of one form of payment, a
// withdrawal or deposit, and the cancellation of one.

class ComprovanteFechamentoCaixa : public ComprovanteDocumento {
public:
    ComprovanteFechamentoCaixa(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo, FechamentoCaixaDto fechamento,
                               std::optional<QString> nomeDispositivo);
    QCoro::Task<void> build();

private:
    FechamentoCaixaDto fechamento_;
    std::optional<QString> dispositivo_;
};

// The period's operations are those of the conferred form only (the caller filters them).
class ComprovanteConferenciaDeCaixa : public ComprovanteDocumento {
public:
    ComprovanteConferenciaDeCaixa(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo, FechamentoCaixaDto fechamento,
                                  EnumFormaPagamento formaPagamento, std::optional<QString> nomeDispositivo);
    QCoro::Task<void> build();

private:
    FechamentoCaixaDto fechamento_;
    EnumFormaPagamento forma_;
    std::optional<QString> dispositivo_;
};

// A negative amount is a withdrawal; its receipt shows the amount without sign.
class ComprovanteSangriaSuprimento : public ComprovanteDocumento {
public:
    ComprovanteSangriaSuprimento(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo, double valor,
                                 std::optional<QString> observacao);
    QCoro::Task<void> build();
    QString title() const;
    QString valorDisplay() const;

private:
    double valor_;
    std::optional<QString> observacao_;
};

// Keeps the amount's sign: a cancelled withdrawal prints negative.
class ComprovanteCancelamentoSangriaSuprimento : public ComprovanteDocumento {
public:
    ComprovanteCancelamentoSangriaSuprimento(DadosEmpresaDto empresa, ImpressoraConfigDto impressora, bool logo, double valor,
                                             std::optional<QString> motivoExclusao);
    QCoro::Task<void> build();

private:
    double valor_;
    std::optional<QString> motivo_;
};
