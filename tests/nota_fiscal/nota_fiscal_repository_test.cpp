/*
 * Exercises saving, reading, filtering and counting fiscal notes against a database, plus the rule
 * that picks a note's model and the correction of products whose NCM code is not configured. The
 * database tests share one fixture: they write a small set of rows, often save a note and then set
 * its flags with a second write, and compare lists, counts and groups with exactly those rows.
 * Expected totals therefore depend on the rows written earlier in the same test and on the note
 * table being empty when it starts. Raw SQL is used where a check needs the stored value itself,
 * or a stored value that maps to no enum.
 */
#include <gtest/gtest.h>

#include "db_test.h"
#include "fiskaro/src/nfe/envi_nfe.h"
#include "modules/administrativo/ncm_config/ncm_config_service.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/produto/services/produto_service.h"
#include "nota_fiscal_support.h"

namespace {

// GoogleTest builds a new fixture object for each TEST_F, so nothing kept in its members carries
// over from one test to the next.
class NotaFiscalRepositoryTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db();
    }
    // Saves a note with the given number and returns it. The pending and offline flags are left at
    // their defaults, so a test that needs them sets them on the returned note and calls update.
    NotaFiscalDto gravar(int numero, EnumSituacaoNotaFiscal s, const QString& dispositivo = QStringLiteral("disp-1"),
                         EnumModelo modelo = EnumModelo::NFCe, int serie = 1)
    {
        NotaFiscalDto n;
        n.modelo = modelo;
        // The fixed prefix has 25 digits and the number is zero-padded to 19, which gives the 44
        // digits of an access key. The prefix does not follow modelo or serie, so two notes with
        // the same number would get the same key; the tests use a different number for each note.
        n.chaveAcesso = QStringLiteral("3526011122233300018165001%1").arg(numero, 19, 10, QLatin1Char('0'));
        n.serie = serie;
        n.numero = numero;
        // The issue date moves with the number: note 3 is issued on 8 January 2026 and note 20 on
        // 25 January. Date filters can then be checked by number.
        n.dataHoraEmissao = QDateTime(QDate(2026, 1, 5), QTime(10, 0)).addDays(numero);
        n.cnf = QStringLiteral("12345678");
        n.situacao = s;
        n.idDispositivo = dispositivo;
        repo.save(n);
        return n;
    }
    NotaFiscalRepositoryLocal repo;
};

}  // namespace

