/*
 * Tests the export of fiscal documents to a zip archive at three levels: the service that builds
 * it, the controller that asks and shares, and the page. Signed sample notes and voids are stored
 * through the local repositories with prepared answers of the authority, then a period is exported
 * and the archive is read back with command-line tools. Files must carry the stored bytes
 * unchanged, since signatures and schemas are checked on the result. The service and controller
 * tests work mostly on March 2026; the page test uses today's date, because that is what its
 * keyboard steps pick.
 */
#include <filesystem>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QLabel>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "amostras_fiscais.h"
#include "assinex/src/signature_helper.h"
#include "db_test.h"
#include "fiskaro/src/xml/xml_element.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_repository_local.h"
#include "component_test.h"
#include "modules/relatorios/submodules/exportar_xml/exportar_xml_controller.h"
#include "modules/relatorios/submodules/exportar_xml/exportar_xml_page.h"
#include "modules/relatorios/submodules/exportar_xml/exportar_xml_service.h"
#include "nfe_support.h"
#include "nota_fiscal_support.h"
#include "report_test_support.h"
#include "schema_validation.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/filtros/date_time_field_widget.h"
#include "shared/components/form/date_time_form_field_widget.h"
#include "shared/components/widgets/basic_widgets.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/exceptions/app_exception.h"
#include "signer_support.h"
#include "test_pki.h"

namespace {

// Both days belong to the period; the service turns the last one into an end at the following
// midnight.
const QDate kInicio(2026, 3, 1);
const QDate kFim(2026, 3, 31);

// Makes a signer for the element named in referencia, using the test certificate. The name must be
// that of the element being signed, such as infEvento or infInut, and the signature check later
// looks for the same one.
std::shared_ptr<const fiskaro::XmlSigner> assinante(const char* referencia)
{
    return std::make_shared<SignatureHelper>(QString::fromLatin1(referencia), assinex_test::a1(), true);
}

// The certificate of the shared test authority, which the signature check is given to verify
// against.
QString caPem() { return QString::fromStdString(test_support::sharedCa().certPem()); }

// The answer of the authority as the issuing service stores it, with the protocol's Id, which a
// rebuilt protocol would lose.
QByteArray retornoAutorizacao(const QString& chave, const char* nProt = "135260000000001")
{
    // Both values are filled in by one arg() call, which replaces the markers in a single pass, so
    // nothing inside the key can be taken for a marker. The protocol number is used twice, in the
    // Id and in nProt.
    return QStringLiteral("<retEnviNFe versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic><cStat>104</cStat>"
                          "<xMotivo>Lote processado</xMotivo><cUF>35</cUF><dhRecbto>2026-03-10T10:00:01-03:00</dhRecbto>"
                          "<protNFe versao=\"4.00\"><infProt Id=\"ID%2\"><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic>"
                          "<chNFe>%1</chNFe><dhRecbto>2026-03-10T10:00:01-03:00</dhRecbto><nProt>%2</nProt>"
                          "<digVal>vFL68WETQ+mvj1aJAMDx+oVi928=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
                          "</infProt></protNFe></retEnviNFe>")
        .arg(chave, QString::fromLatin1(nProt))
        .toUtf8();
}

// The answer to a cancellation: the retEvento for the note's key sits inside an outer batch
// element. The export keeps just that inner element, so the outer one must not be needed to read
// it.
QByteArray retornoCancelamento(const QString& chave)
{
    return QStringLiteral("<retEnvEvento versao=\"1.00\"><idLote>1</idLote><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic>"
                          "<cOrgao>35</cOrgao><cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo>"
                          "<retEvento versao=\"1.00\"><infEvento Id=\"ID135260000000009\"><tpAmb>2</tpAmb>"
                          "<verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>135</cStat>"
                          "<xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>%1</chNFe><tpEvento>110111</tpEvento>"
                          "<xEvento>Cancelamento registrado</xEvento><nSeqEvento>1</nSeqEvento>"
                          "<dhRegEvento>2026-03-15T11:30:05-03:00</dhRegEvento><nProt>135260000000009</nProt></infEvento>"
                          "</retEvento></retEnvEvento>")
        .arg(chave)
        .toUtf8();
}

// Series 1 and numbers 20 to 22 are fixed in these bytes, and the defaults of inutilizacao() match
// them. It has no line breaks, as the exported file is expected to have none.
const QByteArray kRetornoInutilizacao =
    "<retInutNFe versao=\"4.00\"><infInut Id=\"ID135260000000020\"><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic>"
    "<cStat>102</cStat><xMotivo>Inutilizacao de numero homologado</xMotivo><cUF>35</cUF><ano>26</ano>"
    "<CNPJ>11222333000181</CNPJ><mod>65</mod><serie>1</serie><nNFIni>20</nNFIni><nNFFin>22</nNFFin>"
    "<dhRecbto>2026-03-20T09:00:00-03:00</dhRecbto><nProt>135260000000020</nProt></infInut></retInutNFe>";

// The element of that name in stored bytes, as it stands there.
QByteArray trecho(const QByteArray& xml, const QByteArray& abertura, const QByteArray& fechamento)
{
    // The result runs from the start of the opening text to the end of the closing tag, hence f
    // plus the tag's size less i. If either is missing the result is empty, and the caller asserts
    // against that, because an empty array would be found in any document.
    const qsizetype i = xml.indexOf(abertura);
    const qsizetype f = xml.indexOf(fechamento, i);
    if (i < 0 || f < 0) return {};
    return xml.mid(i, f + fechamento.size() - i);
}

// Returns the program's exit code, with 0 as success, and hands over its output when a buffer is
// given.
int executar(const QString& programa, const QStringList& args, QByteArray* saida = nullptr)
{
    return assinex_test::run(programa, args, saida);
}

// Lists the archive's entries, one name per line, with folders as entries of their own that end in
// a slash. The names are sorted, so a comparison does not depend on the order in which they were
// written. A failing unzip gives an empty list.
QStringList entradas(const QString& zip)
{
    QByteArray out;
    if (executar(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip}, &out) != 0) return {};
    QStringList l = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    l.sort();
    return l;
}

