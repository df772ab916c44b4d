/*
 * Generates DANFE files from the sample notes and checks the finished PDF from outside, with
 * command-line tools that read back its text, page sizes, fonts and codes. Each layout test
 * changes fields of a parsed note, runs `gerar`, and compares what the tools report with those
 * fields. The coroutine is run to its end inside `gerar`, and its failure is thrown again there,
 * so tests can treat generation as an ordinary call. The tools pdftotext, pdfinfo, pdftoppm,
 * pdffonts and zbarimg must be on the path.
 */
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "danfe_amostras.h"
#include "fiskaro/src/nfe/icms.h"
#include "shared/danfe/danfe.h"
#include "shared/danfe/danfe_componentes.h"
#include "shared/danfe/danfe_format.h"
#include "shared/exceptions/app_exception.h"
#include "work_dir_test.h"

namespace {

// Blocks until the tool ends, for at most 120 seconds. A tool that cannot be started also fails
// the wait, so a missing program shows up under its name.
QByteArray executar(const QString& programa, const QStringList& argumentos)
{
    QProcess p;
    p.start(programa, argumentos);
    EXPECT_TRUE(p.waitForFinished(120000)) << programa.toStdString();
    return p.readAllStandardOutput();
}

// Turns the outcome into a text that can be compared. Just AppException is caught; any other type
// goes on to the test framework and fails the test. The placeholder lets a test demand some error
// without fixing its wording.
QString erroDe(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AppException& e) {
        return e.message();
    }
    return QStringLiteral("(sem erro)");
}

// `DanfeFormat::money` puts this character in front of the figure, and `texto` turns it into a
// plain blank so that expected texts can be typed normally.
const QChar kNbsp(0x00A0);

// waitFor never returns for a task that failed before it first suspended; the failure is carried
// out of the coroutine instead.
QCoro::Task<void> aguardar(QCoro::Task<QString> tarefa, QString& caminho, std::exception_ptr& erro)
{
    // Whatever happens inside, this outer task finishes normally, which is what `waitFor` needs.
    // Results go out through references, so the caller's variables must live until the wait is
    // over.
    try {
        caminho = co_await std::move(tarefa);
    } catch (...) {
        erro = std::current_exception();
    }
}

}  // namespace

// Every test gets the work folder of the base class, where the generated files and the rendered
// page pictures go.
class DanfeTest : public test_support::WorkDirTest {
protected:
    QString gerar(const Danfe& d)
    {
        QString caminho;
        std::exception_ptr erro;
        QCoro::waitFor(aguardar(d.generate(), caminho, erro));
        // Thrown only after the wait has returned, so the original exception, with its type and
        // message, reaches `erroDe`.
        if (erro) std::rethrow_exception(erro);
        // DANFE_PAGINAS=<folder> keeps a copy of each page set for looking at.
        if (const QString pasta = qEnvironmentVariable("DANFE_PAGINAS"); !pasta.isEmpty()) {
            const QString nome = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
            // QFile::copy refuses to overwrite, so a copy from an earlier run has to go first. The
            // counter is raised here and only read in the line below, so both name the same file,
            // ending in -1 for the first PDF of a test.
            QFile::remove(QDir(pasta).filePath(nome + QStringLiteral("-%1.pdf").arg(++copias_)));
            QFile::copy(caminho, QDir(pasta).filePath(nome + QStringLiteral("-%1.pdf").arg(copias_)));
        }
        return caminho;
    }
    // The framework makes a new fixture for each test, so the count starts at zero again and the
    // test name keeps the copies apart.
    int copias_ = 0;
    // pdftotext -layout of one page (0: all), no-break spaces as blanks.
    QString texto(const QString& pdf, int pagina = 0)
    {
        QStringList args{QStringLiteral("-layout")};
        // First and last page are set to the same number to get just that page; without the
        // options the tool prints the whole document.
        if (pagina > 0) args << QStringLiteral("-f") << QString::number(pagina) << QStringLiteral("-l") << QString::number(pagina);
        args << pdf << QStringLiteral("-");
        return QString::fromUtf8(executar(QStringLiteral("pdftotext"), args)).replace(kNbsp, QLatin1Char(' '));
    }
    // Each page's size in points.
    QList<QSizeF> paginas(const QString& pdf)
    {
        // With a page range pdfinfo prints one numbered size line per page, the form the pattern
        // below expects; without it there would be a single "Page size" line. Pages past 999 would
        // not be listed.
        const QString info = QString::fromUtf8(executar(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                                                 QStringLiteral("-l"), QStringLiteral("999"), pdf}));
        QList<QSizeF> out;
        static const QRegularExpression re(QStringLiteral("Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts"));
        for (auto it = re.globalMatch(info); it.hasNext();) {
            const auto m = it.next();
            out << QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
        }
        return out;
    }
    // What zbarimg reads on page `pagina` rendered at 300 dpi.
    QStringList simbolos(const QString& pdf, int pagina = 1)
    {
        // With -singlefile the picture is named exactly prefix plus .png, without a page number,
        // so the path given to zbarimg is known beforehand. A later call overwrites it.
        const QString prefixo = QDir(workDir()).filePath(QStringLiteral("pagina"));
        executar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                              QStringLiteral("-f"), QString::number(pagina), QStringLiteral("-l"), QString::number(pagina), pdf, prefixo});
        const QString saida = QString::fromUtf8(
            executar(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), prefixo + QStringLiteral(".png")}));
        // The raw output has one decoded symbol per line, so a test comparing the whole list also
        // proves that there is no further code on the page.
        return saida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