// Every column goes and comes back; protocols beyond 32 bits; statuses 9 and 5; a row of an
// unknown model cannot be read.
TEST_F(NotaFiscalRepositoryTest, LinhaCompletaIdaEVolta)
{
    NotaFiscalDto n = nota_test::nfce(5);
    n.ambienteProducao = true;
    n.autorizacao.xmlRetornado = QByteArray("<retEnviNFe/>");
    n.autorizacao.protocolo = 135260000000001LL;
    n.cancelamento.protocolo = 135260000000777LL;
    n.cMsg = QStringLiteral("1");
    n.xMsg = QStringLiteral("Mensagem");
    n.situacao = EnumSituacaoNotaFiscal::indefinida;
    n.offline = true;
    n.pendente = true;
    n.idDispositivo = QStringLiteral("disp-1");
    n.idNotaFiscalReferenciada = QStringLiteral("outra");
    n.nRec = QStringLiteral("351000000000001");
    repo.save(n);

    const std::optional<NotaFiscalDto> lida = repo.getById(n.base.id);
    ASSERT_TRUE(lida);
    EXPECT_EQ(lida->modelo, EnumModelo::NFCe);
    EXPECT_EQ(lida->chaveAcesso, n.chaveAcesso);
    EXPECT_EQ(lida->autorizacao.xmlEnviado, n.autorizacao.xmlEnviado);
    EXPECT_EQ(lida->autorizacao.protocolo, 135260000000001LL);
    EXPECT_EQ(lida->cancelamento.protocolo, 135260000000777LL);
    // Only the protocol of the cancellation was set, so its XML must come back as absent, not as
    // the XML of the authorization.
    EXPECT_FALSE(lida->cancelamento.xmlEnviado);
    EXPECT_EQ(lida->situacao, EnumSituacaoNotaFiscal::indefinida);
    EXPECT_TRUE(lida->offline && lida->pendente && lida->ambienteProducao && !lida->arquivada);
    EXPECT_EQ(lida->nRec, n.nRec);
    // Parses the stored XML again and compares the key inside it with the key column, which shows
    // that the document survived the round trip in readable form.
    EXPECT_EQ(lida->autorizacao.getEnviNFe()->nfe.front().infNFe->chaveAcesso(), n.chaveAcesso);
    // Reads the raw columns, because a round trip through the repository alone would not show
    // which codes are stored.
    const Row r = db().query(QStringLiteral("SELECT modelo, situacao FROM nota_fiscal")).front();
    EXPECT_EQ(r.text(u"modelo"), QStringLiteral("65"));
    EXPECT_EQ(r.integer(u"situacao"), 9);

    // The status is altered before the model: an unmapped status still gives a readable note with
    // no status, while an unmapped model makes getById throw, so the reverse order would hide the
    // status check.
    db().execute(QStringLiteral("UPDATE nota_fiscal SET situacao = 5"));
    EXPECT_EQ(repo.getById(n.base.id)->situacao, std::nullopt);
    db().execute(QStringLiteral("UPDATE nota_fiscal SET modelo = '59'"));
    EXPECT_THROW(repo.getById(n.base.id), AppException);
    // The series grouping reads the model too, so a single row with an unmapped one makes the
    // whole call throw.
    EXPECT_THROW(repo.getSeriesComNotasEmitidas(), AppException);
    EXPECT_EQ(NotaFiscalLeitura::getById(QStringLiteral("nenhuma")), std::nullopt);
}

// NFe needs three things together: a CNPJ as buyer document, a configuration, and its automatic
// option switched on. A CPF, no document, no configuration or the option off all give NFCe.
TEST(NotaFiscalModeloTest, ModeloPelaRegraDoComprador)
{
    NfeConfigDto ligado;
    ligado.emitirNFeAutomaticamenteParaPessoaJuridica = true;
    NfeConfigDto desligado;
    desligado.emitirNFeAutomaticamenteParaPessoaJuridica = false;
    const struct {
        std::optional<QString> documento;
        // A pointer, so that a case can also stand for having no configuration at all.
        const NfeConfigDto* config;
        EnumModelo esperado;
    } casos[] = {
        {QStringLiteral("11.444.777/0001-61"), &ligado, EnumModelo::NFe},
        {QStringLiteral("11.444.777/0001-61"), &desligado, EnumModelo::NFCe},
        {QStringLiteral("11444777000161"), nullptr, EnumModelo::NFCe},
        {QStringLiteral("123.456.789-09"), &ligado, EnumModelo::NFCe},
        {std::nullopt, &ligado, EnumModelo::NFCe},
    };
    for (const auto& c : casos) EXPECT_EQ(NotaFiscalDto::getModeloByRegra(c.documento, c.config), c.esperado) << c.documento.value_or("-").toStdString();
    EXPECT_EQ(Modelo::getByModelo(QStringLiteral("55")), EnumModelo::NFe);
    // The code must match exactly; a trailing space is not trimmed and gives no model.
    EXPECT_EQ(Modelo::getByModelo(QStringLiteral("55 ")), std::nullopt);
    EXPECT_EQ(Modelo::codigo(EnumModelo::NFCe), QStringLiteral("65"));
}

