/*
 * Drives the barcode lookup of ProdutoCadastroController from request to result, against a real
 * database and a fake HTTPS product service, first on the controller and then through the screens.
 * A test stores products with salvo(), registers an answer or a failure on api, calls
 * escanearCodigoBarras() and examines the product it returns. That product is a new store; the one
 * held by the controller stays untouched until somebody assigns the result to it. Settings, the
 * API context, the log sink and an environment variable are shared by the whole process, so
 * SetUp() installs them and TearDown() takes them back. The screen tests build on the same fixture
 * but run the whole application.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../api/api_test.h"
#include "aguardar.h"
#include "db_test.h"
#include "fake_produto_api.h"
#include "modules/administrativo/fiscal/dtos/situacao_tributaria_dto.h"
#include "modules/produto/controllers/produto_cadastro_controller.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "modules/produto/repositories/prod_grupo_repository_local.h"
#include "shared/classes/page_ui.h"

using test_support::FakeProdutoApi;

namespace {

// The fake service is constructed with this value and SetUp() stores the same one in the settings,
// so requests are accepted until a test changes the setting.
const std::string kToken = "token-produto-QmFzZTY0VGV4dG8=";

// Lets the controller run without widgets: questions are answered with yes, work under
// inProgress() is awaited to its end, and closing does nothing. An error handed to showError()
// leaves no trace, so tests rely on what the awaited task itself throws.
class SemPagina : public IPageUi {
public:
    QCoro::Task<bool> confirm(const QString&, const QString&) override { co_return true; }
    QCoro::Task<void> showError(std::exception_ptr) override { co_return; }
    QCoro::Task<void> inProgress(const QString&, std::function<QCoro::Task<void>()> op) override { co_await op(); }
    void close(const QVariant&) override {}
};

// The real product services over a fresh database, the lookup service faked on 127.0.0.1 over
// HTTPS, and a company in "sp" (lower case on purpose).
class CadastroAutomaticoTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        (void)db();
        InstalacaoSettings::reload();
        // The service is reached over HTTPS with a certificate of the test authority, so that
        // authority's certificate is written to a file and named in the settings as an extra
        // trusted one. The file is closed before its path is stored, so that its content is
        // completely on disk for whoever reads it.
        const QString caPath = pathOf(QStringLiteral("ca-testes.pem"));
        QFile ca(caPath);
        ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
        ca.write(QByteArray::fromStdString(test_support::sharedCa().certPem()));
        ca.close();
        InstalacaoSettings::setValue(QStringLiteral("certificadosConfiaveisExtras"), caPath);
        InstalacaoSettings::setValue(QStringLiteral("produtoApiToken"), QString::fromStdString(kToken));
        ApiContext::install(std::make_shared<api_test::FakeApiContext>());
        // Collects the log so that a test can prove that no token appears in it. The lambda writes
        // to members of this fixture and must not stay installed after it; the previous sink is
        // kept for TearDown() to restore.
        previousSink_ = ApiLog::setSink([this](const QString& t) {
            std::lock_guard lock(logMutex_);
            log_ << t;
        });
        // The member api is already constructed when SetUp() runs, so its address is known here,
        // before a controller exists.
        qputenv("PRODUTO_API_URL", QByteArray::fromStdString(api.baseUrl()));

        s.produto = std::make_shared<ProdutoService>(std::make_shared<ProdutoRepositoryLocal>());
        s.ajusteEstoque = std::make_shared<ProdAjusteEstoqueService>(std::make_shared<ProdAjusteEstoqueRepositoryLocal>());
        s.grupo = std::make_shared<ProdGrupoService>(std::make_shared<ProdGrupoRepositoryLocal>());
        s.unidade = std::make_shared<ProdUnidadeService>(std::make_shared<ProdUnidadeRepositoryLocal>());
        s.foto = std::make_shared<ProdFotoService>(std::make_shared<ProdFotoRepositoryLocal>());
        s.complemento = std::make_shared<ProdComplementoService>(std::make_shared<ProdComplementoRepositoryLocal>());
        // A function, not a value: each controller gets its own copy of s, yet a test can change
        // empresa afterwards and the next lookup sees the change.
        s.dadosEmpresa = [this] { return empresa; };
        // Starts again from an empty company and fills in only the state, the one piece of company
        // data that goes into the request path.
        empresa = DadosEmpresaDto();
        CidadeDto cidade;
        cidade.siglaEstado = QStringLiteral("sp");
        empresa->endereco.cidade = cidade;
    }
    void TearDown() override
    {
        // The sink goes back first because the installed one refers to this object. The base class
        // is torn down last, the reverse of SetUp().
        ApiLog::setSink(previousSink_);
        ApiContext::install(nullptr);
        qunsetenv("PRODUTO_API_URL");
        InstalacaoSettings::reload();
        DbTest::TearDown();
    }

    // Without a dto the controller opens on a new product. With one, both the editable store and
    // the record it was opened with are set before load(), so that load() already finds an
    // existing product. Loading has finished when this returns.
    std::shared_ptr<ProdutoCadastroController> controller(std::optional<ProdutoDto> dto = std::nullopt)
    {
        auto c = std::make_shared<ProdutoCadastroController>(s);
        c->ui = std::make_shared<SemPagina>();
        if (dto) {
            c->produto = ProdutoStoreFactory::fromDto(*dto);
            c->registroAbertura = dto;
        }
        aguardar(c->load());
        return c;
    }
    // A stored product with these barcodes and photos (the first photo main).
    ProdutoDto salvo(const QString& descricao, const QStringList& codigos, int fotos = 0)
    {
        // Saves through the controller and not by SQL, so the rows get their ids and creation
        // times the way the form gives them. Tests later compare against those ids.
        auto c = controller();
        auto p = c->produto.peek();
        p->setDescricao(descricao);
        // Price 7.5 and stock 3 are the page's own figures; the mapping test expects to find them
        // again in the looked-up product.
        p->setPrecoVenda(7.5);
        p->setQtdEstoque(3);
        for (const QString& k : codigos) c->adicionarCodigoBarras(k);
        // Photo number i holds the bytes "foto-i", which lets a test tell the photos apart, and
        // only number 0 is main. The product's id is dereferenced here, so it must exist before
        // the first save.
        for (int i = 0; i < fotos; ++i)
            p->fotos.add(std::make_shared<ProdFotoStore>(std::nullopt, QByteArray("foto-") + QByteArray::number(i), *p->base.id, i == 0));
        aguardar(c->save());
        return *c->salvo;
    }
    // Returns the text of the failure, or an empty string when the lookup succeeds, in which case
    // the product is dropped. Other exceptions give their what() text, so that a case fails with a
    // readable difference instead of ending the test.
    QString erro(ProdutoCadastroController& c, const QString& codigo)
    {
        try {
            aguardar(c.escanearCodigoBarras(codigo));
        } catch (const AppException& e) {
            return e.message();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
    QString logText()
    {
        // The same lock as in the sink, so the list is not read while a line is being added.
        std::lock_guard lock(logMutex_);
        return log_.join(u'\n');
    }
    // One group with a live subgroup and a deleted one: the row of 's-suc' remains and only
    // data_hora_deletado tells them apart. The spelling differs in case from the answers
    // ("bebidas", "REFRIGERANTES", "sucos"), so a match proves that case is ignored.
    void grupoBebidas()
    {
        db().execute(QStringLiteral("INSERT INTO prod_grupo (id_prod_grupo, data_hora_criado, descricao) VALUES ('g-beb', '2026-01-01T10:00:00.000', 'Bebidas')"));
        db().execute(QStringLiteral("INSERT INTO prod_subgrupo (id_prod_subgrupo, data_hora_criado, id_prod_grupo, descricao) VALUES "
                                    "('s-ref', '2026-01-01T10:00:00.000', 'g-beb', 'Refrigerantes')"));
        db().execute(QStringLiteral("INSERT INTO prod_subgrupo (id_prod_subgrupo, data_hora_criado, id_prod_grupo, descricao, data_hora_deletado) VALUES "
                                    "('s-suc', '2026-01-01T10:00:00.000', 'g-beb', 'Sucos', '2026-02-01T10:00:00.000')"));
    }

    // Takes the token it expects; a request with another one is refused, as the failure test
    // shows.
    FakeProdutoApi api{kToken};
    ProdutoCadastroController::Servicos s;
    std::optional<DadosEmpresaDto> empresa;
    std::function<void(const QString&)> previousSink_;
    // Guards log_, which the sink fills and logText() reads.
    std::mutex logMutex_;
    QStringList log_;
};

// The inner object of an answer, without the "data" wrapper. Both percentages come as strings and
// ex_tipi as null, which the mapping must turn into numbers and an empty text. The photo must stay
// identical to the literal that the mapping test decodes for its comparison.
const char* kRefri = R"({"descricao":"Refrigerante Cola 2L","unidade":"un","numero_casas_decimais":0,"grupo":"bebidas",
  "subgrupo":"REFRIGERANTES","ncm":"22021000","ex_tipi":null,"cest":"0300700","cst_pis_cofins":"04",
  "icms_fcp_uf":{"csosn":"500","p_red_bc":"12.5","p_aliq":"18","data_hora_conferencia":"2026-03-04 05:06:07"},
  "foto":"iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAIAAABLbSncAAAAEUlEQVR4nGOQqziBFTEMLQkABkZXgRDDjAEAAAAASUVORK5CYII="})";

}  // namespace

// Bad barcodes, an incomplete company and a code of another product are refused before any
// request, each with its own text; isLoading comes back down every time.
TEST_F(CadastroAutomaticoTest, RefusalsBeforeTheLookupSendNothing)
{
    // Owner of the last code in the table below. That code is well formed, so it gets past the
    // format check and is refused as a duplicate.
    salvo(QStringLiteral("Água mineral"), {QStringLiteral("7891000000017")});
    auto c = controller();
    // Seven blanks are refused like an empty code, and so are a minus sign before digits and a
    // letter outside ASCII. A code need not be numeric, though: a later test looks one up that
    // contains letters and punctuation.
    const struct {
        QString codigo;
        QString mensagem;
    } casos[] = {
        {QString(), QStringLiteral("Código de barras informado é invalido.")},
        {QStringLiteral("       "), QStringLiteral("Código de barras informado é invalido.")},
        {QStringLiteral("123456"), QStringLiteral("Código de barras informado é invalido.")},
        {QStringLiteral("-1234567"), QStringLiteral("Código de barras informado é invalido.")},
        {QStringLiteral("ç1234567"), QStringLiteral("Código de barras informado é invalido.")},
        {QStringLiteral("7891000000017"), QStringLiteral("Este código de barras já está cadastrado no produto \"Água mineral\"")},
    };
    for (const auto& k : casos) {
        EXPECT_EQ(erro(*c, k.codigo), k.mensagem) << k.codigo.toStdString();
        EXPECT_FALSE(c->isLoading.peek());
    }
    // First no company at all, then a company without a city. Both lack the state, without which
    // the request path cannot be built. The same controller serves for both, since it asks for the
    // company at each lookup.
    for (auto semUf : {std::optional<DadosEmpresaDto>(), std::optional<DadosEmpresaDto>(DadosEmpresaDto())}) {
        empresa = semUf;
        EXPECT_EQ(erro(*c, QStringLiteral("1234567")), QStringLiteral("Os dados da empresa, nas configurações, estão incompletos."));
    }
    EXPECT_TRUE(api.requests().empty());
}

// The whole answer mapped: unit and group matched ignoring case, the subgroup among the live
// ones, CSOSN 500 with its percentages, the check time formatted; the page's own figures and
// identity kept; only the looked-up barcode, keeping its stored row; the looked-up photo main
// and the stored ones carried over (no longer main). Sent to "SP" with the token.
TEST_F(CadastroAutomaticoTest, AnAnswerBecomesAProductThatKeepsThePagesIdentityAndPhotos)
{
    // Stored while "Geral" is the only group, so it takes the defaults.
    const ProdutoDto antigo = salvo(QStringLiteral("Refri"), {QStringLiteral("111"), QStringLiteral("7894900011517"), QStringLiteral("222")}, 2);
    grupoBebidas();
    auto c = controller(antigo);
    api.produto("SP", "7894900011517", kRefri);

    std::shared_ptr<ProdutoStore> p = aguardar(c->escanearCodigoBarras(QStringLiteral("7894900011517")));
    ASSERT_TRUE(p);
    EXPECT_FALSE(c->isLoading.peek());
    EXPECT_EQ(c->produto.peek()->descricao.peek(), QStringLiteral("Refri")) << "the page's product is not touched";
    EXPECT_EQ(p->base.id, antigo.base.id);
    EXPECT_EQ(p->descricao.peek(), QStringLiteral("Refrigerante Cola 2L"));
    EXPECT_EQ(p->prodUnidade.peek()->descricao.peek(), QStringLiteral("UN"));
    // A creation time marks a unit that is already stored, so "un" was matched to an existing row
    // and not turned into a second unit.
    EXPECT_TRUE(p->prodUnidade.peek()->base.dataHoraCriado.has_value());
    EXPECT_EQ(p->prodGrupo.peek()->base.id, QStringLiteral("g-beb"));
    EXPECT_EQ(p->prodSubgrupo.peek()->base.id, QStringLiteral("s-ref"));
    // An ASSERT, because the pointer is dereferenced on the next line.
    ASSERT_TRUE(p->sitTribIcms.peek());
    EXPECT_EQ(p->sitTribIcms.peek()->codigo, QStringLiteral("500"));
    EXPECT_DOUBLE_EQ(p->pRedBcEfetIcms.peek(), 12.5);
    EXPECT_DOUBLE_EQ(p->pAliqEfetIcms.peek(), 18);
    ASSERT_TRUE(p->sitTribPisCofins.peek());
    EXPECT_EQ(p->sitTribPisCofins.peek()->codigo, QStringLiteral("04"));
    EXPECT_EQ(p->ncm.peek(), QStringLiteral("22021000"));
    EXPECT_EQ(p->exTipi.peek(), QString());
    EXPECT_EQ(p->cest.peek(), QStringLiteral("0300700"));
    ASSERT_TRUE(p->origemMercadoria.peek());
    // The answer has no field for the origin, so this 0 does not come from the service.
    EXPECT_EQ(p->origemMercadoria.peek()->codigo, 0);
    // Neither figure is in the answer; both are the values that salvo() gave the page's product.
    EXPECT_DOUBLE_EQ(p->precoVenda.peek(), 7.5);
    EXPECT_DOUBLE_EQ(p->qtdEstoque.peek(), 3);
    // The answer says 2026-03-04. Day and month differ, so swapping them would show up here.
    EXPECT_EQ(c->dataUltimaVerificacao.peek(), QStringLiteral("04/03/2026 05:06:07"));

    ASSERT_EQ(p->codigosBarras->size(), 1u);
    const auto linha = p->codigosBarras->items().front();
    EXPECT_EQ(linha->codigoBarra.peek(), QStringLiteral("7894900011517"));
    // The looked-up code was the second of three stored ones, so a line that merely took over the
    // first row's id would fail.
    QString idLinha;
    for (const auto& k : antigo.codigosBarras)
        if (k.codigoBarra == QStringLiteral("7894900011517")) idLinha = k.base.id.value_or(QString());
    EXPECT_EQ(linha->base.id, idLinha);
    EXPECT_TRUE(linha->base.dataHoraCriado.has_value()) << "saving updates the stored row";

    const auto fotos = p->fotosVisiveis();
    // Two stored photos and the new one, 2 + 1 = 3, with the new one in front.
    ASSERT_EQ(fotos.size(), 3u);
    EXPECT_EQ(fotos[0]->foto.peek(), QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAIAAABLbSncAAAAEUlEQVR4nGOQqziBFTEMLQkABkZXgRDDjAEAAAAASUVORK5CYII="));
    // Adds up the flags. "foto-0" was main when it was saved, so a sum of 1 shows that its flag
    // was cleared when the new photo took its place.
    int principais = 0;
    for (const auto& f : fotos) principais += f->principal.peek();
    EXPECT_EQ(principais, 1);
    EXPECT_TRUE(fotos[0]->principal.peek());
    // Compares pointers: the selected photo is the very object at the front, not a copy.
    EXPECT_EQ(p->fotoSelecionada(), fotos[0]);

    // One lookup sends exactly one request; the size is asserted before the elements are read.
    ASSERT_EQ(api.segmentos().size(), 1u);
    EXPECT_EQ(api.segmentos()[0], (std::vector<std::string>{"produtos", "consulta", "SP", "7894900011517"}));
    EXPECT_EQ(api.requests()[0].header("token"), kToken);
    // compare() judges by content. False means that the lookup brought something the page does not
    // have yet.
    EXPECT_FALSE(c->produto.peek()->compare(*p));
}

// Without a matching live subgroup (a deleted one of that name does not count) a new one is
// appended to the group; a bare object answers as well as {"data": ...}; a null description is
// an empty one; without ICMS data there is no situation, both rates are 0 and no check time.
TEST_F(CadastroAutomaticoTest, VariantsOfTheAnswer)
{
    grupoBebidas();
    auto c = controller();
    // From here on the fake sends the object bare, without the "data" wrapper.
    api.envelopar(false);
    api.produto("SP", "7890000000001", R"({"descricao":null,"unidade":"Fardo","numero_casas_decimais":2,"grupo":"BEBIDAS","subgrupo":"sucos"})");
    std::shared_ptr<ProdutoStore> p = aguardar(c->escanearCodigoBarras(QStringLiteral("7890000000001")));
    EXPECT_EQ(p->descricao.peek(), QString());
    EXPECT_EQ(p->prodUnidade.peek()->descricao.peek(), QStringLiteral("Fardo"));
    EXPECT_EQ(p->prodUnidade.peek()->numeroCasasDecimais.peek(), 2);
    // "Fardo" matched no stored unit, so a new one without a creation time carries the spelling
    // and the two decimal places of the answer.
    EXPECT_FALSE(p->prodUnidade.peek()->base.dataHoraCriado.has_value());
    auto g = p->prodGrupo.peek();
    EXPECT_EQ(g->base.id, QStringLiteral("g-beb"));
    EXPECT_NE(p->prodSubgrupo.peek()->base.id, QStringLiteral("s-suc"));
    EXPECT_EQ(p->prodSubgrupo.peek()->descricao.peek(), QStringLiteral("sucos"));
    EXPECT_EQ(p->prodSubgrupo.peek()->idProdGrupo, QStringLiteral("g-beb"));
    // The live "Refrigerantes" plus the new "sucos"; the deleted row is not counted. The next line
    // compares pointers, so product and group share one subgroup object.
    EXPECT_EQ(g->subgrupos().size(), 2u);
    EXPECT_EQ(g->subgrupos().back(), p->prodSubgrupo.peek());
    EXPECT_EQ(p->sitTribIcms.peek(), nullptr);
    EXPECT_EQ(p->pAliqEfetIcms.peek(), 0);
    EXPECT_EQ(p->pRedBcEfetIcms.peek(), 0);
    EXPECT_FALSE(c->dataUltimaVerificacao.peek().has_value());
    EXPECT_FALSE(p->temFotos());

    // The same data again count as equal, though held by new stores.
    api.produto("SP", "7890000000002", R"({"descricao":"Suco","unidade":"UN","numero_casas_decimais":0,"grupo":"Bebidas","subgrupo":"Refrigerantes"})");
    auto primeiro = aguardar(c->escanearCodigoBarras(QStringLiteral("7890000000002")));
    // With the first result as the page's product, the second lookup takes identity and figures
    // from it, as when a user looks up the same code twice. The pointers then differ while the
    // contents compare equal.
    c->produto = primeiro;
    auto segundo = aguardar(c->escanearCodigoBarras(QStringLiteral("7890000000002")));
    EXPECT_NE(primeiro, segundo);
    EXPECT_TRUE(primeiro->compare(*segundo));
}

// Every failure leaves a Portuguese message, isLoading down and the page's product as it was.
TEST_F(CadastroAutomaticoTest, FailuresOfTheServiceAndOfTheAnswer)
{
    auto c = controller();
    // Well below the 2500 ms for which the last case holds its answer back, so that case ends in a
    // timeout and the test stays short.
    c->tempoLimiteConsultaMs = 800;
    // Kept as a pointer, so that the loop notices even a replacement by an equal copy.
    auto antes = c->produto.peek();
    using F = FakeProdutoApi::Falha;
    // The cases run from JSON that parses but cannot be used, through HTTP statuses, to broken or
    // missing transfers. A description that is absent means that no product was found, while a
    // null one is accepted as empty text in the test above. The rate "1e999" is beyond the range
    // of a double, whose largest value is about 1.8e308, and is refused as a format error instead
    // of becoming infinity.
    const struct {
        FakeProdutoApi::Roteiro roteiro;
        QString mensagem;
    } casos[] = {
        {{F::corpo, R"({"data":{"unidade":"UN"}})"}, QStringLiteral("Nenhum produto encontrado com o código de barras: 7891234567895")},
        {{F::corpo, R"({"data":{"descricao":"X","icms_fcp_uf":{"csosn":"999"}}})"}, QStringLiteral("Situação tributária de ICMS não encontrada")},
        {{F::corpo, R"({"data":{"descricao":"X","cst_pis_cofins":"77"}})"}, QStringLiteral("Situação tributária não encontrada")},
        {{F::corpo, R"({"data":[1,2]})"}, QStringLiteral("A resposta do servidor de produtos está em um formato inválido.")},
        {{F::corpo, R"({"data":{"descricao":42}})"}, QStringLiteral("A resposta do servidor de produtos está em um formato inválido.")},
        {{F::corpo, R"({"data":{"descricao":"X","icms_fcp_uf":{"csosn":"500","p_aliq":"1e999"}}})"},
         QStringLiteral("A resposta do servidor de produtos está em um formato inválido.")},
        {{F::corpo, R"({"data":{"descricao":"X","foto":"não é base64!"}})"}, QStringLiteral("A resposta do servidor de produtos está em um formato inválido.")},
        {{F::corpo, R"({"data":{"descricao":"X","icms_fcp_uf":{"data_hora_conferencia":"ontem"}}})"},
         QStringLiteral("A resposta do servidor de produtos está em um formato inválido.")},
        {{F::semConteudo204}, QStringLiteral("Resposta vazia.")},
        {{F::erro500}, QStringLiteral("Erro interno no servidor.")},
        {{F::naoEncontrado404}, QStringLiteral("Não encontrado")},
        {{F::jsonMalformado}, QStringLiteral("Resposta inválida do servidor: o conteúdo recebido não está no formato esperado.")},
        {{F::cortarCorpo}, QStringLiteral("A resposta do servidor chegou incompleta.")},
        {{F::pendurar, {}, std::chrono::milliseconds(2500)}, QStringLiteral("Tempo limite de conexão excedido.")},
    };
    for (const auto& k : casos) {
        api.falhar(k.roteiro);
        const QString m = erro(*c, QStringLiteral("7891234567895"));
        EXPECT_EQ(m, k.mensagem) << k.roteiro.corpoTexto;
        EXPECT_FALSE(c->isLoading.peek());
        EXPECT_EQ(c->produto.peek(), antes);
        // The check time stays unset too, also when an unreadable time was the reason for the
        // refusal.
        EXPECT_FALSE(c->dataUltimaVerificacao.peek().has_value());
    }
    // A wrong token: refused by the service; never written to the log.
    InstalacaoSettings::setValue(QStringLiteral("produtoApiToken"), QStringLiteral("outro-token-secreto"));
    EXPECT_FALSE(erro(*c, QStringLiteral("7891234567895")).isEmpty());
    // The controller was built before the setting changed, yet the request carries the new token,
    // so the token is read at each lookup.
    EXPECT_EQ(api.requests().back().header("token"), "outro-token-secreto");
    // Both tokens are searched for, because the log also covers the earlier rounds, which were
    // sent with kToken.
    EXPECT_FALSE(logText().contains(QStringLiteral("outro-token-secreto")));
    EXPECT_FALSE(logText().contains(QString::fromStdString(kToken)));
}

// State and barcode travel as one segment each, whatever they hold.
TEST_F(CadastroAutomaticoTest, StateAndBarcodeAreOneEncodedSegmentEach)
{
    auto c = controller();
    // Sent raw, the slash would split the segment, "?" would begin the query, "#" would begin the
    // fragment, and "%" would be taken for the start of an escape.
    api.produto("SP", "AB/12?#x %", R"({"descricao":"Estranho"})");
    std::shared_ptr<ProdutoStore> p;
    try {
        p = aguardar(c->escanearCodigoBarras(QStringLiteral("AB/12?#x %")));
    } catch (const AppException& e) {
        ADD_FAILURE() << e.message().toStdString() << " target " << api.requests().back().target;
    }
    ASSERT_TRUE(p);
    EXPECT_EQ(p->descricao.peek(), QStringLiteral("Estranho"));
    ASSERT_EQ(api.segmentos().size(), 1u);
    EXPECT_EQ(api.segmentos()[0], (std::vector<std::string>{"produtos", "consulta", "SP", "AB/12?#x %"}));
    // Checks the path alone, without a request: the state is put in upper case and its slash
    // encoded, so "s/p" gives "S%2FP", while dots need no encoding and stay.
    EXPECT_EQ(ProdutoCadastroController::caminhoConsulta(QStringLiteral("s/p"), QStringLiteral("1..2")),
              QStringLiteral("produtos/consulta/S%2FP/1..2"));
}

// A product with the seven photos the page allows keeps them as they are: the looked-up photo
// does not make an eighth.
TEST_F(CadastroAutomaticoTest, ALookedUpPhotoNeverPassesTheLimitOfSeven)
{
    const ProdutoDto cheio = salvo(QStringLiteral("Cheio"), {QStringLiteral("7894900011517")}, 7);
    auto c = controller(cheio);
    api.produto("SP", "7894900011517", kRefri);
    auto p = aguardar(c->escanearCodigoBarras(QStringLiteral("7894900011517")));
    // The count alone would not show whether a stored photo had been dropped to make room, so the
    // bytes and the main flag of the first one are checked as well.
    ASSERT_EQ(p->fotosVisiveis().size(), 7u);
    EXPECT_TRUE(p->fotosVisiveis()[0]->principal.peek());
    EXPECT_EQ(p->fotosVisiveis()[0]->foto.peek(), QByteArray("foto-0"));
}

// ---- the screens, from the real root view ----

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "app_module.h"
#include "component_test.h"
#include "modules/produto/components/input_codigo_barras_com_teclado.h"
#include "modules/produto/pages/cadastro/components/cadastro_automatico_produto_dialog.h"
#include "modules/produto/pages/cadastro/components/tutorial_cadastro_automatico.h"
#include "modules/produto/pages/produto_cadastro_page.h"
#include "root_view.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/keyboard/numeric_keyboard_widget.h"
#include "shared/components/ui_sound.h"

namespace {

// Runs the application from its root view. AppModule is started without the services in s or the
// company in empresa, so the company has to exist as rows in the database.
class CadastroAutomaticoTelasTest : public CadastroAutomaticoTest {
protected:
    void SetUp() override
    {
        CadastroAutomaticoTest::SetUp();
        UiSound::setBeepErrorHandler([] {});
        // The company row points to this city by id_cidade, and the city supplies the "SP" under
        // which the answers are registered.
        db().execute(QStringLiteral("INSERT INTO cidade (id_cidade, data_hora_criado, codigo_cidade, descricao, sigla_estado) "
                                    "VALUES ('cid-sp', '2026-01-01T10:00:00.000', 3550308, 'São Paulo', 'SP')"));
        db().execute(QStringLiteral("INSERT INTO dados_empresa (id_dados_empresa, data_hora_criado, nome, cpf_cnpj, id_cidade) "
                                    "VALUES ('emp', '2026-01-01T10:00:00.000', 'Padaria Teste', '11222333000181', 'cid-sp')"));
    }
    void TearDown() override
    {
        // Stopped first, while the API context and the database that its pages work with are still
        // in place.
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        CadastroAutomaticoTest::TearDown();
    }
    // Starts the application, goes to the new-product route and waits up to five seconds until
    // that page is current and its controller has finished loading. If no such page appears the
    // result is null, which the test asserts against.
    ProdutoCadastroPage* abrirNovo(QSize tamanho)
    {
        view.start(std::make_shared<AppModule>(), tamanho);
        settle();
        // The router is passed as a parameter and not captured: a coroutine copies its parameters
        // into its own frame, whereas captures would vanish with the temporary lambda while the
        // navigation is still suspended.
        detach([](Router* r) -> QCoro::Task<void> { co_await r->push(QStringLiteral("/produto/adicionar")); }(&view.router()));
        ProdutoCadastroPage* f = nullptr;
        waitUntil([&] {
            f = dynamic_cast<ProdutoCadastroPage*>(view.router().currentPage());
            return f && !f->controller()->isLoading.peek();
        }, 5000);
        return f;
    }
    // Polls until the topmost modal is a W and returns it, or null after ms milliseconds. A modal
    // of another type on top does not end the wait, so a call can be made while the previous one
    // is still closing.
    template <typename W>
    W* topo(int ms = 8000)
    {
        W* d = nullptr;
        waitUntil([&] { return (d = qobject_cast<W*>(ModalRoute::top())) != nullptr; }, ms);
        return d;
    }
    void foto(const QString& nome) { view.shot(nome, workDir()); }
    void tamanho(QSize t)
    {
        view.window.resize(t);
        settle();
    }
    // Hidden labels are skipped, so a text counts only if the user could see it.
    QStringList textos(QWidget* w)
    {
        QStringList t;
        for (auto* l : w->findChildren<QLabel*>())
            if (l->isVisible()) t << l->text();
        return t;
    }
    // Read from the database and not from memory, so a 1 proves that the choice was saved.
    int tutorialConcluido() { return db().scalar(QStringLiteral("SELECT tutorial_cadastro_automatico_produto FROM app_config")).toInt(); }
    RootView view;
};

}  // namespace

// The first opening shows the tutorial once; the app-bar action opens the dialog, Enter on an empty
// field asks for the code, Enter looks it up (loading shown), the summary lists the data and Enter
// uses them; looked up again, nothing differs and Enter ("Entendi") leaves the product as it is;
// Escape cancels.
TEST_F(CadastroAutomaticoTelasTest, TheLookupByKeyboardFromTheProductPage)
{
    api.produto("SP", "7894900011517", kRefri);
    ASSERT_EQ(tutorialConcluido(), 0);
    ProdutoCadastroPage* page = abrirNovo(QSize(1280, 720));
    ASSERT_TRUE(page);
    auto* tutorial = topo<TutorialCadastroAutomatico>();
    ASSERT_TRUE(tutorial) << "a bare install shows the tutorial";
    EXPECT_TRUE(textos(tutorial).contains(QStringLiteral("Cadastre seus produtos automaticamente")));
    // Each view is captured at 1280x720 and at 400x480, with the width in the file name.
    foto(QStringLiteral("tutorial_cadastro_automatico_1280"));
    tamanho(QSize(400, 480));
    foto(QStringLiteral("tutorial_cadastro_automatico_400"));
    tamanho(QSize(1280, 720));
    QTest::keyClick(tutorial, Qt::Key_Return);
    // Closing a modal takes some turns of the event loop, so its effects are checked only once it
    // is gone.
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }));
    EXPECT_EQ(tutorialConcluido(), 1);

    QToolButton* importar = page->importarButton();
    ASSERT_TRUE(importar && importar->isVisible());
    importar->setFocus();
    QTest::keyClick(importar, Qt::Key_Space);
    auto* d = topo<CadastroAutomaticoProdutoDialog>();
    ASSERT_TRUE(d);
    EXPECT_TRUE(textos(d).contains(QStringLiteral("Busque os dados do produto no nosso servidor online.")));
    EXPECT_EQ(d->campo()->labelText(), QStringLiteral("* Código de barras"));
    EXPECT_EQ(d->campo()->text(), QString());
    QTest::keyClick(d, Qt::Key_Return);
    settle();
    EXPECT_EQ(d->campo()->errorText(), QStringLiteral("Campo obrigatório"));
    // The empty field is stopped by the form, before the service is involved.
    EXPECT_TRUE(api.requests().empty());
    // The keypad types too; letters do not go in.
    d->entrada()->tecla(QStringLiteral("78"));
    // The keypad has already put in "78". From the keyboard follows "9x4900011517", of which the
    // "x" is dropped, giving 7894900011517.
    QTest::keyClicks(d->campo()->edit(), QStringLiteral("9x4900011517"));
    EXPECT_EQ(d->campo()->text(), QStringLiteral("7894900011517"));
    foto(QStringLiteral("cadastro_automatico_form_1280"));
    tamanho(QSize(400, 480));
    foto(QStringLiteral("cadastro_automatico_form_400"));

    // Slow enough to see the loading view.
    api.falhar({FakeProdutoApi::Falha::pendurar, std::string(R"({"data":)") + kRefri + "}", std::chrono::milliseconds(1200)});
    // The scripted body adds the "data" wrapper by hand, since kRefri holds only the inner object.
    QTest::keyClick(d->campo()->edit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return d->estado() == QStringLiteral("loading"); }, 3000));
    foto(QStringLiteral("cadastro_automatico_carregando_400"));
    tamanho(QSize(1280, 720));
    foto(QStringLiteral("cadastro_automatico_carregando_1280"));
    // The lookup dialog is still loading at this point; the call keeps polling until the summary
    // is on top.
    auto* resumo = topo<CadastroAutomaticoResumoProduto>();
    ASSERT_TRUE(resumo);
    EXPECT_FALSE(resumo->iguais());
    const QStringList t = textos(resumo);
    // Texts as the user reads them: 12.5 appears as "% 12,50" and 18 as "% 18,00", with a decimal
    // comma and two places. Each is searched for as a part of a label, so "500 - " may be followed
    // by a description.
    for (const char* esperado : {"Dados encontrados", "* Confirme os dados com seu responsável fiscal", "Refrigerante Cola 2L", "bebidas",
                                 "- Sem informação", "500 - ", "% 12,50", "% 18,00", "Conferido em 04/03/2026 05:06:07"}) {
        bool achou = false;
        for (const QString& x : t) achou = achou || x.contains(QString::fromUtf8(esperado));
        EXPECT_TRUE(achou) << esperado;
    }
    foto(QStringLiteral("cadastro_automatico_resumo_1280"));
    tamanho(QSize(400, 480));
    foto(QStringLiteral("cadastro_automatico_resumo_400"));
    QTest::keyClick(resumo, Qt::Key_Return);
    // One Enter closes the summary and the lookup dialog beneath it.
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }, 5000));
    // A reference into the page, valid only while the page is open; it is last used before the
    // page is popped below.
    ProdutoCadastroController& c = *page->controller();
    EXPECT_EQ(c.produto.peek()->descricao.peek(), QStringLiteral("Refrigerante Cola 2L"));
    EXPECT_FALSE(c.dataUltimaVerificacao.peek().has_value()) << "cleared with the summary";
    // Taking over the data counts as an edit, and for that reason leaving the page asks a question
    // further down.
    EXPECT_TRUE(c.formChanged);
    // The store has the new description already, but the input fields may follow only after
    // further events, so the widgets are polled for it.
    bool descricaoNaTela = false;
    waitUntil([&] {
        for (QLineEdit* e : page->findChildren<QLineEdit*>()) descricaoNaTela = descricaoNaTela || e->text() == QStringLiteral("Refrigerante Cola 2L");
        return descricaoNaTela;
    }, 3000);
    EXPECT_TRUE(descricaoNaTela);

    // Again with the product's barcode: nothing differs.
    QTest::keyClick(importar, Qt::Key_Space);
    d = topo<CadastroAutomaticoProdutoDialog>();
    ASSERT_TRUE(d);
    // The first time the field was empty; now the dialog opens with the barcode of the product
    // that was taken over.
    EXPECT_EQ(d->campo()->text(), QStringLiteral("7894900011517"));
    // Enter pressed on the numeric keypad starts the lookup just as it does in the text field.
    d->entrada()->teclado()->setFocus();
    QTest::keyClick(d->entrada()->teclado(), Qt::Key_Return);
    resumo = topo<CadastroAutomaticoResumoProduto>();
    ASSERT_TRUE(resumo);
    // The page's product came from the same answer, so the comparison finds no difference and the
    // summary shows a notice in place of new data.
    EXPECT_TRUE(resumo->iguais());
    EXPECT_TRUE(textos(resumo).contains(QStringLiteral("O produto já está atualizado de acordo com o nosso banco de dados.")));
    foto(QStringLiteral("cadastro_automatico_igual_400"));
    tamanho(QSize(1280, 720));
    foto(QStringLiteral("cadastro_automatico_igual_1280"));
    QTest::keyClick(resumo, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }, 5000));

    // A refusal keeps the dialog open with the typed code; Escape then cancels.
    QTest::keyClick(importar, Qt::Key_Space);
    d = topo<CadastroAutomaticoProdutoDialog>();
    ASSERT_TRUE(d);
    // Too short to be a valid code, so the refusal comes from the format check and opens an error
    // dialog above this one.
    d->campo()->setText(QStringLiteral("123"));
    QTest::keyClick(d->campo()->edit(), Qt::Key_Return);
    auto* ops = topo<ErrorDialog>();
    ASSERT_TRUE(ops);
    EXPECT_TRUE(textos(ops).contains(QStringLiteral("Código de barras informado é invalido.")));
    QTest::keyClick(ops, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == d; }, 5000)) << (ModalRoute::top() ? ModalRoute::top()->objectName().toStdString() : "nada");
    EXPECT_EQ(d->campo()->text(), QStringLiteral("123"));
    QTest::keyClick(d, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }, 5000));
    EXPECT_EQ(c.produto.peek()->descricao.peek(), QStringLiteral("Refrigerante Cola 2L"));

    // Finished once, the tutorial does not come back on the next opening.
    view.router().pop();
    // Leaving may succeed at once or be held up by a question, so the wait ends on either.
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr || dynamic_cast<ProdutoCadastroPage*>(view.router().currentPage()) == nullptr; }, 5000));
    // Leaving a changed form asks first: discard.
    if (ModalRoute* folha = ModalRoute::top()) {
        for (QPushButton* b : folha->findChildren<QPushButton*>())
            if (b->text().compare(QStringLiteral("Descartar"), Qt::CaseInsensitive) == 0) b->click();
    }
    ASSERT_TRUE(waitUntil([&] { return dynamic_cast<ProdutoCadastroPage*>(view.router().currentPage()) == nullptr; }, 5000));
    // abrirNovo() is not used again, as it would start the view a second time.
    detach([](Router* r) -> QCoro::Task<void> { co_await r->push(QStringLiteral("/produto/adicionar")); }(&view.router()));
    ASSERT_TRUE(waitUntil([&] {
        auto* f = dynamic_cast<ProdutoCadastroPage*>(view.router().currentPage());
        return f && !f->controller()->isLoading.peek();
    }, 5000));
    // Gives a tutorial time to appear. Checked straight after loading, the absence of a modal
    // could merely mean that it had not opened yet.
    settle();
    EXPECT_EQ(ModalRoute::top(), nullptr);
}
