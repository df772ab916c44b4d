#pragma once

#include <exception>
#include <functional>
#include <memory>

#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/classes/background.h"
#include "shared/reports/report.h"

namespace RelatorioExportacao {

// The file of a report, written where it is called (the worker).
template <typename T>
QString escrever(const Report<T>& report, bool pdf)
{
    const ReportContent c = report.content();
    return pdf ? ReportExport::pdfFile(c, report.environment) : ReportExport::csvFile(c, report.environment);
}

// One export of a report screen: `montar` builds the Report on the worker from the rows it
// captured (a snapshot the screen no longer changes), the file is written there, and only the
// share (CSV) or the open (PDF) runs on the UI thread. Busy meanwhile, idle again also on
// failure, whose error then reaches the caller.
template <typename T>
QCoro::Task<void> exportar(std::function<std::shared_ptr<Report<T>>()> montar, bool pdf, std::function<void(bool)> ocupado)
{
    ocupado(true);
    std::exception_ptr erro;
    try {
        struct Arquivo {
            QString caminho, titulo;
            ReportEnvironment env;
        };
        std::function<Arquivo()> escrita = [montar, pdf] {
            const std::shared_ptr<Report<T>> r = montar();
            return Arquivo{escrever(*r, pdf), r->title, r->environment};
        };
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

}  // namespace RelatorioExportacao
