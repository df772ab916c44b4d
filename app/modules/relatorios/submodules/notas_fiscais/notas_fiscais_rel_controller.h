#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/nota_fiscal/dtos/nota_fiscal_linha_dto.h"
#include "shared/reports/report.h"
#include "modules/relatorios/components/relatorio_linha.h"
#include "shared/stores/observable.h"

class IConfigComprovantesService;
class IDadosEmpresaService;
class INotaFiscalRepositoryLocal;

// The report's orderings, in the order of the filter panel's options.
enum class EnumNotasFiscaisOrdenacao { porData = 0, porNumSerie = 1 };

// "Notas fiscais de vendas": the notes of the last filtering, their count and total, and the
// report of them.
class NotasFiscaisRelController : public IReportController {
public:
    NotasFiscaisRelController(std::shared_ptr<INotaFiscalRepositoryLocal> notas, std::shared_ptr<IDadosEmpresaService> empresa,
                              std::shared_ptr<IConfigComprovantesService> comprovantes, ReportEnvironment ambiente = {});
    NotasFiscaisRelController(const NotasFiscaisRelController&) = delete;
    NotasFiscaisRelController& operator=(const NotasFiscaisRelController&) = delete;

    // The rows of the last filtering, replaced whole: the screen and the exports keep the list they
    // were given (`snapshot`) instead of copying a year of notes on the UI thread.
    class Linhas {
    public:
        using Lista = std::shared_ptr<const std::vector<NotaFiscalLinhaDto>>;
        const std::vector<NotaFiscalLinhaDto>& items() const { return *lista_(); }
        size_t size() const { return items().size(); }
        Lista snapshot() const { return lista_.peek(); }
        void set(Lista lista) { lista_ = std::move(lista); }

    private:
        Observable<Lista> lista_{std::make_shared<const std::vector<NotaFiscalLinhaDto>>()};
    };
    Linhas notasFiscais;
    Observable<bool> loading{false};
    Observable<bool> gerandoRelatorio{false};
    Observable<bool> filtrado{false};
    int qtdNotasFiscais() const;
    // Every row whatever its situation; plain addition.
    double valorTotalNotasFiscais() const;

    void setLoading(bool value);
    void setNotasFiscais(std::vector<NotaFiscalLinhaDto> notas);
    void setGerandoRelatorio(bool value);
    void setFiltrado();

    // Keeps the values for the report, replaces the rows; `filtrado` is set and `loading`
    // cleared also when the query fails, whose error reaches the caller unchanged.
    QCoro::Task<void> filtrar(bool ascendente, std::optional<QDateTime> dataHoraInicial, std::optional<QDateTime> dataHoraFinal,
                              std::optional<EnumModelo> modelo, std::optional<EnumSituacaoNotaFiscal> situacao,
                              EnumNotasFiscaisOrdenacao ordenacao);
    // The query, run on the worker by `filtrar`.
    static std::vector<NotaFiscalLinhaDto> getNotaFiscalPeriodo(INotaFiscalRepositoryLocal& notas, const std::optional<QDateTime>& inicio,
                                                           const std::optional<QDateTime>& fim, std::optional<EnumSituacaoNotaFiscal> situacao,
                                                           bool ascendente, std::optional<EnumModelo> modelo,
                                                           EnumNotasFiscaisOrdenacao ordenacao);

    QCoro::Task<std::shared_ptr<IReport>> gerarReport() override;
    QCoro::Task<void> exportarParaCsv();
    QCoro::Task<void> exportarParaPdf();

    // The badge's colour: the 600 shade of green, red, orange, yellow or grey; invalid for a
    // situation that shows no badge (in processing, or none).
    static QColor corSituacao(std::optional<EnumSituacaoNotaFiscal> situacao);
    // The painted row: "NFC-e Núm/Série: 1234/1" with the badge and the value (red when
    // cancelled) over the calendar and "dd/MM/yyyy HH:mm".
    static RelatorioLinha linhaTela(const NotaFiscalLinhaDto& nota);

    // The PDF filter lines of the last filtering.
    std::vector<ReportFilter> getFiltrosPdf() const;
    QString toString() const;

private:
    QCoro::Task<void> exportar(bool pdf);

    std::shared_ptr<INotaFiscalRepositoryLocal> notas_;
    std::shared_ptr<IDadosEmpresaService> empresa_;
    std::shared_ptr<IConfigComprovantesService> comprovantes_;
    ReportEnvironment ambiente_;
    std::optional<DadosEmpresaDto> empresaCache_;
    std::optional<QDateTime> inicio_, fim_;
    std::optional<EnumSituacaoNotaFiscal> situacao_;
    std::optional<EnumModelo> modelo_;
};
