/*
 * Generates real PDFs with PdfReport and checks them from outside, through the Poppler
 * command-line tools, which must be installed. A test takes the base report, changes the parts it
 * is about, writes it to the work directory at a fixed print time, and then reads back page count,
 * text, fonts, images or pixels. Text checks mostly rely on the order in which strings appear,
 * since that shows the layout without fixing coordinates. The sample rows are numbered and simple
 * to add up, so expected totals can be worked out by hand.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "report_test_support.h"
#include "shared/reports/pdf/report/pdf_report.h"
#include "work_dir_test.h"

using namespace reports_test;

namespace {

// Fixed so that the printed date and the file name can be compared exactly.
const QDateTime kImpressao(QDate(2024, 3, 1), QTime(14, 5, 9));

// Two of the three columns are totalled. The custom text on the money column takes the place of
// its sum in the totals row, so a test that wants to see the sum has to reset customTotalizador
// first.
std::vector<ReportColumn> colunas()
{
    ReportColumn desc(QStringLiteral("Descrição"), 3, ReportAlignment::centerLeft);
    ReportColumn qtd(QStringLiteral("Quantidade"), 1, ReportAlignment::center);
    qtd.format(TypeFormat::formatted).total();
    ReportColumn valor(QStringLiteral("Valor"), 1, ReportAlignment::centerRight);
    valor.format(TypeFormat::money).total().custom(QStringLiteral("Qtd.: 9"));
    return {desc, qtd, valor};
}

// Row 7 is "Produto 007", 1.0, 70.0. A quantity of 1 makes the quantity total equal the row count,
// and the padding keeps "Produto 001" from also matching inside a longer number.
std::vector<QVariant> linha(int i) { return {QStringLiteral("Produto %1").arg(i, 3, 10, QLatin1Char('0')), 1.0, 10.0 * i}; }

class PdfReportTest : public test_support::WorkDirTest {
protected:
    // Rows are given as a count and a function that builds the row for an index. Tests with groups
    // or rows of their own start from report(0).
    PdfReport report(std::size_t rows)
    {
        PdfReport r;
        r.title = QStringLiteral("Vendas por Produto");
        r.subtitle = QStringLiteral("Mercado Boa Vista");
        r.columns = colunas();
        r.rows = {rows, [](std::size_t i) { return linha(int(i)); }};
        return r;
    }

    // Returns the path of the generated PDF, which the helpers below take. The counter keeps the
    // kept copies apart when one test writes several reports, since QFile::copy does not
    // overwrite.
    QString write(const PdfReport& r)
    {
        const QString pdf = r.generate(workDir(), kImpressao);
        // REPORTS_SHOT_DIR keeps a copy of each PDF to look at.
        if (const QString dir = qEnvironmentVariable("REPORTS_SHOT_DIR"); !dir.isEmpty())
            QFile::copy(pdf, QStringLiteral("%1/%2_%3.pdf").arg(dir, QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name())).arg(++copies_));
        return pdf;
    }
    int copies_ = 0;

    static QString info(const QString& pdf) { return run(QStringLiteral("pdfinfo"), {pdf}); }
    // Gives -1 when pdfinfo prints no page count, for example on an unreadable file, so a
    // comparison with a real count fails.
    static int pages(const QString& pdf)
    {
        const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info(pdf));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    // Page 0 stands for the whole document; any other number limits the output to that page,
    // counted from 1. The final "-" sends the text to standard output, and -layout keeps the cells
    // of a row on one line.
    static QString text(const QString& pdf, int page = 0)
    {
        QStringList args{QStringLiteral("-layout")};
        if (page) args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
        return run(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"));
    }
    // pdfimages -list prints two heading lines before its entries, hence the 2 taken off: a PDF
    // without images gives 0.
    static int images(const QString& pdf)
    {
        return int(run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(u'\n', Qt::SkipEmptyParts).size()) - 2;
    }
};

// Enough rows to need three pages, with filters and an observation, to check what appears once,
// what appears on each page and what comes last.
TEST_F(PdfReportTest, PlainReportOverThreePages)
{
    PdfReport r = report(130);
    r.filters = {{QStringLiteral("Período: "), QStringLiteral("01/03/2024 até 31/03/2024")},
                 {QStringLiteral("Dispositivo: "), QStringLiteral("Caixa 2")}};
    r.observation = QStringLiteral("Valores sem descontos.");
    const QString pdf = write(r);
    // The name is the title in lower case with underscores, followed by the print time with the
    // hour on a 12-hour clock: 14:05:09 becomes 020509, while the page itself prints 14:05.
    EXPECT_EQ(QFileInfo(pdf).fileName(), QStringLiteral("vendas_por_produto20240301020509.pdf"));
    ASSERT_EQ(pages(pdf), 3);
    // Qt writes the page box in whole points.
    EXPECT_TRUE(info(pdf).contains(QRegularExpression(QStringLiteral("Page size: +595(\\.28)? x 84(1\\.89|2) pts \\(A4\\)"))))
        << info(pdf).toStdString();

    // Only the two shipped faces, embedded as subsets.
    QStringList faces;
    // The first two lines are pdffonts' headings. In the rest, the first field is the font name,
    // and what precedes a "+" is the subset tag: ABCDEF+LiberationSans-Bold is reduced to
    // LiberationSans-Bold.
    for (const QString& l : run(QStringLiteral("pdffonts"), {pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2))
        faces << l.section(u' ', 0, 0).section(u'+', -1);
    // A face may be embedded more than once and in any order, so the names are made unique and
    // sorted before comparing.
    faces.removeDuplicates();
    faces.sort();
    EXPECT_EQ(faces, (QStringList{QStringLiteral("LiberationSans"), QStringLiteral("LiberationSans-Bold")}));

    const QString all = text(pdf);
    const QString first = text(pdf, 1);
    for (const QString& s : {QStringLiteral("Mercado Boa Vista"), QStringLiteral("Vendas por Produto"),
                             QStringLiteral("Data de impressão: 01/03/2024 14:05"), QStringLiteral("Período: 01/03/2024 até 31/03/2024"),
                             QStringLiteral("Dispositivo: Caixa 2")})
        EXPECT_TRUE(first.contains(s)) << s.toStdString();
    // Counted over the whole document: neither the title nor the column heading is repeated on
    // pages 2 and 3.
    EXPECT_EQ(all.count(QStringLiteral("Vendas por Produto")), 1);
    EXPECT_EQ(all.count(QStringLiteral("Descrição")), 1);
    // Top to bottom, the print date comes before the filters and the filters before the table.
    EXPECT_LT(first.indexOf(QStringLiteral("Data de impressão")), first.indexOf(QStringLiteral("Período:")));
    EXPECT_LT(first.indexOf(QStringLiteral("Dispositivo:")), first.indexOf(QStringLiteral("Descrição")));

    // Rows in order, never lost or repeated across the page breaks; every page numbered.
    qsizetype at = 0;
    // Each search starts where the previous name was found, so a name out of order is not found
    // and gives -1, which fails the assertion even for the first row, where at is 0.
    for (int i = 0; i < 130; ++i) {
        const qsizetype next = all.indexOf(QStringLiteral("Produto %1").arg(i, 3, 10, QLatin1Char('0')), at);
        ASSERT_GT(next, at - 1) << i;
        at = next;
    }
    // Trimming drops blank lines and the form feed that pdftotext puts after a page, which leaves
    // the page number as the last line.
    for (int p = 1; p <= 3; ++p) {
        const QStringList lines = text(pdf, p).trimmed().split(u'\n');
        EXPECT_EQ(lines.last().trimmed(), QString::number(p));
    }
    // Totals row: the sum of the count, the custom text over the money sum; then the observation.
    const QString last = text(pdf, 3);
    const QRegularExpression totals(QStringLiteral("130\\s+Qtd\\.: 9"));
    EXPECT_TRUE(totals.match(last).hasMatch()) << last.toStdString();
    // The money column would add up to 10 x (0 + ... + 129) = 83850; the custom text must replace
    // that sum, not stand beside it.
    EXPECT_FALSE(last.contains(QStringLiteral("83.850,00")));
    EXPECT_GT(last.indexOf(QStringLiteral("Valores sem descontos.")), last.indexOf(QStringLiteral("Qtd.: 9")));
}

// Without rows there is no totals row either, so even the custom text stays out.
TEST_F(PdfReportTest, WithoutRowsTheTableIsItsHeadingAlone)
{
    const QString pdf = write(report(0));
    EXPECT_EQ(pages(pdf), 1);
    const QString t = text(pdf);
    EXPECT_TRUE(t.contains(QStringLiteral("Descrição")));
    EXPECT_FALSE(t.contains(QStringLiteral("Qtd.: 9")));
    EXPECT_FALSE(t.contains(QStringLiteral("R$")));
}

TEST_F(PdfReportTest, GroupedLandscapeWithGroupTotalsAndTheTotalsBanner)
{
    PdfReport r = report(0);
    r.title = QStringLiteral("Contas a Receber");
    r.orientation = ReportOrientation::landscape;
    // Without the custom text the money sums are printed, which the expected strings below depend
    // on.
    r.columns[2].customTotalizador.reset();
    // The first group adds up to 10 + 20 = 30 over two rows, the last to 30 over one, and the
    // whole report to 60 over three. The middle group is empty and gets no totals of its own.
    r.groups = std::vector<PdfReportTableGroup>{
        {QStringLiteral("Cliente: Ana Souza"), {linha(1), linha(2)}},
        {QStringLiteral("Cliente: Bruno Lima"), {}},
        {QStringLiteral("Cliente: Carla Dias"), {linha(3)}},
    };
    const QString pdf = write(r);
    EXPECT_TRUE(info(pdf).contains(QRegularExpression(QStringLiteral("84(1\\.89|2) x 595(\\.28)? pts")))) << info(pdf).toStdString();
    const QString t = text(pdf).simplified();
    // simplified() also turns the no-break space after "R$" into a blank.
    auto money = [](const char* v) { return QStringLiteral("R$ ") + QString::fromUtf8(v); };
    // Group A with its totals, B with its heading only, C, then the overall totals under the banner.
    const QStringList order = {QStringLiteral("Cliente: Ana Souza"), QStringLiteral("Produto 001"), QStringLiteral("Produto 002"),
                               QStringLiteral("2 ") + money("30,00"), QStringLiteral("Cliente: Bruno Lima"),
                               QStringLiteral("Cliente: Carla Dias"), QStringLiteral("Produto 003"),
                               QStringLiteral("1 ") + money("30,00"), QStringLiteral("TOTAIS"), QStringLiteral("3 ") + money("60,00")};
    // Starting at -1 makes the first search begin at 0. After a miss the position stays put, so
    // one missing string does not make the following ones fail with it.
    qsizetype at = -1;
    for (const QString& s : order) {
        const qsizetype next = t.indexOf(s, at + 1);
        EXPECT_GT(next, at) << s.toStdString() << "\n" << t.toStdString();
        if (next > at) at = next;
    }
    // One column heading for each of the three groups, the empty one included, and one for the
    // overall totals.
    EXPECT_EQ(t.count(QStringLiteral("Descrição")), 4);

    // No totalling column: no group totals and no banner.
    for (auto& c : r.columns) c.totalizar = false, c.customTotalizador.reset();
    // Both the flag and the custom text have been cleared, so no column has anything left to
    // total.
    EXPECT_FALSE(text(write(r)).contains(QStringLiteral("TOTAIS")));
}

// A logo that is switched off, empty or undecodable is left out, and the report is still produced
// with its title.
TEST_F(PdfReportTest, LogoOnlyWhenAskedAndDecodable)
{
    QImage logo(64, 32, QImage::Format_RGB32);
    logo.fill(QColor(0x56, 0x45, 0xAC));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    // The last case begins with a valid PNG signature but has no image after it, so a check of the
    // first bytes would not be enough to reject it.
    struct Case {
        const char* name;
        bool show;
        std::optional<QByteArray> bytes;
        int images;
    } cases[] = {
        {"logo", true, png, 1},
        {"not asked", false, png, 0},
        {"no bytes", true, QByteArray(), 0},
        {"garbage", true, QByteArray("\x89PNG\r\n\x1a\n garbage", 17), 0},
    };
    for (const auto& c : cases) {
        PdfReport r = report(2);
        r.showLogo = c.show;
        r.logo = c.bytes;
        const QString pdf = write(r);
        EXPECT_EQ(images(pdf), c.images) << c.name;
        EXPECT_TRUE(text(pdf).contains(QStringLiteral("Vendas por Produto"))) << c.name;
    }
}

// One row wraps over several lines, one is taller than a page and one is short. The short one
// shows that output goes on after the cut.
TEST_F(PdfReportTest, LongCellsWrapAndARowTallerThanAPageIsCut)
{
    PdfReport r = report(0);
    const QString longo = QStringLiteral("palavra ").repeated(40);
    const QString enorme = QStringLiteral("linha\n").repeated(400);
    // The function captures both strings by reference, so they have to live until write() has
    // generated the report.
    r.rows = {3, [&](std::size_t i) {
                  return std::vector<QVariant>{i == 0 ? longo : i == 1 ? enorme : QStringLiteral("fim"), 1.0, 1.0};
              }};
    const QString pdf = write(r);
    // The oversized row must not spill over page after page: its 400 lines are cut, and the last
    // row still lands on page 3.
    EXPECT_EQ(pages(pdf), 3);
    const QString t = text(pdf);
    // Wrapping may break the text between words but must not lose any of the forty.
    EXPECT_EQ(t.count(QStringLiteral("palavra")), 40);
    EXPECT_TRUE(text(pdf, 3).contains(QStringLiteral("fim")));
}

TEST_F(PdfReportTest, EvenRowsAreShadedUnderAPlainHeading)
{
    const QString pdf = write(report(4));
    const QString prefix = pathOf(QStringLiteral("page"));
    // At 72 dots per inch one pixel is one point, so the coordinates below are page points. With
    // -singlefile the output is prefix.png, without a page number added.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), QStringLiteral("-f"),
                                     QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, prefix});
    const QImage page(prefix + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    // Down a line inside the first column, from the top of the table: the colour of each row.
    QStringList runs;
    // Dark pixels count as rules, and the exact grey and white as backgrounds. Other shades, such
    // as blended edges, are skipped, and equal neighbours collapse into one run.
    for (int y = 100; y < 220; ++y) {
        const QColor c = page.pixelColor(300, y);
        const QString kind = c.lightness() < 80 ? QStringLiteral("rule") : c == QColor(224, 224, 224) ? QStringLiteral("grey")
                             : c == Qt::white ? QStringLiteral("white") : QString();
        if (kind.isEmpty() || (!runs.isEmpty() && runs.last() == kind)) continue;
        runs << kind;
    }
    // Rules are removed after the collapsing, not before: white, rule, white has to stay two white
    // runs, or two areas with the same background would merge into one.
    runs.removeAll(QStringLiteral("rule"));
    ASSERT_GE(runs.size(), 6) << runs.join(u' ').toStdString();
    // Just the first six runs are compared, so what follows further down the page is left open.
    EXPECT_EQ(runs.mid(0, 6), (QStringList{QStringLiteral("white"), QStringLiteral("white"), QStringLiteral("grey"),
                                           QStringLiteral("white"), QStringLiteral("grey"), QStringLiteral("white")}))
        << runs.join(u' ').toStdString();
}

}  // namespace