TEST_F(DanfeTest, FormatsAndMasks)
{
    EXPECT_EQ(DanfeFormat::money(1234.5), kNbsp + QStringLiteral("1.234,50"));
    EXPECT_EQ(DanfeFormat::money(0), kNbsp + QStringLiteral("0,00"));
    // Only the leading sign is fixed here, not the rest of the negative form.
    EXPECT_TRUE(DanfeFormat::money(-2).startsWith(QLatin1Char('-')));
    EXPECT_EQ(DanfeFormat::date(QDateTime(QDate(2026, 1, 5), QTime(9, 8, 7)), false), QStringLiteral("05/01/2026"));
    // Without the second argument the time is printed too; `false` above leaves the date alone.
    EXPECT_EQ(DanfeFormat::date(QDateTime(QDate(2026, 1, 5), QTime(9, 8, 7))), QStringLiteral("05/01/2026 09:08:07"));
    EXPECT_EQ(DanfeFormat::numeroNota(QStringLiteral("4567")), QStringLiteral("000004567"));
    const struct {
        QString valor, esperado;
    } casos[] = {{QStringLiteral("11222333000299"), QStringLiteral("11.222.333/0002-99")},
                 {QStringLiteral("12345678909"), QStringLiteral("123.456.789-09")},
                 {QStringLiteral("123.456.789-0912"), QStringLiteral("123.456.789-09")}};  // 13 digits: the CPF form
    for (const auto& c : casos) EXPECT_EQ(Mask::cnpjOrCpf(c.valor), c.esperado) << c.valor.toStdString();
    EXPECT_NE(erroDe([] { Mask::cpf(QStringLiteral("1234")); }), QStringLiteral("(sem erro)"));
}

