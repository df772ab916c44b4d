#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/classes/background.h"
#include "shared/reports/pdf/report/pdf_report.h"
#include "shared/reports/report.h"

namespace RelatorioExportacao {

// The file of a report, written where it is called (the worker).
template <typename T>
QString escrever(const Report<T>& report, bool pdf)
{
    const ReportContent c = report.content();
    return pdf ? ReportExport::pdfFile(c, report.environment) : ReportExport::csvFile(c, report.environment);
}

// The file of one export, written on the worker.
struct Arquivo {
    QString caminho, titulo;
    ReportEnvironment env;
};

// `escrita` writes the file on the worker, and only the share (CSV) or the open (PDF) runs on
// the UI thread. Busy meanwhile, idle again also on failure, whose error then reaches the caller.
inline QCoro::Task<void> entregar(std::function<Arquivo()> escrita, bool pdf, std::function<void(bool)> ocupado)
{
    ocupado(true);
    std::exception_ptr erro;
    try {
        QCoro::Task<Arquivo> escrevendo = Background::run(escrita);
        const Arquivo a = co_await std::move(escrevendo);
        QCoro::Task<void> entrega = pdf ? ReportExport::openPdf(a.caminho, a.titulo, a.env) : ReportExport::shareCsv(a.caminho, a.titulo, a.env);
        co_await std::move(entrega);
    } catch (...) {
        erro = std::current_exception();
    }
    ocupado(false);
    if (erro) std::rethrow_exception(erro);
}

// One export of a report screen: `montar` builds the Report on the worker from the rows it
// captured (a snapshot the screen no longer changes) and the file is written there.
template <typename T>
QCoro::Task<void> exportar(std::function<std::shared_ptr<Report<T>>()> montar, bool pdf, std::function<void(bool)> ocupado)
{
    std::function<Arquivo()> escrita = [montar, pdf] {
        const std::shared_ptr<Report<T>> r = montar();
        return Arquivo{escrever(*r, pdf), r->title, r->environment};
    };
    return entregar(std::move(escrita), pdf, std::move(ocupado));
}

// The export of a report screen's rows: `gerar` describes the report on the UI thread (its
// failure, a missing company, reaches the caller before anything is busy), the snapshot of the
// rows is copied into it on the worker.
template <typename T>
QCoro::Task<void> exportarLinhas(std::function<std::shared_ptr<Report<T>>()> gerar, std::shared_ptr<const std::vector<T>> linhas, bool pdf,
                                 std::function<void(bool)> ocupado)
{
    std::shared_ptr<Report<T>> modelo;
    std::exception_ptr erro;
    try {
        modelo = gerar();
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro) std::rethrow_exception(erro);
    std::function<std::shared_ptr<Report<T>>()> montar = [modelo, linhas] {
        modelo->data = *linhas;
        return modelo;
    };
    QCoro::Task<void> exportando = exportar<T>(montar, pdf, std::move(ocupado));
    co_await std::move(exportando);
}

// The PDF of a report screen's rows printed in groups, each with its own totals and then the
// "TOTAIS" of all: `gerar` describes the report on the UI thread, `agrupar` cuts the snapshot
// into the groups (header and row values) on the worker, where the file is written.
template <typename T>
QCoro::Task<void> exportarPdfAgrupado(std::function<std::shared_ptr<Report<T>>()> gerar, std::shared_ptr<const std::vector<T>> linhas,
                                      std::function<std::vector<PdfReportTableGroup>(const Report<T>&, const std::vector<T>&)> agrupar,
                                      std::optional<ReportOrientation> orientacao, std::function<void(bool)> ocupado)
{
    std::shared_ptr<Report<T>> modelo;
    std::exception_ptr erro;
    try {
        modelo = gerar();
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro) std::rethrow_exception(erro);
    std::function<Arquivo()> escrita = [modelo, linhas, agrupar, orientacao] {
        PdfReport w;
        w.title = modelo->title;
        w.subtitle = modelo->subtitle;
        w.observation = modelo->observation.value_or(QString());
        w.filters = modelo->filters;
        w.columns = modelo->columns;
        w.groups = agrupar(*modelo, *linhas);
        w.orientation = orientacao;
        w.logo = modelo->logo;
        w.showLogo = modelo->showLogo;
        const ReportEnvironment& env = modelo->environment;
        return Arquivo{w.generate(env.targetFolder(), env.currentTime()), modelo->title, env};
    };
    QCoro::Task<void> exportando = entregar(std::move(escrita), true, std::move(ocupado));
    co_await std::move(exportando);
}

}  // namespace RelatorioExportacao