// Returns one entry's bytes as unzip writes them to standard output. Messages on the error channel
// are not mixed in.
QByteArray conteudo(const QString& zip, const QString& entrada)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, entrada});
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

// Builds signed documents and stores them where the service reads them. Building and saving are
// separate steps, so a test can damage a document in between.
class ExportarXmlTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The result is dropped; the call is made for its effect, before a test uses the
        // repositories.
        db();
    }

    // Members are initialised in the order they are declared, so both repositories must stand
    // above the service that receives them. Tests save through the same objects the service reads
    // from.
    std::shared_ptr<NotaFiscalRepositoryLocal> notas = std::make_shared<NotaFiscalRepositoryLocal>();
    std::shared_ptr<NotaFiscalInutilizacaoRepositoryLocal> inutilizacoes = std::make_shared<NotaFiscalInutilizacaoRepositoryLocal>();
    ExportarXmlService service{notas, inutilizacoes};

    // A signed NFC-e of that number with the authority's answer, emitted at `emissao`.
    NotaFiscalDto nota(int numero, EnumSituacaoNotaFiscal situacao, const QDateTime& emissao)
    {
        NotaFiscalDto n = nota_test::nfce(numero);
        n.situacao = situacao;
        n.dataHoraEmissao = emissao;
        n.idDispositivo = QStringLiteral("d1");
        // The answer is built from the note's own key, so protocol and note belong together.
        n.autorizacao.xmlRetornado = retornoAutorizacao(n.chaveAcesso);
        // A cancelled note carries a second pair of documents, the signed event and its answer,
        // besides its authorisation. The signer is static: made for the first cancelled note and
        // reused by the later ones.
        if (situacao == EnumSituacaoNotaFiscal::cancelada) {
            static const auto evento = assinante("infEvento");
            n.cancelamento.xmlEnviado = fiskaro::toXmlBytes(amostras::cancelamento(n.chaveAcesso, false, evento).build());
            n.cancelamento.xmlRetornado = retornoCancelamento(n.chaveAcesso);
        }
        return n;
    }
    // Hands the note back, so a test can compare the exported file with the bytes it stored.
    NotaFiscalDto gravar(NotaFiscalDto n)
    {
        notas->save(n);
        return n;
    }
    // The arguments set the record's fields and leave the XML as it is: request and answer are the
    // same sample whatever series, range or model is asked for. File names and error lines can
    // therefore be traced to the fields.
    NotaFiscalInutilizacaoDto inutilizacao(const QDateTime& quando, int serie = 1, int inicial = 20, int final = 22,
                                           EnumModelo modelo = EnumModelo::NFCe)
    {
        static const auto inut = assinante("infInut");
        NotaFiscalInutilizacaoDto i;
        i.modelo = modelo;
        i.serie = serie;
        i.numeracaoInicial = inicial;
        i.numeracaoFinal = final;
        i.justificativa = QStringLiteral("Numeração pulada por falha no sistema");
        i.dataInutilizacao = quando;
        DadosEnvioNotaFiscal d;
        d.xmlEnviado = fiskaro::toXmlBytes(amostras::inutilizacao(inut).build());
        d.xmlRetornado = kRetornoInutilizacao;
        i.autorizacao = d;
        return i;
    }
    void gravar(NotaFiscalInutilizacaoDto i) { inutilizacoes->save(i); }

    // A day in March 2026, at ten o'clock unless told otherwise, which keeps it inside the usual
    // period.
    static QDateTime em(int dia, QTime hora = QTime(10, 0)) { return QDateTime(QDate(2026, 3, dia), hora); }
};

}  // namespace