TEST_F(DanfeTest, ModelPicksTheLayoutAndTheFileIsReplacedWhole)
{
    Danfe d;
    d.nfe = danfe_amostras::nfe();
    const QString chave = d.nfe.infNFe->chaveAcesso();
    const QString esperado = QDir(pathOf(QStringLiteral("temp"))).filePath(QStringLiteral("NFe") + chave + QStringLiteral("-via-consumidor.pdf"));
    // A link planted under the name is replaced, not written through.
    const QString alvo = pathOf(QStringLiteral("fora.txt"));
    // Opening for writing creates an empty file, which is closed as soon as the temporary is gone.
    // Its size of 0 is checked after generation to show that nothing was written through the link.
    QFile(alvo).open(QIODevice::WriteOnly);
    QDir().mkpath(pathOf(QStringLiteral("temp")));
    // Fatal, because without the link in place the checks below would pass without testing the
    // replacement.
    ASSERT_TRUE(QFile::link(alvo, esperado));
    EXPECT_EQ(QFileInfo(gerar(d)).absoluteFilePath(), QFileInfo(esperado).absoluteFilePath());
    EXPECT_FALSE(QFileInfo(esperado).isSymLink());
    EXPECT_EQ(QFileInfo(alvo).size(), 0);
    QFile f(esperado);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");

    // The empty text stands for a note without any `ide` block, which must be refused like an
    // unknown model.
    for (const QString& mod : {QStringLiteral("57"), QString()}) {
        Danfe x;
        x.nfe = danfe_amostras::nfce();
        if (mod.isEmpty()) x.nfe.infNFe->ide.reset();
        else x.nfe.infNFe->ide->mod = mod;
        EXPECT_EQ(erroDe([&] { gerar(x); }), QStringLiteral("Modelo não implementado."));
        // The components are also built one by one, outside the generator, so that the model check
        // of each is tested and not just the first one reached.
        DanfeTema tema(false, 18, nullptr);
        const DanfeContexto contexto{x, tema, 500, 1, 1};
        EXPECT_EQ(erroDe([&] { DanfeCabecalho(contexto).build(); }), QStringLiteral("Modelo não implementado."));
        EXPECT_EQ(erroDe([&] { DanfeItens(contexto).build(); }), QStringLiteral("Modelo não implementado."));
        EXPECT_EQ(erroDe([&] { DanfeTotais(contexto).build(); }), QStringLiteral("Modelo não implementado."));
        EXPECT_EQ(erroDe([&] { DanfeInformacoesDocumento(contexto).build(); }), QStringLiteral("Modelo não implementado."));
        EXPECT_EQ(erroDe([&] { DanfeRodape(contexto).build(); }), QStringLiteral("Modelo não implementado."));
    }
    // A recipient CPF short of its mask fails the generation; nothing is left in the folder.
    Danfe curto;
    curto.nfe = danfe_amostras::nfce();
    curto.nfe.infNFe->dest->CPF = QStringLiteral("123");
    // Removes the file of the first part, so that the folder is empty before the failing run and a
    // count of 0 proves that no partial file stayed behind.
    QFile::remove(esperado);
    EXPECT_NE(erroDe([&] { gerar(curto); }), QStringLiteral("(sem erro)"));
    EXPECT_EQ(QDir(pathOf(QStringLiteral("temp"))).entryList(QDir::Files).size(), 0);
}

