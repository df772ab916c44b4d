/*
 * Follows a purchase invoice from fiscal XML to its database row and back. Full documents and
 * summaries are turned into records, whose XML is zipped, stored, unzipped and parsed again, with
 * each malformed input tied to its message. The remaining tests work on the local repository:
 * filtering and order, issue times under several time zones, unique access keys and the
 * manifestation flag. Most rows are made by salva, which builds the invoice, sets its state, zips
 * the XML and saves, in that order.
 */
#include "com_fuso.h"
#include <gtest/gtest.h>

#include <ctime>

#include <QDir>
#include <QFile>

#include "estoque_fixture.h"
#include "fiskaro/src/distribuicao/dist_dfe_int.h"
#include "fiskaro/src/nfe/nfe.h"
#include "fiskaro/src/retorno/ret_envi_nfe.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "modules/estoque/submodules/nota_fiscal_compra/repositories/nota_fiscal_compra_repository_local.h"
#include "modules/estoque/submodules/nota_fiscal_compra/stores/nota_fiscal_compra_simple_store.h"
#include "shared/utils/zip_utils.h"
#include "utilvano/extensions/date_time_extension.h"

using namespace estoque_teste;

namespace {

// The builder gets both the typed record and the raw element tree of the same parse. The result
// carries plain XML; zipping is a separate step that callers do themselves.
NotaFiscalCompraDto nota(const NfeXml& x = {})
{
    const fiskaro::XmlElement e = fiskaro::parseXml(x.xml());
    return NotaFiscalCompraDto::fromNfeProc(fiskaro::parseRecord<fiskaro::NFeProc>(e), e);
}

// Replaces the last four digits of the key, so chaveN(7) ends in 0007 and the length is kept.
// Values above 9999 would make the key too long.
QString chaveN(int n) { return kChave.left(40) + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')); }

class NotaFiscalCompraTest : public DbTest {
protected:
    NotaFiscalCompraRepositoryLocal repo;

    NotaFiscalCompraDto salva(const QString& chave, const QString& emissao,
                              EnumSituacaoNotaFiscalCompra situacao = EnumSituacaoNotaFiscalCompra::entradaPendente)
    {
        NfeXml x;
        x.chave = chave;
        x.dhEmi = emissao;
        NotaFiscalCompraDto n = nota(x);
        // The builder yields entradaPendente for a full document, so the wanted state is set
        // afterwards. The flag follows it: only an invoice still waiting for its XML is saved as
        // not yet manifested.
        n.situacao = situacao;
        n.manifestacaoRealizada = situacao != EnumSituacaoNotaFiscalCompra::aguardandoXml;
        compactarXmlNotaFiscalCompra(n);
        repo.save(n);
        return n;
    }
};

TEST_F(NotaFiscalCompraTest, AFullDocumentIsStoredZippedAndReadBackWhole)
{
    NotaFiscalCompraDto n = nota();
    EXPECT_EQ(n.nomeFornecedor, QStringLiteral("Serra Azul"));
    EXPECT_EQ(n.cpfCnpjFornecedor, QStringLiteral("12345678000199"));
    EXPECT_EQ(n.serie, 1);
    EXPECT_EQ(n.numero, 1234);
    EXPECT_DOUBLE_EQ(n.valorTotal, 1500.5);
    EXPECT_EQ(n.situacao, EnumSituacaoNotaFiscalCompra::entradaPendente);
    EXPECT_TRUE(n.manifestacaoRealizada);
    // Compared in UTC, so the result does not depend on the time zone of the machine.
    EXPECT_EQ(n.dataHoraEmissao.toUTC(), QDateTime(QDate(2026, 1, 15), QTime(13, 30), Qt::UTC));
    // Copied before zipping replaces the field, to compare with the unzipped bytes further down.
    const QByteArray plano = *n.xmlCompactado;
    ASSERT_TRUE(plano.startsWith("<nfeProc"));

    compactarXmlNotaFiscalCompra(n);
    const QByteArray zip = *n.xmlCompactado;
    EXPECT_TRUE(ZipUtils::isZip(zip));
    // Zipping works in place and leaves an existing archive alone, so callers may repeat it
    // without harm.
    compactarXmlNotaFiscalCompra(n);
    EXPECT_EQ(*n.xmlCompactado, zip) << "an archive is never wrapped twice";
    EXPECT_EQ(n.descompactarZipXml(), plano);

    repo.save(n);
    const auto lida = repo.getById(n.base.id);
    ASSERT_TRUE(lida);
    EXPECT_EQ(lida->xmlCompactado, n.xmlCompactado);
    EXPECT_EQ(lida->chaveAcesso, kChave);
    EXPECT_TRUE(lida->manifestacaoRealizada);
    // Goes through the whole way back: the stored bytes are unzipped, parsed as XML and read into
    // the typed invoice.
    const auto nfe = lida->toNFe();
    ASSERT_TRUE(nfe && nfe->infNFe);
    ASSERT_EQ(nfe->infNFe->det.size(), 1u);
    EXPECT_EQ(nfe->infNFe->det[0].prod->xProd, QStringLiteral("Leite integral"));
    EXPECT_TRUE(QDir(pathOf(QStringLiteral("temp"))).isEmpty()) << "zipping and unzipping touch no file";

    // Stored flags and states are data: 2 is not true, 9 is no state.
    db().execute(QStringLiteral("UPDATE nota_fiscal_compra SET manifestacao_realizada = 2"));
    EXPECT_FALSE(repo.getById(n.base.id)->manifestacaoRealizada);
    db().execute(QStringLiteral("UPDATE nota_fiscal_compra SET situacao = 9"));
    // An unknown state makes the read fail instead of falling back to some default state, whereas
    // the odd flag above simply reads as false.
    EXPECT_THROW(repo.getById(n.base.id), AppException);
}

TEST_F(NotaFiscalCompraTest, BuildersCheckTheDocumentInOrder)
{
    struct Caso {
        const char* nome;
        std::function<void(NfeXml&)> muda;
        QString mensagem;
    };
    // Cases that break two things at once fix the order of the checks: without CNPJ and series the
    // document message comes first, and with a blank date and no total the date message does. A
    // single blank counts as a missing name, and "15OO" is written with letters.
    const std::vector<Caso> casos = {
        {"sem nomes", [](NfeXml& x) { x.xNome = QStringLiteral(" "); x.xFant.reset(); }, "Não foi possível obter o nome do fornecedor."},
        {"sem documento", [](NfeXml& x) { x.cnpj.reset(); x.serie.reset(); }, "Não foi possível obter o CPF/CNPJ do fornecedor."},
        {"sem protocolo", [](NfeXml& x) { x.protNFe = false; }, "ProtNFe não informada."},
        {"serie vazia", [](NfeXml& x) { x.serie.reset(); }, "Não foi possível obter a série."},
        {"numero", [](NfeXml& x) { x.nNF = QStringLiteral("12a"); }, "Não foi possível obter o número."},
        {"emissao", [](NfeXml& x) { x.dhEmi = QStringLiteral(" "); x.vNF.reset(); }, "Não foi possível obter a data e hora de emissão."},
        {"total com letras", [](NfeXml& x) { x.vNF = QStringLiteral("15OO"); }, "Não foi possível obter o valor total."},
        {"chave com letras", [](NfeXml& x) { x.chave = kChave.left(43) + QLatin1Char('x'); }, "A chave de acesso deve ter 44 dígitos."},
    };
    for (const Caso& c : casos) {
        // A fresh document for each case, so that one case's damage does not leak into the next.
        NfeXml x;
        c.muda(x);
        EXPECT_EQ(falha([&] { nota(x); }), c.mensagem) << c.nome;
    }
    // Without a trade name the legal name is used, and without a CNPJ the CPF is. The first test
    // shows the preference the other way, where the trade name "Serra Azul" wins.
    NfeXml semFantasia;
    semFantasia.xFant.reset();
    semFantasia.cnpj.reset();
    semFantasia.cpf = QStringLiteral("12345678909");
    const NotaFiscalCompraDto n = nota(semFantasia);
    EXPECT_EQ(n.nomeFornecedor, QStringLiteral("Laticinios Serra Azul Ltda"));
    EXPECT_EQ(n.cpfCnpjFornecedor, QStringLiteral("12345678909"));
}

TEST_F(NotaFiscalCompraTest, SummariesTakeSeriesAndNumberFromTheKey)
{
    auto resumo = [](const QString& xml) {
        fiskaro::ResNfe r;
        r.parse(fiskaro::parseXml(xml));
        return NotaFiscalCompraDto::fromResNfe(r);
    };
    // The summary has no series or number element, so both can only come from the key.
    auto xml = [](const QString& chave, const QString& nomes) {
        return QStringLiteral("<resNFe><chNFe>%1</chNFe><CNPJ>12345678000199</CNPJ>%2<dhEmi>2026-01-15T10:30:00-03:00</dhEmi>"
                              "<tpNF>1</tpNF><vNF>99.90</vNF></resNFe>")
            .arg(chave, nomes);
    };
    const NotaFiscalCompraDto n = resumo(xml(kChave, QStringLiteral("<xNome>Laticinios Serra Azul Ltda</xNome>")));
    EXPECT_EQ(n.nomeFornecedor, QStringLiteral("Laticinios Serra Azul Ltda"));
    // With the key's first character at position 0, positions 22 to 24 hold the series and the
    // digits after them the number, which gives 1 and 1234 here.
    EXPECT_EQ(n.serie, 1);
    EXPECT_EQ(n.numero, 1234);
    EXPECT_DOUBLE_EQ(n.valorTotal, 99.9);
    // A summary brings no XML, so the invoice starts out waiting for it, unmanifested and with the
    // XML field unset.
    EXPECT_EQ(n.situacao, EnumSituacaoNotaFiscalCompra::aguardandoXml);
    EXPECT_FALSE(n.manifestacaoRealizada);
    EXPECT_FALSE(n.xmlCompactado);
    EXPECT_EQ(falha([&] { resumo(xml(kChave, {})); }), QStringLiteral("Não foi possível obter o nome do fornecedor."));
    // One character short. The length is checked before the key is cut up, so the message is about
    // the key and not about the series.
    EXPECT_EQ(falha([&] { resumo(xml(kChave.left(43), QStringLiteral("<xFant>SA</xFant>"))); }),
              QStringLiteral("A chave de acesso deve ter 44 caracteres."));
    // Letters overwrite the three series characters while the length stays 44, so the length check
    // passes and the series is what fails.
    EXPECT_EQ(falha([&] { resumo(xml(kChave.left(22) + QStringLiteral("A01") + kChave.mid(25), QStringLiteral("<xFant>SA</xFant>"))); }),
              QStringLiteral("Não foi possível obter a série."));
}

TEST_F(NotaFiscalCompraTest, StoredArchivesThatAreNotSoundFailWithoutReading)
{
    NotaFiscalCompraDto n = nota();
    n.xmlCompactado = QByteArray("<nfeProc/>");
    EXPECT_EQ(falha([&] { n.descompactarZipXml(); }), QStringLiteral("XML da nota fiscal inválido.")) << "plain bytes";
    // The explicit length counts 4 signature bytes and 7 letters: it begins like a zip but has no
    // valid structure after that.
    n.xmlCompactado = QByteArray("PK\x03\x04garbage", 11);
    EXPECT_EQ(falha([&] { n.descompactarZipXml(); }), QStringLiteral("XML da nota fiscal inválido.")) << "broken archive";
    // 21 * 1024 * 1024 = 22020096 blanks, in an archive that is itself well formed, so it is the
    // size of the content that is refused.
    n.xmlCompactado = ZipUtils::createInMemory(QStringLiteral("a.xml"), QByteArray(21 * 1024 * 1024, ' '));
    EXPECT_EQ(falha([&] { n.descompactarZipXml(); }), QStringLiteral("XML da nota fiscal inválido.")) << "past the cap";
    n.xmlCompactado = ZipUtils::createInMemory(QStringLiteral("a.xml"), "<nfeProc versao=\"4.00\"><NFe>");
    EXPECT_EQ(falha([&] { n.toNFe(); }), QStringLiteral("XML da nota fiscal inválido.")) << "XML that does not parse";
    // This one unzips and parses, but nfeProc lacks its versao attribute, so the message names
    // that instead of calling the XML invalid.
    n.xmlCompactado = ZipUtils::createInMemory(QStringLiteral("a.xml"), "<nfeProc><NFe/><protNFe/></nfeProc>");
    EXPECT_EQ(falha([&] { n.toNFe(); }), QStringLiteral("Versão não informada."));

    // 4 signature bytes and 18 zeros form the 22-byte end record that is a complete zip with no
    // entries. It yields no value, which is different from the errors above.
    n.xmlCompactado = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
    EXPECT_FALSE(n.descompactarZipXml()) << "an empty archive holds no XML";
    n.xmlCompactado.reset();
    EXPECT_FALSE(n.toNFe());

    // Only the first entry of an archive is read.
    QFile a(pathOf(QStringLiteral("primeiro.xml"))), b(pathOf(QStringLiteral("segundo.xml")));
    ASSERT_TRUE(a.open(QIODevice::WriteOnly) && a.write("<a/>") == 4);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly) && b.write("<b/>") == 4);
    // Closing flushes the buffered bytes to disk; the archive is built from the file names, so it
    // would otherwise risk packing empty files.
    a.close();
    b.close();
    QFile zip(ZipUtils::create(QStringLiteral("dois"), {a.fileName(), b.fileName()}));
    ASSERT_TRUE(zip.open(QIODevice::ReadOnly));
    n.xmlCompactado = zip.readAll();
    EXPECT_EQ(n.descompactarZipXml(), QByteArray("<a/>"));
}