// Every kind lands under its folder with the stored elements copied byte for byte: the files are
// well formed, valid against the official schemas, and the signatures still hold.
TEST_F(ExportarXmlTest, CadaDocumentoComOsElementosGuardadosEAssinaturaValida)
{
    const NotaFiscalDto autorizada = gravar(nota(1, EnumSituacaoNotaFiscal::autorizada, em(10)));
    const NotaFiscalDto cancelada = gravar(nota(2, EnumSituacaoNotaFiscal::cancelada, em(12)));
    // The denied note is stored to show that it leaves neither a file nor an error line.
    gravar(nota(3, EnumSituacaoNotaFiscal::denegada, em(13)));
    const NotaFiscalInutilizacaoDto inut = inutilizacao(em(20));
    gravar(inut);
    // Same series and numbers as the void before it, so the two file names are equal and the
    // model's folder keeps them apart.
    NotaFiscalInutilizacaoDto nfe = inutilizacao(em(20), 1, 20, 22, EnumModelo::NFe);
    gravar(nfe);

    const ExportarXmlResponse r = service.createZipFileExportarXml(kInicio, kFim);
    EXPECT_TRUE(r.erros.isEmpty()) << r.erros.join(u'\n').toStdString();
    // The name holds both days as ddMMyyyy.
    EXPECT_EQ(QFileInfo(r.file).fileName(), QStringLiteral("documentos_fiscais_01032026_31032026.zip"));
    // unzip -t checks the stored checksums of the entries without writing anything.
    EXPECT_EQ(executar(QStringLiteral("unzip"), {QStringLiteral("-tq"), r.file}), 0);

    const QString a = QStringLiteral("DocumentosAutorizados/NFCe/") + autorizada.chaveAcesso + QStringLiteral(".xml");
    const QString c = QStringLiteral("DocumentosCancelados/NFCe/") + cancelada.chaveAcesso + QStringLiteral(".xml");
    const QString can = QStringLiteral("DocumentosCancelados/NFCe/") + cancelada.chaveAcesso + QStringLiteral("-can.xml");
    // The name is the series, an underscore, and the first and last number padded to nine digits
    // with an "a" between them: series 1, 20 to 22.
    const QString i = QStringLiteral("DocumentosInutilizados/NFCe/1_000000020a000000022.xml");
    const QString iNfe = QStringLiteral("DocumentosInutilizados/NFe/1_000000020a000000022.xml");
    // No denied folder, no empty sub-folder.
    QStringList esperadas{QStringLiteral("DocumentosAutorizados/NFCe/"), a, QStringLiteral("DocumentosCancelados/NFCe/"), c,
                                              can, QStringLiteral("DocumentosInutilizados/NFCe/"), i, QStringLiteral("DocumentosInutilizados/NFe/"),
                                              iNfe};
    // Sorted like the list that entradas() returns, so the two can be compared as a whole.
    esperadas.sort();
    EXPECT_EQ(entradas(r.file), esperadas);

    // One exported file with what must hold for it: how it begins, the schema it satisfies, the
    // element its signature covers and the stored pieces it must contain.
    struct Caso {
        QString entrada;
        QByteArray inicio;
        QString esquema;
        QString idAssinado;
        QList<QByteArray> guardados;
    };
    // References into the notes saved above, which live to the end of the test; these are the
    // bytes the files are compared with.
    const QByteArray& enviadoA = *autorizada.autorizacao.xmlEnviado;
    const QByteArray& enviadoC = *cancelada.autorizacao.xmlEnviado;
    const QByteArray& eventoC = *cancelada.cancelamento.xmlEnviado;
    const QByteArray& inutEnviado = *inut.autorizacao->xmlEnviado;
    // Notes and events are wrapped around one element cut from the request and one cut from the
    // answer. A void takes both stored messages whole, so its row lists them without trecho(). The
    // NF-e void holds the same sample XML and is checked by its entry name alone.
    const Caso casos[] = {
        {a, "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe", QStringLiteral("procNFe_v4.00.xsd"),
         QStringLiteral("infNFe"),
         {trecho(enviadoA, "<NFe", "</NFe>"), trecho(*autorizada.autorizacao.xmlRetornado, "<protNFe", "</protNFe>")}},
        {c, "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe", QStringLiteral("procNFe_v4.00.xsd"),
         QStringLiteral("infNFe"),
         {trecho(enviadoC, "<NFe", "</NFe>"), trecho(*cancelada.autorizacao.xmlRetornado, "<protNFe", "</protNFe>")}},
        {can, "<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><evento", QStringLiteral("procEventoCancNFe_v1.00.xsd"),
         QStringLiteral("infEvento"),
         {trecho(eventoC, "<evento ", "</evento>"), trecho(*cancelada.cancelamento.xmlRetornado, "<retEvento", "</retEvento>")}},
        {i, "<?xml version=\"1.0\" encoding=\"utf-8\"?><ProcInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><inutNFe",
         QStringLiteral("procInutNFe_v4.00.xsd"), QStringLiteral("infInut"), {inutEnviado, kRetornoInutilizacao}},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.entrada.toStdString());
        const QByteArray xml = conteudo(r.file, k.entrada);
        EXPECT_TRUE(xml.startsWith(k.inicio)) << xml.left(200).toStdString();
        // The pieces are joined without line breaks or indentation.
        EXPECT_FALSE(xml.contains('\n'));
        for (const QByteArray& g : k.guardados) {
            // An empty piece would make the search below succeed without proving anything.
            ASSERT_FALSE(g.isEmpty());
            EXPECT_TRUE(xml.contains(g)) << "stored element not found verbatim: " << g.left(120).toStdString();
        }
        const QString arquivo = pathOf(QStringLiteral("saida.xml"));
        QFile f(arquivo);
        // The same path serves all cases, so the former content is cut off first.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(xml);
        f.close();
        QByteArray saida;
        EXPECT_EQ(executar(QStringLiteral("xmllint"), {QStringLiteral("--noout"), arquivo}, &saida), 0) << saida.toStdString();
        // The validator returns its messages, so an empty list means the document is valid.
        EXPECT_EQ(test_support::validarXmlContraXsd(xml, test_support::esquemaNfe(k.esquema)), QStringList());
        // This is what copying the bytes protects: an element parsed and written anew could differ
        // from what was signed.
        EXPECT_EQ(nfe_test::xmlsecVerify(xml, caPem(), k.idAssinado, &saida), 0) << saida.toStdString();
    }
}

