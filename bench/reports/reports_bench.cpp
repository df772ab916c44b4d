// Exporting a 7-column report beside the plainest way to write the same cells: a loop joining
// them for CSV, and QPainter drawing them at fixed positions on as many PDF pages.
#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include "shared/reports/csv/csv_report.h"
#include "shared/reports/pdf/report/pdf_report.h"

namespace {

// All four benchmarks take their columns from here, so the reports and the plain loops work from
// the same formats. Cells are matched to columns by index: the order must stay that of the values
// in row(), seven in each.
std::vector<ReportColumn> columns()
{
    std::vector<ReportColumn> c;
    c.emplace_back(QStringLiteral("Data"), 2, ReportAlignment::center);
    c.emplace_back(QStringLiteral("Descrição"), 4, ReportAlignment::centerLeft);
    c.emplace_back(QStringLiteral("Operador"), 2, ReportAlignment::centerLeft);
    c.emplace_back(QStringLiteral("Qtd."), 1, ReportAlignment::center);
    // back() is the column just added, so each format line has to stay directly below its own
    // emplace_back.
    c.back().format(TypeFormat::formatted).total();
    c.emplace_back(QStringLiteral("Bruto"), 2, ReportAlignment::centerRight);
    c.back().format(TypeFormat::moneyWithoutSymbol).total();
    c.emplace_back(QStringLiteral("Desconto"), 2, ReportAlignment::centerRight);
    c.back().format(TypeFormat::moneyWithoutSymbol).total();
    c.emplace_back(QStringLiteral("Total"), 2, ReportAlignment::centerRight);
    c.back().format(TypeFormat::money).total();
    return c;
}

// Depends on i alone, so every run and every benchmark sees the same cells. For i = 61: minute 61
// % 60 gives "14:01", then "Venda 61", "Caixa 1", quantity 61 % 7 + 1 = 6, gross 86.25, discount
// 0.5 and total 85.75.
std::vector<QVariant> row(std::size_t i)
{
    // Runs from 10.00 to 1255.00 and starts over at row 997.
    const double bruto = 10.0 + double(i % 997) * 1.25;
    return {QStringLiteral("01/03/2024 14:%1").arg(i % 60, 2, 10, QLatin1Char('0')), QStringLiteral("Venda %1").arg(i),
            QStringLiteral("Caixa %1").arg(i % 4), double(i % 7 + 1), bruto, 0.5, bruto - 0.5};
}

// Hands over the count and the function itself; no table of cells is built here.
ReportRows rows(std::size_t n) { return {n, row}; }

void BM_CsvReport(benchmark::State& state)
{
    // Built outside the loop, so only text() is timed.
    const CsvReport csv(QStringLiteral("Vendas"), columns(), rows(std::size_t(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(csv.text());
}
BENCHMARK(BM_CsvReport)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor for the CSV: it formats and joins the cells with no quoting, header or totals row.
// row(r) is called inside the timed loop, so making the values counts towards its time.
void BM_CsvLoop(benchmark::State& state)
{
    const auto cols = columns();
    const auto n = std::size_t(state.range(0));
    for (auto _ : state) {
        QString out;
        for (std::size_t r = 0; r < n; ++r) {
            const auto raw = row(r);
            for (std::size_t i = 0; i < cols.size(); ++i) {
                // The comma goes before every cell but the first, which leaves none at the end of
                // a line.
                if (i) out += u',';
                out += TypeFormatExtension::getFormattedValue(cols[i].typeFormat, raw[i]);
            }
            out += QStringLiteral("\r\n");
        }
        benchmark::DoNotOptimize(out.toUtf8());
    }
}
BENCHMARK(BM_CsvLoop)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_PdfReport(benchmark::State& state)
{
    PdfReport pdf;
    pdf.title = QStringLiteral("Vendas");
    pdf.subtitle = QStringLiteral("Mercado Boa Vista");
    pdf.columns = columns();
    pdf.rows = rows(std::size_t(state.range(0)));
    // Taken once, so every iteration is given the same timestamp.
    const QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state) benchmark::DoNotOptimize(pdf.generatePdfDocument(now));
}
BENCHMARK(BM_PdfReport)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PdfFixed(benchmark::State& state)
{
    const auto cols = columns();
    const auto n = std::size_t(state.range(0));
    const QString family = PdfReport::fontFamily();
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        {
            // The inner block ends the document before bytes is read: the painter, declared last,
            // is destroyed first and finishes the drawing while the writer and the buffer still
            // exist.
            QPdfWriter writer(&buffer);
            // At 72 dpi one drawing unit is one point, so the widths and heights below are in
            // points, like the margins.
            writer.setResolution(72);
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(32, 32, 32, 32), QPageLayout::Point));
            QPainter p(&writer);
            QFont f(family);
            f.setPointSizeF(8);
            p.setFont(f);
            // A4 is 595 points wide; less the two margins of 32 that leaves 531, about 75.9 for
            // each of the seven columns. The report's own column widths are not used here.
            const double w = 531.0 / double(cols.size());
            double y = 0;
            for (std::size_t r = 0; r < n; ++r) {
                // Rows are 13 high, so 57 fit: the last one ends at 741 and the next would end at
                // 754. 50,000 rows take 878 pages.
                if (y + 13 > 750) {
                    writer.newPage();
                    y = 0;
                }
                const auto raw = row(r);
                for (std::size_t i = 0; i < cols.size(); ++i)
                    p.drawText(QRectF(double(i) * w, y, w, 13), Qt::AlignVCenter | Qt::AlignLeft,
                               TypeFormatExtension::getFormattedValue(cols[i].typeFormat, raw[i]));
                y += 13;
            }
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_PdfFixed)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin while being constructed;
    // offscreen lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
