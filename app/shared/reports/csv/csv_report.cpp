/*
 * Turns report columns and rows into CSV text and writes it to a file. `text()` adds the headings,
 * then fetches one row at a time, feeding its raw values to the totals before formatting them, and
 * converts the finished string to UTF-8 once.
 */
#include "shared/reports/csv/csv_report.h"

#include "shared/reports/report_column.h"

void CsvReport::appendField(QString& line, const QString& field)
{
    bool quote = false;
    for (const QChar c : field)
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') {
            quote = true;
            break;
        }
    if (!quote) {
        line += field;
        return;
    }
    // For example, the field `a"b,c` becomes `"a""b,c"`.
    line += u'"';
    for (const QChar c : field) {
        if (c == u'"') line += u'"';
        line += c;
    }
    line += u'"';
}

namespace {
void appendLine(QString& out, const std::vector<QString>& cells, bool first = false)
{
    // The break goes before each line but the first, which is why the text ends without one.
    if (!first) out += QStringLiteral("\r\n");
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i) out += u',';
        CsvReport::appendField(out, cells[i]);
    }
}
}  // namespace

QByteArray CsvReport::text() const
{
    QString out;
    std::vector<QString> cells;
    cells.reserve(columns_.size());
    for (const auto& c : columns_) cells.push_back(c.title);
    appendLine(out, cells, true);

    ReportTotals totals(columns_);
    for (std::size_t r = 0; r < rows_.count; ++r) {
        const std::vector<QVariant> raw = rows_.row(r);
        totals.add(columns_, raw);
        cells.clear();
        // A row shorter than the columns gives a shorter line, and values beyond the last column
        // are dropped.
        for (std::size_t i = 0; i < columns_.size() && i < raw.size(); ++i) cells.push_back(columns_[i].cellText(raw[i]));
        appendLine(out, cells);
    }
    // One totalling column is enough for the extra line; with none, the accumulated totals are not
    // printed.
    bool anyTotal = false;
    for (const auto& c : columns_) anyTotal = anyTotal || c.totalizar;
    if (anyTotal) appendLine(out, totals.texts(columns_));
    return out.toUtf8();
}

QString CsvReport::generate(const QString& folder, const QDateTime& now) const
{
    const QString path = ReportFiles::path(folder, title_, ReportFiles::csvStamp(now), QStringLiteral(".csv"));
    ReportFiles::write(path, text());
    return path;
}