// A document that cannot be rebuilt gets its line, with the error's text form, and the others are
// still exported; a cancelled note without its answer's retEvento leaves neither of its files.
TEST_F(ExportarXmlTest, DocumentoQueNaoSeLeViraLinhaEOsOutrosSeguem)
{
    // The function damages a good note before it is saved, and the expected line is compared by
    // its start, because a parser's own message may follow.
    struct Caso {
        const char* nome;
        std::function<void(NotaFiscalDto&)> estragar;
        EnumSituacaoNotaFiscal situacao;
        QString linha;  // the start of the expected line
    };
    // Note 7 of series 1 is the damaged one in each case, so the lines share this beginning.
    const QString nfce7 = QStringLiteral("NFC-e Série/Número: 1/7 - Exception: ");
    // The first two cases damage the request: no bytes at all, then 40 bytes cut from the end,
    // which removes closing tags. The next ones replace the answer, one changes the key, and the
    // last two break the cancellation of a note whose authorisation is intact.
    const Caso casos[] = {
        {"vazio", [](NotaFiscalDto& n) { n.autorizacao.xmlEnviado = QByteArray(); }, EnumSituacaoNotaFiscal::autorizada,
         nfce7 + QStringLiteral("XML inválido: documento vazio.")},
        {"truncado", [](NotaFiscalDto& n) { n.autorizacao.xmlEnviado->chop(40); }, EnumSituacaoNotaFiscal::autorizada, nfce7 + QStringLiteral("XML inválido")},
        {"raiz estranha", [](NotaFiscalDto& n) { n.autorizacao.xmlRetornado = "<retConsStatServ versao=\"4.00\"><cStat>107</cStat></retConsStatServ>"; },
         EnumSituacaoNotaFiscal::autorizada, nfce7 + QStringLiteral("XML retornado com elemento raiz inesperado: \"retConsStatServ\".")},
        {"sem protocolo", [](NotaFiscalDto& n) { n.autorizacao.xmlRetornado = "<retEnviNFe versao=\"4.00\"><cStat>225</cStat></retEnviNFe>"; },
         EnumSituacaoNotaFiscal::autorizada, nfce7 + QStringLiteral("XML retornado sem o protocolo de autorização (protNFe).")},
        {"entidade", [](NotaFiscalDto& n) {
             // The expected line names the DOCTYPE itself, so the document is turned down for
             // having one, whatever its entity refers to.
             n.autorizacao.xmlRetornado = "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><retEnviNFe>&x;</retEnviNFe>"; },
         EnumSituacaoNotaFiscal::autorizada, nfce7 + QStringLiteral("XML inválido: declaração de tipo de documento (DOCTYPE) não é permitida.")},
        {"prefixo", [](NotaFiscalDto& n) {
             // The namespace is the right one, but the root is compared by its full name with the
             // prefix, so it is reported as unexpected.
             n.autorizacao.xmlRetornado = "<n:retEnviNFe xmlns:n=\"http://www.portalfiscal.inf.br/nfe\"><n:protNFe/></n:retEnviNFe>"; },
         EnumSituacaoNotaFiscal::autorizada, nfce7 + QStringLiteral("XML retornado com elemento raiz inesperado: \"n:retEnviNFe\".")},
        {"outro namespace", [](NotaFiscalDto& n) {
             // Here the name is right and the namespace is not, which gives a message of its own.
             n.autorizacao.xmlRetornado = "<retEnviNFe xmlns=\"urn:outro\"><protNFe><infProt/></protNFe></retEnviNFe>"; },
         EnumSituacaoNotaFiscal::autorizada, nfce7 + QStringLiteral("XML retornado com namespace não suportado: \"urn:outro\".")},
        {"chave", [](NotaFiscalDto& n) { n.chaveAcesso = QStringLiteral("../../") + n.chaveAcesso.left(38); }, EnumSituacaoNotaFiscal::autorizada,
         nfce7 + QStringLiteral("Chave de acesso inválida: \"../../")},
        {"sem retEvento", [](NotaFiscalDto& n) { n.cancelamento.xmlRetornado = "<retEnvEvento versao=\"1.00\"><cStat>128</cStat></retEnvEvento>"; },
         EnumSituacaoNotaFiscal::cancelada, nfce7 + QStringLiteral("Retorno do cancelamento sem o retEvento.")},
        {"cancelamento ausente", [](NotaFiscalDto& n) { n.cancelamento = {}; }, EnumSituacaoNotaFiscal::cancelada,
         nfce7 + QStringLiteral("XML inválido: documento vazio.")},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        // Clears the notes of the former case, so that exactly one error line is due.
        db().execute(QStringLiteral("DELETE FROM nota_fiscal"));
        const NotaFiscalDto boa = gravar(nota(6, EnumSituacaoNotaFiscal::autorizada, em(9)));
        NotaFiscalDto ruim = nota(7, k.situacao, em(10));
        k.estragar(ruim);
        // Taken after the damage, as one case changes the key itself.
        const QString chave = ruim.chaveAcesso;
        gravar(ruim);
        const std::optional<ExportarXmlResponse> r = service.createZipFileExportarXml(kInicio, kFim);
        ASSERT_EQ(r->erros.size(), 1);
        EXPECT_TRUE(r->erros.front().startsWith(k.linha)) << r->erros.front().toStdString();
        const QStringList l = entradas(r->file);
        // The good note beside it must come through in each case.
        EXPECT_TRUE(l.contains(QStringLiteral("DocumentosAutorizados/NFCe/") + boa.chaveAcesso + QStringLiteral(".xml")));
        // Looking for the end of the key finds both possible files of a cancelled note, the one
        // ending in .xml and the one ending in -can.xml.
        for (const QString& e : l) EXPECT_FALSE(e.contains(chave.right(20))) << e.toStdString();
    }

    // A void that cannot be read: its own line, numbers as stored.
    db().execute(QStringLiteral("DELETE FROM nota_fiscal"));
    NotaFiscalInutilizacaoDto i = inutilizacao(em(20), 2, 25, 37);
    // The root is opened and not closed, so the answer cannot be parsed.
    i.autorizacao->xmlRetornado = QByteArray("<retInutNFe versao=\"4.00\">");
    gravar(i);
    const ExportarXmlResponse r = service.createZipFileExportarXml(kInicio, kFim);
    ASSERT_EQ(r.erros.size(), 1);
    EXPECT_TRUE(r.erros.front().startsWith(QStringLiteral("Inutilização Série/Números: 2/25 à 37 - Exception: XML inválido")))
        << r.erros.front().toStdString();
}

