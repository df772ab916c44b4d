/*
 * Checks how fiskaro's message records turn XML into fields and fields back into XML, for
 * authorisation, status queries, events, number invalidation and document distribution. Answers
 * are parsed from literal text, compared field by field and then written out again, while requests
 * are built from fields and compared as exact text, some of them also against an XSD. Fixtures at
 * the top are plain strings pasted together, so a change to one moves both the input and the
 * expected output of several tests. Functions returning Args give a valid starting point that a
 * test copies and spoils in one or two places. The distribution tests run the encoding path
 * forwards, from XML through gzip and base64 into an envelope, so that the reader has to undo it.
 * Only the logging test keeps shared state, a list of captured Qt messages cleared for each case.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>

#include <QRegularExpression>

#include <QTimeZone>

#include "fiskaro/src/campo/campo_invalido_exception.h"
#include "fiskaro/src/distribuicao/dist_dfe_int.h"
#include "fiskaro/src/distribuicao/gzip_utils.h"
#include "fiskaro/src/evento/evento.h"
#include "fiskaro/src/inutilizacao/inut_nfe.h"
#include "fiskaro/src/retorno/ret_envi_nfe.h"
#include "registro_xml.h"
#include "schema_validation.h"

using namespace fiskaro;

namespace {

// 44 digits. kProt and kProcEvento spell out the same digits instead of using this constant, so
// all three have to be changed together. An event Id is built as "ID110111" + key + "01", that is
// 8 + 44 + 2 = 54 characters.
const QString kChaveNota = QStringLiteral("35261211222333000181650010000000101000000109");
// Begins with a space so that it can be pasted straight after an element name.
const QString kNs = QStringLiteral(" xmlns=\"http://www.portalfiscal.inf.br/nfe\"");

// The Id on infProt is here on purpose: the stored form drops it, and semId must find this exact
// text to produce the expected output.
const QString kProt = QStringLiteral(
    "<protNFe versao=\"4.00\"><infProt Id=\"ID135260000000001\"><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic>"
    "<chNFe>35261211222333000181650010000000101000000109</chNFe><dhRecbto>2026-12-15T10:00:01-03:00</dhRecbto>"
    "<nProt>135260000000001</nProt><digVal>q1w2e3r4t5y6u7i8o9p0a1s2d3g=</digVal><cStat>100</cStat>"
    "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>");
// Written in the order in which the rebuilt answer puts them, since the comparison is on whole
// text and a different order would fail.
const QString kLeaves = QStringLiteral(
    "<tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic><cStat>104</cStat><xMotivo>Lote processado</xMotivo>"
    "<cUF>35</cUF><dhRecbto>2026-12-15T10:00:01-03:00</dhRecbto>");

// Takes the leading space out along with the attribute, leaving a plain "<infProt>". If the Id in
// kProt changes and this literal does not, nothing is removed and the expected texts stop
// matching.
QString semId(QString xml) { return xml.remove(QStringLiteral(" Id=\"ID135260000000001\"")); }

// Compresses in a single deflate call, which works because the buffer is sized beforehand for the
// worst case. The result has a gzip header and trailer, as the reader of docZip content expects.
QByteArray gzip(const QByteArray& data)
{
    // Zeroed so that zlib uses its own allocation functions.
    z_stream z{};
    // Adding 16 to the window bits selects the gzip wrapper instead of the zlib one.
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the stream's settings, so it is asked for after deflateInit2.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    // zlib declares its input pointer as non-const but does not write through it, so the cast
    // leaves data unchanged.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // The bound is usually larger than the output, so the tail is cut off. total_out is read while
    // the stream is still open.
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// Puts the content in exactly as given, without encoding it, so that tests can pass broken base64,
// truncated data or bytes that are not gzip.
QString docZip(const QString& schema, const QByteArray& conteudo)
{
    return QStringLiteral("<docZip NSU=\"000000000000101\" schema=\"%1\">%2</docZip>")
        .arg(schema, QString::fromLatin1(conteudo));
}

// The well-formed counterpart of docZip: UTF-8, then gzip, then base64. Accented text survives
// only if the reader undoes the three steps in reverse.
QString docZipDe(const QString& schema, const QString& xml) { return docZip(schema, gzip(xml.toUtf8()).toBase64()); }

// The envelope around the documents is the same for every test; only the content of loteDistDFeInt
// varies.
QString retDist(const QString& docs)
{
    return QStringLiteral("<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><tpAmb>1</tpAmb>"
                          "<verAplic>1.5.11</verAplic><cStat>138</cStat><xMotivo>Documento localizado</xMotivo>"
                          "<dhResp>2026-12-15T10:00:00-03:00</dhResp><ultNSU>000000000000102</ultNSU>"
                          "<maxNSU>000000000000102</maxNSU><loteDistDFeInt>%1</loteDistDFeInt></retDistDFeInt>")
        .arg(docs);
}

// Serves as input and as expected output, so it has to stay in the exact form the record writes: a
// namespace on the root and on evento, none on retEvento, and both infEvento Ids kept.
const QString kProcEvento = QStringLiteral(
    "<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
    "<infEvento Id=\"ID1101113526121122233300018165001000000010100000010901\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb>"
    "<CNPJ>11222333000181</CNPJ><chNFe>35261211222333000181650010000000101000000109</chNFe>"
    "<dhEvento>2026-12-15T11:00:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
    "<verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento>"
    "<nProt>135260000000001</nProt><xJust>Venda cancelada pelo cliente</xJust></detEvento></infEvento></evento>"
    "<retEvento versao=\"1.00\"><infEvento Id=\"ID135260000000777\"><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic>"
    "<cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo>"
    "<chNFe>35261211222333000181650010000000101000000109</chNFe><tpEvento>110111</tpEvento>"
    "<xEvento>Cancelamento registrado</xEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>2026-12-15T11:00:02-03:00</dhRegEvento>"
    "<nProt>135260000000777</nProt></infEvento></retEvento></procEventoNFe>");

}  // namespace

// Every return is stored rebuilt as "retEnviNFe" without a namespace; namespaced answers and the
// receipt query's answer read the same.
TEST(RetornoAutorizacao, RebuildsEveryAnswerAsTheStoredRetEnviNFe)
{
    // Takes the protocol's place in the asynchronous case, where the answer holds only a receipt
    // number to query later.
    const QString infRec = QStringLiteral("<infRec><nRec>351000000000001</nRec><tMed>1</tMed></infRec>");
    // In the synchronous case the namespace and the protocol's Id disappear. In the receipt query
    // the root is renamed and the nRec between verAplic and cStat is dropped as well, which leaves
    // the same stored text as the synchronous answer.
    const struct {
        const char* caso;
        QString recebido;
        QString guardado;
    } casos[] = {
        {"synchronous", "<retEnviNFe" + kNs + " versao=\"4.00\">" + kLeaves + kProt + "</retEnviNFe>",
         "<retEnviNFe versao=\"4.00\">" + kLeaves + semId(kProt) + "</retEnviNFe>"},
        {"asynchronous", "<retEnviNFe versao=\"4.00\">" + kLeaves + infRec + "</retEnviNFe>",
         "<retEnviNFe versao=\"4.00\">" + kLeaves + infRec + "</retEnviNFe>"},
        {"receipt query", "<retConsReciNFe" + kNs + " versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic>"
                              "<nRec>351000000000001</nRec><cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>"
                              "<dhRecbto>2026-12-15T10:00:01-03:00</dhRecbto>" + kProt + "</retConsReciNFe>",
         "<retEnviNFe versao=\"4.00\">" + kLeaves + semId(kProt) + "</retEnviNFe>"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const RetEnviNFe r = RetEnviNFe::fromElement(parseXml(c.recebido));
        EXPECT_EQ(xmlDe(r), c.guardado);
        // The stored form has to read back to itself, so reading and saving a record again does
        // not alter it.
        EXPECT_EQ(relido<RetEnviNFe>(c.guardado), c.guardado);
    }
    const RetEnviNFe r = RetEnviNFe::fromElement(parseXml(casos[0].recebido));
    ASSERT_TRUE(r.protNFe);
    EXPECT_EQ(r.protNFe->infProt.nProt, QStringLiteral("135260000000001"));
    EXPECT_EQ(r.protNFe->infProt.cStat, QStringLiteral("100"));
    EXPECT_FALSE(r.infRec);
}

// Parsing into a record that already holds data is all or nothing. The second document lacks
// tpAmb, verAplic and other leaves present in the first, so fields assigned before the failure
// would show up in the comparison.
TEST(RetornoAutorizacao, AProtocolWithoutInfProtFailsAndLeavesTheRecordAsItWas)
{
    RetEnviNFe r = RetEnviNFe::fromElement(parseXml("<retEnviNFe versao=\"4.00\">" + kLeaves + kProt + "</retEnviNFe>"));
    const QString antes = xmlDe(r);
    EXPECT_THROW(r.parse(parseXml(QByteArray("<retEnviNFe versao=\"4.00\"><cStat>104</cStat><protNFe versao=\"4.00\"/></retEnviNFe>"))),
                 FiskaroException);
    EXPECT_EQ(xmlDe(r), antes);
}

// The queries are sent as they are built: fixed version and service, always the key.
TEST(Consultas, BuildTheFixedFormsThatTheSchemasAccept)
{
    // versao and xServ are given wrong values on purpose: build has to write 4.00 and CONSULTAR
    // whatever the fields hold.
    ConsSitNFe sit;
    sit.versao = QStringLiteral("3.10");
    sit.tpAmb = QStringLiteral("2");
    sit.xServ = QStringLiteral("OUTRO");
    sit.chNFe = kChaveNota;
    const QByteArray s = toXmlBytes(sit.build());
    EXPECT_EQ(QString::fromUtf8(s), "<consSitNFe" + kNs + " versao=\"4.00\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chNFe>" + kChaveNota +
                                        "</chNFe></consSitNFe>");
    // The validator returns its list of errors, so an empty list means the schema accepted the
    // bytes.
    EXPECT_EQ(test_support::validarXmlContraXsd(s, test_support::esquemaNfe(QStringLiteral("consSitNFe_v4.00.xsd"))), QStringList());

    ConsReciNFe reci;
    // Ignored by build, as in the status query above: the output says 4.00.
    reci.versao = QStringLiteral("3.10");
    reci.tpAmb = QStringLiteral("2");
    reci.nRec = QStringLiteral("351000000000001");
    const QByteArray r = toXmlBytes(reci.build());
    EXPECT_EQ(QString::fromUtf8(r), "<consReciNFe" + kNs + " versao=\"4.00\"><tpAmb>2</tpAmb><nRec>351000000000001</nRec></consReciNFe>");
    EXPECT_EQ(test_support::validarXmlContraXsd(r, test_support::esquemaNfe(QStringLiteral("consReciNFe_v4.00.xsd"))), QStringList());
}

// A cancelled note's status answer lists the cancellation with its own protocol beside the
// authorisation's.
TEST(Consultas, StatusAnswerKeepsTheNoteProtocolAndTheListedEvents)
{
    const QString resposta = "<retConsSitNFe" + kNs + " versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic>"
                             "<cStat>101</cStat><xMotivo>Cancelamento de NF-e homologado</xMotivo><cUF>35</cUF>"
                             "<dhRecbto>2026-12-15T12:00:00-03:00</dhRecbto><chNFe>" + kChaveNota + "</chNFe>" + kProt + kProcEvento +
                             "</retConsSitNFe>";
    const RetConsSitNFe r = RetConsSitNFe::fromElement(parseXml(resposta));
    EXPECT_EQ(r.cStat, QStringLiteral("101"));
    ASSERT_TRUE(r.protNFe);
    EXPECT_EQ(r.protNFe->infProt.nProt, QStringLiteral("135260000000001"));
    // Asserted rather than expected because the next line indexes the list.
    ASSERT_EQ(r.procEventoNFe.size(), 1u);
    const ProcEventoNFe& cancelamento = r.procEventoNFe[0];
    ASSERT_TRUE(cancelamento.retEvento.infEvento);
    EXPECT_EQ(cancelamento.retEvento.infEvento->nProt, QStringLiteral("135260000000777"));
    EXPECT_EQ(cancelamento.evento.infEvento->tpEvento, QStringLiteral("110111"));
    // Unlike the note's protocol in a stored RetEnviNFe, a listed event is written back with its
    // Ids and namespaces untouched.
    EXPECT_EQ(xmlDe(cancelamento), kProcEvento);
}

// Each case passes the earlier checks and fails at the next one: version, then NFe, then protNFe.
// The first also lacks the NFe and has an empty protNFe, yet only the version is reported.
TEST(NFeProcLeitura, RefusesWhatIsNotAnAuthorisedNoteInTheOrderOfItsParts)
{
    const struct {
        QString xml;
        QString mensagem;
    } casos[] = {
        {"<nfeProc" + kNs + "><protNFe/></nfeProc>", QStringLiteral("Versão não informada.")},
        {"<nfeProc versao=\"4.00\">" + kProt + "</nfeProc>", QStringLiteral("NFe não informada.")},
        {"<nfeProc versao=\"4.00\"><NFe/></nfeProc>", QStringLiteral("ProtNFe não informada.")},
    };
    for (const auto& c : casos) {
        NFeProc p;
        EXPECT_EQ(mensagemDe<FiskaroException>([&] { p.parse(parseXml(c.xml)); }), c.mensagem);
        // In the last two cases the document does carry versao 4.00, so an empty field here shows
        // that nothing is assigned until every part has been accepted.
        EXPECT_FALSE(p.versao);
    }
    EXPECT_THROW(NFeProc().build(), FiskaroException);
}

namespace {

// The smallest valid detail of a plain cancellation. The author's fields and the reference to
// another note stay unset, and build leaves them out.
DetEvento::Args cancelamento()
{
    DetEvento::Args d;
    d.nProt = QStringLiteral("135260000000001");
    d.xJust = QStringLiteral("Venda cancelada pelo cliente");
    return d;
}

// A request that passes every check. nSeqEvento and verEvento are not set here, and the written
// XML shows them with the defaults 1 and 1.00.
InfEvento::Args infEvento()
{
    InfEvento::Args a;
    a.CNPJ = QStringLiteral("11222333000181");
    // Seven digits on purpose: only the first two, the state, are written, so 3550308 becomes 35.
    a.cOrgao = QStringLiteral("3550308");
    a.chNFe = kChaveNota;
    a.detEvento = DetEvento(QStringLiteral("Cancelamento"), cancelamento());
    // The fixed offset of three hours behind UTC makes the text end in -03:00 whatever the time
    // zone of the machine.
    a.dhEvento = QDateTime(QDate(2026, 12, 15), QTime(11, 0), QTimeZone(-3 * 3600));
    a.Id = "ID110111" + kChaveNota + "01";
    a.tpAmb = QStringLiteral("2");
    a.tpEvento = QStringLiteral("110111");
    return a;
}

}  // namespace

// Two cases break a second field as well, to prove which check runs first: a missing author is
// reported before a bad Id, and an Id of 53 characters before a missing key. A CPF holding only a
// space counts as missing.
TEST(EventoPedido, ChecksTheAuthorFirstThenTheFieldsInOrder)
{
    const struct {
        const char* caso;
        // Each lambda has its own type, so std::function is what lets them share one array.
        std::function<void(InfEvento::Args&)> muda;
        QString label;
        bool obrigatorio;
    } casos[] = {
        {"no author, bad Id too", [](auto& a) { a.CNPJ.reset(); a.CPF = QStringLiteral(" "); a.Id = QStringLiteral("x"); },
         QStringLiteral("CPF/CNPJ do autor do evento"), true},
        {"Id of 53", [](auto& a) { a.Id->chop(1); a.chNFe.reset(); }, QStringLiteral("Identificador do evento"), false},
        {"no key", [](auto& a) { a.chNFe.reset(); }, QStringLiteral("Chave de acesso da NF-e vinculada ao evento"), true},
        {"no event type", [](auto& a) { a.tpEvento.reset(); }, QStringLiteral("Código do evento"), true},
        {"short CNPJ", [](auto& a) { a.CNPJ = QStringLiteral("1122233300018"); }, QStringLiteral("CNPJ do autor do evento"), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        InfEvento::Args a = infEvento();
        c.muda(a);
        try {
            InfEvento i(a);
            ADD_FAILURE() << "accepted";
        } catch (const CampoInvalidoException& e) {
            EXPECT_EQ(e.label(), c.label);
            // A missing field raises the derived CampoObrigatorioException, while a value of the
            // wrong size raises only its base. Both are caught here, and the cast tells them
            // apart.
            EXPECT_EQ(dynamic_cast<const CampoObrigatorioException*>(&e) != nullptr, c.obrigatorio);
        }
    }
}

// With both CNPJ and CPF present only the CNPJ is written. Size limits are uneven: an Id that is
// too short is refused, one that is too long is cut.
TEST(EventoPedido, WritesTheAuthorTheStateAndTheCutIdentifier)
{
    InfEvento::Args a = infEvento();
    a.CPF = QStringLiteral("123.456.789-09");
    a.Id = *a.Id + "9";  // 55: cut to 54
    const QString comCnpj = xmlDe(InfEvento(a));
    EXPECT_EQ(comCnpj, "<infEvento Id=\"ID110111" + kChaveNota + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ>"
                       "<chNFe>" + kChaveNota + "</chNFe><dhEvento>2026-12-15T11:00:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
                       "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento"
                       "</descEvento><nProt>135260000000001</nProt><xJust>Venda cancelada pelo cliente</xJust></detEvento></infEvento>");
    // Only without a CNPJ does the CPF come out, reduced to its digits: 123.456.789-09 becomes
    // 12345678909.
    a.CNPJ.reset();
    const XmlElement soCpf = InfEvento(a).build();
    EXPECT_EQ(soCpf.childText(QStringLiteral("CPF")), QStringLiteral("12345678909"));
    EXPECT_EQ(soCpf.child(QStringLiteral("CNPJ")), nullptr);
    EXPECT_EQ(relido<InfEvento>(comCnpj), comCnpj);
}

// A cancellation by substitution writes seven children and a plain one three, from the same class,
// depending on which optional fields are set.
TEST(EventoPedido, DetailsOfBothCancellationsAndTheJustificationRule)
{
    DetEvento::Args s = cancelamento();
    s.cOrgaoAutor = QStringLiteral("35");
    s.tpAutor = QStringLiteral("1");
    s.verAplic = QStringLiteral("1.00");
    s.chNFeRef = QStringLiteral("35261211222333000181650010000000111000000115");
    // 36 characters plus 300 make 336, which must be cut to 255. The accents and the slash are
    // there to show the clean-up: ã, ê and í lose their accents and / becomes -.
    s.xJust = QStringLiteral("Emissão em contingência/substituída ") + QString(300, QLatin1Char('x'));
    const DetEvento subst(QStringLiteral("Cancelamento por substituicao"), s);
    EXPECT_EQ(filhos(subst.build()), QStringList({"descEvento", "cOrgaoAutor", "tpAutor", "verAplic", "nProt", "xJust", "chNFeRef"}));
    ASSERT_EQ(subst.xJust->size(), 255);
    EXPECT_TRUE(subst.xJust->startsWith(QStringLiteral("Emissao em contingencia-substituida x")));
    EXPECT_EQ(filhos(DetEvento(QStringLiteral("Cancelamento"), cancelamento()).build()),
              QStringList({"descEvento", "nProt", "xJust"}));

    DetEvento::Args curta = cancelamento();
    // Exactly 14 characters, which is too short. Long justifications are cut, but short ones
    // cannot be repaired and are refused.
    curta.xJust = QStringLiteral("14 caracteres.");
    // Only the last line of the message names the field, so the rest is cut away before comparing.
    EXPECT_EQ(mensagemDe<CampoInvalidoException>([&] { DetEvento(QStringLiteral("Cancelamento"), curta); }).section('\n', -1),
              QStringLiteral("Campo: Justificativa"));
    // A description that is too long is shortened without an error, here from 70 characters to 60.
    EXPECT_EQ(DetEvento(QString(70, QLatin1Char('D')), cancelamento()).descEvento->size(), 60);
}

// The stored answer is rebuilt without the namespace; each event's own answer keeps its Id.
TEST(EventoRetorno, ReadsEveryEventAnswerInOrderAndRebuildsWithoutNamespace)
{
    // Kept free of namespaces so that it can serve as the expected output; the received version
    // gets its namespace further down.
    const QString ret1 = QStringLiteral(
        "<retEvento versao=\"1.00\"><infEvento Id=\"ID135260000000777\"><tpAmb>2</tpAmb><cStat>135</cStat>"
        "<xMotivo>Evento registrado e vinculado a NF-e</xMotivo><nProt>135260000000777</nProt></infEvento></retEvento>");
    const QString ret2 = QStringLiteral(
        "<retEvento versao=\"1.00\"><infEvento><cStat>573</cStat><xMotivo>Duplicidade de evento</xMotivo></infEvento></retEvento>");
    const QString cabeca = QStringLiteral(
        "<idLote>000000000000010</idLote><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao>"
        "<cStat>128</cStat><xMotivo>Lote de evento processado</xMotivo>");
    // Works on a copy of ret1, because replace changes the string in place. The result has a
    // namespace on the inner infEvento too, which must also be gone after the rebuild.
    const QString recebido = "<retEnvEvento" + kNs + " versao=\"1.00\">" + cabeca + QString(ret1).replace("<infEvento ", "<infEvento" + kNs + " ") +
                             ret2 + "</retEnvEvento>";
    const RetEnvEvento r = RetEnvEvento::fromElement(parseXml(recebido));
    ASSERT_EQ(r.retEvento.size(), 2u);
    EXPECT_EQ(r.retEvento[0].infEvento->nProt, QStringLiteral("135260000000777"));
    EXPECT_EQ(r.retEvento[1].infEvento->cStat, QStringLiteral("573"));
    EXPECT_EQ(xmlDe(r), "<retEnvEvento versao=\"1.00\">" + cabeca + ret1 + ret2 + "</retEnvEvento>");

    // A retEvento that is present but has no infEvento makes the whole answer fail, rather than
    // being read as an empty entry.
    EXPECT_THROW(RetEnvEvento::fromElement(parseXml("<retEnvEvento>" + cabeca + "<retEvento versao=\"1.00\"/></retEnvEvento>")),
                 FiskaroException);
}

// Absent evento and retEvento are written back as empty elements and an absent version as an empty
// attribute. Unknown children such as outro are dropped.
TEST(EventoProc, MissingPartsReadAsEmptyRecords)
{
    EXPECT_EQ(relido<ProcEventoNFe>(QStringLiteral("<procEventoNFe><outro/></procEventoNFe>")),
              "<procEventoNFe" + kNs + " versao=\"\"><evento" + kNs + "/><retEvento/></procEventoNFe>");
    EXPECT_EQ(relido<ProcEventoNFe>(kProcEvento), kProcEvento);
}

namespace {

// Id is left unset because InfInut composes it from these fields. The accented justification
// checks that accents are removed.
InfInut::Args inutilizacao()
{
    InfInut::Args a;
    a.tpAmb = QStringLiteral("2");
    a.cUF = QStringLiteral("43");
    a.ano = QStringLiteral("26");
    a.CNPJ = QStringLiteral("11222333000181");
    a.mod = QStringLiteral("65");
    a.serie = QStringLiteral("1");
    a.nNFIni = QStringLiteral("10");
    a.nNFFin = QStringLiteral("12");
    a.xJust = QStringLiteral("Falha no sistema, numeração pulada");
    return a;
}

}  // namespace

// The Id joins "ID", 43, 26, the CNPJ, 65, the series padded to 001 and the numbers padded to
// 000000010 and 000000012, giving 2 + 2 + 2 + 14 + 2 + 3 + 9 + 9 = 43 characters. The elements
// themselves keep the unpadded 1, 10 and 12.
TEST(Inutilizacao, ComposesTheIdOnceAndWritesEveryChild)
{
    const InfInut i(inutilizacao());
    const QString xml = xmlDe(i);
    EXPECT_EQ(xml.toStdString(), QStringLiteral("<infInut Id=\"ID43261122233300018165001000000010000000012\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ>"
                                  "<cUF>43</cUF><ano>26</ano><CNPJ>11222333000181</CNPJ><mod>65</mod><serie>1</serie>"
                                  "<nNFIni>10</nNFIni><nNFFin>12</nNFFin><xJust>Falha no sistema, numeracao pulada</xJust></infInut>").toStdString());
    EXPECT_EQ(i.Id->size(), 43);
    // Writing a second time must not compose the Id again on top of the first.
    EXPECT_EQ(xmlDe(i), xml);

    // A stored request keeps its Id even when its fields would compose another.
    const QString guardado = QString(xml).replace("<nNFFin>12<", "<nNFFin>13<");
    EXPECT_EQ(relido<InfInut>(guardado), guardado);
    // A stored request without an Id is refused; reading does not compose a new one.
    EXPECT_THROW(lerRegistro<InfInut>(QString(xml).remove(QRegularExpression(" Id=\"[^\"]*\""))), FiskaroException);

    InfInut::Args longo = inutilizacao();
    // Ten digits are cut to nine, the width the number has inside the Id.
    longo.nNFFin = QStringLiteral("1234567890");
    EXPECT_EQ(InfInut(longo).nNFFin, QStringLiteral("123456789"));

    // The default constructor does no checks. All ten children are still written, and the Id is
    // just its prefix because there are no fields to join.
    InfInut vazio;
    EXPECT_EQ(filhos(vazio.build()).size(), 10);
    EXPECT_EQ(vazio.build().attribute(QStringLiteral("Id")), QStringLiteral("ID"));
}

// Most cases spoil a later field too, so the label shows which check came first: tpAmb before ano,
// ano and CNPJ before mod, and serie before xJust.
TEST(Inutilizacao, ChecksInTheOrderOfTheLayout)
{
    const struct {
        std::function<void(InfInut::Args&)> muda;
        QString label;
    } casos[] = {
        {[](auto& a) { a.tpAmb = QStringLiteral("x"); a.ano.reset(); }, QStringLiteral("Identificação do Ambiente: 1 – Produção / 2 - Homologação")},
        {[](auto& a) { a.ano.reset(); a.mod.reset(); }, QStringLiteral("Ano de inutilização da numeração")},
        {[](auto& a) { a.CNPJ = QStringLiteral("1122233300018"); a.mod.reset(); }, QStringLiteral("CNPJ do emitente")},
        {[](auto& a) { a.serie.reset(); a.xJust.reset(); }, QStringLiteral("Série da NF-e")},
        {[](auto& a) { a.xJust = QStringLiteral("Curta demais!!"); }, QStringLiteral("Informar a justificativa do pedido de inutilização")},
    };
    for (const auto& c : casos) {
        InfInut::Args a = inutilizacao();
        c.muda(a);
        try {
            InfInut i(a);
            ADD_FAILURE() << c.label.toStdString();
        } catch (const CampoInvalidoException& e) {
            EXPECT_EQ(e.label(), c.label);
        }
    }
    // The state code is the exception: it goes into the Id, but leaving it out is accepted and the
    // field stays empty.
    InfInut::Args semUf = inutilizacao();
    semUf.cUF.reset();
    EXPECT_FALSE(InfInut(semUf).cUF);
}

// This answer keeps its namespace and its Id when rebuilt, in contrast to the authorisation and
// event answers, so the received text is also the expected one.
TEST(Inutilizacao, AnswerAndProcHoldTheirParts)
{
    const QString resposta = "<retInutNFe versao=\"4.00\"" + kNs + "><infInut Id=\"ID143260000000001\"><tpAmb>2</tpAmb>"
                             "<verAplic>RS20260101</verAplic><cStat>102</cStat><xMotivo>Inutilizacao de numero homologado</xMotivo>"
                             "<cUF>43</cUF><ano>26</ano><CNPJ>11222333000181</CNPJ><mod>65</mod><serie>1</serie><nNFIni>10</nNFIni>"
                             "<nNFFin>12</nNFFin><dhRecbto>2026-12-15T10:00:00-03:00</dhRecbto><nProt>143260000000001</nProt>"
                             "</infInut></retInutNFe>";
    const RetInutNFe r = RetInutNFe::fromElement(parseXml(resposta));
    EXPECT_EQ(r.infInut->cStat, QStringLiteral("102"));
    EXPECT_EQ(xmlDe(r), resposta);

    ProcInutNFe proc;
    // Must not reach the output: the version written is 4.00, the one the request inside carries.
    proc.versao = QStringLiteral("3.10");
    proc.inutNFe.versao = QStringLiteral("4.00");
    proc.inutNFe.infInut = InfInut(inutilizacao());
    proc.retInutNFe = r;
    const XmlElement e = proc.build();
    EXPECT_EQ(e.attribute(QStringLiteral("versao")), QStringLiteral("4.00"));
    // Attribute order matters for text comparison, so versao has to come first.
    EXPECT_EQ(e.attributes().front().name, QStringLiteral("versao"));
    EXPECT_EQ(filhos(e), QStringList({"inutNFe", "retInutNFe"}));
}

// Both identifiers are set at first and only the CNPJ is written; the CPF appears once the CNPJ is
// gone.
TEST(Distribuicao, RequestNamesTheCompanyByCnpjOrCpf)
{
    DistDFeInt d;
    d.tpAmb = QStringLiteral("1");
    d.cUFAutor = QStringLiteral("35");
    d.CNPJ = QStringLiteral("11222333000181");
    d.CPF = QStringLiteral("12345678909");
    d.ultNSU = QStringLiteral("000000000000000");
    const QByteArray bytes = toXmlBytes(d.build());
    EXPECT_EQ(QString::fromUtf8(bytes), "<distDFeInt" + kNs + " versao=\"1.00\"><tpAmb>1</tpAmb><cUFAutor>35</cUFAutor>"
                                                          "<CNPJ>11222333000181</CNPJ><distNSU><ultNSU>000000000000000</ultNSU>"
                                                          "</distNSU></distDFeInt>");
    EXPECT_EQ(test_support::validarXmlContraXsd(bytes, test_support::esquemaNfe(QStringLiteral("distDFeInt_v1.00.xsd"))), QStringList());
    d.CNPJ.reset();
    EXPECT_EQ(filhos(d.build()), QStringList({"tpAmb", "cUFAutor", "CPF", "distNSU"}));
}

// Documents of a known schema are decoded into their own record, while others keep their place in
// the list with none of the three records filled.
TEST(Distribuicao, DecodesTheKnownDocumentsAndSkipsTheRest)
{
    const QString resNfe = "<resNFe" + kNs + " versao=\"1.01\"><chNFe>" + kChaveNota + "</chNFe><CNPJ>99888777000166</CNPJ>"
                           "<xNome>Distribuidora São José Ação Ltda</xNome><IE>123</IE><dhEmi>2026-12-14T09:00:00-03:00</dhEmi>"
                           "<tpNF>1</tpNF><vNF>150.00</vNF><digVal>abc=</digVal><dhRecbto>2026-12-14T09:00:05-03:00</dhRecbto>"
                           "<nProt>135260000000002</nProt><cSitNFe>1</cSitNFe></resNFe>";
    const QString resEvento = "<resEvento" + kNs + " versao=\"1.01\"><cOrgao>35</cOrgao><CNPJ>99888777000166</CNPJ><chNFe>" + kChaveNota +
                              "</chNFe><dhEvento>2026-12-14T10:00:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
                              "<nSeqEvento>1</nSeqEvento></resEvento>";
    const QString nfeProc = "<nfeProc" + kNs + " versao=\"4.00\"><NFe" + kNs + "/>" + kProt + "</nfeProc>";
    // The fifth document is not even valid base64. It still counts among the six, which shows that
    // the content of an unknown schema does not get a document dropped. The last one has a schema
    // name without a version and must be recognised all the same.
    const QString docs = docZipDe(QStringLiteral("resNFe_v1.01.xsd"), resNfe) + docZipDe(QStringLiteral("procNFe_v4.00.xsd"), nfeProc) +
                         docZipDe(QStringLiteral("resEvento_v1.01.xsd"), resEvento) +
                         docZipDe(QStringLiteral("procEventoNFe_v1.00.xsd"), kProcEvento) +
                         docZip(QStringLiteral("outroSchema"), "!!! not base64 !!!") + docZipDe(QStringLiteral("resNFe"), resNfe);
    const RetDistDFeInt r = RetDistDFeInt::fromElement(parseXml(retDist(docs)));
    EXPECT_EQ(r.cStat, QStringLiteral("138"));
    EXPECT_EQ(r.maxNSU, QStringLiteral("000000000000102"));
    const auto& d = r.loteDistDFeInt.docZip;
    // Later lines index up to 5, so a shorter list has to stop the test here.
    ASSERT_EQ(d.size(), 6u);
    ASSERT_TRUE(d[0].resNfe);
    // The name is cut before the version suffix: resNFe_v1.01.xsd gives resNFe.
    EXPECT_EQ(d[0].schemaSemVersao(), QStringLiteral("resNFe"));
    EXPECT_EQ(d[0].resNfe->xNome, QStringLiteral("Distribuidora São José Ação Ltda"));
    EXPECT_EQ(d[0].resNfe->vNF, QStringLiteral("150.00"));
    // A leaf that the document does not have stays without a value.
    EXPECT_FALSE(d[0].resNfe->xFant);
    ASSERT_TRUE(d[1].nfeProc);
    EXPECT_EQ(d[1].nfeProc->protNFe->infProt.nProt, QStringLiteral("135260000000001"));
    ASSERT_TRUE(d[2].resEvento);
    EXPECT_EQ(d[2].resEvento->tpEvento, QStringLiteral("110111"));
    EXPECT_EQ(d[2].resEvento->chNFe, kChaveNota);
    // The complete event and the unknown schema: both are listed, with no resNfe, nfeProc or
    // resEvento.
    for (int i : {3, 4}) EXPECT_TRUE(!d[i].resNfe && !d[i].nfeProc && !d[i].resEvento) << i;
    EXPECT_EQ(d[4].schemaSemVersao(), QStringLiteral("outroSchema"));
    EXPECT_TRUE(d[5].resNfe);

    // An answer with no lot at all, as when nothing was found, gives an empty list and no error.
    EXPECT_TRUE(RetDistDFeInt::fromElement(parseXml(QStringLiteral("<retDistDFeInt><cStat>137</cStat></retDistDFeInt>")))
                    .loteDistDFeInt.docZip.empty());
}

namespace {
// At namespace level because Qt takes a plain function pointer as message handler, which cannot
// capture a local list.
QStringList avisos;
void guardarAviso(QtMsgType, const QMessageLogContext&, const QString& m) { avisos << m; }
}  // namespace

// One unreadable document is left out with its reason in the log; the readable ones are kept.
TEST(Distribuicao, AnUnreadableDocumentIsLeftOutAndLogged)
{
    const QString bom = docZipDe(QStringLiteral("resEvento_v1.01.xsd"), QStringLiteral("<resEvento><tpEvento>110111</tpEvento></resEvento>"));
    // One byte over the limit once unpacked. Repeated spaces compress very well, so the document
    // itself stays small and only the unpacked size can reveal it.
    const QByteArray bomba = gzip(QByteArray(kDocumentoDescompactadoMaximo + 1, ' ') );
    // An empty mensagem means that the reason is not compared and only the word "ignorado" is
    // required.
    const struct {
        const char* caso;
        QString doc;
        QString mensagem;
    } casos[] = {
        {"bad base64", docZip(QStringLiteral("resNFe_v1.01.xsd"), "H4sI*@@"), QString()},
        {"not gzip", docZip(QStringLiteral("resNFe_v1.01.xsd"), QByteArray("plain text").toBase64()),
         QStringLiteral("Documento compactado inválido.")},
        {"cut short", docZip(QStringLiteral("resNFe_v1.01.xsd"), gzip("<resNFe><chNFe>1</chNFe></resNFe>").left(20).toBase64()),
         QStringLiteral("Documento compactado inválido.")},
        {"not XML", docZipDe(QStringLiteral("resNFe_v1.01.xsd"), QStringLiteral("resumo: nota 10")), QString()},
        {"too large", docZip(QStringLiteral("resNFe_v1.01.xsd"), bomba.toBase64()),
         QStringLiteral("Documento compactado maior que o permitido.")},
        {"procNFe without version", docZipDe(QStringLiteral("procNFe_v4.00.xsd"), QStringLiteral("<nfeProc><NFe/></nfeProc>")),
         QStringLiteral("Versão não informada.")},
        {"malformed event", docZipDe(QStringLiteral("procEventoNFe_v1.00.xsd"), QStringLiteral("<procEventoNFe><retEvento/></procEventoNFe>")),
         QString()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Without this, a case that logs nothing could pass on the messages of the one before.
        avisos.clear();
        // The handler is global to the process, so the previous one is kept and put back before
        // the checks. A failing ASSERT returns from the test at once and would otherwise leave the
        // capture installed.
        const QtMessageHandler anterior = qInstallMessageHandler(&guardarAviso);
        // The bad document sits between two good ones, so a count of 2 proves that reading goes on
        // after the failure and that what was read before it is kept.
        const RetDistDFeInt r = RetDistDFeInt::fromElement(parseXml(retDist(bom + c.doc + bom)));
        qInstallMessageHandler(anterior);
        EXPECT_EQ(r.loteDistDFeInt.docZip.size(), 2u);
        // The reader's own detail may come first; the line naming the document is the last.
        ASSERT_FALSE(avisos.isEmpty());
        EXPECT_TRUE(avisos.last().contains(QStringLiteral("ignorado"))) << avisos.last().toStdString();
        if (!c.mensagem.isEmpty()) EXPECT_TRUE(avisos.last().endsWith(c.mensagem)) << avisos.last().toStdString();
    }
}
