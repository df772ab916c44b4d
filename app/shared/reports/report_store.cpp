/*
 * Runs report exports under a busy flag, one path for controllers and one for a report made by a
 * callback. Both raise the flag, build and export inside a try, lower the flag and then rethrow
 * the stored error, so the caller sees a failure only after the flag is down.
 */
#include "shared/reports/report_store.h"

#include <exception>

void ReportStore::setLoadingReport(bool value)
{
    action([&] { loadingReport = value; });
}

QCoro::Task<void> ReportStore::exportarParaCsv() { return exportar(false); }

QCoro::Task<void> ReportStore::exportarParaPdf() { return exportar(true); }

namespace {
QCoro::Task<void> gerarEExportar(IReportController& controller, bool pdf)
{
    QCoro::Task<std::shared_ptr<IReport>> gerando = controller.gerarReport();
    // This local keeps the report alive until the export ends, which matters because a Report's
    // rows callback points back into the report itself.
    std::shared_ptr<IReport> report = co_await std::move(gerando);
    if (pdf) {
        QCoro::Task<void> exportando = report->exportarParaPdf();
        co_await std::move(exportando);
    } else {
        QCoro::Task<void> exportando = report->exportarParaCsv();
        co_await std::move(exportando);
    }
}
}  // namespace

QCoro::Task<void> ReportStore::exportar(bool pdf)
{
    setLoadingReport(true);
    std::exception_ptr error;
    try {
        QCoro::Task<void> exportando = gerarEExportar(*this, pdf);
        co_await std::move(exportando);
    } catch (...) {
        error = std::current_exception();
    }
    setLoadingReport(false);
    if (error) std::rethrow_exception(error);
}

QCoro::Task<void> exportarComIndicador(std::function<std::shared_ptr<IReport>()> gerar, bool pdf, std::function<void(bool)> ocupado)
{
    ocupado(true);
    std::exception_ptr error;
    try {
        // Called inside the try so that a failure to make the report lowers the flag too.
        std::shared_ptr<IReport> report = gerar();
        QCoro::Task<void> exportando = pdf ? report->exportarParaPdf() : report->exportarParaCsv();
        co_await std::move(exportando);
    } catch (...) {
        error = std::current_exception();
    }
    ocupado(false);
    if (error) std::rethrow_exception(error);
}