// The period runs from the first day's 00:00:00.000 up to, not including, the next day after the
// last: a note and a void of 23:59:59.500 on the last day are in, those of the day after are out.
TEST_F(ExportarXmlTest, PeriodoIncluiOUltimoSegundoInteiro)
{
    // Four notes stand around the two edges: the first instant and half a second before the end
    // are in, while the next midnight and one millisecond before the start are out.
    const NotaFiscalDto primeira = gravar(nota(1, EnumSituacaoNotaFiscal::autorizada, QDateTime(kInicio, QTime(0, 0))));
    const NotaFiscalDto ultima = gravar(nota(2, EnumSituacaoNotaFiscal::autorizada, QDateTime(kFim, QTime(23, 59, 59, 500))));
    gravar(nota(3, EnumSituacaoNotaFiscal::autorizada, QDateTime(kFim.addDays(1), QTime(0, 0))));
    gravar(nota(4, EnumSituacaoNotaFiscal::autorizada, QDateTime(kInicio.addDays(-1), QTime(23, 59, 59, 999))));
    gravar(inutilizacao(QDateTime(kFim, QTime(23, 59, 59, 500))));
    // Series 2 would give this void a file name of its own, so it would show in the list if it
    // slipped in.
    gravar(inutilizacao(QDateTime(kFim.addDays(1), QTime(0, 0)), 2));

    const ExportarXmlResponse r = service.createZipFileExportarXml(kInicio, kFim);
    // entradas() sorts and this list does not, so it is written in sorted order: folder before its
    // files, note 1 before note 2.
    EXPECT_EQ(entradas(r.file),
              (QStringList{QStringLiteral("DocumentosAutorizados/NFCe/"), QStringLiteral("DocumentosAutorizados/NFCe/") + primeira.chaveAcesso + ".xml",
                           QStringLiteral("DocumentosAutorizados/NFCe/") + ultima.chaveAcesso + ".xml", QStringLiteral("DocumentosInutilizados/NFCe/"),
                           QStringLiteral("DocumentosInutilizados/NFCe/1_000000020a000000022.xml")}));
    // Newest first.
    const std::vector<NotaFiscalDto> lidas =
        service.getNotaFiscalPeriodo(QDateTime(kInicio, QTime(0, 0)), QDateTime(kFim.addDays(1), QTime(0, 0)));
    // Guards the access below and confirms that the end passed here is exclusive.
    ASSERT_EQ(lidas.size(), 2u);
    EXPECT_EQ(lidas[0].numero, 2);
}

