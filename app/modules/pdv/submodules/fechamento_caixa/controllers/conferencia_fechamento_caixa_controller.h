#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "modules/pdv/submodules/fechamento_caixa/stores/fechamento_caixa_store.h"
#include "shared/reports/report.h"

class IDadosEmpresaService;

// The conference of one form of payment of a session: its operations oldest first, as a PDF
// to share and as a printed conference.
class ConferenciaFechamentoCaixaController : public IReportController {
public:
    struct Dependencias {
        std::shared_ptr<IDadosEmpresaService> dadosEmpresa;
        // Prints the conference (session with the chosen operations, form, device name);
        // absent while no receipt layout does.
        std::function<QCoro::Task<void>(FechamentoCaixaDto sessao, EnumFormaPagamento forma, QString nomeDispositivo)> imprimir;
        // Where the report is written and how it is shared; the process-wide ones by default.
        ReportEnvironment relatorio;
    };
    struct LinhaRelatorio {
        QString data;
        QString descricao;
        QString total;
    };

    explicit ConferenciaFechamentoCaixaController(Dependencias dependencias);

    std::vector<FechamentoCaixaOperacaoItem> operacoes;
    std::shared_ptr<FechamentoCaixaStore> fechamentoCaixa;
    std::optional<EnumFormaPagamento> formaPagamento;
    QString nomeDispositivo;

    void setInfo(std::shared_ptr<FechamentoCaixaStore> sessao, EnumFormaPagamento forma, const QString& nome);
    // The report's filter lines (label, value).
    std::vector<std::pair<QString, QString>> filtrosPdf() const;
    // One row per operation, then the totals line.
    std::vector<LinhaRelatorio> linhasRelatorio() const;
    // The report cells of one operation: date and time, description (a credit card's kind and
    // instalments after two blanks), value. The operations-by-form report writes the same.
    static std::vector<QVariant> linhaRelatorio(const FechamentoCaixaOperacaoItem& op);
    // "Conferência de Caixa": date, description and amount of each operation, totalled.
    QCoro::Task<std::shared_ptr<IReport>> gerarReport() override;
    QCoro::Task<void> compartilharFechamentoCaixa();
    QCoro::Task<void> imprimirConferenciaCaixa();

private:
    void validarOperacoes() const;
    static QString descricaoOperacao(const FechamentoCaixaOperacaoItem& op);
    Dependencias deps_;
};