TEST_F(DanfeTest, A4PrintsTheDocumentsOwnValues)
{
    Danfe d;
    d.nfe = danfe_amostras::nfe();
    // A reference into `d`, so the edits below reach the generator. They are made after signing
    // and parsing and concern the print alone.
    fiskaro::InfNFe& inf = *d.nfe.infNFe;
    inf.ide->natOp = QStringLiteral("DEVOLUCAO DE COMPRA");
    inf.transp->modFrete = QStringLiteral("1");
    inf.transp->transporta = fiskaro::Transporta(QStringLiteral("11444777000161"), QStringLiteral("TRANSPORTES RAPIDOS"), QStringLiteral("123"),
                                                 QStringLiteral("RUA A 1"), QStringLiteral("CAMPINAS"), QStringLiteral("SP"));
    // Deliberately not the sum of the items, so the printed total can only come from this field.
    inf.total->ICMSTot->vNF = QStringLiteral("77.70");
    fiskaro::Prod& p = *inf.det[0].prod;
    // Gross is 2.5 x 10.00 = 25.00; less 1.00 discount and plus 0.50 freight the net is 24.50.
    // `vProd` still holds the sample's 9.00, so the printed gross has to be worked out from
    // quantity and price.
    p.qCom = QStringLiteral("2.5000");
    p.vUnCom = QStringLiteral("10.00");
    p.vDesc = QStringLiteral("1.00");
    p.vFrete = QStringLiteral("0.50");
    auto icms = std::make_shared<fiskaro::Icms00>();
    icms->orig = QStringLiteral("0");
    icms->CST = QStringLiteral("00");
    icms->modBC = QStringLiteral("3");
    icms->vBC = QStringLiteral("100.00");
    icms->pICMS = QStringLiteral("18.00");
    icms->vICMS = QStringLiteral("18.00");
    inf.det[0].imposto->ICMS = fiskaro::Icms(icms);
    inf.infAdic = fiskaro::InfAdic();
    // The line break leaves no gap in the expected print, "Linha 1Linha 2 PIX", and the empty
    // remark set below must add nothing visible before PIX.
    inf.infAdic->infCpl = QStringLiteral("Linha 1\nLinha 2\t");
    inf.infAdic->obsCont.resize(2);
    inf.infAdic->obsCont[0].xTexto = QString();
    inf.infAdic->obsCont[1].xTexto = QStringLiteral("PIX");
    d.protocolo = fiskaro::InfProt();
    d.protocolo->nProt = QStringLiteral("135260000000777");
    d.protocolo->dhRecbto = QStringLiteral("2026-01-05T10:01:02-03:00");

    const QString pdf = gerar(d);
    const QList<QSizeF> tamanhos = paginas(pdf);
    ASSERT_EQ(tamanhos.size(), 1);
    // A4 in points: 210 mm is 595.28 and 297 mm is 841.89. The half point leaves room for rounding
    // in the file.
    EXPECT_NEAR(tamanhos[0].width(), 595.28, 0.5);
    EXPECT_NEAR(tamanhos[0].height(), 841.89, 0.5);
    // Runs of blanks and line breaks shrink to one blank, so an expected text may span
    // neighbouring columns or lines.
    const QString t = texto(pdf).simplified();
    // The expected time is converted to the machine's own zone, as the print is, so the test holds
    // wherever it runs.
    const QString recebimento =
        QDateTime::fromString(QStringLiteral("2026-01-05T10:01:02-03:00"), Qt::ISODate).toLocalTime().toString(QStringLiteral("dd/MM/yy HH:mm:ss"));
    for (const QString& s : {QStringLiteral("PÁGINA 1 de 1"), QStringLiteral("DEVOLUCAO DE COMPRA"), QStringLiteral("1 - Destinatário (FOB)"),
                             QStringLiteral("TRANSPORTES RAPIDOS"), QStringLiteral("11.444.777/0001-61"), QStringLiteral("CAMPINAS"),
                             QStringLiteral("TOTAL: R$ 77,70"), QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"),
                             QStringLiteral("INFORMAÇÕES COMPLEMENTARES"), QStringLiteral("Linha 1Linha 2 PIX"), QStringLiteral("Nº 000000003"),
                             QStringLiteral("11.222.333/0001-81"), QStringLiteral("135260000000777 ") + recebimento,
                             // QTD., unit, gross, discount, net, then the ICMS00 group's BC, value and rate.
                             QStringLiteral("2,5 10,00 25,00 1,00 24,50 100,00 18,00 18,00")})
        EXPECT_TRUE(t.contains(s)) << s.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("Venda de mercadoria de terceiros")));
    EXPECT_FALSE(t.contains(QStringLiteral("COMPLEMEMTARES")));
    // Items without an ICMS group of figures show zeros.
    EXPECT_TRUE(t.contains(QStringLiteral("18,90 0,00 18,90 0,00 0,00 0,00"))) << t.toStdString();
    // The barcode must decode to the access key, and it must be the page's only symbol.
    EXPECT_EQ(simbolos(pdf), QStringList{inf.chaveAcesso()});
    // The shipped stand-ins of Times.
    const QString fontes = QString::fromUtf8(executar(QStringLiteral("pdffonts"), {pdf}));
    EXPECT_TRUE(fontes.contains(QStringLiteral("LiberationSerif-Bold"))) << fontes.toStdString();
    // The blank after the name matters: it matches the regular face, where the bare name would
    // also match the bold one.
    EXPECT_TRUE(fontes.contains(QStringLiteral("LiberationSerif "))) << fontes.toStdString();
}

