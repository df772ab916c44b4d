/*
 * Pins down, byte for byte where possible, how report columns turn values into text, how the CSV
 * text is built, how report files are named and written, and which sharing steps follow an export.
 * The tests start with a single cell, go on to a whole CSV and its file on disk, and end with the
 * busy flag that ReportStore keeps around an export. Table-driven cases share two helpers: one
 * wraps literal rows as ReportRows, the other turns an AppException into its message. Tests that
 * write files run in the fixture's work folder with a fixed clock, so the full file names can be
 * written out in the expectations.
 */
#include <stdexcept>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include "report_test_support.h"
#include "shared/exceptions/app_exception.h"
#include "shared/reports/csv/csv_report.h"
#include "shared/reports/report_store.h"
#include "work_dir_test.h"

using namespace reports_test;

namespace {

struct Item {
    QString descricao;
    double valor;
    // Feeds the column titled Situação: 1 reads "Paga" and adds 1 to that column's total, while 0
    // reads "Aberta" and adds nothing.
    int quantidade;
};

// An afternoon hour is needed here because it tells the two stamps apart: 14:05:09 is 140509 in a
// CSV name and 020509 in a PDF name.
const QDateTime kTarde(QDate(2024, 3, 1), QTime(14, 5, 9));

ReportRows rowsOf(const std::vector<std::vector<QVariant>>& rows)
{
    // The lambda keeps its own copy of the rows, so the result stays valid after a braced
    // temporary passed by the caller is gone. The index is not checked; callers must stay below
    // the count.
    return {rows.size(), [rows](std::size_t i) { return rows[i]; }};
}

QString messageOf(const std::function<void()>& f)
{
    // AppException alone is turned into text. A std::logic_error or any other exception passes
    // through and fails the test, so a programming error cannot be mistaken for a message meant
    // for the user.
    try {
        f();
    } catch (const AppException& e) {
        return e.message();
    }
    // A marker rather than an empty string, so that "nothing was thrown" differs from "thrown with
    // an empty message".
    return QStringLiteral("<no error>");
}

TEST(ReportFormat, CellTextsByFormat)
{
    const QString nbsp(QChar(0x00A0));
    // The cases fix the rounding and grouping rules: formatted keeps at most three decimals and
    // drops trailing zeros (0.12345 gives "0,123", 12.0 gives "12"), money has two decimals, and
    // text leaves the number ungrouped with a point.
    struct Case {
        TypeFormat format;
        QVariant value;
        QString text;
    } cases[] = {
        {TypeFormat::money, 1234.5, QStringLiteral("R$") + nbsp + QStringLiteral("1.234,50")},
        {TypeFormat::moneyWithoutSymbol, 1234.5, QStringLiteral("1.234,50")},
        {TypeFormat::moneyWithoutSymbol, 0.0, QStringLiteral("0,00")},
        {TypeFormat::formatted, 1234.5, QStringLiteral("1.234,5")},
        {TypeFormat::formatted, 12.0, QStringLiteral("12")},
        {TypeFormat::formatted, 0.12345, QStringLiteral("0,123")},
        {TypeFormat::text, 7, QStringLiteral("7")},
        {TypeFormat::text, 1234.5, QStringLiteral("1234.5")},
        {TypeFormat::text, QStringLiteral("Açaí, 500 ml"), QStringLiteral("Açaí, 500 ml")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypeFormatExtension::getFormattedValue(c.format, c.value), c.text) << c.value.toString().toStdString();
}

TEST(ReportFormat, NumberFormatsRefuseWhatIsNotARealNumberNamingTheColumn)
{
    // An integer, a numeric-looking string and a null are each refused: the money format wants a
    // real number and does not convert one by itself. A controller that passes a count must
    // convert it first.
    for (const QVariant& bad : {QVariant(3), QVariant(QStringLiteral("3,5")), QVariant()}) {
        ReportColumn c(QStringLiteral("Valor"), 1, ReportAlignment::centerRight);
        c.format(TypeFormat::money);
        try {
            c.cellText(bad);
            ADD_FAILURE() << "accepted " << bad.toString().toStdString();
        } catch (const std::logic_error& e) {
            // The quotes around the title are part of the check, so the message has to name the
            // column and not merely contain the word.
            EXPECT_NE(std::string(e.what()).find("\"Valor\""), std::string::npos) << e.what();
        }
    }
    // The value is checked after getRowValue: a count converted to a real number is fine.
    ReportColumn qtd(QStringLiteral("Qtd."), 1, ReportAlignment::center);
    // The integer 3 would be refused as in the loop above, but rowValue makes it 3.0 before the
    // check and it prints as "3".
    qtd.format(TypeFormat::formatted).rowValue([](const QVariant& v) { return QVariant(v.toDouble()); });
    EXPECT_EQ(qtd.cellText(3), QStringLiteral("3"));
    // A getRowValue that yields nothing leaves the raw value.
    ReportColumn status(QStringLiteral("Situação"), 1, ReportAlignment::center);
    // For 2 the lambda returns a null QVariant, so the cell falls back to the raw value and shows
    // "2" instead of going blank.
    status.rowValue([](const QVariant& v) { return v.toInt() == 1 ? QVariant(QStringLiteral("Finalizado")) : QVariant(); });
    EXPECT_EQ(status.cellText(1), QStringLiteral("Finalizado"));
    EXPECT_EQ(status.cellText(2), QStringLiteral("2"));
}

std::vector<ReportColumn> colunasVenda()
{
    ReportColumn desc(QStringLiteral("Descrição"), 3, ReportAlignment::centerLeft);
    ReportColumn valor(QStringLiteral("Valor"), 1, ReportAlignment::centerRight);
    // The custom text is there to show that the CSV leaves it out: its total line carries the sum
    // in this column, not "Qtd.: 9".
    valor.format(TypeFormat::moneyWithoutSymbol).total().custom(QStringLiteral("Qtd.: 9"));
    ReportColumn status(QStringLiteral("Situação"), 1, ReportAlignment::center);
    // Totals use the raw value, never getRowValue.
    status.total().rowValue([](const QVariant& v) { return QVariant(v.toInt() ? QStringLiteral("Paga") : QStringLiteral("Aberta")); });
    return {desc, valor, status};
}

TEST(CsvReportText, ByteExactCases)
{
    ReportColumn a(QStringLiteral("A"), 1, ReportAlignment::centerLeft);
    ReportColumn b(QStringLiteral("B"), 1, ReportAlignment::centerLeft);
    ReportColumn soma(QStringLiteral("Valor"), 1, ReportAlignment::centerRight);
    soma.format(TypeFormat::moneyWithoutSymbol).total();
    // Lines are joined by CRLF with none after the last. A total line appears once a column asks
    // for totals, even with no rows, and columns without a total leave an empty cell in it. A cell
    // is quoted when it holds a comma, a quote, a line feed or a carriage return, and inner quotes
    // are doubled. In the last case 1234.5 + 0.5 + 10 gives "1.245,00" and the raw 1 + 0 + 1 gives
    // 2.
    struct Case {
        const char* name;
        std::vector<ReportColumn> columns;
        std::vector<std::vector<QVariant>> rows;
        QByteArray csv;
    } cases[] = {
        {"no rows, no totals", {a, b}, {}, "A,B"},
        {"no rows, a totalling column", {a, soma}, {}, "A,Valor\r\n,\"0,00\""},
        {"quoting",
         {a, b},
         {{QStringLiteral("x,y"), QStringLiteral("diz \"oi\"")}, {QStringLiteral("linha\nnova"), QStringLiteral("cr\rx")}},
         "A,B\r\n\"x,y\",\"diz \"\"oi\"\"\"\r\n\"linha\nnova\",\"cr\rx\""},
        {"totals sum raw values and ignore the custom text", colunasVenda(),
         {{QStringLiteral("Pão"), 1234.5, 1}, {QStringLiteral("Leite"), 0.5, 0}, {QStringLiteral("Café"), 10.0, 1}},
         "Descrição,Valor,Situação\r\nPão,\"1.234,50\",Paga\r\nLeite,\"0,50\",Aberta\r\nCafé,\"10,00\",Paga\r\n,\"1.245,00\",2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvReport(QStringLiteral("t"), c.columns, rowsOf(c.rows)).text(), c.csv) << c.name;
}

class ReportFilesTest : public test_support::WorkDirTest {};

TEST_F(ReportFilesTest, CsvReadsBackCellByCellWithPythonsCsvModule)
{
    const std::vector<std::vector<QVariant>> rows = {
        {QStringLiteral("Açúcar \"refinado\", 1 kg"), 1234.5, 1},
        {QStringLiteral("duas\r\nlinhas"), -2.0, 0},
        {QStringLiteral(" espaços "), 0.125, 1},
    };
    const QString path = CsvReport(QStringLiteral("Vendas"), colunasVenda(), rowsOf(rows)).generate(workDir(), kTarde);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file must begin directly with the header text; a UTF-8 byte order mark would end up
    // inside the first column's name when read back.
    EXPECT_FALSE(f.read(3).startsWith("\xEF\xBB\xBF"));
    // An independent parser does the reading, so an error in the writer's quoting cannot be hidden
    // by a matching one in a reader. With newline='' the CRLF inside a cell survives, and
    // strict=True makes malformed quoting fail the script, which yields empty output and stops the
    // test at the size check.
    const QString json = run(QStringLiteral("python3"),
                             {QStringLiteral("-c"), QStringLiteral("import csv,json,sys\n"
                                                                   "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                                                   "    print(json.dumps(list(csv.reader(f, strict=True))))"),
                              path});
    const QJsonArray read = QJsonDocument::fromJson(json.toUtf8()).array();
    const QString nbsp(QChar(0x00A0));
    // Header, three rows and the total line make five. The total is taken from the raw numbers:
    // 1234.5 - 2 + 0.125 = 1232.625, shown as "1.232,63". The cell for 0.125 is rounded by itself
    // to "0,13". A negative amount has a no-break space after its minus sign.
    const std::vector<QStringList> expected = {
        {QStringLiteral("Descrição"), QStringLiteral("Valor"), QStringLiteral("Situação")},
        {QStringLiteral("Açúcar \"refinado\", 1 kg"), QStringLiteral("1.234,50"), QStringLiteral("Paga")},
        {QStringLiteral("duas\r\nlinhas"), QStringLiteral("-") + nbsp + QStringLiteral("2,00"), QStringLiteral("Aberta")},
        {QStringLiteral(" espaços "), QStringLiteral("0,13"), QStringLiteral("Paga")},
        {QString(), QStringLiteral("1.232,63"), QStringLiteral("2")},
    };
    ASSERT_EQ(read.size(), qsizetype(expected.size())) << json.toStdString();
    for (std::size_t r = 0; r < expected.size(); ++r) {
        const QJsonArray line = read[qsizetype(r)].toArray();
        ASSERT_EQ(line.size(), expected[r].size()) << r;
        for (qsizetype c = 0; c < line.size(); ++c) EXPECT_EQ(line[c].toString(), expected[r][c]) << r << "," << c;
    }
}

TEST_F(ReportFilesTest, NamesFromTitleAndClock)
{
    // The title is lower-cased, spaces become underscores, and slash, backslash and colon become
    // hyphens; accents stay. CSV stamps use the 24-hour clock and PDF stamps the 12-hour one, so
    // 00:30 and 12:30 both give 123000 in a PDF name while the CSV names differ.
    struct Case {
        QString title;
        QTime time;
        QString csv, pdf;
    } cases[] = {
        {QStringLiteral("Conferência de Caixa"), QTime(14, 5, 9), QStringLiteral("conferência_de_caixa20240301140509.csv"),
         QStringLiteral("conferência_de_caixa20240301020509.pdf")},
        {QStringLiteral("Negociações"), QTime(0, 30, 0), QStringLiteral("negociações20240301003000.csv"),
         QStringLiteral("negociações20240301123000.pdf")},
        {QStringLiteral("Negociações"), QTime(12, 30, 0), QStringLiteral("negociações20240301123000.csv"),
         QStringLiteral("negociações20240301123000.pdf")},
        // Characters no file name may hold stay inside the folder.
        {QStringLiteral("../Vendas: A/B\\C"), QTime(9, 0, 0), QStringLiteral("..-vendas-_a-b-c20240301090000.csv"),
         QStringLiteral("..-vendas-_a-b-c20240301090000.pdf")},
    };
    for (const auto& c : cases) {
        const QDateTime when(QDate(2024, 3, 1), c.time);
        EXPECT_EQ(ReportFiles::path(workDir(), c.title, ReportFiles::csvStamp(when), QStringLiteral(".csv")),
                  QDir(workDir()).filePath(c.csv));
        EXPECT_EQ(ReportFiles::path(workDir(), c.title, ReportFiles::pdfStamp(when), QStringLiteral(".pdf")),
                  QDir(workDir()).filePath(c.pdf));
    }
    // With no stamp and no extension, the title ".." would resolve to the parent folder, so path
    // refuses it with an AppException instead of returning it.
    EXPECT_NE(messageOf([&] { ReportFiles::path(workDir(), QStringLiteral(".."), QString(), QString()); }), QStringLiteral("<no error>"));
}

TEST_F(ReportFilesTest, SameSecondReplacesTheFileAndAFailedWriteLeavesNoPartialFile)
{
    ReportColumn a(QStringLiteral("A"), 1, ReportAlignment::centerLeft);
    const QString first = CsvReport(QStringLiteral("R"), {a}, rowsOf({{QStringLiteral("um")}})).generate(workDir(), kTarde);
    const QString second = CsvReport(QStringLiteral("R"), {a}, rowsOf({{QStringLiteral("dois")}})).generate(workDir(), kTarde);
    // Names carry seconds and no counter, so a second export with the same title and clock gives
    // the same path and its content takes the place of the first.
    EXPECT_EQ(first, second);
    EXPECT_EQ(platform_test::readFile(second), QByteArray("A\r\ndois"));

    // A controller defect half-way through writes nothing.
    ReportColumn v(QStringLiteral("Valor"), 1, ReportAlignment::centerRight);
    v.format(TypeFormat::money);
    // The first row, 1.0, is fine and the second, the integer 2, is refused by the money format,
    // so the failure comes after some of the text could already have been built.
    EXPECT_THROW(CsvReport(QStringLiteral("S"), {v}, rowsOf({{1.0}, {2}})).generate(workDir(), kTarde), std::logic_error);
    // The pattern matches the lower-cased title "s" with anything after it, which covers the final
    // name as well as a leftover with a suffix added. Files from the title "R" above do not match.
    EXPECT_EQ(QDir(workDir()).entryList({QStringLiteral("s*")}, QDir::Files | QDir::Hidden), QStringList());
    // The folder cannot be written: the error names the file.
    EXPECT_TRUE(messageOf([&] { ReportFiles::write(pathOf(QStringLiteral("nao/existe.csv")), "x"); })
                    .startsWith(QStringLiteral("Não foi possível gravar")));
}

std::shared_ptr<Report<Item>> relatorio(ReportEnvironment env, std::vector<Item> data)
{
    auto r = std::make_shared<Report<Item>>();
    r->title = QStringLiteral("Vendas do Dia");
    r->subtitle = QStringLiteral("Mercado Boa Vista");
    r->columns = colunasVenda();
    // The values must come in the order of colunasVenda: description, amount, then quantity for
    // the status column.
    r->toRow = [](const Item& i) { return std::vector<QVariant>{i.descricao, i.valor, i.quantidade}; };
    r->data = std::move(data);
    r->environment = std::move(env);
    return r;
}

TEST_F(ReportFilesTest, CsvShareSteps)
{
    // The export first writes this file into the report folder; sharing then works from it. The
    // saved-file notice is expected to carry this path, not the destination picked in the dialog.
    const QString tmp = QDir(workDir()).filePath(QStringLiteral("vendas_do_dia20240301140509.csv"));
    const QString destino = pathOf(QStringLiteral("salvo.csv"));
    struct Case {
        const char* name;
        // No value stands for closing the mode dialog without choosing, which ends the export
        // without an error, as a cancelled save and a failed upload do.
        std::optional<EnumSharingMode> mode;
        QString savePath;
        std::optional<QString> link;
        QStringList snackBar;
    } cases[] = {
        {"saved locally", EnumSharingMode::SO, destino, std::nullopt, {tmp}},
        {"save dialog cancelled", EnumSharingMode::SO, QString(), std::nullopt, {}},
        {"download link", EnumSharingMode::AWS, QString(), QStringLiteral("https://s3/x.csv"), {}},
        {"upload failed", EnumSharingMode::AWS, QString(), std::nullopt, {}},
        {"dismissed", std::nullopt, QString(), std::nullopt, {}},
    };
    for (const auto& c : cases) {
        ScriptedShare share;
        share.ui.modes.push_back(c.mode);
        share.ui.savePaths.push_back(c.savePath);
        share.uploader.link = c.link;
        auto r = relatorio(share.environment(workDir(), kTarde), {{QStringLiteral("Pão"), 2.5, 1}});
        concluir(r->exportarParaCsv());
        EXPECT_EQ(share.ui.filesSaved, c.snackBar) << c.name;
        EXPECT_EQ(share.ui.linksShown, c.link ? QStringList{*c.link} : QStringList()) << c.name;
        EXPECT_EQ(platform_test::readFile(tmp), QByteArray("Descrição,Valor,Situação\r\nPão,\"2,50\",Paga\r\n,\"2,50\",1")) << c.name;
        if (!c.savePath.isEmpty()) EXPECT_EQ(platform_test::readFile(c.savePath), platform_test::readFile(tmp));
        if (c.link) EXPECT_EQ(share.uploader.names, QStringList{QStringLiteral("Vendas do Dia")});
    }
    ScriptedShare semJanela;
    // Without a window the question cannot be asked, and that is an error, unlike a dialog the
    // user dismissed.
    semJanela.ui.context = false;
    auto r = relatorio(semJanela.environment(workDir(), kTarde), {});
    EXPECT_EQ(messageOf([&] { concluir(r->exportarParaCsv()); }), QStringLiteral("Não foi possível solicitar o modo de compartilhamento."));
}

TEST_F(ReportFilesTest, PdfShareSteps)
{
    const QString pdf = QDir(workDir()).filePath(QStringLiteral("vendas_do_dia20240301020509.pdf"));
    struct Case {
        const char* name;
        bool context;
        std::optional<EnumSharingMode> mode;
        std::optional<QString> link;
        // The answer the fake opener gives. When it is false the export still counts as done: the
        // "no reader" case expects no error and the same open attempt.
        bool opens;
        QString error;
        QList<QUrl> opened;
        QStringList links;
    } cases[] = {
        {"no window", false, EnumSharingMode::SO, std::nullopt, true,
         QStringLiteral("Não foi possível solicitar o modo de compartilhamento."), {}, {}},
        {"dismissed", true, std::nullopt, std::nullopt, true, QStringLiteral("<no error>"), {}, {}},
        {"download link", true, EnumSharingMode::AWS, QStringLiteral("https://s3/x.pdf"), true, QStringLiteral("<no error>"), {},
         {QStringLiteral("https://s3/x.pdf")}},
        {"no link", true, EnumSharingMode::AWS, std::nullopt, true, QStringLiteral("<no error>"), {}, {}},
        {"opened", true, EnumSharingMode::SO, std::nullopt, true, QStringLiteral("<no error>"), {QUrl::fromLocalFile(pdf)}, {}},
        // No viewer: "Salvar como" is offered (declined here) and the file's place is said.
        {"no reader", true, EnumSharingMode::SO, std::nullopt, false, QStringLiteral("<no error>"), {QUrl::fromLocalFile(pdf)}, {}},
    };
    for (const auto& c : cases) {
        ScriptedShare share;
        share.ui.context = c.context;
        share.ui.modes.push_back(c.mode);
        share.uploader.link = c.link;
        share.urls.result = c.opens;
        // Removing the file first means that each case has to write its own PDF for the check
        // below to pass.
        QFile::remove(pdf);
        auto r = relatorio(share.environment(workDir(), kTarde), {{QStringLiteral("Pão"), 2.5, 1}});
        EXPECT_EQ(messageOf([&] { concluir(r->exportarParaPdf()); }), c.error) << c.name;
        // Holds for the "no window" case too: the PDF is written before the sharing mode is asked
        // for, so it exists even when the export ends in an error.
        EXPECT_TRUE(platform_test::readFile(pdf).startsWith("%PDF-")) << c.name;
        EXPECT_EQ(share.urls.opened, c.opened) << c.name;
        EXPECT_EQ(share.ui.linksShown, c.links) << c.name;
        EXPECT_EQ(share.ui.documentsShown, c.links.isEmpty() ? QStringList() : QStringList{QStringLiteral("Vendas do Dia")}) << c.name;
    }
}

// A report controller over a scripted report.
class Controller : public ReportStore {
public:
    std::shared_ptr<IReport> report;
    bool falha = false;
    QCoro::Task<std::shared_ptr<IReport>> gerarReport() override
    {
        // The co_return below makes this a coroutine, so the exception is stored in the task and
        // comes out where it is awaited, not at the call itself.
        if (falha) throw AppException(QStringLiteral("Nenhum registro para exportar."));
        co_return std::shared_ptr<IReport>(report);
    }
};

class ProbeReport : public IReport {
public:
    // Not owned. The controller holds this report through a shared pointer and must outlive each
    // export, since step reads its flag.
    Controller* owner = nullptr;
    bool fail = false;
    std::vector<bool> seen;
    QCoro::Task<void> exportarParaCsv() override { return step(); }
    QCoro::Task<void> exportarParaPdf() override { return step(); }

private:
    QCoro::Task<void> step()
    {
        // The flag is recorded before the possible throw, so a failing export is seen as busy as
        // well.
        seen.push_back(owner->loadingReport.peek());
        if (fail) throw AppException(QStringLiteral("Disco cheio."));
        co_return;
    }
};

TEST(ReportStoreTest, BusyOnlyWhileExportingAndErrorsPassUnchanged)
{
    Controller c;
    auto probe = std::make_shared<ProbeReport>();
    probe->owner = &c;
    c.report = probe;
    EXPECT_FALSE(c.loadingReport.peek());
    concluir(c.exportarParaCsv());
    concluir(c.exportarParaPdf());
    EXPECT_EQ(probe->seen, (std::vector<bool>{true, true}));
    EXPECT_FALSE(c.loadingReport.peek());

    probe->fail = true;
    EXPECT_EQ(messageOf([&] { concluir(c.exportarParaPdf()); }), QStringLiteral("Disco cheio."));
    EXPECT_FALSE(c.loadingReport.peek());
    // The probe is still set to fail, so getting this message instead of "Disco cheio." shows that
    // the export stopped at gerarReport and never reached the report. The flag has to drop on this
    // path too.
    c.falha = true;
    EXPECT_EQ(messageOf([&] { concluir(c.exportarParaCsv()); }), QStringLiteral("Nenhum registro para exportar."));
    EXPECT_FALSE(c.loadingReport.peek());
}

}  // namespace
