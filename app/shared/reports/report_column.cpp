/*
 * Turns raw cell values into report text, sums the columns that total, and names and writes the
 * finished files. A cell passes through its column's converter and then the formatter, while
 * totals skip the converter and add the raw numbers as doubles. ReportTotals matches slots to
 * columns by index, so every later call needs the column list it was built from, in the same
 * order. ReportEnvironment supplies the real clock, folder and sharing objects where none are set.
 */
#include "shared/reports/report_column.h"

#include <stdexcept>

#include <QDateTime>
#include <QSaveFile>

#include "shared/exceptions/app_exception.h"
#include "shared/plugins/share_plugin.h"
#include "shared/plugins/share_services.h"
#include "shared/utils/temp_directory.h"
#include "utilvano/extensions/double_extension.h"

namespace {
bool isReal(const QVariant& v)
{
    const int id = v.metaType().id();
    return id == QMetaType::Double || id == QMetaType::Float;
}

// Wider than isReal because sums convert to double anyway: an int 3 can be totalled, but
// getFormattedValue refuses the same int under a number format.
bool isNumber(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}
}  // namespace

namespace TypeFormatExtension {

QString getFormattedValue(TypeFormat format, const QVariant& value)
{
    if (format == TypeFormat::text) return value.toString();
    if (!isReal(value))
        throw std::invalid_argument(std::string("valor de tipo ") + (value.isValid() ? value.typeName() : "nulo") +
                                    " onde se espera um número real");
    const double x = value.toDouble();
    switch (format) {
    case TypeFormat::money: return DoubleExtension::money(x);
    case TypeFormat::moneyWithoutSymbol: return DoubleExtension::moneyWithoutSymbol(x);
    case TypeFormat::formatted: return DoubleExtension::formatted(x);
    case TypeFormat::text: break;
    }
    return value.toString();
}

}  // namespace TypeFormatExtension

QString ReportColumn::cellText(const QVariant& raw) const
{
    // The converter runs even on a null raw value. An invalid result falls back to the raw value,
    // so a converter with no answer for a value leaves that value to be formatted.
    QVariant converted = getRowValue ? getRowValue(raw) : raw;
    if (!converted.isValid()) converted = raw;
    try {
        return TypeFormatExtension::getFormattedValue(typeFormat, converted);
    } catch (const std::invalid_argument& e) {
        throw std::logic_error("Coluna \"" + title.toStdString() + "\" do relatório: " + e.what());
    }
}

double ReportColumn::totalValue(const QVariant& raw) const
{
    if (!isNumber(raw))
        throw std::logic_error("Coluna \"" + title.toStdString() + "\" do relatório totaliza um valor que não é número");
    return raw.toDouble();
}

ReportTotals::ReportTotals(const std::vector<ReportColumn>& columns)
{
    slots_.reserve(columns.size());
    for (const auto& c : columns) slots_.push_back(c.totalizar ? std::optional<double>(0.0) : std::nullopt);
}

void ReportTotals::add(const std::vector<ReportColumn>& columns, const std::vector<QVariant>& raw)
{
    // A row shorter than the column list leaves the remaining sums as they were, and surplus
    // values are ignored. Columns that do not total are skipped before totalValue, so text in them
    // raises nothing.
    for (std::size_t i = 0; i < slots_.size() && i < raw.size(); ++i) {
        if (!slots_[i]) continue;
        *slots_[i] += columns[i].totalValue(raw[i]);
        // Set by the addition, not by the sum, so a total of 0 still counts as a value.
        any_ = true;
    }
}

void ReportTotals::merge(const ReportTotals& other)
{
    for (std::size_t i = 0; i < slots_.size() && i < other.slots_.size(); ++i)
        if (slots_[i] && other.slots_[i]) *slots_[i] += *other.slots_[i];
    any_ = any_ || other.any_;
}

std::vector<QString> ReportTotals::texts(const std::vector<ReportColumn>& columns) const
{
    std::vector<QString> out(slots_.size());
    // The sum is a double even when the cells were ints, so it passes the real-number check: ints
    // 2 and 3 are formatted as the double 5.
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i]) out[i] = TypeFormatExtension::getFormattedValue(columns[i].typeFormat, QVariant(*slots_[i]));
    return out;
}

std::vector<QString> ReportTotals::pdfTexts(const std::vector<ReportColumn>& columns) const
{
    std::vector<QString> out = texts(columns);
    for (std::size_t i = 0; i < out.size(); ++i)
        if (columns[i].customTotalizador) out[i] = *columns[i].customTotalizador;
    return out;
}

QDateTime ReportEnvironment::currentTime() const { return now ? now() : QDateTime::currentDateTime(); }

QString ReportEnvironment::targetFolder() const { return folder.isEmpty() ? getCustomTemporaryDirectory() : folder; }

ShareServices& ReportEnvironment::shareServices() const { return services ? *services : defaultShareServices(); }

SharePlugin& ReportEnvironment::sharePlugin() const { return share ? *share : SharePlugin::instance(); }

namespace ReportFiles {

QString csvStamp(const QDateTime& when) { return when.toString(QStringLiteral("yyyyMMddHHmmss")); }

QString pdfStamp(const QDateTime& when)
{
    // Worked out by hand because Qt's hh without an AM/PM marker is the 24-hour clock: hour 0
    // gives 12, hour 13 gives 01.
    const int h = when.time().hour() % 12;
    return when.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("%1").arg(h == 0 ? 12 : h, 2, 10, QLatin1Char('0')) +
           when.toString(QStringLiteral("mmss"));
}

QString path(const QString& folder, const QString& title, const QString& stamp, const QString& extension)
{
    QString name = title.toLower();
    for (QChar& c : name) {
        if (c.isSpace()) c = u'_';
        else if (c == u'/' || c == u'\\' || c == u':' || c.isNull()) c = u'-';
    }
    return checkedPathInside(folder, name + stamp + extension);
}

void write(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    // A short write counts as a failure. The target changes only when commit succeeds; leaving
    // before that discards the temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AppException(QStringLiteral("Não foi possível gravar \"%1\": %2").arg(path, file.errorString()));
}

}  // namespace ReportFiles