TEST_F(DanfeTest, A4RowsFlowOverPagesWithoutHeaderOrFooter)
{
    Danfe d;
    d.nfe = danfe_amostras::nfe(80);
    // Item 41 gets a description of several lines, so that rows of unequal height take part in the
    // page breaks.
    d.nfe.infNFe->det[40].prod->xProd = QStringLiteral("DESCRICAO MUITO LONGA ").repeated(12).trimmed();
    const QString pdf = gerar(d);
    const int n = static_cast<int>(paginas(pdf).size());
    // On a single page the loop over the following pages would check nothing, so this is fatal.
    ASSERT_GE(n, 2);
    const QString primeira = texto(pdf, 1);
    EXPECT_TRUE(primeira.contains(QStringLiteral("PÁGINA 1 de %1").arg(n)));
    EXPECT_TRUE(primeira.contains(QStringLiteral("RESERVADO AO FISCO")));
    QString resto;
    for (int i = 2; i <= n; ++i) {
        const QString pagina = texto(pdf, i);
        // Texts of the heading, the table head, the footer and the receipt slip, which may not be
        // repeated after page 1.
        for (const QString& s : {QStringLiteral("PÁGINA"), QStringLiteral("CÓDIGO"), QStringLiteral("RESERVADO AO FISCO"), QStringLiteral("RECEBEMOS")})
            EXPECT_FALSE(pagina.contains(s)) << "page " << i << ": " << s.toStdString();
        resto += pagina;
    }
    // Every item once, in order, none split between pages: each code starts a row of its own.
    const QString tudo = primeira + resto;
    // A row counts as an item if its line starts with a number and also holds the NCM shared by
    // all sample items. The further lines of a wrapped description have no NCM and are passed
    // over.
    static const QRegularExpression linhaDeItem(QStringLiteral("^\\s*(\\d+)\\s.*\\s21069090\\s"), QRegularExpression::MultilineOption);
    QList<int> codigos;
    for (auto it = linhaDeItem.globalMatch(tudo); it.hasNext();) codigos << it.next().captured(1).toInt();
    QList<int> esperado;
    for (int i = 1; i <= 80; ++i) esperado << i;
    // Comparing the whole list catches a missing, repeated or misplaced row in one go.
    EXPECT_EQ(codigos, esperado);
    // The footer stands at the bottom of page 1.
    const QString bbox = QString::fromUtf8(executar(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                                                                 QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")}));
    // The -bbox output gives every word an element of its own, with `yMin` in points from the top
    // of the page. Stopping at ">" keeps the captured value and the word within the same element.
    static const QRegularExpression reservado(QStringLiteral("yMin=\"([\\d.]+)\"[^>]*>RESERVADO<"));
    const auto m = reservado.match(bbox);
    ASSERT_TRUE(m.hasMatch());
    // The word has to start below 841.89 - 20 - 95 = 726.89 points from the top, that is, in the
    // last 115 points of the page.
    EXPECT_GT(m.captured(1).toDouble(), 841.89 - 20 - 95);
}

TEST_F(DanfeTest, NfceOnlineReadsLikeTheReceipt)
{
    Danfe d;
    d.nfe = danfe_amostras::nfce();
    fiskaro::InfNFe& inf = *d.nfe.infNFe;
    // The "|" separates pieces that are looked for one by one below; the one at the end leaves an
    // empty last piece.
    inf.det[0].infAdProd = QStringLiteral("Lote 12 | Val 10/25 | ");
    // 240 characters of filler push the marker word past the second line, so finding it in the
    // print would mean that the description was not cut.
    inf.det[1].prod->xProd = QStringLiteral("PALAVRA ").repeated(30) + QStringLiteral("ESCONDIDA");
    inf.infAdic->infCpl = QStringLiteral("Pedido 55 #Obrigado");
    d.protocolo = fiskaro::InfProt();
    d.protocolo->nProt = QStringLiteral("135260000000001");
    d.protocolo->dhRecbto = QStringLiteral("2026-01-05T10:00:05-03:00");
    d.fonteNcm = QStringLiteral("IBPT");
    d.observacao = QStringLiteral("sem cebola");
    d.numeroAtendimento = 12;
    const QString pdf = gerar(d);
    const QList<QSizeF> tamanhos = paginas(pdf);
    ASSERT_EQ(tamanhos.size(), 1);
    EXPECT_NEAR(tamanhos[0].width(), 595.28, 0.5);
    // The receipt is a single page whose height follows its content, so there is an upper bound
    // here and no fixed size.
    EXPECT_LT(tamanhos[0].height(), 3000);
    // The raw text keeps its line breaks for the check of the empty line; the simplified one
    // serves the phrase checks.
    const QString bruto = texto(pdf);
    const QString t = bruto.simplified();
    const QString urlChave = d.nfe.infNFeSupl->urlChave.value_or(QString());
    const QString data =
        DanfeFormat::date(QDateTime::fromString(QStringLiteral("2026-01-05T10:00:05-03:00"), Qt::ISODate).toLocalTime());
    for (const QString& s : {QStringLiteral("CNPJ: 11.222.333/0001-81 EMPRESA TESTE LTDA"),
                             QStringLiteral("Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica"),
                             QStringLiteral("Lote 12"), QStringLiteral("Val 10/25"),
                             QStringLiteral("Qtde. total de itens 3"), QStringLiteral("Valor a Pagar R$"), QStringLiteral("Cartão de Crédito"),
                             QStringLiteral("Visa"), QStringLiteral("Troco R$"), QStringLiteral("CONSUMIDOR - CPF: 123.456.789-09"),
                             QStringLiteral("Protocolo de autorização: 135260000000001"), QStringLiteral("Data de autorização ") + data,
                             QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"),
                             QStringLiteral("Tributos Totais Incidentes (Lei Federal 12.741/2012): R$"), QStringLiteral("Fonte: IBPT"),
                             QStringLiteral("Obrigado, volte sempre!"), QStringLiteral("Obs.: sem cebola"), QStringLiteral("Nro. atendimento: 12"),
                             QStringLiteral("NFC-e nº 000000001 Série 1")})
        EXPECT_TRUE(t.contains(s)) << s.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("ESCONDIDA"))) << "descriptions stop after two lines";
    // The state's consultation address (wrapped where it is too wide), not the QR code's.
    QString corrido = bruto;
    // A wrapped address may break at any character, so all white space is dropped from the print,
    // and the label is written without blanks to match.
    corrido.remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(corrido.contains(QStringLiteral("ConsultepelaChavedeAcessoem") + urlChave)) << corrido.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("Desconto total"))) << "no discount on the sample";
    EXPECT_FALSE(t.contains(QStringLiteral("CONTINGÊNCIA")));
    // The "#" of infCpl gets an empty line before it.
    EXPECT_TRUE(bruto.contains(QRegularExpression(QStringLiteral("Pedido 55\\s*\\n\\s*\\n\\s*#Obrigado"))));
    // The code is read from the page rendered at 300 dpi and must give back the complete `qrCode`
    // text of the note.
    EXPECT_EQ(simbolos(pdf), QStringList{d.nfe.infNFeSupl->qrCode.value_or(QString())});
    EXPECT_TRUE(QString::fromUtf8(executar(QStringLiteral("pdffonts"), {pdf})).contains(QStringLiteral("LiberationSans-Bold")));
}

