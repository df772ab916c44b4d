#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QVariant>

class QDateTime;
class SharePlugin;
struct ShareServices;

// How a cell value becomes text, by index: money, moneyWithoutSymbol, formatted, text.
enum class TypeFormat { money, moneyWithoutSymbol, formatted, text };

// Alignment of a column's data and totals cells in the PDF.
enum class ReportAlignment { topLeft, topCenter, topRight, centerLeft, center, centerRight, bottomLeft, bottomCenter, bottomRight };

enum class ReportOrientation { portrait, landscape };

// One filter line under the PDF header: the label in bold, a blank, the value.
struct ReportFilter {
    QString label;
    QString value;
};

struct ReportColumn {
    using RowValue = std::function<QVariant(const QVariant&)>;

    ReportColumn(QString title, int flex, ReportAlignment alignment) : title(std::move(title)), flex(flex), alignment(alignment) {}

    QString title;
    int flex;
    ReportAlignment alignment;
    bool totalizar = false;
    // PDF only: replaces the column's totals cell, summed or not.
    std::optional<QString> customTotalizador;
    TypeFormat typeFormat = TypeFormat::text;
    // Raw value to the value formatted (an enumeration into its description); identity when empty.
    RowValue getRowValue;

    // Named-argument style setters for building columns in one expression.
    ReportColumn& total(bool on = true) { totalizar = on; return *this; }
    ReportColumn& custom(QString text) { customTotalizador = std::move(text); return *this; }
    ReportColumn& format(TypeFormat f) { typeFormat = f; return *this; }
    ReportColumn& rowValue(RowValue f) { getRowValue = std::move(f); return *this; }

    // The cell text of a raw value: getRowValue, then the format. A number format given anything
    // but a real number is the calling controller's defect: std::logic_error naming the column.
    QString cellText(const QVariant& raw) const;
    // The raw value of a totalling column as a real number; std::logic_error when not a number.
    double totalValue(const QVariant& raw) const;
};

namespace TypeFormatExtension {
// Throws std::invalid_argument when a number format gets something that is not a real number.
QString getFormattedValue(TypeFormat format, const QVariant& value);
}

// The rows of a report, whatever its item type: how many and the raw values of row i.
struct ReportRows {
    std::size_t count = 0;
    std::function<std::vector<QVariant>(std::size_t)> row;
};

// Running totals of a table: one slot per column, empty for the columns that do not total.
class ReportTotals {
public:
    explicit ReportTotals(const std::vector<ReportColumn>& columns);
    void add(const std::vector<ReportColumn>& columns, const std::vector<QVariant>& raw);
    void merge(const ReportTotals& other);
    bool hasValue() const { return any_; }
    // Formatted sums, empty texts for the columns that do not total.
    std::vector<QString> texts(const std::vector<ReportColumn>& columns) const;
    // As texts(), with each column's customTotalizador over its cell.
    std::vector<QString> pdfTexts(const std::vector<ReportColumn>& columns) const;

private:
    std::vector<std::optional<double>> slots_;
    bool any_ = false;
};

// Where and when report files are made, and how they reach the user; tests hand in their own.
struct ReportEnvironment {
    std::function<QDateTime()> now;         // local time; the current one when empty
    QString folder;                          // the temporary folder when empty
    ShareServices* services = nullptr;       // the process-wide ones when null
    SharePlugin* share = nullptr;            // SharePlugin::instance() when null

    QDateTime currentTime() const;
    QString targetFolder() const;
    ShareServices& shareServices() const;
    SharePlugin& sharePlugin() const;
};

namespace ReportFiles {
// The title lower-cased, blanks as "_", characters no file name may hold as "-", then `stamp` and
// the extension; the full path inside `folder` (checked).
QString path(const QString& folder, const QString& title, const QString& stamp, const QString& extension);
// "yyyyMMddHHmmss", 24-hour clock.
QString csvStamp(const QDateTime& when);
// "yyyyMMddhhmmss" with the hour on the 12-hour clock (01 to 12) and no marker: 14:05 and 02:05
// give the same name.
QString pdfStamp(const QDateTime& when);
// Written to a temporary file beside the target and renamed over it: a failure leaves no partial file.
void write(const QString& path, const QByteArray& bytes);
}  // namespace ReportFiles
