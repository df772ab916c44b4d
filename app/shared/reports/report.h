#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include "shared/reports/report_column.h"

// A report as the exports see it, whatever its item type.
struct ReportContent {
    QString title;
    QString subtitle;  // the company name, empty when none
    std::vector<ReportFilter> filters;
    std::vector<ReportColumn> columns;
    ReportRows rows;
    QString observation;
    std::optional<QByteArray> logo;
    bool showLogo = false;
};

namespace ReportExport {
// Writes the CSV and hands it to the share plugin; a local save shows "Arquivo salvo com sucesso."
// over the temporary file.
QCoro::Task<void> csv(ReportContent report, ReportEnvironment env);
// Writes the A4 PDF, asks the mode and opens the file or shows its download link.
QCoro::Task<void> pdf(ReportContent report, ReportEnvironment env);
// The two halves of each: the file, written on any thread (a report of a year of sales is
// written off the UI thread), and what follows on the UI thread.
QString csvFile(const ReportContent& report, const ReportEnvironment& env);
QString pdfFile(const ReportContent& report, const ReportEnvironment& env);
QCoro::Task<void> shareCsv(QString file, QString title, ReportEnvironment env);
QCoro::Task<void> openPdf(QString file, QString title, ReportEnvironment env);
}  // namespace ReportExport

class IReport {
public:
    virtual ~IReport() = default;
    virtual QCoro::Task<void> exportarParaCsv() = 0;
    virtual QCoro::Task<void> exportarParaPdf() = 0;
};

// One export's description of a table of items of type T. Lives for one export only.
template <typename T>
class Report : public IReport {
public:
    QString title;
    QString subtitle;
    std::vector<ReportFilter> filters;
    std::vector<ReportColumn> columns;
    // Raw cell values of one item, one per column in column order.
    std::function<std::vector<QVariant>(const T&)> toRow;
    std::vector<T> data;
    std::optional<QString> observation;
    std::optional<QByteArray> logo;
    bool showLogo = false;
    ReportEnvironment environment;

    QCoro::Task<void> exportarParaCsv() override { return ReportExport::csv(content(), environment); }
    QCoro::Task<void> exportarParaPdf() override { return ReportExport::pdf(content(), environment); }

    // The rows read this report's data: it must outlive the export, which the store's action keeps.
    ReportContent content() const
    {
        ReportContent c{title, subtitle, filters, columns, {}, observation.value_or(QString()), logo, showLogo};
        c.rows.count = data.size();
        c.rows.row = [this](std::size_t i) { return toRow(data[i]); };
        return c;
    }
};

class IReportController {
public:
    virtual ~IReportController() = default;
    // The report of the current screen state; AppException with a user message when it cannot.
    virtual QCoro::Task<std::shared_ptr<IReport>> gerarReport() = 0;
};