TEST_F(DanfeTest, NfceInContingencyAndTallNotes)
{
    Danfe d;
    d.nfe = danfe_amostras::nfce(true);
    const QString t = texto(gerar(d)).simplified();
    // Each notice must be printed exactly twice; a plain `contains` would accept one.
    EXPECT_EQ(t.count(QStringLiteral("EMITIDA EM CONTINGÊNCIA")), 2);
    EXPECT_EQ(t.count(QStringLiteral("Pendente de autorização")), 2);
    EXPECT_TRUE(t.contains(QStringLiteral("Via consumidor")));
    // No protocol was set on this note, so its label must not appear with an empty value.
    EXPECT_FALSE(t.contains(QStringLiteral("Protocolo de autorização")));

    // Past the viewers' page limit the note goes on to further pages of the same width.
    Danfe longa;
    // Enough rows to exceed one page of the greatest height, so the note has to be split.
    longa.nfe = danfe_amostras::nfceDeItens(700);
    const QString pdf = gerar(longa);
    const QList<QSizeF> tamanhos = paginas(pdf);
    ASSERT_GE(tamanhos.size(), 2);
    for (const QSizeF& s : tamanhos) {
        EXPECT_NEAR(s.width(), 595.28, 0.5);
        // 14400 points are 200 inches, the largest page side that common PDF viewers accept.
        EXPECT_LE(s.height(), 14400);
    }
    const QString tudo = texto(pdf);
    EXPECT_TRUE(tudo.contains(QStringLiteral("Qtde. total de itens 700")) || tudo.simplified().contains(QStringLiteral("Qtde. total de itens 700")));
    // A row is a number followed by the start of one of the three sample descriptions, so totals
    // and other numbered lines are not counted.
    static const QRegularExpression item(QStringLiteral("^\\s*(\\d+)\\s+(NOTA FISCAL|CAFE|PAO)"), QRegularExpression::MultilineOption);
    int n = 0, anterior = 0;
    bool emOrdem = true;
    for (auto it = item.globalMatch(tudo); it.hasNext();) {
        const int c = it.next().captured(1).toInt();
        // Starting from 0, each code must be one more than the last. Together with the count of
        // 700 this proves that the codes run from 1 to 700 with no gap or repeat across the page
        // breaks.
        emOrdem = emOrdem && c == anterior + 1;
        anterior = c;
        ++n;
    }
    EXPECT_EQ(n, 700);
    EXPECT_TRUE(emOrdem);
}