// A note left in processing is pending while online (its query is still due); offline it is
// neither listed nor counted in its series.
TEST_F(NotaFiscalRepositoryTest, NotaEmProcessamentoOnlineEntreAsPendentes)
{
    using S = EnumSituacaoNotaFiscal;
    for (const auto& [numero, offline] : {std::pair{1, false}, std::pair{2, true}}) {
        NotaFiscalDto n = gravar(numero, S::loteEmProcessamento);
        n.pendente = true;
        n.offline = offline;
        repo.update(n);
    }
    const std::vector<NotaFiscalDto> pendentes =
        repo.getPendentes(QStringLiteral("disp-1"), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_EQ(pendentes.size(), 1u);
    EXPECT_EQ(pendentes[0].numero, 1);
    // Empty for two different reasons: note 1 is online, and note 2, though offline and pending,
    // is still in processing.
    EXPECT_TRUE(repo.getSeriesComNotasPendentes(QStringLiteral("disp-1")).empty());
}

// The pending list, the series groups and the last number: which rows each counts.
TEST_F(NotaFiscalRepositoryTest, ConsultasDasNotasPendentesESeries)
{
    using S = EnumSituacaoNotaFiscal;
    NotaFiscalDto a = gravar(1, S::indefinida);
    a.pendente = true;
    a.offline = true;
    repo.update(a);
    NotaFiscalDto b = gravar(2, S::naoEnviada);
    b.pendente = true;
    b.offline = true;
    repo.update(b);
    NotaFiscalDto c = gravar(3, S::autorizada);
    // Belongs to another device, so it stays out of the disp-1 lists but still counts in the
    // series totals and in the last number used.
    NotaFiscalDto d = gravar(9, S::naoEnviada, QStringLiteral("disp-2"));
    d.pendente = true;
    d.offline = true;
    repo.update(d);
    NotaFiscalDto apagada = gravar(20, S::naoEnviada);
    apagada.offline = true;
    // The row stays in the table after this call, which is why number 20 still shows up in the
    // issued series below.
    repo.deleteRecord(apagada);
    gravar(4, S::autorizada, QStringLiteral("disp-1"), EnumModelo::NFe);

    EXPECT_EQ(repo.getPendentes(QStringLiteral("disp-1"), std::nullopt, std::nullopt, std::nullopt, std::nullopt).size(), 2u);
    EXPECT_EQ(repo.getPendentes(QStringLiteral("disp-1"), std::nullopt, std::nullopt, true, std::nullopt).size(), 0u);
    EXPECT_EQ(repo.getPendentes(QStringLiteral("disp-1"), std::nullopt, std::nullopt, std::nullopt, 2).size(), 0u);
    // Dates filter the creation time (all rows were created just now).
    const QDateTime agora = QDateTime::currentDateTime();
    // The first date is the upper limit and the second the lower one. Rows created now are later
    // than an hour ago, so this finds none; the next call spans from an hour ago to an hour ahead
    // and finds both.
    EXPECT_EQ(repo.getPendentes(QStringLiteral("disp-1"), agora.addSecs(-3600), std::nullopt, std::nullopt, std::nullopt).size(), 0u);
    EXPECT_EQ(repo.getPendentes(QStringLiteral("disp-1"), agora.addSecs(3600), agora.addSecs(-3600), std::nullopt, std::nullopt).size(), 2u);
    // The device id has to be handled as plain data. Pasted into the SQL text, its quote would
    // close the string and OR 1=1 would match rows.
    EXPECT_EQ(repo.getPendentes(QStringLiteral("x' OR 1=1 --"), std::nullopt, std::nullopt, std::nullopt, std::nullopt).size(), 0u);

    const std::vector<NotaFiscalSerieDto> pendentes = repo.getSeriesComNotasPendentes(QStringLiteral("disp-1"));
    ASSERT_EQ(pendentes.size(), 1u);
    EXPECT_EQ(pendentes[0].quantidadeNotas, 2) << "the deleted offline note is left out";
    EXPECT_EQ(pendentes[0].ultimoNumero, 2);
    EXPECT_EQ(repo.getQuantidadeNotasOfflines(QStringLiteral("disp-1")), 2);

    std::vector<NotaFiscalSerieDto> emitidas = repo.getSeriesComNotasEmitidas();
    // Groups are formed by model as well as series: NFCe holds numbers 1, 2, 3, 9 and 20, and NFe
    // holds number 4, both in series 1.
    ASSERT_EQ(emitidas.size(), 2u);
    const auto nfce = std::find_if(emitidas.begin(), emitidas.end(), [](const auto& s) { return s.modelo == EnumModelo::NFCe; });
    EXPECT_EQ(nfce->quantidadeNotas, 5) << "every row counts, deleted and other devices too";
    EXPECT_EQ(nfce->primeiroNumero, 1);
    EXPECT_EQ(nfce->ultimoNumero, 20);

    // The 9 comes from disp-2, so numbering is shared by all devices. A series without notes gives
    // 0, as the series 7 check shows.
    EXPECT_EQ(repo.getUltimoNumeroBySerieModelo(1, EnumModelo::NFCe), 9) << "deleted 20 left out";
    EXPECT_EQ(repo.getUltimoNumeroBySerieModelo(1, EnumModelo::NFe), 4);
    EXPECT_EQ(repo.getUltimoNumeroBySerieModelo(7, EnumModelo::NFCe), 0);
    const QString plano = db().query(QStringLiteral("EXPLAIN QUERY PLAN SELECT MAX(numero) FROM nota_fiscal WHERE serie = ? AND "
                                                    "modelo = ? AND data_hora_deletado IS NULL"),
                                     {1, QStringLiteral("65")})
                              .front()
                              .text(u"detail");
    // SQLite names the index it chose in the detail column, so renaming or dropping the index
    // fails this check. The plan belongs to the SQL text written here.
    EXPECT_TRUE(plano.contains(QStringLiteral("idx_nota_fiscal_serie_modelo_numero"))) << plano.toStdString();

    // Notes 2 and 9 fall out by status and note 4 by model, leaving 1 and 3; the final true puts
    // the lower number first.
    const auto filtradas = repo.getByFilters(std::nullopt, std::nullopt, {S::autorizada, S::indefinida}, EnumModelo::NFCe,
                                             EnumOrdenacaoNotaFiscal::porNumSerie, true);
    ASSERT_EQ(filtradas.size(), 2u);
    EXPECT_EQ(filtradas[0].numero, 1);
    EXPECT_EQ(filtradas[1].numero, 3);
    // An empty status list means no status filter. The start date is inclusive: it equals the
    // issue date of note 3, so notes 3, 4 and 9 match, while deleted note 20 is left out despite
    // its later date.
    EXPECT_EQ(repo.getByFilters(c.dataHoraEmissao, std::nullopt, {}).size(), 3u);
    // The list's light read: the same notes in the same order with the shown fields, no XML.
    for (const bool porData : {true, false}) {
        const auto ordem = porData ? EnumOrdenacaoNotaFiscal::porData : EnumOrdenacaoNotaFiscal::porNumSerie;
        const auto cheias = repo.getByFilters(std::nullopt, std::nullopt, {S::autorizada, S::indefinida}, std::nullopt, ordem, false);
        const auto leves = repo.getResumoByFilters(std::nullopt, std::nullopt, {S::autorizada, S::indefinida}, std::nullopt, ordem, false);
        // The loop compares by position, so a difference in size must stop the test before an
        // index runs past the shorter list.
        ASSERT_EQ(leves.size(), cheias.size());
        for (size_t k = 0; k < leves.size(); ++k) {
            EXPECT_EQ(leves[k].base.id, cheias[k].base.id);
            EXPECT_EQ(leves[k].modelo, cheias[k].modelo);
            EXPECT_EQ(leves[k].serie, cheias[k].serie);
            EXPECT_EQ(leves[k].numero, cheias[k].numero);
            EXPECT_EQ(leves[k].dataHoraEmissao, cheias[k].dataHoraEmissao);
            EXPECT_EQ(leves[k].valorTotal, cheias[k].valorTotal);
            EXPECT_EQ(leves[k].situacao, cheias[k].situacao);
            EXPECT_FALSE(leves[k].autorizacao.xmlEnviado);
        }
        // The rows a list shows: the same notes and fields, the issue time built back as the full read has it.
        const auto linhas = repo.getLinhasByFilters(std::nullopt, std::nullopt, {S::autorizada, S::indefinida}, std::nullopt, ordem, false);
        ASSERT_EQ(linhas.size(), cheias.size());
        for (size_t k = 0; k < linhas.size(); ++k) {
            // Kept in a local variable because std::tie binds only to named objects, not to the
            // temporary that nota() returns.
            const NotaFiscalDto n = linhas[k].nota();
            EXPECT_EQ(std::tie(n.modelo, n.serie, n.numero, n.valorTotal, n.situacao),
                      std::tie(cheias[k].modelo, cheias[k].serie, cheias[k].numero, cheias[k].valorTotal, cheias[k].situacao));
            EXPECT_EQ(n.dataHoraEmissao, cheias[k].dataHoraEmissao);
        }
    }

    // Saved last on purpose: one more authorized NFCe with number 30 would raise the last number
    // from 9 to 30 and change the counts checked above.
    NotaFiscalDto ref = gravar(30, S::autorizada);
    ref.idNotaFiscalReferenciada = a.base.id;
    repo.update(ref);
    EXPECT_EQ(repo.getByIdNotaFiscalReferenciada(*a.base.id)->base.id, ref.base.id);
    // Writes the link in the other direction: ref already points to the note it refers to, and now
    // that note points to its substitute.
    repo.vincularNotaSubstituta(*a.base.id, *ref.base.id);
    EXPECT_EQ(repo.getById(a.base.id)->idNotaFiscalSubstituta, ref.base.id);
}

// The invalid-NCM screen's two operations over the product table.
TEST_F(NotaFiscalRepositoryTest, ProdutosComNcmInvalidoECorrecao)
{
    // The unit, group and subgroup are inserted first because the product rows below refer to
    // their ids.
    db().execute(QStringLiteral("INSERT INTO prod_unidade (id_prod_unidade, descricao, numero_casas_decimais) VALUES ('u', 'UN TESTE', 0)"));
    db().execute(QStringLiteral("INSERT INTO prod_grupo (id_prod_grupo, descricao) VALUES ('g', 'GRUPO TESTE')"));
    db().execute(QStringLiteral("INSERT INTO prod_subgrupo (id_prod_subgrupo, id_prod_grupo, descricao) VALUES ('s', 'g', 'SUBGRUPO TESTE')"));
    db().execute(QStringLiteral("INSERT INTO ncm_config (id_ncm_config, sigla_estado, codigo_ncm, excecao) VALUES ('n1', 'SP', '21069090', '')"));
    // Each text fills the first four columns: id, description, NCM and product code. Only p1 uses
    // the configured 21069090; p2 has a code that is not configured and p3 has NULL, which also
    // counts as invalid, hence two results.
    for (const char* p : {"'p1', 'PAO', '21069090', 1", "'p2', 'CAFE', '99999999', 2", "'p3', 'AGUA', NULL, 3"})
        db().execute(QStringLiteral("INSERT INTO produto (id_produto, descricao, ncm, codigo_produto, id_prod_unidade, id_prod_subgrupo, "
                                    "id_prod_grupo, origem_mercadoria, data_hora_criado) VALUES (%1, 'u', 's', 'g', 0, "
                                    "'2026-01-01T00:00:00.000')")
                         .arg(QString::fromLatin1(p)));
    NcmConfigService service(std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>()));
    std::vector<ProdutoDto> invalidos = service.buscarProdutosNcmInvalido();
    ASSERT_EQ(invalidos.size(), 2u);
    // Iterates by reference so that the new code lands in the same vector that is handed to
    // alterarNcm; with copies, the products would be sent back with their old codes.
    for (ProdutoDto& p : invalidos) p.ncm = QStringLiteral("21069090");
    service.alterarNcm(invalidos);
    EXPECT_TRUE(service.buscarProdutosNcmInvalido().empty());
}
