/*
 * Drives the DF-e query end to end against a fake tax authority. Each test sets the stored NSU
 * cursor, scripts the authority's answers with `responder`, runs `consultarDFe` and then inspects
 * the invoices, the cursor, the log and the reported events. The cursor says from where the next
 * query continues, so much of the checking is about when it may move: it passes documents that are
 * skipped as unusable, but stays put when the answer could not be stored or never arrived. A
 * successful query is followed by the manifestation of the summaries still waiting for one.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "dfe_fixture.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "nfe_support.h"
#include "schema_validation.h"

using namespace dfe_teste;
using Doc = FakeSefaz::DocumentoDFe;
using Dist = FakeSefaz::Distribuicao;

namespace {

class ConsultaDfeTest : public DfeTest {
protected:
    // Adds one scripted answer; calls made before a query are answered in the same order. The
    // values of a `Dist` are status, last NSU, highest NSU and documents.
    void responder(Dist d) { sefaz.roteirizar(Servico::distribuicaoDFe, FakeSefaz::Roteiro::dfe(std::move(d))); }
    // The empty last field leaves the packing of the XML to the fake; a test that needs broken
    // content fills that field instead.
    static Doc doc(long long nsu, const char* schema, std::string xml) { return Doc{nsu, schema, std::move(xml), std::nullopt}; }
    std::vector<NotaFiscalCompraDto> todas() { return notas->getAll({}); }
};

TEST_F(ConsultaDfeTest, RequestCarriesEnvironmentStateDocumentAndPaddedNsu)
{
    struct Caso {
        QString documento;
        const char* tag;  // "CNPJ", "CPF" or null when refused
        QString valor;
    };
    // Punctuation is dropped before the digits are counted: 11.222.333/0001-81 gives 14 digits and
    // goes out as CNPJ, 11 digits go out as CPF, and the 13 digits of the fourth case are refused,
    // as is an empty document.
    const Caso casos[] = {
        {QStringLiteral("11222333000181"), "CNPJ", QStringLiteral("11222333000181")},
        {QStringLiteral("11.222.333/0001-81"), "CNPJ", QStringLiteral("11222333000181")},
        {QStringLiteral("52998224725"), "CPF", QStringLiteral("52998224725")},
        {QStringLiteral("1122233300018"), nullptr, {}},
        {QString(), nullptr, {}},
    };
    DfeConfigDto dfe = DfeConfigDto::novo();
    dfe.ultNSU = 123;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.documento.toStdString());
        empresa->cpfCnpj = c.documento;
        if (!c.tag) {
            EXPECT_EQ(falha([&] { service->_montarXmlConsultaDFe(*empresa, *config, dfe); }),
                      QStringLiteral("O CPF/CNPJ da empresa deve ter 11 ou 14 dígitos."));
            continue;
        }
        const fiskaro::XmlElement e = service->_montarXmlConsultaDFe(*empresa, *config, dfe);
        EXPECT_EQ(e.childText(QStringLiteral("tpAmb")), QStringLiteral("2"));
        EXPECT_EQ(e.childText(QStringLiteral("cUFAutor")), QStringLiteral("35"));
        EXPECT_EQ(e.childText(QString::fromLatin1(c.tag)), c.valor);
        // The cursor is padded with zeros to 15 digits, so 123 becomes 000000000000123.
        EXPECT_EQ(e.child(QStringLiteral("distNSU"))->childText(QStringLiteral("ultNSU")), QStringLiteral("000000000000123"));
        // An empty list means that the schema found no errors, which also covers the order of the
        // elements, something the checks above cannot see.
        EXPECT_EQ(test_support::validarXmlContraXsd(fiskaro::toXmlBytes(e), test_support::esquemaNfe(QStringLiteral("distDFeInt_v1.00.xsd"))),
                  QStringList());
    }
}

TEST_F(ConsultaDfeTest, CyclesUntilMaxNsuIsReachedThenManifestsTheSummaries)
{
    const ProcNFe cheia = procNFe(101);
    const ProcNFe outra = procNFe(102);
    // The first answer stops at 2 of 5, so the service must ask again from NSU 2; the second
    // reaches 5 of 5 and ends the cycle. NSUs 3 and 4 bring no document, and such gaps are no
    // error.
    responder({138, 2, 5, {doc(1, "resNFe_v1.01", resNFe(chave(1))), doc(2, "procNFe_v4.00", cheia.xml)}});
    responder({138, 5, 5, {doc(5, "procNFe_v4.00", outra.xml)}});

    service->consultarDFe();

    EXPECT_EQ(nsusPedidos(), (std::vector<std::string>{"000000000000000", "000000000000002"}));
    const DfeConfigDto d = estado();
    EXPECT_EQ(d.ultNSU, 5);
    EXPECT_EQ(d.maxNSU, 5);
    // After reaching the highest NSU the next query is put off by an hour.
    EXPECT_EQ(d.dataHoraProximaConsulta, agora.addSecs(3600));
    ASSERT_EQ(todas().size(), 3u);
    const NotaFiscalCompraDto resumo = *notas->getByChaveAcesso(chave(1));
    EXPECT_EQ(resumo.situacao, EnumSituacaoNotaFiscalCompra::aguardandoXml);
    EXPECT_FALSE(resumo.xmlCompactado);
    // Only the summary waited for its acknowledgement, which the authority registered.
    EXPECT_EQ(sefaz.eventosRecebidos(), std::vector<std::string>{"210210/" + chave(1).toStdString()});
    EXPECT_TRUE(resumo.manifestacaoRealizada);
    EXPECT_TRUE(notas->getAllNotasSemManifestacao().empty());
    // One report for the whole query with the sum of both answers, 2 + 1 documents, and not one
    // report per answer.
    EXPECT_EQ(eventos->consultas, std::vector<int>{3});
    EXPECT_TRUE(eventos->erros.empty());
    EXPECT_TRUE(logDfe().isEmpty());
}

TEST_F(ConsultaDfeTest, FullDocumentIsStoredAsTheBytesDistributed)
{
    const ProcNFe cheia = procNFe(103);
    responder({138, 1, 1, {doc(1, "procNFe_v4.00", cheia.xml)}});

    service->consultarDFe();

    const NotaFiscalCompraDto n = *notas->getByChaveAcesso(cheia.chave);
    EXPECT_EQ(n.situacao, EnumSituacaoNotaFiscalCompra::entradaPendente);
    // A full document is marked without an event being sent for it: the authority's XML is already
    // here, so there is nothing left to request.
    EXPECT_TRUE(n.manifestacaoRealizada);
    // Unpacks what was stored and compares it byte for byte. Parsing and writing the XML again
    // could alter details that the signature covers.
    const QByteArray xml = n.descompactarZipXml().value();
    EXPECT_EQ(xml, QByteArray::fromStdString(cheia.xml));
    // The supplier's signature still holds over what was kept.
    EXPECT_EQ(nfe_test::xmlsecVerify(xml, qs(test_support::sharedCa().certPem())), 0);
}

// Puts in one answer the combinations that the merge has to settle: a summary followed by its full
// document, a summary cancelled at once, and documents for invoices stored earlier. Four invoices
// remain: the two stored as a summary or with XML beforehand, the cancelled one that was already
// stored, and the new one from NSUs 3 and 4.
TEST_F(ConsultaDfeTest, DocumentsOfOneAnswerAreMergedBySchemaAndKey)
{
    const ProcNFe depoisDoResumo = procNFe(201);
    const ProcNFe completaArmazenada = procNFe(202);
    const ProcNFe jaComXml = procNFe(203);
    const NotaFiscalCompraDto guardada = resumoArmazenado(completaArmazenada.chave);
    // Stored earlier with its XML: a later full document changes nothing.
    {
        responder({138, 1, 1, {doc(1, "procNFe_v4.00", jaComXml.xml)}});
        service->consultarDFe();
    }
    // A snapshot of the whole row, compared at the end to show that receiving the full document a
    // second time alters no field.
    const NotaFiscalCompraDto comXml = *notas->getByChaveAcesso(jaComXml.chave);
    const NotaFiscalCompraDto cancelada = resumoArmazenado(chave(9), true);

    responder({138, 9, 9,
               {doc(2, "resNFe_v1.01", resNFe(chave(1), QStringLiteral("0"))),           // an entry of the supplier: ignored
                doc(3, "resNFe_v1.01", resNFe(depoisDoResumo.chave)),                    // summary, then its full document
                doc(4, "procNFe_v4.00", depoisDoResumo.xml),
                doc(5, "resNFe_v1.01", resNFe(chave(2))),                                // summary cancelled in the same answer
                doc(6, "resEvento_v1.01", resEvento(chave(2))),
                doc(7, "procNFe_v4.00", completaArmazenada.xml),                          // completes the stored summary
                doc(8, "procNFe_v4.00", jaComXml.xml),
                doc(9, "resEvento_v1.01", resEvento(chave(9)))}});                       // cancels one stored before: kept
    service->consultarDFe();

    EXPECT_FALSE(notas->getByChaveAcesso(chave(1)));
    EXPECT_FALSE(notas->getByChaveAcesso(chave(2)));
    EXPECT_TRUE(notas->getByChaveAcesso(chave(9)));
    const NotaFiscalCompraDto nova = *notas->getByChaveAcesso(depoisDoResumo.chave);
    EXPECT_EQ(nova.situacao, EnumSituacaoNotaFiscalCompra::entradaPendente);
    EXPECT_TRUE(nova.xmlCompactado);
    const NotaFiscalCompraDto completa = *notas->getByChaveAcesso(completaArmazenada.chave);
    // The stored summary is completed in place: it keeps its id, supplier name and value of 10 and
    // gains the XML and the new status. A new id would break references to the row.
    EXPECT_EQ(completa.base.id, guardada.base.id);
    EXPECT_EQ(completa.situacao, EnumSituacaoNotaFiscalCompra::entradaPendente);
    EXPECT_TRUE(completa.manifestacaoRealizada);
    EXPECT_EQ(completa.nomeFornecedor, QStringLiteral("Fornecedor guardado"));
    EXPECT_EQ(completa.valorTotal, 10);
    EXPECT_EQ(completa.descompactarZipXml().value(), QByteArray::fromStdString(completaArmazenada.xml));
    EXPECT_EQ(*notas->getByChaveAcesso(jaComXml.chave), comXml);
    EXPECT_EQ(todas().size(), 4u);
    // Counts the documents received, NSUs 2 to 9, including those ignored or merged into another.
    EXPECT_EQ(eventos->consultas.back(), 8);
}

// Answers that end the query with an error still update the cursor and the next query time. All
// cases run against one database, so the log and the list of errors grow from case to case while
// the cursor is reset each time.
TEST_F(ConsultaDfeTest, TerminalAnswersStoreTheirNsusAndRaiseDFeError)
{
    struct Caso {
        int cStat;
        std::optional<long long> ult, max;
        qint64 ultGuardado, maxGuardado;
        QString mensagem;
    };
    // What is stored is not always what was answered. Status 656 answers 40 but stores 0 as the
    // last NSU while keeping 900 as the highest; 999 stores its 41 and 42 as they came; an answer
    // without NSUs stores zeros.
    const Caso casos[] = {
        {137, 500, 500, 500, 500, QStringLiteral("137 - Nenhum documento localizado para o Destinatário")},
        {656, 40, 900, 0, 900, QStringLiteral("656 - Rejeição: Consumo Indevido")},
        {999, 41, 42, 41, 42, QStringLiteral("999 - ") + qs(FakeSefaz::xMotivo(999))},
        {137, std::nullopt, std::nullopt, 0, 0, QStringLiteral("137 - Nenhum documento localizado para o Destinatário")},
    };
    // Gives the manifestation something to send after the first failed query.
    const NotaFiscalCompraDto pendente = resumoArmazenado(chave(7));
    size_t eventosAntes = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cStat);
        // Starts from 30 each time, a value that none of the expected results contains, so a
        // cursor left unwritten would be noticed.
        definirEstado(30, 30);
        responder({c.cStat, c.ult, c.max, {}});
        try {
            service->consultarDFe();
            ADD_FAILURE() << "no error";
        } catch (const DFeError& e) {
            EXPECT_EQ(e.message(), c.mensagem);
            // The details quote the numbers as answered, not as stored: for status 656 they say 40
            // although 0 is kept. Missing numbers are shown as 0.
            EXPECT_EQ(e.details(), QStringLiteral("UltNSU consultado: 30\nMaxNSU: %1\nUltNSU: %2")
                                       .arg(c.max.value_or(0))
                                       .arg(c.ult.value_or(0)));
        }
        const DfeConfigDto d = estado();
        EXPECT_EQ(d.ultNSU, c.ultGuardado);
        EXPECT_EQ(d.maxNSU, c.maxGuardado);
        EXPECT_EQ(d.dataHoraProximaConsulta, agora.addSecs(3600));
        // Logged, reported and followed by the manifestation (whose mark sticks: sent once).
        EXPECT_EQ(eventos->erros.size(), ++eventosAntes);
        EXPECT_TRUE(eventos->erros.back().first.startsWith(QStringLiteral("DFeError: ") + c.mensagem));
        EXPECT_TRUE(eventos->erros.back().second.startsWith(QStringLiteral("------\nInicio da consulta de DFe\n------")));
        EXPECT_EQ(sefaz.quantidade(Servico::recepcaoEventoNacional), 1u);
    }
    const QString log = logDfe();
    EXPECT_TRUE(log.startsWith(QString(54, QLatin1Char('-')) + QStringLiteral("\n\nHorário de registro: ")));
    EXPECT_TRUE(log.contains(QStringLiteral("DFeError: 656 - Rejeição: Consumo Indevido\nUltNSU consultado: 30")));
    EXPECT_TRUE(log.contains(QStringLiteral("\nConsultou na SEFAZ (1) vezes:\nDados do envio da consulta:\n  UltNSU: 30\n  MaxNSU: 30")));
    EXPECT_TRUE(log.contains(QStringLiteral("\nRejeição: Consumo indevido")));
    EXPECT_TRUE(log.contains(QStringLiteral("\nErro ao consultar DFe não tratado")));
    EXPECT_TRUE(notas->getByChaveAcesso(chave(7))->manifestacaoRealizada);
    // The report of documents received belongs to successful queries; none of these four makes
    // one.
    EXPECT_TRUE(eventos->consultas.empty());
}

TEST_F(ConsultaDfeTest, ABadDocumentIsSkippedAndLoggedWhileTheRestIsStoredAndTheNsuAdvances)
{
    const ProcNFe cheia = procNFe(301);
    // The protocol names another key than the document's own.
    std::string trocada = cheia.xml;
    const std::string k = cheia.chave.toStdString();
    // Replaces the last occurrence of the key, which is the one in the protocol, and leaves the
    // document's own key intact.
    trocada.replace(trocada.rfind(k), k.size(), chave(8).toStdString());
    definirEstado(10, 10);
    // Six documents, four of them unusable: a key ending in a letter, a protocol for another key,
    // a summary without supplier name, and a repeated key. NSUs 14 and 16 are the two that get
    // stored.
    responder({138, 16, 16,
               {doc(11, "resNFe_v1.01", resNFe(QStringLiteral("35260112345678000199550010000000011000000000X"))),
                doc(12, "procNFe_v4.00", trocada),
                doc(13, "resNFe_v1.01", resNFe(chave(3), QStringLiteral("1"), QString())),  // no supplier name
                doc(14, "resNFe_v1.01", resNFe(chave(4))),
                doc(15, "resNFe_v1.01", resNFe(chave(4))),                                  // the same key again
                doc(16, "procNFe_v4.00", cheia.xml)}});

    service->consultarDFe();

    // The cursor passes the bad documents too; otherwise the same ones would come back with the
    // next query.
    EXPECT_EQ(estado().ultNSU, 16);
    EXPECT_TRUE(notas->getByChaveAcesso(chave(4)));
    EXPECT_TRUE(notas->getByChaveAcesso(cheia.chave));
    EXPECT_FALSE(notas->getByChaveAcesso(chave(8)));
    EXPECT_EQ(todas().size(), 2u);
    const QString log = logDfe();
    for (const char* nsu : {"000000000000011", "000000000000012", "000000000000013", "000000000000015"})
        EXPECT_TRUE(log.contains(QStringLiteral("NSU: ") + QString::fromLatin1(nsu))) << nsu;
    // Of the two summaries with the same key the first is kept and the second is logged, so 14
    // must not appear here.
    EXPECT_FALSE(log.contains(QStringLiteral("NSU: 000000000000014")));
    EXPECT_TRUE(log.contains(QStringLiteral("Nota fiscal já importada.")));
    EXPECT_EQ(eventos->erros.size(), 4u);
    // The count covers what was received, skipped documents included.
    EXPECT_EQ(eventos->consultas, std::vector<int>{6});
}

TEST_F(ConsultaDfeTest, AFailedTransactionKeepsTheNsuThatWasSent)
{
    definirEstado(20, 25);
    // Makes the insert of an invoice fail inside SQLite with the text of a full disk, so the
    // failure strikes in the middle of the storing.
    db().executeScript(QStringLiteral("CREATE TRIGGER teste_disco_cheio BEFORE INSERT ON nota_fiscal_compra BEGIN "
                                      "SELECT RAISE(ABORT, 'database or disk is full'); END;"));
    responder({138, 25, 25, {doc(21, "resNFe_v1.01", resNFe(chave(5)))}});

    EXPECT_EQ(falha([&] { service->consultarDFe(); }), QStringLiteral("database or disk is full"));

    const DfeConfigDto d = estado();
    // The answer said 25, but its invoice was not stored, so the cursor stays at the 20 that was
    // sent and the next query asks for that document again. The hour of waiting is recorded even
    // so, which means it must survive the rollback of the invoices.
    EXPECT_EQ(d.ultNSU, 20);
    EXPECT_EQ(d.maxNSU, 25);
    EXPECT_EQ(d.dataHoraProximaConsulta, agora.addSecs(3600));
    EXPECT_TRUE(todas().empty());
    EXPECT_TRUE(logDfe().contains(QStringLiteral("database or disk is full\n------\nInicio da consulta de DFe")));
}

// One unreadable document is logged and left out: the readable one is stored and the cursor moves
// past both, so the next query never stalls on it.
TEST_F(ConsultaDfeTest, AnUnreadableDocumentIsSkippedAndTheCursorMoves)
{
    // Each content fails at a later stage of the unpacking: the first is not base64, the second is
    // valid base64 but not gzip, and the third inflates properly into XML that breaks off.
    const std::pair<const char*, std::string> conteudos[] = {
        {"base64", "@@não é base64@@"},
        {"gzip", QByteArray("<resNFe/>").toBase64().toStdString()},
        {"xml", FakeSefaz::docZip("<resNFe><chNFe>")},
    };
    definirEstado(3, 3);
    for (const auto& [nome, conteudo] : conteudos) {
        SCOPED_TRACE(nome);
        // Without this the readable summary would remain from the previous case, and finding one
        // invoice would no longer prove that it was stored now.
        db().execute(QStringLiteral("DELETE FROM nota_fiscal_compra"));
        definirEstado(3, 3);
        responder({138, 9, 9, {doc(4, "resNFe_v1.01", resNFe(chave(6))), Doc{5, "resNFe_v1.01", {}, conteudo}}});
        EXPECT_EQ(falha([&] { service->consultarDFe(); }), QString());
        EXPECT_EQ(todas().size(), 1u);
        // The cursor takes the 9 of the answer, not the 5 of the last document.
        EXPECT_EQ(estado().ultNSU, 9);
    }
}

// A batch whose documents each inflate under the per-document cap but together past 50 MB fails
// whole while inflating, before it is held in memory; nothing is stored and the cursor stays.
TEST_F(ConsultaDfeTest, ABatchInflatingPastItsBudgetFailsWhole)
{
    definirEstado(3, 3);
    std::string grande = resNFe(chave(6));
    const size_t fim = grande.rfind("</resNFe>");
    // Pads the summary with an XML comment of 9 MB placed before the closing tag, so the document
    // stays well formed and size alone can cause the failure.
    grande.insert(fim, "<!--" + std::string(9 * 1024 * 1024, 'x') + "-->");
    Dist d{138, 12, 12, {}};
    // NSUs 4 to 12 make nine documents, about 81 MB in all. Five stay under the limit with 45 MB,
    // and the sixth takes the sum to 54 MB.
    for (long long nsu = 4; nsu <= 12; ++nsu) d.documentos.push_back(doc(nsu, "resNFe_v1.01", grande));
    responder(std::move(d));
    EXPECT_TRUE(falha([&] { service->consultarDFe(); }).contains(QStringLiteral("50 MB")));
    EXPECT_TRUE(todas().empty());
    EXPECT_EQ(estado().ultNSU, 3);
}

TEST_F(ConsultaDfeTest, TransportFailuresPassThroughAfterLogging)
{
    // A 403 gets a fixed text, other HTTP errors such as 500 quote the body, and a late answer
    // becomes a timeout. The delayed case comes last because the shortened deadline is not
    // restored within the loop.
    const std::pair<FakeSefaz::Roteiro, QString> casos[] = {
        {FakeSefaz::Roteiro::erroHttp(403, "proibido"), QStringLiteral("403 - Acesso negado.")},
        {FakeSefaz::Roteiro::erroHttp(500, "falha interna"), QStringLiteral("500 - falha interna")},
        {FakeSefaz::Roteiro::atrasada(std::chrono::seconds(20)), QStringLiteral("Tempo de espera de resposta excedido.")},
    };
    definirEstado(7, 7);
    for (const auto& [roteiro, mensagem] : casos) {
        SCOPED_TRACE(mensagem.toStdString());
        if (roteiro.atraso.count() > 0) {
            // A short deadline only here: a loaded machine may take a while over the handshake.
            prazo = std::chrono::milliseconds(1500);
            // The service has to be created again for the new deadline to take effect; 1.5 seconds
            // run out long before the 20 second delay.
            service = criar();
        }
        sefaz.roteirizar(Servico::distribuicaoDFe, roteiro);
        EXPECT_EQ(falha([&] { service->consultarDFe(); }), mensagem);
        EXPECT_TRUE(logDfe().contains(mensagem + QStringLiteral("\n------\nInicio da consulta de DFe")));
        // No answer was received, so the cursor must not move.
        EXPECT_EQ(estado().ultNSU, 7);
    }
    EXPECT_EQ(eventos->erros.size(), 3u);
}

TEST_F(ConsultaDfeTest, PrerequisitesAreCheckedInOrderBeforeAnyRequest)
{
    const auto semEmpresa = [this] { empresa.reset(); };
    const auto semConfig = [this] { config.reset(); };
    const auto semLinha = [this] { linha->linha.reset(); };
    const auto semCertificado = [this] { certificado.reset(); };
    // The single faults pin the message of each check, and the combined ones pin the order:
    // company data is checked before everything else, and the DF-e settings before the
    // certificate.
    const std::pair<std::vector<std::function<void()>>, QString> casos[] = {
        {{semEmpresa}, QStringLiteral("Os dados da empresa não foram cadastrados.")},
        {{semConfig}, QStringLiteral("As configurações da nota fiscal não foram cadastradas.")},
        {{semLinha}, QStringLiteral("As configurações do DF-e não foram encontradas.")},
        {{semCertificado}, QStringLiteral("O certificado digital não foi selecionado.")},
        {{semCertificado, semLinha, semConfig, semEmpresa}, QStringLiteral("Os dados da empresa não foram cadastrados.")},
        {{semCertificado, semLinha}, QStringLiteral("As configurações do DF-e não foram encontradas.")},
    };
    // The lambdas above empty the fixture's members, so the good values are kept aside and put
    // back before each case.
    const auto empresaOk = empresa;
    const auto configOk = config;
    const auto linhaOk = linha->linha;
    const auto certificadoOk = certificado;
    for (const auto& [faltas, mensagem] : casos) {
        SCOPED_TRACE(mensagem.toStdString());
        empresa = empresaOk;
        config = configOk;
        linha->linha = linhaOk;
        certificado = certificadoOk;
        for (const auto& f : faltas) f();
        EXPECT_EQ(falha([&] { service->consultarDFe(); }), mensagem);
    }
    EXPECT_EQ(sefaz.recebidos().size(), 0u);
    // Each refusal is still reported, once per case, although nothing was sent to the authority.
    EXPECT_EQ(eventos->erros.size(), std::size(casos));
}

}  // namespace