// Nothing at all is an error; denied notes alone give an archive without entries; voids alone give
// their folder alone.
TEST_F(ExportarXmlTest, PeriodoVazioSoDenegadasOuSoInutilizacoes)
{
    // Nothing has been stored yet, so the period is empty.
    try {
        service.createZipFileExportarXml(kInicio, kFim);
        ADD_FAILURE() << "an empty period must fail";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Nenhuma nota fiscal encontrada neste período."));
    }

    // A denied note counts as found, which avoids the error, but it gives nothing to archive.
    gravar(nota(1, EnumSituacaoNotaFiscal::denegada, em(5)));
    ExportarXmlResponse r = service.createZipFileExportarXml(kInicio, kFim);
    EXPECT_TRUE(r.erros.isEmpty());
    ASSERT_TRUE(QFileInfo(r.file).isFile());
    QFile f(r.file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A zip without entries consists of its end record alone: the four-byte signature and 18 zero
    // bytes, 22 in total.
    EXPECT_EQ(f.readAll(), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));

    // Removes the denied note, so the void is the only document left.
    db().execute(QStringLiteral("DELETE FROM nota_fiscal"));
    gravar(inutilizacao(em(5)));
    r = service.createZipFileExportarXml(kInicio, kFim);
    EXPECT_EQ(entradas(r.file), (QStringList{QStringLiteral("DocumentosInutilizados/NFCe/"),
                                              QStringLiteral("DocumentosInutilizados/NFCe/1_000000020a000000022.xml")}));
}

// A second run empties the folders it fills: nothing of the first run is archived again. Links
// planted in the folders are removed as links; their targets are never entered or emptied.
TEST_F(ExportarXmlTest, SegundaExportacaoSemArquivosDaPrimeiraENenhumLinkSeguido)
{
    namespace fs = std::filesystem;
    const NotaFiscalDto marco = gravar(nota(1, EnumSituacaoNotaFiscal::autorizada, em(5)));
    const ExportarXmlResponse primeira = service.createZipFileExportarXml(kInicio, kFim);
    // One folder and one file.
    ASSERT_EQ(entradas(primeira.file).size(), 2);

    // Outside files the links point at.
    const QString fora = pathOf(QStringLiteral("fora"));
    QDir().mkpath(fora);
    // This file would disappear if emptying a folder went through a link.
    QFile alvo(fora + QStringLiteral("/intocado.txt"));
    ASSERT_TRUE(alvo.open(QIODevice::WriteOnly));
    alvo.write("x");
    alvo.close();
    const QString temp = pathOf(QStringLiteral("temp"));
    // Two ways to meet a link: one inside a folder that the next run empties, and one standing in
    // for a folder it has to create. The second name is still free because the first run exported
    // no cancelled note; creating a link over an existing path would throw.
    fs::create_directory_symlink(fora.toStdString(), (temp + QStringLiteral("/DocumentosAutorizados/NFCe/link")).toStdString());
    fs::create_directory_symlink(fora.toStdString(), (temp + QStringLiteral("/DocumentosCancelados")).toStdString());

    db().execute(QStringLiteral("DELETE FROM nota_fiscal"));
    // April notes in both folders, so the second run has to deal with both links.
    const NotaFiscalDto abril = gravar(nota(2, EnumSituacaoNotaFiscal::autorizada, QDateTime(QDate(2026, 4, 2), QTime(9, 0))));
    const NotaFiscalDto cancelada = gravar(nota(3, EnumSituacaoNotaFiscal::cancelada, QDateTime(QDate(2026, 4, 3), QTime(9, 0))));
    const ExportarXmlResponse segunda = service.createZipFileExportarXml(QDate(2026, 4, 1), QDate(2026, 4, 30));
    const QStringList l = entradas(segunda.file);
    // Two folders, one file for the authorised note and two for the cancelled one.
    EXPECT_EQ(l.size(), 5) << l.join(u' ').toStdString();
    EXPECT_TRUE(l.contains(QStringLiteral("DocumentosAutorizados/NFCe/") + abril.chaveAcesso + QStringLiteral(".xml")));
    EXPECT_TRUE(l.contains(QStringLiteral("DocumentosCancelados/NFCe/") + cancelada.chaveAcesso + QStringLiteral("-can.xml")));
    for (const QString& e : l) EXPECT_FALSE(e.contains(marco.chaveAcesso) || e.contains(QStringLiteral("link"))) << e.toStdString();
    EXPECT_TRUE(QFileInfo::exists(fora + QStringLiteral("/intocado.txt")));
    // The cancelled note's file was not written through the link into the outside folder.
    EXPECT_FALSE(QFileInfo::exists(fora + QStringLiteral("/") + cancelada.chaveAcesso + QStringLiteral(".xml")));
    // A real folder has taken the link's place.
    EXPECT_FALSE(QFileInfo(temp + QStringLiteral("/DocumentosCancelados")).isSymLink());
}

