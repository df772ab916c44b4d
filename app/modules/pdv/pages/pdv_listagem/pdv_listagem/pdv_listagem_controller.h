#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/base_centralizada/dtos/dispositivo_cliente_dto.h"
#include "modules/administrativo/config_comprovantes/dtos/config_comprovantes_dto.h"
#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/cliente/dtos/cliente_dto.h"
#include "modules/operador/dtos/operador_dto.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "shared/reports/report.h"
#include "shared/stores/observable.h"

class IVendaService;

// The payments of one list row, summed per form: each group's description, its count when above
// one and its sum. `total` is what the groups add up to.
struct ResumoPagamentoVenda {
    struct Grupo {
        QString descricao;
        int quantidade = 0;
        double valor = 0;
        QString texto() const;
    };
    std::vector<Grupo> grupos;
    double total = 0;

    // The groups' texts joined by `separador` (" + " in the list, "\r\n" in the report).
    QString texto(const QString& separador) const;
    // The stored forms and amounts are parallel lists; the change comes off the cash payments
    // in equal parts unless the user cancelled the sale. Pieces are paired up to the shorter
    // list, and a pair whose form or amount does not parse is skipped.
    static ResumoPagamentoVenda of(const VendaSimpleDto& venda);
};

namespace VendaSimpleDisplay {
// "001.57".
QString codigoVendaDisplay(const VendaSimpleDto& venda);
// "(mesa 4)", "(comanda 12)", "(avulso João)" for an attendance; empty otherwise.
QString tipoVendaDisplay(const VendaSimpleDto& venda);
// Deleted, or cancelled by the user.
bool cancelada(const VendaSimpleDto& venda);
}  // namespace VendaSimpleDisplay

// The sales list's store: the rows of the last search, their total and the report of them.
class PdvListagemController {
public:
    struct Ambiente {
        std::function<std::optional<DadosEmpresaDto>()> dadosEmpresa;
        std::function<ConfigComprovantesDto()> configComprovantes;
        ReportEnvironment report;
        // Where the query runs; on the caller's thread when empty.
        std::function<QCoro::Task<std::vector<VendaSimpleDto>>(std::function<std::vector<VendaSimpleDto>()>)> emSegundoPlano;
    };

    PdvListagemController(std::shared_ptr<IVendaService> vendas, Ambiente ambiente);
    PdvListagemController(const PdvListagemController&) = delete;
    PdvListagemController& operator=(const PdvListagemController&) = delete;

    Observable<bool> filtrando{false};
    Observable<bool> gerandoRelatorio{false};
    ObservableList<VendaSimpleDto> vendas;
    double valorTotalNegociacoes() const { return valorTotalNegociacoes_(); }

    QCoro::Task<void> filtrar(std::optional<QDateTime> inicio, std::optional<QDateTime> fim, std::optional<ClienteDto> cliente,
                              std::optional<OperadorDto> operador, EnumVendaSituacao situacao,
                              std::optional<DispositivoClienteDto> dispositivo, std::optional<QString> identificador);
    QCoro::Task<void> exportarParaCsv();
    QCoro::Task<void> exportarParaPdf();
    void setFiltrando(bool value);
    void setGerandoRelatorio(bool value);

    std::shared_ptr<Report<VendaSimpleDto>> gerarReport() const;
    std::vector<ReportFilter> filtros() const;
    QString toString() const;

    // The cells of one report row: number, date, customer, payments (text), total.
    static std::vector<QVariant> linhaRelatorio(const VendaSimpleDto& venda);

private:
    QCoro::Task<void> exportar(bool pdf);

    std::shared_ptr<IVendaService> vendas_;
    Ambiente ambiente_;
    Computed<double> valorTotalNegociacoes_;
    std::optional<QDateTime> inicio_, fim_;
    std::optional<ClienteDto> cliente_;
    std::optional<OperadorDto> operador_;
    std::optional<DispositivoClienteDto> dispositivoFiltrado_;
    QString situacao_;
};

// "Período: " of the list reports: both ends, only the end ("até "), only the start ("a partir de ").
std::optional<ReportFilter> filtroPeriodoRelatorio(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim);
