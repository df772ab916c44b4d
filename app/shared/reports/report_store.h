#pragma once

#include "shared/reports/report.h"
#include "shared/stores/observable.h"

// One export of the report `gerar` makes, with `ocupado` raised meanwhile and lowered again also
// when it fails, whose error then reaches the caller unchanged.
QCoro::Task<void> exportarComIndicador(std::function<std::shared_ptr<IReport>()> gerar, bool pdf, std::function<void(bool)> ocupado);

// Base of report controllers: the busy flag over their exports.
class ReportStore : public IReportController {
public:
    ReportStore() = default;
    ReportStore(const ReportStore&) = delete;
    ReportStore& operator=(const ReportStore&) = delete;

    Observable<bool> loadingReport{false};
    void setLoadingReport(bool value);

    // Busy while gerarReport and the export run; idle again also when they fail, whose error
    // then reaches the caller unchanged.
    QCoro::Task<void> exportarParaCsv();
    QCoro::Task<void> exportarParaPdf();

private:
    QCoro::Task<void> exportar(bool pdf);
};