namespace {

// Keeps the text of each question and answers at once with resposta, so the flow runs without a
// dialog.
struct UiRoteirizada : IExportarXmlUi {
    QStringList perguntas;
    bool resposta = true;
    QCoro::Task<bool> confirmarIncompleto(QString texto) override
    {
        perguntas << texto;
        co_return resposta;
    }
};

}  // namespace

// The flow: missing dates, the list of failures with "CONTINUAR" (declined: no share, the archive
// stays in the temporary folder under its final name, replacing an older one), then the share and
// the saved-file notice for a local save.
TEST_F(ExportarXmlTest, ControladorConfirmaIncompletoRenomeiaECompartilha)
{
    // Declared before the controller, which is given its plugin and services and must not outlive
    // them.
    reports_test::ScriptedShare share;
    auto servico = std::make_shared<ExportarXmlService>(notas, inutilizacoes);
    ExportarXmlController controller(servico, share.plugin, share.services);
    UiRoteirizada ui;

    // With the start alone, the export has to stop at the message about the dates.
    controller.setDataInicial(kInicio);
    try {
        reports_test::concluir(controller.exportar(ui));
        ADD_FAILURE() << "missing end date must fail";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("As datas inicial e final devem ser selecionadas."));
    }
    controller.setDataFinal(kFim);

    gravar(nota(1, EnumSituacaoNotaFiscal::autorizada, em(5)));
    NotaFiscalDto ruim = nota(8, EnumSituacaoNotaFiscal::autorizada, em(6));
    ruim.autorizacao.xmlRetornado = QByteArray("<retEnviNFe");
    gravar(ruim);
    NotaFiscalInutilizacaoDto i = inutilizacao(em(7), 3, 1, 2);
    // Text after the root element makes the request unreadable, so the void fails as well as note
    // 8.
    i.autorizacao->xmlEnviado = QByteArray("<inutNFe/>x");
    gravar(i);
    // The controller's name for the archive, which differs from the one the service gives it.
    const QString final = pathOf(QStringLiteral("temp/Documentos_fiscais_de_01-03-2026_a_31-03-2026.zip"));
    QFile velho(final);
    ASSERT_TRUE(velho.open(QIODevice::WriteOnly));
    // Not a zip at all: if it were still there afterwards, the list of entries would come back
    // empty.
    velho.write("velho");
    velho.close();

    ui.resposta = false;
    reports_test::concluir(controller.exportar(ui));
    ASSERT_EQ(ui.perguntas.size(), 1);
    const QStringList linhas = ui.perguntas.front().split(u'\n');
    // A heading and one line per failure, the void ahead of the note.
    ASSERT_EQ(linhas.size(), 3);
    EXPECT_EQ(linhas[0], QStringLiteral("Os seguintes documentos não puderam ser exportados:"));
    EXPECT_TRUE(linhas[1].startsWith(QStringLiteral("- Inutilização Série/Números: 3/1 à 2 - Exception: XML inválido")));
    EXPECT_TRUE(linhas[2].startsWith(QStringLiteral("- NFC-e Série/Número: 1/8 - Exception: XML inválido")));
    EXPECT_EQ(share.ui.modeQuestions, 0);
    // The folder and note 1: the archive holds what could be exported even though sharing was
    // declined.
    EXPECT_EQ(entradas(final).size(), 2);
    // The service's file name is gone, so the archive was moved to its final name and not copied.
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("temp/documentos_fiscais_01032026_31032026.zip"))));

    ui.resposta = true;
    // From here the script answers the share questions too: save locally, at this path.
    share.ui.modes = {EnumSharingMode::SO};
    share.ui.savePaths = {pathOf(QStringLiteral("salvo.zip"))};
    reports_test::concluir(controller.exportar(ui));
    EXPECT_EQ(share.ui.modeQuestions, 1);
    // The notice carries the path of the archive in the temporary folder; the copy at the chosen
    // place is checked by its entries.
    EXPECT_EQ(share.ui.filesSaved, QStringList{final});
    EXPECT_EQ(entradas(pathOf(QStringLiteral("salvo.zip"))).size(), 2);
}

