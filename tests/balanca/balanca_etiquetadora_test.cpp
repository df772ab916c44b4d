/*
 * Checks the label scale's configuration and export below the screen: the enums and their stored
 * numbers, the store's rules, the service over a real database, and the text files written for
 * each scale model. The layouts are tested twice, against golden files byte for byte and again cut
 * into fields by fatiar(), so that a wrong byte points to its field. The products built by
 * produto() exist in memory alone and feed both the layout functions and the service's export. The
 * tests on BalancaEtiquetadoraTest share its pasta, the folder into which the service writes.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "db_test.h"
#include "modules/administrativo/config_balanca_etiquetadora/repositories/config_balanca_etiquetadora_repository_local.h"
#include "modules/administrativo/config_balanca_etiquetadora/services/arquivo_balanca_etiquetadora.h"
#include "modules/administrativo/config_balanca_etiquetadora/services/config_balanca_etiquetadora_service.h"
#include "modules/administrativo/config_balanca_etiquetadora/stores/config_balanca_etiquetadora_store.h"
#include "modules/produto/services/produto_service.h"
#include "shared/sqflite/sqflite_helper.h"

using M = EnumModeloBalancaEtiquetadora;
using Modo = EnumModoUtilizacaoBalancaEtiquetadora;
namespace A = ArquivoBalancaEtiquetadora;

namespace {

// Runs f and returns the message of the AppException it throws, or an empty text when it throws
// nothing, so a comparison with the expected message also fails if no error came. Exceptions of
// other types pass through and fail the test.
QString erroDe(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AppException& e) {
        return e.message();
    }
    return {};
}

// Builds a product without touching the database. casasUnidade decides how the layouts sell it: 3
// decimals give a product sold by weight, 0 gives one sold by the unit.
ProdutoDto produto(const QString& descricao, int codigo, double preco, int casasUnidade)
{
    ProdutoDto p;
    p.base.id = QStringLiteral("p-%1").arg(codigo);
    p.descricao = descricao;
    p.codigoProdutoBalancaEtiquetadora = codigo;
    p.codigoProdutoBalancaEtiquetadoraHabilitado = true;
    p.precoVenda = preco;
    p.prodUnidade->numeroCasasDecimais = casasUnidade;
    return p;
}

ProdutoDto paoFrances() { return produto(QStringLiteral("Pão Francês"), 37, 23.90, 3); }

// The products of the `varios_*` files, in their order.
std::vector<ProdutoDto> varios()
{
    // The list covers the edges of the fields: codes of two to five digits, a price below 1, both
    // kinds of sale, accents and a character with no ASCII form. The 30 letters of the cheese
    // overflow every description field, and the 23 of the soft drink fit the 25 of Toledo but not
    // the 22 of Filizola. The golden files and the table of expected values depend on this order.
    return {paoFrances(), produto(QStringLiteral("Refrigerante Lata 350ml"), 1234, 0.99, 0),
            produto(QStringLiteral("Queijo Mussarela Fatiado Extra"), 100, 49.99, 3), produto(QStringLiteral("Café € Açúcar"), 99999, 9.50, 0)};
}

// Reads a golden file as raw bytes. One that cannot be opened fails the test under its own name,
// instead of showing up just as a difference in content.
QByteArray fixture(const QString& nome)
{
    QFile f(test_support::fixturesDir() + QStringLiteral("/balanca_etiquetadora/") + nome);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome.toStdString();
    return f.readAll();
}

// A file that cannot be opened gives a marker text and not an empty array, so an exported file
// that is empty can be told from one that was never written.
QByteArray lido(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

// Every record of a file cut by its layout's widths; a wrong byte names its field.
struct Campo {
    // The name is the key under which fatiar() stores the slice, and the width is in bytes, which
    // equals characters because the files are plain ASCII.
    const char* nome;
    int largura;
};
// The widths add up to 156 bytes per record, and 150 in the MGV5 list below. The two layouts agree
// on the first 43 bytes and differ in the tail alone.
const std::vector<Campo> kToledo6{{"tipo", 2}, {"venda", 1}, {"codigo", 6}, {"preco", 6}, {"validade", 3}, {"descricao", 25}, {"cauda", 113}};
const std::vector<Campo> kToledo5{{"tipo", 2}, {"venda", 1}, {"codigo", 6}, {"preco", 6}, {"validade", 3}, {"descricao", 25}, {"cauda", 107}};
// A record of 39 bytes: 6+1+22+7+3. The description starts at byte 7, the offset used where that
// field is cut out by hand.
const std::vector<Campo> kFilizola{{"codigo", 6}, {"venda", 1}, {"descricao", 22}, {"preco", 7}, {"fim", 3}};
// A record of 43 bytes: 5+1+1+1+20+9+6.
const std::vector<Campo> kUrano{{"codigo", 5}, {"espaco", 1}, {"venda", 1}, {"espaco", 1}, {"descricao", 20}, {"preco", 9}, {"fim", 6}};

// Splits the file into records and each record into named fields, after checking what holds for
// all the layouts: lines end in a bare line feed, the last one included, and each byte is ASCII.
// The sum of the widths is the exact length required of a record, so a field that grew or shrank
// fails here before its neighbours are compared.
std::vector<std::map<std::string, QByteArray>> fatiar(const QByteArray& arquivo, const std::vector<Campo>& campos)
{
    std::vector<std::map<std::string, QByteArray>> out;
    int total = 0;
    for (const Campo& c : campos) total += c.largura;
    EXPECT_TRUE(arquivo.isEmpty() || arquivo.endsWith('\n'));
    EXPECT_FALSE(arquivo.contains('\r'));
    // The cast matters where char is signed: a byte such as 0xE9 would be negative there and would
    // pass the limit of 127.
    for (char ch : arquivo) EXPECT_LE(uchar(ch), 127);
    QList<QByteArray> linhas = arquivo.split('\n');
    // The final line feed makes split() return an empty last piece, as in "a\nb\n" giving "a", "b"
    // and "". An empty file gives a single empty piece, so it ends up with no records.
    linhas.removeLast();
    for (const QByteArray& l : linhas) {
        EXPECT_EQ(l.size(), total) << l.toStdString();
        std::map<std::string, QByteArray> r;
        int at = 0;
        for (const Campo& c : campos) {
            // mid() returns a shorter or empty piece past the end, so a record that is too short
            // is reported field by field and does not crash the test.
            r[c.nome] = l.mid(at, c.largura);
            at += c.largura;
        }
        out.push_back(std::move(r));
    }
    return out;
}

class BaseAtiva : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return QStringLiteral("dispositivo-1"); }
};

class BalancaEtiquetadoraTest : public DbTest {
protected:
    void ativarBaseCentralizada() { BaseCentralizadaContext::install(std::make_shared<BaseAtiva>()); }
    void SetUp() override
    {
        DbTest::SetUp();
        db();
        // The folder is created up front and starts out without files, so a test can list it and
        // know that what it finds came from the test itself.
        pasta = pathOf(QStringLiteral("exportacao"));
        QDir().mkpath(pasta);
    }
    // Assembles the service over the real local repositories. Without an argument it has no
    // synchronisation service, which is enough for saving as long as the centralised base is not
    // active.
    std::shared_ptr<ConfigBalancaEtiquetadoraService> servico(std::shared_ptr<IConfigBalancaEtiquetadoraSincService> sinc = nullptr)
    {
        return std::make_shared<ConfigBalancaEtiquetadoraService>(std::make_shared<ConfigBalancaEtiquetadoraRepositoryLocal>(),
                                                                  std::move(sinc), std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>()),
                                                                  [this] { return pasta; });
    }
    QString pasta;
};

}  // namespace

TEST(BalancaEtiquetadoraEnumsTest, ValuesTextsAndLookups)
{
    EXPECT_EQ(ModeloBalancaEtiquetadora::values().size(), 5u);
    // The index in this list is the model's stored number, 0 for Toledo up to 4 for Urano. Rows
    // already saved depend on these numbers, so reordering the models would change what such rows
    // mean.
    const QStringList textos{"Toledo", "UPX", "Elgin", "Filizola", "Urano"};
    for (int v = 0; v < 5; ++v) {
        const auto m = ModeloBalancaEtiquetadora::getByValue(v);
        ASSERT_TRUE(m);
        EXPECT_EQ(ModeloBalancaEtiquetadora::value(*m), v);
        EXPECT_EQ(ModeloBalancaEtiquetadora::displayText(*m), textos[v]);
    }
    EXPECT_EQ(ModeloBalancaEtiquetadora::toString(M::toledo), QStringLiteral("EnumModeloBalancaEtiquetadora.toledo"));
    EXPECT_EQ(ModoUtilizacaoBalancaEtiquetadora::toString(Modo::Peso), QStringLiteral("EnumModoUtilizacaoBalancaEtiquetadora.Peso"));
    EXPECT_EQ(ModoUtilizacaoBalancaEtiquetadora::displayText(Modo::Valor), QStringLiteral("Valor do produto (R$)"));
    // The first number past the models, a negative one and an absent one all give an empty result;
    // none of them falls back to a default model.
    for (std::optional<qint64> fora : {std::optional<qint64>(5), std::optional<qint64>(-1), std::optional<qint64>()})
        EXPECT_FALSE(ModeloBalancaEtiquetadora::getByValue(fora));
    EXPECT_FALSE(ModoUtilizacaoBalancaEtiquetadora::getByValue(2));
    EXPECT_FALSE(ModoUtilizacaoBalancaEtiquetadora::getByValue(std::nullopt));
}

TEST(BalancaEtiquetadoraStoreTest, DefaultsAndTheRulesBetweenModeDecimalsAndTheSwitch)
{
    auto s = ConfigBalancaEtiquetadoraStoreFactory::padrao();
    // A default configuration already carries its id before the first save, and isNew() is what
    // marks it as not stored yet.
    EXPECT_TRUE(s->base.id.has_value());
    EXPECT_TRUE(s->base.isNew());
    EXPECT_EQ(s->toString(), QStringLiteral("modoUtilizacao: EnumModoUtilizacaoBalancaEtiquetadora.Valor\n"
                                            "modeloBalancaEtiquetadora: EnumModeloBalancaEtiquetadora.filizola\n"
                                            "habilitadoBalancaEtiquetadora: false\ncasasDecimais: 2\ngerandoArquivo: false\n"
                                            "toledoVersao: 6\ntamanhoCodigo: 6\ninicioDigito: 2\nisToledo: false"));
    s->setHabilitadoBalancaEtiquetadora(true);
    s->setModoUtilizacao(Modo::Peso);
    EXPECT_EQ(s->casasDecimais.peek(), 3);
    s->setModoUtilizacao(Modo::Valor);
    EXPECT_EQ(s->casasDecimais.peek(), 2);
    // The weight is chosen again so that switching off has something to undo; from the value mode
    // the next checks would pass without any reset.
    s->setModoUtilizacao(Modo::Peso);
    // Switching off puts the value back, with its 2 decimals.
    s->setHabilitadoBalancaEtiquetadora(false);
    EXPECT_EQ(s->modoUtilizacao.peek(), Modo::Valor);
    EXPECT_EQ(s->casasDecimais.peek(), 2);

    // A stored Toledo scale starts on MGV6; the version and the export state are never carried.
    ConfigBalancaEtiquetadoraDto d;
    d.base.id = QStringLiteral("b1");
    d.habilitadoBalancaEtiquetadora = true;
    d.modoUtilizacao = Modo::Peso;
    d.casasDecimais = 3;
    d.modeloBalancaEtiquetadora = M::toledo;
    auto lida = ConfigBalancaEtiquetadoraStoreFactory::fromDto(d);
    EXPECT_EQ(lida->toledoVersao.peek(), 6);
    EXPECT_TRUE(lida->isToledo());
    // The version and the export state are moved away from their initial values first, so the
    // equality below shows that toDto() leaves both out.
    lida->setToledoVersao(5);
    lida->setGerandoArquivo(true);
    EXPECT_EQ(lida->toDto(), d);
}

TEST_F(BalancaEtiquetadoraTest, TheRowIsStoredAndReadBackAndAnUnknownValueFailsTheRead)
{
    auto s = servico();
    // An empty table is an ordinary state, answered with an empty optional and not with an error.
    EXPECT_FALSE(s->getFirst());
    ConfigBalancaEtiquetadoraDto d = ConfigBalancaEtiquetadoraStoreFactory::padrao()->toDto();
    d.habilitadoBalancaEtiquetadora = true;
    d.modoUtilizacao = Modo::Peso;
    d.casasDecimais = 3;
    d.modeloBalancaEtiquetadora = M::urano;
    const ConfigBalancaEtiquetadoraDto salvo = s->saveOrUpdate(d);
    std::optional<ConfigBalancaEtiquetadoraDto> lida = s->getFirst();
    ASSERT_TRUE(lida);
    // The id created with the defaults is the one stored, and it is what lets the second save find
    // the same row.
    EXPECT_EQ(lida->base.id, d.base.id);
    EXPECT_TRUE(lida->habilitadoBalancaEtiquetadora);
    EXPECT_EQ(lida->modoUtilizacao, Modo::Peso);
    EXPECT_EQ(lida->casasDecimais, 3);
    EXPECT_EQ(lida->modeloBalancaEtiquetadora, M::urano);
    // Saving again updates the one row.
    lida->habilitadoBalancaEtiquetadora = false;
    s->saveOrUpdate(*lida);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM config_balanca_etiquetadora")).toInt(), 1);
    EXPECT_FALSE(s->getFirst()->habilitadoBalancaEtiquetadora);

    // The flag is true only for 1; a model or mode this version does not know refuses the read.
    db().execute(QStringLiteral("UPDATE config_balanca_etiquetadora SET habilitado_balanca_etiquetadora = 2"));
    EXPECT_FALSE(s->getFirst()->habilitadoBalancaEtiquetadora);
    db().execute(QStringLiteral("UPDATE config_balanca_etiquetadora SET modelo_balanca_etiquetadora = 5"));
    EXPECT_EQ(erroDe([&] { s->getFirst(); }), QStringLiteral("Modelo de balança desconhecido nas configurações da balança etiquetadora."));
    // The model goes back to 0, a known one, in the same statement: the 5 left by the previous
    // step could raise the model's message and hide the one about the mode.
    db().execute(QStringLiteral("UPDATE config_balanca_etiquetadora SET modelo_balanca_etiquetadora = 0, modo_utilizacao = 2"));
    EXPECT_EQ(erroDe([&] { s->getFirst(); }),
              QStringLiteral("Modo de utilização desconhecido nas configurações da balança etiquetadora."));
}

TEST_F(BalancaEtiquetadoraTest, WithTheBaseActiveAndNoSyncServiceASaveIsRefusedAndNothingStored)
{
    // Installed before the save, which must then be refused because servico() has no
    // synchronisation service to offer. The count below shows that the local row is not left
    // behind without its synchronisation.
    ativarBaseCentralizada();
    auto s = servico();
    ConfigBalancaEtiquetadoraDto d = ConfigBalancaEtiquetadoraStoreFactory::padrao()->toDto();
    EXPECT_EQ(erroDe([&] { s->saveOrUpdate(d); }),
              QStringLiteral("A sincronização da balança etiquetadora com a base centralizada não está disponível."));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM config_balanca_etiquetadora")).toInt(), 0);
}

TEST(ArquivoBalancaEtiquetadoraTest, EachLayoutWritesTheGoldenBytes)
{
    // One run of the layout writer: products, model and version, against the golden file it must
    // equal. Cases that name the same file must produce identical bytes, which is how UPX and
    // Elgin are held to the MGV6 layout.
    struct Caso {
        const char* nome;
        M modelo;
        std::optional<int> versao;
        std::vector<ProdutoDto> produtos;
        QString arquivo;
    };
    const std::vector<Caso> casos{
        {"toledo mgv5", M::toledo, 5, {paoFrances()}, QStringLiteral("pao_frances_mgv5.txt")},
        {"toledo mgv6", M::toledo, 6, {paoFrances()}, QStringLiteral("pao_frances_mgv6.txt")},
        {"upx takes mgv6 whatever the version", M::upx, 5, {paoFrances()}, QStringLiteral("pao_frances_mgv6.txt")},
        {"elgin takes mgv6 without a version", M::elgin, std::nullopt, {paoFrances()}, QStringLiteral("pao_frances_mgv6.txt")},
        {"filizola", M::filizola, std::nullopt, {paoFrances()}, QStringLiteral("pao_frances_filizola.txt")},
        {"urano", M::urano, std::nullopt, {paoFrances()}, QStringLiteral("pao_frances_urano.txt")},
        {"several, mgv5", M::toledo, 5, varios(), QStringLiteral("varios_mgv5.txt")},
        {"several, mgv6", M::toledo, 6, varios(), QStringLiteral("varios_mgv6.txt")},
        {"several, filizola", M::filizola, std::nullopt, varios(), QStringLiteral("varios_filizola.txt")},
        {"several, urano", M::urano, std::nullopt, varios(), QStringLiteral("varios_urano.txt")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(A::conteudo(c.produtos, c.modelo, c.versao), fixture(c.arquivo));
    }
    // No products means no bytes at all, not even a header or a lone line feed.
    EXPECT_TRUE(A::conteudo({}, M::urano, std::nullopt).isEmpty());
    // A version the screen never offers writes the line feed alone.
    EXPECT_EQ(A::conteudo(varios(), M::toledo, 7), QByteArray(4, '\n'));
    // The euro sign has no ASCII form and is dropped without a replacement, so the spaces on
    // either side of it remain and stand together.
    EXPECT_EQ(A::limparDescricao(QStringLiteral("Café € Açúcar")), QStringLiteral("Cafe  Acucar"));
    // Latin-1 texts are cleaned by a table; it must agree with the decomposition for every
    // character of the range, alone and among others.
    for (char16_t u = 0; u <= 0xFF; ++u) {
        // The character sits between two letters so that its removal or replacement shows: a
        // cedilla gives "acb", and a line feed gives "a b".
        const QString t = QStringLiteral("a") + QChar(u) + QStringLiteral("b");
        const QString decomposta = (t + QChar(u'€')).normalized(QString::NormalizationForm_D);
        QString esperado;
        for (const QChar c : decomposta) {
            // After decomposition an accented letter is a base letter followed by a combining
            // mark, so dropping the marks keeps the letter. What is still above 127 has no plain
            // form and goes too, including the euro sign added above.
            if (c.category() == QChar::Mark_NonSpacing || c.unicode() > 127) continue;
            // Control characters become a space instead of vanishing, which keeps the words apart
            // and keeps a line feed out of the record.
            esperado += (c.unicode() < 32 || c.unicode() == 127) ? QChar(u' ') : c;
        }
        EXPECT_EQ(A::limparDescricao(t), esperado) << int(u);
        // With a euro sign at the end the text is no longer Latin-1, so the other way of cleaning
        // is taken; since the sign itself is dropped, both must give the same result.
        EXPECT_EQ(A::limparDescricao(t + QChar(u'€')), esperado) << int(u);
        // Bytes 7 to 28 of a Filizola record are the description, after the 6 of the code and the
        // 1 of the kind of sale. The last argument of leftJustified() makes it cut as well as pad,
        // as the layout does.
        EXPECT_EQ(A::exportarFilizola(produto(t, 8, 1, 0)).mid(7, 22), esperado.toLatin1().leftJustified(22, ' ', true)) << int(u);
    }
    // A line break typed into a description never splits a record.
    EXPECT_EQ(A::exportarFilizola(produto(QStringLiteral("Bolo\nde fubá"), 8, 12.5, 0)).mid(7, 22),
              QByteArray("Bolo de fuba          "));
}

TEST(ArquivoBalancaEtiquetadoraTest, EveryRecordSlicedByItsFieldsReadsWhatTheScaleExpects)
{
    const std::vector<ProdutoDto> lista = varios();
    const auto t6 = fatiar(A::conteudo(lista, M::toledo, 6), kToledo6);
    const auto t5 = fatiar(A::conteudo(lista, M::toledo, 5), kToledo5);
    const auto fz = fatiar(A::conteudo(lista, M::filizola, std::nullopt), kFilizola);
    const auto ur = fatiar(A::conteudo(lista, M::urano, std::nullopt), kUrano);
    // These stop the test when a record is missing, because the loop below indexes the four lists
    // without checking their size.
    ASSERT_EQ(t6.size(), 4u);
    ASSERT_EQ(t5.size(), 4u);
    ASSERT_EQ(fz.size(), 4u);
    ASSERT_EQ(ur.size(), 4u);
    struct Esperado {
        // The same product in each layout's notation. A price of 23.90 is 2390 cents, padded with
        // zeros to 6 digits for Toledo and 7 for Filizola, while Urano takes "23,90" with its
        // comma, padded with spaces to 9. Urano is also the one with a 5 digit code.
        QByteArray codigo6, codigo5, precoToledo, precoFilizola, precoUrano;
        bool pesado;
    };
    const Esperado e[] = {{"000037", "00037", "002390", "0002390", "    23,90", true},
                          {"001234", "01234", "000099", "0000099", "     0,99", false},
                          {"000100", "00100", "004999", "0004999", "    49,99", true},
                          {"099999", "99999", "000950", "0000950", "     9,50", false}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(lista[i].descricao->toStdString());
        // Both Toledo versions go through the same checks, since they share all the fields except
        // the tail.
        for (const auto* t : {&t6[i], &t5[i]}) {
            EXPECT_EQ(t->at("tipo"), "01");
            EXPECT_EQ(t->at("venda"), e[i].pesado ? "0" : "1");
            EXPECT_EQ(t->at("codigo"), e[i].codigo6);
            EXPECT_EQ(t->at("preco"), e[i].precoToledo);
            EXPECT_EQ(t->at("validade"), "000");
            // The description is cleaned first and then fitted to 25 bytes, so the cheese is cut
            // to "Queijo Mussarela Fatiado" and one space.
            EXPECT_EQ(t->at("descricao"), A::limparDescricao(*lista[i].descricao).toLatin1().leftJustified(25, ' ', true));
        }
        // 25+17+1+70 gives the 113 bytes of the MGV6 tail; the MGV5 one below is
        // 25+17+1+4+24+24+12 = 107.
        EXPECT_EQ(t6[i].at("cauda"), QByteArray(25, ' ') + QByteArray(17, '0') + '1' + QByteArray(70, '0'));
        EXPECT_EQ(t5[i].at("cauda"), QByteArray(25, ' ') + QByteArray(17, '0') + '1' + QByteArray(4, '0') + QByteArray(24, ' ') +
                                         QByteArray(24, '0') + QByteArray(12, ' '));
        EXPECT_EQ(fz[i].at("codigo"), e[i].codigo6);
        EXPECT_EQ(fz[i].at("venda"), e[i].pesado ? "P" : "U");
        EXPECT_EQ(fz[i].at("preco"), e[i].precoFilizola);
        EXPECT_EQ(fz[i].at("fim"), "000");
        EXPECT_EQ(ur[i].at("codigo"), e[i].codigo5);
        EXPECT_EQ(ur[i].at("espaco"), " ");
        // The kind of sale has its own letters or digits in each layout: by weight and by unit are
        // 0 and 1 for Toledo, P and U for Filizola, 0 and 6 for Urano.
        EXPECT_EQ(ur[i].at("venda"), e[i].pesado ? "0" : "6");
        EXPECT_EQ(ur[i].at("preco"), e[i].precoUrano);
        EXPECT_EQ(ur[i].at("fim"), "    0D");
    }
}

TEST_F(BalancaEtiquetadoraTest, TheExportReplacesTheFileWholeAndRefusesBeforeTouchingIt)
{
    auto s = servico();
    // The name by model; a Toledo model without a version fails before any file is touched.
    EXPECT_EQ(A::obterNomeArquivo(M::toledo, 5), QStringLiteral("ITENSMGV.TXT"));
    EXPECT_EQ(A::obterNomeArquivo(M::upx, std::nullopt), QStringLiteral("ITENSMGV.TXT"));
    EXPECT_EQ(A::obterNomeArquivo(M::elgin, std::nullopt), QStringLiteral("ITENSMGV.TXT"));
    EXPECT_EQ(A::obterNomeArquivo(M::filizola, std::nullopt), QStringLiteral("CADTXT.TXT"));
    EXPECT_EQ(A::obterNomeArquivo(M::urano, std::nullopt), QStringLiteral("Produtos.TXT"));
    const QString antigo = pasta + QStringLiteral("/ITENSMGV.TXT");
    {
        // An older export is put in place so that a refused one can be shown to leave its content
        // as it was.
        QFile f(antigo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("antigo\n");
    }
    EXPECT_EQ(erroDe([&] { s->exportarProdutos({paoFrances()}, M::toledo, std::nullopt); }),
              QStringLiteral("A versão da balança Toledo não foi selecionada."));
    EXPECT_EQ(lido(antigo), QByteArray("antigo\n"));

    // Codes and prices wider than their fields are refused, naming each product, nothing written.
    struct Fora {
        const char* nome;
        M modelo;
        ProdutoDto produto;
        QString linha;
    };
    // Each case sits just past a limit: 10000.00 is 1000000 cents, 7 digits for a field of 6;
    // 100000.00 needs 8 digits where Filizola has 7; 100000 is a 6 digit code for Urano's 5; and
    // "1000000,00" takes 10 characters of 9.
    const std::vector<Fora> fora{
        {"toledo price from R$ 10.000,00", M::toledo, produto(QStringLiteral("Peça"), 5, 10000.00, 0),
         QStringLiteral("- Peça: código 5, preço R$ 10.000,00")},
        {"filizola price from R$ 100.000,00", M::filizola, produto(QStringLiteral("Lote"), 6, 100000.00, 3),
         QStringLiteral("- Lote: código 6, preço R$ 100.000,00")},
        {"urano code from 100000", M::urano, produto(QStringLiteral("Queijo"), 100000, 5.00, 3),
         QStringLiteral("- Queijo: código 100000, preço R$ 5,00")},
        {"urano price wider than 9", M::urano, produto(QStringLiteral("Boi"), 7, 1000000.00, 3),
         QStringLiteral("- Boi: código 7, preço R$ 1.000.000,00")},
    };
    for (const Fora& c : fora) {
        SCOPED_TRACE(c.nome);
        const QString nome = A::obterNomeArquivo(c.modelo, 6);
        const QString caminho = pasta + QLatin1Char('/') + nome;
        // Any file under that name is removed first, so finding none afterwards means that the
        // refused export wrote nothing.
        QFile::remove(caminho);
        // The bread would fit by itself, yet one product that does not fit refuses the whole
        // export, and the message lists that one alone.
        EXPECT_EQ(erroDe([&] { s->exportarProdutos({paoFrances(), c.produto}, c.modelo, 6); }),
                  QStringLiteral("Os produtos a seguir não cabem no arquivo da balança:\n") + c.linha);
        EXPECT_FALSE(QFileInfo::exists(caminho));
    }
    // Just inside every field: the Part's bytes.
    EXPECT_TRUE(A::naoCabem({produto(QStringLiteral("a"), 999999, 9999.99, 0)}, M::toledo).isEmpty());
    EXPECT_TRUE(A::naoCabem({produto(QStringLiteral("a"), 999999, 99999.99, 0)}, M::filizola).isEmpty());
    EXPECT_TRUE(A::naoCabem({produto(QStringLiteral("a"), 99999, 999999.99, 0)}, M::urano).isEmpty());

    // Written: the whole new file under the name, its path returned, nothing else left beside it.
    const QString caminho = s->exportarProdutos(varios(), M::toledo, 5);
    EXPECT_EQ(caminho, antigo);
    EXPECT_EQ(lido(caminho), fixture(QStringLiteral("varios_mgv5.txt")));
    // Hidden files are listed too, so a temporary file left by the writing would be noticed. This
    // has to come before the Urano export below, which adds a second file to the folder.
    EXPECT_EQ(QDir(pasta).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("ITENSMGV.TXT")});
    // An empty list is no error: the file is still created, with nothing in it, and lido() would
    // return its marker if it were missing.
    EXPECT_EQ(lido(s->exportarProdutos({}, M::urano, std::nullopt)), QByteArray());
}

TEST_F(BalancaEtiquetadoraTest, TheFileIsWrittenOwnerOnlyAndALinkAtItsNameIsReplacedNotFollowed)
{
#ifdef Q_OS_UNIX
    auto s = servico();
    const QString alvo = pathOf(QStringLiteral("fora.txt"));
    {
        QFile f(alvo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("de outro\n");
    }
    // The link stands exactly where the export will write, pointing to a file outside the folder.
    // Opening that path for writing would follow the link and overwrite the outside file, so its
    // content is compared at the end.
    ASSERT_TRUE(QFile::link(alvo, pasta + QStringLiteral("/CADTXT.TXT")));
    const QString caminho = s->exportarProdutos({paoFrances()}, M::filizola, std::nullopt);
    EXPECT_FALSE(QFileInfo(caminho).isSymLink());
    EXPECT_EQ(lido(caminho), fixture(QStringLiteral("pao_frances_filizola.txt")));
    EXPECT_EQ(lido(alvo), QByteArray("de outro\n"));
    // Masking with the read and write bits of group and others must leave nothing; the owner's own
    // bits are not part of the check.
    EXPECT_EQ(QFileInfo(caminho).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                                   QFileDevice::WriteOther),
              QFileDevice::Permissions());
#endif
}