TEST_F(NotaFiscalCompraTest, FilterGoesNewestFirstWithItsConditions)
{
    // Saved from oldest to newest, the reverse of the expected order, so insertion order cannot
    // pass for sorting.
    const auto antiga = salva(chaveN(1), QStringLiteral("2026-01-10T08:00:00-03:00"), EnumSituacaoNotaFiscalCompra::aguardandoXml);
    const auto media = salva(chaveN(2), QStringLiteral("2026-01-20T08:00:00-03:00"));
    auto nova = salva(chaveN(3), QStringLiteral("2026-01-30T08:00:00-03:00"), EnumSituacaoNotaFiscalCompra::entradaRealizada);
    nova.base.dataHoraDeletado = QDateTime::currentDateTime();
    repo.update(nova);

    auto ids = [this](const FiltroNotaFiscalCompra& f) {
        QStringList out;
        for (const auto& s : repo.filtrar(f)) out << *s.base.id;
        return out;
    };
    FiltroNotaFiscalCompra todos;
    // The flag adds deleted invoices to the live ones rather than selecting deleted ones alone.
    todos.deleted = true;
    EXPECT_EQ(ids(todos), (QStringList{*nova.base.id, *media.base.id, *antiga.base.id}));
    // An empty filter leaves out the deleted invoice, which is the newest of the three.
    EXPECT_EQ(ids({}), (QStringList{*media.base.id, *antiga.base.id}));

    FiltroNotaFiscalCompra porEstado;
    porEstado.situacoes = {EnumSituacaoNotaFiscalCompra::aguardandoXml, EnumSituacaoNotaFiscalCompra::entradaRealizada};
    porEstado.deleted = true;
    EXPECT_EQ(ids(porEstado), (QStringList{*nova.base.id, *antiga.base.id}));

    FiltroNotaFiscalCompra instante;
    // Both bounds sit on the same instant, so the row is found only if each of them is inclusive.
    instante.dataHoraInicial = media.dataHoraEmissao;
    instante.dataHoraFinal = media.dataHoraEmissao;
    EXPECT_EQ(ids(instante), QStringList{*media.base.id}) << "bounds are inclusive";
    // A start one second past the end is reported as an error, not answered with an empty list.
    instante.dataHoraInicial = media.dataHoraEmissao.addSecs(1);
    EXPECT_EQ(falha([&] { repo.filtrar(instante); }), QStringLiteral("Data inicial deve ser menor ou igual a data final."));

    FiltroNotaFiscalCompra porId;
    porId.id = *nova.base.id;
    // Asking by id does not lift the rule on deleted rows; the flag is needed here too.
    EXPECT_TRUE(ids(porId).isEmpty());
    porId.deleted = true;
    const auto linha = repo.filtrar(porId);
    ASSERT_EQ(linha.size(), 1u);
    EXPECT_EQ(linha[0].situacao, EnumSituacaoNotaFiscalCompra::entradaRealizada);
    EXPECT_EQ(linha[0].numero, 1234);
    EXPECT_TRUE(linha[0].base.isDeleted());
}

