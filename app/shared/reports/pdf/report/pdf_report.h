#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "shared/reports/report_column.h"

// A run of a group heading's line, bold or not.
struct PdfReportHeadingSpan {
    QString text;
    bool bold = false;
};

// One group of a grouped table: its boxed header text and its items' raw values in print order.
struct PdfReportTableGroup {
    PdfReportTableGroup() = default;
    PdfReportTableGroup(QString h, std::vector<std::vector<QVariant>> r = {}) : header(std::move(h)), rows(std::move(r)) {}

    QString header;
    std::vector<std::vector<QVariant>> rows;
    // When set, the box prints these lines of runs (one line each, 10 pt) instead of `header`.
    std::vector<std::vector<PdfReportHeadingSpan>> headingLines;
};

// The A4 PDF of a report: the header band on page 1, the filter lines, the table (plain or
// grouped), the observation and the page number on every page. Laid out over every page first,
// then painted; rows are never split across pages.
class PdfReport {
public:
    QString title;
    QString subtitle;
    QString observation;
    std::vector<ReportFilter> filters;
    std::vector<ReportColumn> columns;
    ReportRows rows;                                        // the plain table
    std::optional<std::vector<PdfReportTableGroup>> groups; // a grouped table instead when set
    std::optional<ReportOrientation> orientation;
    std::optional<QByteArray> logo;
    bool showLogo = false;

    // `now` is the print time of the header.
    QByteArray generatePdfDocument(const QDateTime& now) const;
    // Writes "<title>yyyyMMddhhmmss.pdf" in `folder`, replacing one of that name; returns its path.
    QString generate(const QString& folder, const QDateTime& now) const;

    // The families of the two shipped faces, loaded once; the default family when missing.
    static QString fontFamily();
};