namespace {

// The page in a window of the given size over the real database; dates are picked by keyboard.
class ExportarXmlPageTest : public ExportarXmlTest {
protected:
    void SetUp() override
    {
        ExportarXmlTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        UiSound::setBeepErrorHandler([] {});
    }
    // Dialogs are closed first, then the page is destroyed, and the base class follows while
    // nothing on screen is left to use it.
    void TearDown() override
    {
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        page.reset();
        UiSound::setBeepErrorHandler(nullptr);
        ExportarXmlTest::TearDown();
    }
    // Builds a new controller and page, so the dates start out empty at each call. The share
    // script is kept, and its counters run on across calls. The returned pointer belongs to the
    // fixture and is valid until the next call or TearDown.
    ExportarXmlPage* abrir(QSize tamanho)
    {
        controller = std::make_shared<ExportarXmlController>(std::make_shared<ExportarXmlService>(notas, inutilizacoes), share.plugin,
                                                             share.services);
        page = std::make_unique<ExportarXmlPage>(controller);
        page->resize(tamanho);
        page->show();
        page->activateWindow();
        settle();
        return page.get();
    }
    // Space opens the picker on the focused field; Enter takes the day it shows (today).
    void escolherHoje(DateTimeFormFieldWidget* campo)
    {
        campo->edit()->setFocus();
        QTest::keyClick(campo->edit(), Qt::Key_Space);
        // A failed ASSERT leaves this helper and not the test that called it.
        ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
        auto* calendario = ModalRoute::top()->findChild<QCalendarWidget*>(QStringLiteral("datePicker"));
        ASSERT_NE(calendario, nullptr);
        // The day grid is a view inside the calendar and takes the keys; the calendar itself
        // serves if none is found.
        QWidget* dias = calendario->findChild<QAbstractItemView*>();
        QTest::keyClick(dias ? dias : static_cast<QWidget*>(calendario), Qt::Key_Return);
        // The text appears once the dialog has handed its date over, so the next step waits for
        // it.
        ASSERT_TRUE(waitUntil([campo] { return !campo->edit()->text().isEmpty(); }));
    }
    // Saves a picture of the window to the folder named in the environment, or to the work folder
    // if none is; no check depends on it.
    void foto(const QString& nome)
    {
        const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
        page->window()->grab().save((dir.isEmpty() ? workDir() : dir) + QLatin1Char('/') + nome + QStringLiteral(".png"));
    }

    // Members are destroyed in reverse order, so the share script outlives the controller and the
    // page that use it.
    reports_test::ScriptedShare share;
    std::shared_ptr<ExportarXmlController> controller;
    std::unique_ptr<ExportarXmlPage> page;
};

}  // namespace

// By keyboard: with one date the form refuses and nothing runs; with both, the overlay covers the
// page through the "Atenção" list and goes once the list is declined.
TEST_F(ExportarXmlPageTest, TecladoDatasOverlayEListaDeAtencao)
{
    // The notes are dated today because that is the day the picker is made to choose.
    const QDateTime hoje = QDateTime(QDate::currentDate(), QTime(9, 0));
    gravar(nota(1, EnumSituacaoNotaFiscal::autorizada, hoje));
    NotaFiscalDto ruim = nota(2, EnumSituacaoNotaFiscal::autorizada, hoje);
    // Well formed but without a protocol, so note 2 fails on its own while note 1 can be exported.
    ruim.autorizacao.xmlRetornado = QByteArray("<retEnviNFe versao=\"4.00\"><cStat>225</cStat></retEnviNFe>");
    gravar(ruim);

    for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        SCOPED_TRACE(tamanho.width());
        const QString sufixo = QString::number(tamanho.width());
        ExportarXmlPage* p = abrir(tamanho);
        foto(QStringLiteral("exportar_xml_vazio_") + sufixo);
        escolherHoje(p->periodo()->inicialField());
        p->botaoExportar()->setFocus();
        // The form has one date, so the key press must start nothing: neither the overlay nor a
        // dialog may appear.
        QTest::keyClick(p->botaoExportar(), Qt::Key_Space);
        settle();
        EXPECT_FALSE(p->carregando()->isShown());
        EXPECT_EQ(ModalRoute::top(), nullptr);

        escolherHoje(p->periodo()->finalField());
        foto(QStringLiteral("exportar_xml_preenchido_") + sufixo);
        p->botaoExportar()->setFocus();
        QTest::keyClick(p->botaoExportar(), Qt::Key_Space);
        // The list comes up after the archive has been built, hence the longer wait.
        ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }, 20000));
        // The overlay stays up behind the question, since the export is still waiting for the
        // answer.
        EXPECT_TRUE(p->carregando()->isShown());
        EXPECT_EQ(p->carregando()->geometry(), p->rect());
        EXPECT_EQ(p->carregando()->text(), QStringLiteral("Criando arquivo para exportação..."));
        QStringList textos;
        for (QLabel* l : ModalRoute::top()->findChildren<QLabel*>()) textos << l->text();
        EXPECT_TRUE(textos.contains(QStringLiteral("Atenção"))) << textos.join(u'|').toStdString();
        EXPECT_TRUE(textos.join(u'\n').contains(QStringLiteral("- NFC-e Série/Número: 1/2 - Exception: XML retornado sem o protocolo")));
        foto(QStringLiteral("exportar_xml_atencao_") + sufixo);
        // Escape counts as declining: the overlay goes and no share question is asked.
        QTest::keyClick(ModalRoute::top(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([p] { return !p->carregando()->isShown(); }));
        EXPECT_EQ(share.ui.modeQuestions, 0);
        // Leaves no route open for the next window size.
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
    }
}