// The list keeps the issue time as the wall clock shows it; every stored text must still come to
// the screen as the invoice's own record reads and shows it, unreadable and nonexistent times too.
TEST_F(NotaFiscalCompraTest, TheListShowsTheIssueTimeAsTheRecordReadsIt)
{
    struct Caso {
        const char* zona;
        const char* guardada;
        const char* mostrada;  // empty: no time, shown as the record's null time is
    };
    // Both forms with T and with a blank are covered. 10:05Z becomes 07:05 because São Paulo is
    // three hours behind UTC, and the time of 29 March is skipped in Lisbon but ordinary in UTC.
    const Caso casos[] = {
        {"America/Sao_Paulo", "2026-01-20T08:05:00.000", "20/01/2026 08:05"},
        {"America/Sao_Paulo", "2026-01-20 08:05:09", "20/01/2026 08:05"},      // SQLite's own form
        {"America/Sao_Paulo", "2026-01-20T10:05:00Z", "20/01/2026 07:05"},     // a zoned text, read on the wall clock
        {"America/Sao_Paulo", "2019-02-16T23:30:00.000", "16/02/2019 23:30"},  // the hour lived twice
        {"America/Sao_Paulo", "2018-11-04T00:30:00.000", "04/11/2018 00:30"},  // the hour skipped: no instant
        {"America/Sao_Paulo", "2018-11-04 00:30:00", "04/11/2018 00:30"},
        {"Europe/Lisbon", "2026-03-29T01:30:00.000", "29/03/2026 01:30"},
        {"UTC", "2026-03-29T01:30:00.000", "29/03/2026 01:30"},
        {"UTC", "2026-02-30T08:00:00.000", ""},
        {"UTC", "ontem", ""},
        {"UTC", "", ""},
    };
    const NotaFiscalCompraDto n = salva(chaveN(1), QStringLiteral("2026-01-10T08:00:00-03:00"));
    for (const Caso& c : casos) {
        // Declared inside the loop so that the zone covers all reading and formatting of this
        // case; the reads below must stay in the same scope.
        const ComFuso zona(c.zona);
        // Written by plain SQL, because saving through the repository would store its own date
        // format instead of the text under test.
        db().execute(QStringLiteral("UPDATE nota_fiscal_compra SET data_hora_emissao = ?"), {QString::fromLatin1(c.guardada)});
        FiltroNotaFiscalCompra f;
        f.id = n.base.id;
        const auto linhas = repo.filtrar(f);
        ASSERT_EQ(linhas.size(), 1u);
        const NotaFiscalCompraSimpleDto& l = linhas[0];
        const QDateTime registro = repo.getById(n.base.id)->dataHoraEmissao;
        // An empty expectation is replaced by the text of a null date, so the test does not repeat
        // what that text is.
        const QString esperado = c.mostrada[0] ? QString::fromLatin1(c.mostrada) : DateTimeExtension::formatted(QDateTime());
        EXPECT_EQ(DateTimeExtension::formatted(registro), esperado) << c.zona << " " << c.guardada;
        // The list row and the full record reach the time by different reads, and they must agree
        // even where the time is invalid.
        EXPECT_EQ(l.dataHoraEmissao(), registro) << c.zona << " " << c.guardada;
        EXPECT_EQ(l.dataEmissao.isValid(), c.mostrada[0] != 0) << c.zona << " " << c.guardada;
        // The value also has to survive the trip into the screen's store and back to a DTO.
        const auto linha = NotaFiscalCompraSimpleStoreFactory::fromDto(l);
        EXPECT_EQ(DateTimeExtension::formatted(linha->dataHoraEmissao()), esperado) << c.zona << " " << c.guardada;
        EXPECT_EQ(linha->toDto().dataHoraEmissao(), registro);
        NotaFiscalCompraSimpleDto importada;  // an imported row takes the saved record's time
        importada.setDataHoraEmissao(registro);
        EXPECT_EQ(DateTimeExtension::formatted(importada.dataHoraEmissao()), esperado) << c.zona << " " << c.guardada;
    }
}

