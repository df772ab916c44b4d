#pragma once

#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "shared/reports/report_column.h"

// The table of a report as RFC 4180 text: headings, one line per row, a totals line when a column
// totals; "\r\n" between lines and none after the last; UTF-8 without a byte-order mark.
class CsvReport {
public:
    CsvReport(QString title, std::vector<ReportColumn> columns, ReportRows rows)
        : title_(std::move(title)), columns_(std::move(columns)), rows_(std::move(rows))
    {
    }

    QByteArray text() const;
    // Writes "<title>yyyyMMddHHmmss.csv" in `folder`, replacing one of that name; returns its path.
    QString generate(const QString& folder, const QDateTime& now) const;

    // A field quoted when it holds ",", '"', CR or LF, with inner quotes doubled.
    static void appendField(QString& line, const QString& field);

private:
    QString title_;
    std::vector<ReportColumn> columns_;
    ReportRows rows_;
};