TEST_F(NotaFiscalCompraTest, KeysAreUniqueTrimmedButLookedUpExactly)
{
    NfeXml x;
    NotaFiscalCompraDto comEspaco = nota(x);
    // The stored key keeps its leading blank, yet still blocks the same key without it: uniqueness
    // compares trimmed keys, while the lookup below compares exact text.
    comEspaco.chaveAcesso = QLatin1Char(' ') + kChave;
    repo.save(comEspaco);
    NotaFiscalCompraDto outra = nota(x);
    EXPECT_EQ(falha([&] { repo.save(outra); }), QStringLiteral("Nota fiscal já importada."));
    EXPECT_FALSE(repo.getByChaveAcesso(kChave)) << "no trimming in the lookup";
    EXPECT_TRUE(repo.getByChaveAcesso(comEspaco.chaveAcesso));

    NotaFiscalCompraDto segunda = salva(chaveN(7), QStringLiteral("2026-01-10T08:00:00-03:00"));
    segunda.chaveAcesso = kChave;
    // The update is checked as well, against the other invoice's key.
    EXPECT_EQ(falha([&] { repo.update(segunda); }), QStringLiteral("Nota fiscal já importada."));
    segunda.chaveAcesso = chaveN(7);
    segunda.valorTotal = 10;
    // The uniqueness check must leave out the row being updated, or no invoice could be changed
    // without a new key.
    EXPECT_NO_THROW(repo.update(segunda)) << "its own key";

    comEspaco.base.dataHoraDeletado = QDateTime::currentDateTime();
    // Saving the deletion time through update also clears the stored XML, just as deleting does.
    repo.update(comEspaco);
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT xml_compactado FROM nota_fiscal_compra WHERE id_nota_fiscal_compra = ?"),
                            {*comEspaco.base.id})
                    .isNull());
    EXPECT_NO_THROW(repo.save(outra)) << "a deleted invoice frees its key";
}

TEST_F(NotaFiscalCompraTest, ManifestationTouchesOnlyItsColumn)
{
    // Four invoices, of which only this one should be pending: the second is already manifested,
    // the third has its full XML and the fourth is deleted.
    const auto resumo = salva(chaveN(1), QStringLiteral("2026-01-10T08:00:00-03:00"), EnumSituacaoNotaFiscalCompra::aguardandoXml);
    NotaFiscalCompraDto manifestada =
        salva(chaveN(2), QStringLiteral("2026-01-10T08:00:00-03:00"), EnumSituacaoNotaFiscalCompra::aguardandoXml);
    // Set by SQL because salva ties the flag to the state and cannot produce a waiting invoice
    // that is already manifested.
    db().execute(QStringLiteral("UPDATE nota_fiscal_compra SET manifestacao_realizada = 1 WHERE id_nota_fiscal_compra = ?"),
                 {*manifestada.base.id});
    salva(chaveN(3), QStringLiteral("2026-01-10T08:00:00-03:00"));
    NotaFiscalCompraDto apagada =
        salva(chaveN(4), QStringLiteral("2026-01-10T08:00:00-03:00"), EnumSituacaoNotaFiscalCompra::aguardandoXml);
    repo.deleteRecord(apagada);

    auto pendentes = repo.getAllNotasSemManifestacao();
    ASSERT_EQ(pendentes.size(), 1u);
    EXPECT_EQ(pendentes[0].base.id, resumo.base.id);

    // Packs three columns into one text so a single comparison covers them. The last-change time
    // is among them, so setting the flag must not count as an edit of the invoice.
    const QString antes = db().scalar(QStringLiteral("SELECT json_array(nome_fornecedor, valor_total, data_hora_ultima_alteracao) "
                                                     "FROM nota_fiscal_compra WHERE id_nota_fiscal_compra = ?"),
                                      {*resumo.base.id})
                              .toString();
    {
        // The update runs in a transaction owned by the caller, who has to commit it; the block
        // ends the transaction before the checks read the table.
        Transaction txn(db());
        repo.updateManifestacaoRealizada(*resumo.base.id, txn, true);
        txn.commit();
    }
    EXPECT_TRUE(repo.getAllNotasSemManifestacao().empty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT json_array(nome_fornecedor, valor_total, data_hora_ultima_alteracao) "
                                         "FROM nota_fiscal_compra WHERE id_nota_fiscal_compra = ?"),
                          {*resumo.base.id})
                  .toString(),
              antes);
}

}  // namespace
