/*
 * Tests finalising an entry, which stores the entry, updates product prices and writes the stock
 * adjustments as one unit. The first fixture runs the service with local repositories only; the
 * second adds a fake server that is asked first and whose answer decides what is stored. Most
 * checks look at the database afterwards: live and deleted entries, adjustments in the order they
 * were written, and stock that equals their sum. Editing a stored entry replaces it under a new id
 * and reverses the old quantities, so many tests finalise once, read the entry back, change it and
 * finalise again.
 */
#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "component_test.h"
#include "estoque_fixture.h"
#include "fake_http_server.h"
#include "finalizacao_fixture.h"
#include "modules/cidade/cidade_repository_local.h"
#include "modules/estoque/submodules/entrada/repositories/entrada_repository_local.h"
#include "modules/estoque/submodules/entrada/stores/entrada_store.h"
#include "modules/estoque/submodules/estoque_finalizacao/services/estoque_finalizacao_entrada_contract.h"
#include "modules/estoque/submodules/estoque_finalizacao/services/estoque_finalizacao_entrada_service.h"
#include "modules/estoque/submodules/gerencia_custo/controllers/gerencia_custo_controller.h"
#include "modules/estoque/submodules/nota_fiscal_compra/repositories/nota_fiscal_compra_repository_local.h"
#include "modules/administrativo/sincronizacao/submodules/estoque/estoque_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/produto/produto_contracts.h"
#include "modules/produto/repositories/prod_ajuste_estoque_repository_local.h"
#include "modules/produto/repositories/produto_repository_local.h"
#include "coleta_gravada.h"
#include "shared/api/base_centralizada_api.h"
#include "shared/utils/instalacao_settings.h"

using namespace estoque_teste;
using namespace finalizacao_teste;
using Json = nlohmann::ordered_json;

namespace {

// Stands in for the centralised database's settings. The flag decides whether a finalisation goes
// to the server, and the id is the one stamped on the adjustments.
class Dispositivo : public IBaseCentralizadaContext {
public:
    explicit Dispositivo(bool ativa) : ativa_(ativa) {}
    bool ativada() const override { return ativa_; }
    QString idDispositivo() const override { return QStringLiteral("dispositivo-1"); }

private:
    bool ativa_;
};

// The first number is the cost on file. The tests with a failing server read it back as 10 to
// prove that no price was written.
const ProdutoFixo kLeite{QStringLiteral("p1"), QStringLiteral("Leite"), 10, 50, 15, 0};
const ProdutoFixo kQueijo{QStringLiteral("p2"), QStringLiteral("Queijo"), 20, 0, 30, 0};

// The test and the service share the same repository objects, so a test can read back an entry
// through the repository that stored it.
class FinalizacaoTest : public DbTest {
protected:
    std::shared_ptr<EntradaRepositoryLocal> entradas = std::make_shared<EntradaRepositoryLocal>();
    std::shared_ptr<ProdAjusteEstoqueRepositoryLocal> ajustes = std::make_shared<ProdAjusteEstoqueRepositoryLocal>();
    std::shared_ptr<NotaFiscalCompraRepositoryLocal> notas = std::make_shared<NotaFiscalCompraRepositoryLocal>();
    EstoqueFinalizacaoEntradaService service{entradas,
                                             std::make_shared<ProdutoRepositoryLocal>(),
                                             ajustes,
                                             notas,
                                             std::make_shared<FornecedorRepositoryLocal>(),
                                             std::make_shared<CidadeRepositoryLocal>()};
    std::unique_ptr<test_support::ColetaGravada> coleta;
    FornecedorDto fornecedor;

    void SetUp() override
    {
        DbTest::SetUp();
        // Switched off here, so a test runs purely locally until it installs an active context
        // itself.
        BaseCentralizadaContext::install(std::make_shared<Dispositivo>(false));
        inserirProduto(db(), kLeite);
        inserirProduto(db(), kQueijo);
        fornecedor = salvarFornecedor(QStringLiteral("Serra Azul"), QStringLiteral("12345678000199"));
        coleta = std::make_unique<test_support::ColetaGravada>();
    }
    void TearDown() override
    {
        // The event recorder is released before the base fixture is taken down, the reverse of the
        // order in SetUp.
        coleta.reset();
        DbTest::TearDown();
    }

    // The numbers are cost, price and margin. Milk goes from a cost of 10 to 12, so a write that
    // should not have happened is visible in the product row.
    std::vector<GerenciaCustoDto> linhas() const { return {linha(kLeite, 12, 18, 50), linha(kQueijo, 20, 30, 50)}; }
    double estoqueDe(const ProdutoFixo& p) { return estoque(db(), p.id); }
    // Every product's stock is what its adjustments add up to.
    void estoqueConfereComAjustes()
    {
        // This holds because both products start with no stock. A stock change without an
        // adjustment, or an adjustment that never reached the stock, breaks the equality.
        for (const ProdutoFixo& p : {kLeite, kQueijo}) EXPECT_DOUBLE_EQ(estoqueDe(p), somaAjustes(db(), p.id)) << p.id.toStdString();
    }
    // Ordered by rowid, so the list follows the order of writing and an entry's reversals show up
    // after its original quantities.
    std::vector<double> quantidadesDe(const QString& idEntrada)
    {
        std::vector<double> r;
        for (const Row& l : db().query(QStringLiteral("SELECT qtd_ajuste FROM prod_ajuste_estoque WHERE id_entrada = ? ORDER BY rowid"), {idEntrada}))
            r.push_back(l.real(u"qtd_ajuste"));
        return r;
    }
};

TEST_F(FinalizacaoTest, AFirstFinalisationStoresEntryPricesAndOneAdjustmentPerItem)
{
    // Milk appears twice on purpose: adjustments follow the items, so 3 and 2 stay apart instead
    // of becoming one adjustment of 5.
    const EntradaDto e = entradaManual(fornecedor, {item(kLeite, 3, 12), item(kLeite, 2, 11), item(kQueijo, 1, 20)});
    const auto r = service.finalizar({linha(kLeite, 12.125, 18.675, 49.99999), linha(kQueijo, 1.005, 2.675, -3.5)}, e);

    EXPECT_EQ(r.entrada.base.id, e.base.id) << "a first finalisation keeps its ids";
    EXPECT_FALSE(r.idEntradaOld);
    EXPECT_EQ(contar(db(), QStringLiteral("entrada"), QStringLiteral("data_hora_deletado IS NULL")), 1);
    EXPECT_EQ(contar(db(), QStringLiteral("entrada_item"), QStringLiteral("data_hora_deletado IS NULL")), 3);
    EXPECT_EQ(quantidadesDe(*e.base.id), (std::vector<double>{3, 2, 1}));
    EXPECT_DOUBLE_EQ(estoqueDe(kLeite), 5);
    EXPECT_DOUBLE_EQ(estoqueDe(kQueijo), 1);
    // The device id is recorded on the adjustments even when the centralised database is off.
    EXPECT_EQ(contar(db(), QStringLiteral("prod_ajuste_estoque"), QStringLiteral("id_dispositivo = 'dispositivo-1'")), 3);

    // Cost and price to the cent, halves away from zero as they were typed; the margin whole.
    const auto p1 = db().query(QStringLiteral("SELECT preco_custo, preco_venda, margem FROM produto WHERE id_produto = 'p1'")).front();
    EXPECT_DOUBLE_EQ(p1.real(u"preco_custo"), 12.13);
    EXPECT_DOUBLE_EQ(p1.real(u"preco_venda"), 18.68);
    EXPECT_DOUBLE_EQ(p1.real(u"margem"), 49.99999);
    const auto p2 = db().query(QStringLiteral("SELECT preco_custo, preco_venda, margem FROM produto WHERE id_produto = 'p2'")).front();
    EXPECT_DOUBLE_EQ(p2.real(u"preco_custo"), 1.01);
    EXPECT_DOUBLE_EQ(p2.real(u"preco_venda"), 2.68);
    EXPECT_DOUBLE_EQ(p2.real(u"margem"), -3.5);

    ASSERT_EQ(coleta->eventos().size(), 1u);
    EXPECT_EQ(coleta->eventos()[0].first, QStringLiteral("Entrada"));
    const Json d = coleta->eventos()[0].second;
    // Counts the three items, not the two products.
    EXPECT_EQ(d["quantidadeItens"], 3);
    EXPECT_EQ(d["itensCadastrado"], 3);
    // The mean runs over the cost lines: (49.99999 - 3.5) / 2 = 23.249995, reported as 23.25. The
    // margins stored on the products above are not rounded.
    EXPECT_DOUBLE_EQ(d["mediaMargem"].get<double>(), 23.25);
    EXPECT_EQ(d["idEntrada"], e.base.id->toStdString());
    EXPECT_TRUE(d["idNotaFiscal"].is_null());
    estoqueConfereComAjustes();
}

// Runs three versions of one entry. At each step the stock must equal the quantities of the newest
// version alone.
TEST_F(FinalizacaoTest, ARefinalisationReplacesTheStoredVersionAndReversesItsStock)
{
    EntradaDto e = entradaManual(fornecedor, {item(kLeite, 3, 12), item(kLeite, 2, 12)});
    const auto primeira = service.finalizar(linhas(), e);
    // Forgets the event of the first finalisation, so the list can only fill up again if the
    // second one sends an event too.
    coleta->limpar();

    // Read back from the repository, because the stored row is what makes the next call replace a
    // version instead of creating a first one.
    EntradaDto editada = *entradas->getById(e.base.id);
    editada.itens[0].quantidade = 4;
    const auto r = service.finalizar(linhas(), editada);

    // The replaced version is named by its old id, while the entry and all its items get ids that
    // were not used before.
    EXPECT_EQ(r.idEntradaOld, e.base.id);
    EXPECT_NE(r.entrada.base.id, e.base.id);
    for (const EntradaItemDto& i : r.entrada.itens) {
        EXPECT_NE(i.base.id, primeira.entrada.itens[0].base.id);
        EXPECT_NE(i.base.id, primeira.entrada.itens[1].base.id);
        EXPECT_EQ(i.idEntrada, *r.entrada.base.id);
    }
    EXPECT_EQ(contar(db(), QStringLiteral("entrada"), QStringLiteral("data_hora_deletado IS NULL")), 1);
    EXPECT_EQ(contar(db(), QStringLiteral("entrada"), QStringLiteral("id_entrada = '%1' AND data_hora_deletado IS NOT NULL").arg(*e.base.id)), 1);
    EXPECT_EQ(contar(db(), QStringLiteral("entrada_item"), QStringLiteral("data_hora_deletado IS NULL")), 2);
    // The old adjustments are kept and cancelled by opposite ones. Stock goes 5 - 5 + 6 = 6.
    EXPECT_EQ(quantidadesDe(*e.base.id), (std::vector<double>{3, 2, -3, -2}));
    EXPECT_EQ(quantidadesDe(*r.entrada.base.id), (std::vector<double>{4, 2}));
    EXPECT_DOUBLE_EQ(estoqueDe(kLeite), 6);
    EXPECT_TRUE(coleta->eventos().empty()) << "only a first finalisation is an event";
    estoqueConfereComAjustes();

    // And once more: only the live version's adjustments are reversed.
    EntradaDto terceira = *entradas->getById(r.entrada.base.id);
    terceira.itens[1].quantidade = 1;
    // Stock goes 6 - 6 + 5 = 5. Reversing the first version a second time would take off another 5
    // and leave 0.
    service.finalizar(linhas(), terceira);
    EXPECT_DOUBLE_EQ(estoqueDe(kLeite), 5);
    estoqueConfereComAjustes();
}

// A creation time alone makes the service give the entry new ids, but without a stored row there
// is nothing to replace: no old id is reported, nothing is reversed and the event is sent.
TEST_F(FinalizacaoTest, AnEntryWithCreationTimeButNoStoredRowIsFinalisedAsAFirst)
{
    EntradaDto e = entradaManual(fornecedor, {item(kLeite, 3, 12)});
    e.base.dataHoraCriado = QDateTime::currentDateTime();
    const auto r = service.finalizar(linhas(), e);
    EXPECT_NE(r.entrada.base.id, e.base.id);
    EXPECT_FALSE(r.idEntradaOld);
    EXPECT_EQ(r.ajustesEstoque.size(), 1u);
    EXPECT_DOUBLE_EQ(estoqueDe(kLeite), 3);
    EXPECT_EQ(coleta->eventos().size(), 1u);
}

TEST_F(FinalizacaoTest, FailuresBeforeAnyWriteAndInsideTheTransactionLeaveEverythingAsItWas)
{
    const EntradaDto viva = entradaManual(fornecedor, {item(kLeite, 3, 12)});
    // One good entry is stored first, so that the cases can show it stays live and keeps its stock
    // of 3.
    service.finalizar(linhas(), viva);
    const qint64 ajustesAntes = contar(db(), QStringLiteral("prod_ajuste_estoque"));

    EntradaDto semFornecedor = entradaManual(std::nullopt, {item(kLeite, 1, 12)});
    EntradaDto itemSemProduto = entradaManual(fornecedor, {item(kLeite, 1, 12)});
    itemSemProduto.itens[0].produto.reset();
    // The CPF/CNPJ set below belongs to no registered supplier, so one would have to be built from
    // the XML, and this invoice carries none.
    EntradaDto notaSemXml = entradaManual(std::nullopt, {item(kLeite, 1, 12)});
    notaSemXml.tipoEntrada = EnumTipoEntrada::notaFiscalCompra;
    notaSemXml.notaFiscalCompra = NotaFiscalCompraDto::novo(QStringLiteral("nf-sem-xml"));
    notaSemXml.notaFiscalCompra->cpfCnpjFornecedor = QStringLiteral("99999999000199");
    // An edit of the stored entry, not a new one. If its refusal did not undo everything, the
    // earlier version would be left deleted or its stock reversed.
    EntradaDto quantidadeZero = *entradas->getById(viva.base.id);
    quantidadeZero.itens[0].quantidade = 0;
    // Takes the id from the cheese line, although the entry only holds milk: each cost line needs
    // an identified product, whether or not an item uses it.
    std::vector<GerenciaCustoDto> linhaSemId = linhas();
    linhaSemId[1].produto.base.id.reset();

    struct Caso {
        const char* nome;
        EntradaDto entrada;
        std::vector<GerenciaCustoDto> linhas;
        QString mensagem;
    };
    // The upper bound also covers values that are not ordinary numbers. Each 1e308 is still finite
    // but two of them add up to infinity, and 1e12 + 1 is just past the largest accepted
    // 999,999,999,999. An infinite cost meets the same bound, with its own message.
    const std::vector<Caso> casos = {
        {"sem fornecedor", semFornecedor, linhas(), QStringLiteral("Fornecedor não informado.")},
        {"nota sem xml", notaSemXml, linhas(), QStringLiteral("Não foi possível obter os dados do XML da nota fiscal.")},
        {"item sem produto", itemSemProduto, linhas(), QStringLiteral("Existe item da entrada sem produto informado.")},
        {"linha sem produto", entradaManual(fornecedor, {item(kLeite, 1, 12)}), linhaSemId,
         QStringLiteral("Existe produto sem identificador na gerência de custo.")},
        {"quantidade zero ao finalizar de novo", quantidadeZero, linhas(), QStringLiteral("A quantidade do produto \"Leite\" deve ser maior que zero.")},
        {"quantidade infinita", entradaManual(fornecedor, {item(kLeite, std::numeric_limits<double>::infinity(), 12)}), linhas(),
         QStringLiteral("A quantidade do produto \"Leite\" deve ser no máximo 999.999.999.999.")},
        {"quantidade 1e300", entradaManual(fornecedor, {item(kLeite, 1e300, 12)}), linhas(),
         QStringLiteral("A quantidade do produto \"Leite\" deve ser no máximo 999.999.999.999.")},
        {"duas de 1e308, que somam infinito", entradaManual(fornecedor, {item(kLeite, 1e308, 0), item(kLeite, 1e308, 0)}), linhas(),
         QStringLiteral("A quantidade do produto \"Leite\" deve ser no máximo 999.999.999.999.")},
        {"um acima do limite do campo", entradaManual(fornecedor, {item(kLeite, 1e12 + 1, 0)}), linhas(),
         QStringLiteral("A quantidade do produto \"Leite\" deve ser no máximo 999.999.999.999.")},
        {"custo infinito", entradaManual(fornecedor, {item(kLeite, 1, std::numeric_limits<double>::infinity())}), linhas(),
         QStringLiteral("O preço de custo do produto \"Leite\" deve ser no máximo 999.999.999.999.")},
    };
    // All cases share one database, so anything a case left behind would also show up in the
    // checks of those after it.
    for (const Caso& c : casos) {
        EXPECT_EQ(falha([&] { service.finalizar(c.linhas, c.entrada); }), c.mensagem) << c.nome;
        EXPECT_EQ(contar(db(), QStringLiteral("entrada"), QStringLiteral("data_hora_deletado IS NULL")), 1) << c.nome;
        EXPECT_EQ(contar(db(), QStringLiteral("entrada"), QStringLiteral("id_entrada = '%1' AND data_hora_deletado IS NULL").arg(*viva.base.id)), 1)
            << c.nome << ": the earlier version stays live";
        EXPECT_EQ(contar(db(), QStringLiteral("prod_ajuste_estoque")), ajustesAntes) << c.nome;
        EXPECT_DOUBLE_EQ(estoqueDe(kLeite), 3) << c.nome;
        EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT preco_custo FROM produto WHERE id_produto = 'p2'")).toDouble(), 20) << c.nome;
    }
    // The one event is that of the entry stored at the start; a refused finalisation sends none.
    EXPECT_EQ(coleta->eventos().size(), 1u);
}

TEST_F(FinalizacaoTest, TheLimitItselfIsTakenAndAStockThatWouldNotBeANumberIsRefused)
{
    // The bound is inclusive: exactly 999,999,999,999 is stored, with the stock to match.
    service.finalizar(linhas(), entradaManual(fornecedor, {item(kLeite, 999'999'999'999.0, 1)}));
    EXPECT_DOUBLE_EQ(estoqueDe(kLeite), 999'999'999'999.0);

    // A stock stored as infinity by an earlier version: the entry would keep it so, and is refused whole.
    db().execute(QStringLiteral("UPDATE produto SET qtd_estoque = 9e999 WHERE id_produto = 'p2'"));
    const qint64 ajustesAntes = contar(db(), QStringLiteral("prod_ajuste_estoque"));
    // The literal 9e999 is too large for a double, so SQLite holds it as infinity, and adding 1
    // would not change that. The milk item is fine by itself but is refused with the rest, so
    // neither its adjustment nor the entry remains.
    EXPECT_EQ(falha([&] { service.finalizar(linhas(), entradaManual(fornecedor, {item(kLeite, 1, 12), item(kQueijo, 1, 20)})); }),
              QStringLiteral("O estoque do produto \"Queijo\" ultrapassaria o maior valor que pode ser guardado. A entrada não foi finalizada."));
    EXPECT_EQ(contar(db(), QStringLiteral("prod_ajuste_estoque")), ajustesAntes);
    EXPECT_EQ(contar(db(), QStringLiteral("entrada")), 1);
    EXPECT_DOUBLE_EQ(estoqueDe(kLeite), 999'999'999'999.0);
}

// An invoice entry takes the supplier with the invoice's CPF/CNPJ, or one built from the
// issuer of its XML, inserted with the entry.
TEST_F(FinalizacaoTest, AnInvoiceEntryFindsOrBuildsItsSupplier)
{
    // Suppliers built from the XML are expected to point at this city, so it has to exist before
    // the cases run.
    db().execute(QStringLiteral("INSERT INTO cidade (id_cidade, data_hora_criado, codigo_cidade, descricao, sigla_estado) "
                                "VALUES ('c-sp', '2026-01-01T00:00:00.000', 3550308, 'São Paulo', 'SP')"));
    // novo says whether the case should add a supplier row or use the one that SetUp saved.
    struct Caso {
        const char* nome;
        NfeXml xml;
        QString cpfCnpjNota;
        QString fantasia;
        QString cpfCnpj;
        bool novo;
    };
    // The three variants change only the issuer: an unregistered CNPJ, one without a trade name,
    // where the company name is used instead, and one with a CPF in place of the CNPJ.
    NfeXml doEmitente;
    doEmitente.cnpj = QStringLiteral("22222222000122");
    NfeXml semFantasia;
    semFantasia.cnpj = QStringLiteral("33333333000133");
    semFantasia.xFant.reset();
    NfeXml comCpf;
    comCpf.cnpj.reset();
    comCpf.cpf = QStringLiteral("12345678909");
    const std::vector<Caso> casos = {
        {"fornecedor cadastrado", NfeXml{}, QStringLiteral("12345678000199"), QStringLiteral("Serra Azul"), QStringLiteral("12345678000199"), false},
        {"do emitente", doEmitente, QStringLiteral("22222222000122"), QStringLiteral("Serra Azul"), QStringLiteral("22222222000122"), true},
        {"sem nome fantasia", semFantasia, QStringLiteral("33333333000133"), QStringLiteral("Laticinios Serra Azul Ltda"),
         QStringLiteral("33333333000133"), true},
        {"com CPF", comCpf, QStringLiteral("12345678909"), QStringLiteral("Serra Azul"), QStringLiteral("12345678909"), true},
    };
    int n = 0;
    // Taken by copy, because the loop changes the key inside the case's XML and the list itself is
    // const.
    for (Caso c : casos) {
        // Each invoice its own key, so the cases do not meet the duplicate-key rule.
        c.xml.chave = kChave.left(43) + QString::number(n++);
        // n has already moved on for the key, so nf-1 has the key ending in 0. From here on n is
        // also the number of cases run, which the event check at the end uses.
        NotaFiscalCompraDto nota = NotaFiscalCompraDto::novo(QStringLiteral("nf-%1").arg(n));
        nota.base = novaBaseEntrada();
        nota.chaveAcesso = c.xml.chave;
        nota.cpfCnpjFornecedor = c.cpfCnpjNota;
        nota.situacao = EnumSituacaoNotaFiscalCompra::entradaPendente;
        // Plain XML first, then zipped in place, so the service meets the invoice in its stored
        // form.
        nota.xmlCompactado = c.xml.xml().toUtf8();
        compactarXmlNotaFiscalCompra(nota);
        EntradaDto e = entradaManual(std::nullopt, {item(kLeite, 1, 12)});
        e.tipoEntrada = EnumTipoEntrada::notaFiscalCompra;
        e.notaFiscalCompra = nota;
        // Counted anew for each case, since suppliers added by earlier cases stay in the table.
        const qint64 fornecedoresAntes = contar(db(), QStringLiteral("fornecedor"));

        const auto r = service.finalizar(linhas(), e);

        ASSERT_TRUE(r.fornecedor) << c.nome;
        EXPECT_EQ(r.fornecedor->nomeFantasia, c.fantasia) << c.nome;
        EXPECT_EQ(r.fornecedor->cpfCnpj, c.cpfCnpj) << c.nome;
        EXPECT_EQ(contar(db(), QStringLiteral("fornecedor")), fornecedoresAntes + (c.novo ? 1 : 0)) << c.nome;
        // The entry was built without a supplier, so the id in its row can only come from what the
        // service found or created.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT id_fornecedor FROM entrada WHERE id_entrada = ?"), {*e.base.id}).toString(),
                  *r.fornecedor->base.id)
            << c.nome;
        // The invoice was never saved by this test: the finalisation writes its row and moves it
        // on from the pending state.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT situacao FROM nota_fiscal_compra WHERE id_nota_fiscal_compra = ?"), {*nota.base.id}).toInt(),
                  3)
            << c.nome;
        if (c.novo) {
            // The remaining fields of a new supplier are read from the row itself, to show that
            // the issuer's data was stored and not just returned.
            const Row f = db().query(QStringLiteral("SELECT * FROM fornecedor WHERE id_fornecedor = ?"), {*r.fornecedor->base.id}).front();
            EXPECT_EQ(f.text(u"razao_social"), QStringLiteral("Laticinios Serra Azul Ltda")) << c.nome;
            EXPECT_EQ(f.text(u"id_cidade"), QStringLiteral("c-sp")) << c.nome;
            EXPECT_EQ(f.text(u"inscricao_estadual"), QStringLiteral("111222333444")) << c.nome;
        }
        // Events pile up over the loop, one for each case, and the last must name the invoice of
        // this case.
        ASSERT_EQ(coleta->eventos().size(), static_cast<size_t>(n));
        EXPECT_EQ(coleta->eventos().back().second["idNotaFiscal"], nota.base.id->toStdString());
    }
}

// Starts with the centralised database still off, so a test can first store an entry locally and
// then call ativar(true) to have the next finalisation go to the fake server.
class FinalizacaoNuvemTest : public FinalizacaoTest {
protected:
    test_support::FakeHttpServer server;

    void SetUp() override
    {
        FinalizacaoTest::SetUp();
        InstalacaoSettings::reload();
        InstalacaoSettings::setValue(QStringLiteral("baseCentralizadaApiKey"), QStringLiteral("chave-teste"));
        // Points the API at the fake server, whose address is only known once it runs. The key and
        // the token around it complete what a request needs.
        qputenv("BASE_CENTRALIZADA_API_URL", QByteArray::fromStdString(server.baseUrl() + "/api/"));
        BaseCentralizadaApi::setBearerToken(QStringLiteral("portador"));
    }
    void TearDown() override
    {
        // The token and the environment variable belong to the whole process, so they are cleared
        // here before another test can pick them up.
        BaseCentralizadaApi::setBearerToken(QString());
        qunsetenv("BASE_CENTRALIZADA_API_URL");
        InstalacaoSettings::reload();
        FinalizacaoTest::TearDown();
    }
    void ativar(bool ativa) { BaseCentralizadaContext::install(std::make_shared<Dispositivo>(ativa)); }

    // An adjustment as the server writes it, with its own device id. A null entry id stands for an
    // adjustment that belongs to no entry.
    static Json ajuste(const std::string& id, const QString& produto, double qtd, const std::optional<QString>& entrada)
    {
        return {{"id", id}, {"dataHoraCriado", nullptr}, {"dataHoraDeletado", nullptr}, {"idDispositivo", "servidor"},
                {"idProduto", produto.toStdString()}, {"qtdAjuste", qtd}, {"idEntrada", entrada ? Json(entrada->toStdString()) : Json(nullptr)}};
    }
    // What a server answers: the entry as it stored it, the supplier and its adjustments.
    static Json resposta(const Json& enviado, const Json& ajustes)
    {
        // Entry and supplier are echoed from the request, so a test only has to choose the
        // adjustments or damage one part of the answer.
        return Json{{"data", {{"entrada", enviado["entrada"]}, {"fornecedor", enviado["fornecedor"]}, {"ajustesEstoque", ajustes}}}};
    }
};

// Follows one edit through the server: what is sent, which parts of the answer are taken, and the
// stock that results.
TEST_F(FinalizacaoNuvemTest, TheServerFinalisesFirstAndItsAnswerIsStored)
{
    EntradaDto e = entradaManual(fornecedor, {item(kLeite, 3, 12), item(kQueijo, 2, 20)});
    service.finalizar(linhas(), e);
    ativar(true);
    EntradaDto editada = *entradas->getById(e.base.id);
    editada.itens[0].quantidade = 5;
    // Preparing is separate from executing, which lets the test learn the new entry's id and put
    // it in the server's answer before the request is made.
    const auto preparada = service.preparar(linhas(), editada);
    const QString idNova = *preparada.finalizacao.entrada.base.id;
    const Json enviado = EstoqueFinalizacaoEntradaContract{preparada.finalizacao, QStringLiteral("dispositivo-1")}.toJson();
    // The server's list: its reversals of the old version, the new adjustments, and one of an
    // entry this device never had, which is skipped.
    const Json lista = {ajuste("r1", kLeite.id, -3, e.base.id), ajuste("r2", kQueijo.id, -2, e.base.id), ajuste("n1", kLeite.id, 5, idNova),
                        ajuste("n2", kQueijo.id, 2, idNova), ajuste("x1", kQueijo.id, 100, QStringLiteral("entrada-de-outro"))};
    // Applied to the stock on hand, the list gives 3 - 3 + 5 = 5 for milk and 2 - 2 + 2 = 2 for
    // cheese. The unknown entry's 100 would push cheese to 102.
    server.answer("POST", "/api/v1/estoqueFinalizacaoEntrada", test_support::ScriptedAnswer(200, resposta(enviado, lista).dump()));

    const auto r = service.executar(preparada);

    const Json corpo = Json::parse(server.lastRequest().body);
    // ordered_json keeps the keys as they arrive, so this fixes their order in the body as well as
    // their names.
    std::vector<std::string> chaves;
    for (auto it = corpo.begin(); it != corpo.end(); ++it) chaves.push_back(it.key());
    EXPECT_EQ(chaves, (std::vector<std::string>{"idDispositivo", "entrada", "produtosGerenciaCusto", "ajustesEstoque", "fornecedor", "idEntradaOld"}));
    EXPECT_EQ(corpo, enviado);
    EXPECT_EQ(corpo["idEntradaOld"], e.base.id->toStdString());
    // The reversals of the old version are left to the server, which finds that version through
    // idEntradaOld.
    ASSERT_EQ(corpo["ajustesEstoque"].size(), 2u) << "only the new entry's adjustments are sent";
    EXPECT_EQ(corpo["ajustesEstoque"][0]["idEntrada"], idNova.toStdString());
    EXPECT_EQ(corpo["produtosGerenciaCusto"][0], (Json{{"idProduto", "p1"}, {"margem", 50.0}, {"precoVenda", 18.0}, {"precoCusto", 12.0}}));
    EXPECT_EQ(corpo["fornecedor"]["cpfCnpj"], "12345678000199");

    // Four of the five answered adjustments are kept: two reversals and two new ones.
    EXPECT_EQ(r.ajustesEstoque.size(), 4u);
    EXPECT_DOUBLE_EQ(estoqueDe(kLeite), 5);
    EXPECT_DOUBLE_EQ(estoqueDe(kQueijo), 2);
    EXPECT_EQ(contar(db(), QStringLiteral("prod_ajuste_estoque"), QStringLiteral("id_entrada = 'entrada-de-outro'")), 0);
    EXPECT_EQ(contar(db(), QStringLiteral("entrada"), QStringLiteral("data_hora_deletado IS NULL AND id_entrada = '%1'").arg(idNova)), 1);
    estoqueConfereComAjustes();
}

// A 204 (or any answer without "entrada") is stored as built here, with the reversals of the
// replaced version: without them the old quantities would stay in stock beside the new.
TEST_F(FinalizacaoNuvemTest, AnAnswerWithoutEntryStillReversesTheReplacedVersion)
{
    EntradaDto e = entradaManual(fornecedor, {item(kLeite, 3, 12)});
    service.finalizar(linhas(), e);
    ativar(true);
    // A success with no body: the server accepted the finalisation but gives nothing to store in
    // its place.
    server.answer("POST", "/api/v1/estoqueFinalizacaoEntrada", test_support::ScriptedAnswer(204, ""));
    EntradaDto editada = *entradas->getById(e.base.id);
    editada.itens[0].quantidade = 4;
    const auto r = service.finalizar(linhas(), editada);
    // Here the reversal comes from this device, and the stock goes 3 - 3 + 4 = 4.
    EXPECT_EQ(quantidadesDe(*e.base.id), (std::vector<double>{3, -3}));
    EXPECT_EQ(quantidadesDe(*r.entrada.base.id), (std::vector<double>{4}));
    EXPECT_DOUBLE_EQ(estoqueDe(kLeite), 4);
    estoqueConfereComAjustes();
}

TEST_F(FinalizacaoNuvemTest, AFailedOrMalformedAnswerWritesNothing)
{
    // Active from the start and with nothing stored before, so the tables have to be empty after
    // each refused answer.
    ativar(true);
    const EntradaDto e = entradaManual(fornecedor, {item(kLeite, 3, 12)});
    // Prepared only to have a well-formed body to build the answers from; each case below then
    // spoils one part of it.
    const Json enviado = EstoqueFinalizacaoEntradaContract{service.preparar(linhas(), e).finalizacao, QStringLiteral("x")}.toJson();
    Json semFornecedor = resposta(enviado, Json::array());
    semFornecedor["data"].erase("fornecedor");
    Json fornecedorTexto = resposta(enviado, Json::array());
    fornecedorTexto["data"]["fornecedor"] = "Serra Azul";
    Json entradaQuebrada = resposta(enviado, Json::array());
    // Text where the contract carries a number, so the entry itself cannot be read.
    entradaQuebrada["data"]["entrada"]["tipoEntrada"] = "manual";
    Json ajusteQuebrado = resposta(enviado, Json::array({Json{{"id", 7}}}));
    // 1e308 is a valid JSON number and a finite double, but far beyond what an adjustment may
    // hold. It names this entry, which keeps its id on a first finalisation, so it cannot be
    // passed over as belonging to an unknown one.
    Json ajusteEnorme = resposta(enviado, Json::array({ajuste("a1", kLeite.id, 1e308, e.base.id)}));
    struct Caso {
        test_support::ScriptedAnswer answer;
        // For the HTTP errors the test only asks that some message comes out; for answers with bad
        // content the exact text is fixed.
        bool mensagemDada;
        QString mensagem;
    };
    const std::vector<Caso> casos = {
        {test_support::ScriptedAnswer(500, R"({"message":"Erro interno"})"), false, {}},
        {test_support::ScriptedAnswer(423, R"({"message":"Registro bloqueado"})"), false, {}},
        {test_support::ScriptedAnswer(426, R"({"message":"Atualize"})"), false, {}},
        {test_support::ScriptedAnswer(200, semFornecedor.dump()), true, QStringLiteral("Não foi possível obter o fornecedor do retorno da nuvem.")},
        {test_support::ScriptedAnswer(200, fornecedorTexto.dump()), true, QStringLiteral("Não foi possível obter o fornecedor do retorno da nuvem.")},
        {test_support::ScriptedAnswer(200, entradaQuebrada.dump()), true, QStringLiteral("Entrada inválida no retorno da nuvem.")},
        {test_support::ScriptedAnswer(200, ajusteQuebrado.dump()), true, QStringLiteral("Ajuste de estoque inválido no retorno da nuvem.")},
        {test_support::ScriptedAnswer(200, ajusteEnorme.dump()), true, QStringLiteral("Ajuste de estoque inválido no retorno da nuvem.")},
        // A number past a double (1e400) never gets this far: the answer is no JSON the reader takes.
        {test_support::ScriptedAnswer(200, R"({"data":{"ajustesEstoque":[{"qtdAjuste":-1e400}]}})"), true,
         QStringLiteral("Resposta inválida do servidor: o conteúdo recebido não está no formato esperado.")},
    };
    // The answers are queued in the order of the cases and each call uses up one, so the loop
    // below must make exactly one request for each case.
    for (const Caso& c : casos) server.enqueue(c.answer);
    for (const Caso& c : casos) {
        const QString erro = falha([&] { service.finalizar(linhas(), e); });
        EXPECT_FALSE(erro.isEmpty()) << c.answer.status;
        if (c.mensagemDada) EXPECT_EQ(erro, c.mensagem);
        EXPECT_EQ(contar(db(), QStringLiteral("entrada")), 0) << c.answer.status;
        EXPECT_EQ(contar(db(), QStringLiteral("prod_ajuste_estoque")), 0) << c.answer.status;
        // The cost lines offer 12 for milk, so a cost still at 10 shows that the product update
        // did not run or was undone.
        EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("SELECT preco_custo FROM produto WHERE id_produto = 'p1'")).toDouble(), 10);
    }
    EXPECT_TRUE(coleta->eventos().empty());
}

// The page keeps what it built: a retry after a local failure sends the same finalisation with
// the same ids, so the server never holds two versions of the entry.
TEST_F(FinalizacaoNuvemTest, ARetryAfterALocalFailureSendsTheSameFinalisation)
{
    // The entry is stored locally first, so what fails and is then retried is the replacement of a
    // version, with its reversal.
    EntradaDto e = entradaManual(fornecedor, {item(kLeite, 3, 12)});
    service.finalizar(linhas(), e);
    ativar(true);
    EntradaDto editada = *entradas->getById(e.base.id);
    editada.itens[0].quantidade = 4;
    auto real = std::make_shared<EstoqueFinalizacaoEntradaService>(entradas, std::make_shared<ProdutoRepositoryLocal>(), ajustes, notas,
                                                                   std::make_shared<FornecedorRepositoryLocal>(),
                                                                   std::make_shared<CidadeRepositoryLocal>());
    // The retry depends on using this one controller for both saves, since it holds the
    // finalisation it built.
    GerenciaCustoController controller(real);
    controller.load(EntradaFactory::fromDto(editada));
    // Set as a standing answer, not a queued one, because both attempts reach the server.
    server.answer("POST", "/api/v1/estoqueFinalizacaoEntrada", test_support::ScriptedAnswer(204, ""));
    db().execute(QStringLiteral("CREATE TRIGGER falha_local BEFORE INSERT ON entrada BEGIN SELECT RAISE(ABORT, 'Disco cheio'); END"));

    // save() runs as a task, so the test waits for it, at most ten seconds, and then looks at the
    // error it kept.
    auto primeira = startTask(controller.save());
    ASSERT_TRUE(waitUntil([&] { return primeira->done; }, 10000));
    ASSERT_TRUE(primeira->error);
    // The trigger stops the insert of the entry after the server has already accepted it, and its
    // text reaches the caller unchanged.
    EXPECT_EQ(falha([&] { std::rethrow_exception(primeira->error); }), QStringLiteral("Disco cheio"));
    // Still 3: neither the reversal nor the new quantity survived the failed write.
    EXPECT_DOUBLE_EQ(estoqueDe(kLeite), 3);
    db().execute(QStringLiteral("DROP TRIGGER falha_local"));

    // No load() in between, which would hand the controller the entry anew. It repeats what it
    // already has.
    auto segunda = startTask(controller.save());
    ASSERT_TRUE(waitUntil([&] { return segunda->done; }, 10000));
    ASSERT_FALSE(segunda->error);
    const auto pedidos = server.requests();
    ASSERT_EQ(pedidos.size(), 2u);
    // Compared as raw text, so a single new id in the second attempt would make the bodies differ.
    EXPECT_EQ(pedidos[0].body, pedidos[1].body);
    const Json corpo = Json::parse(pedidos[1].body);
    EXPECT_EQ(corpo["entrada"]["id"], segunda->value->entrada.base.id->toStdString());
    // The body carries only new adjustments, so its first one is matched with the last of the
    // returned list, where a reversal can come ahead of it.
    EXPECT_EQ(corpo["ajustesEstoque"][0]["id"], segunda->value->ajustesEstoque.back().base.id->toStdString());
    EXPECT_EQ(contar(db(), QStringLiteral("entrada"), QStringLiteral("data_hora_deletado IS NULL")), 1);
    // 3 - 3 + 4 = 4: two requests were sent, but the edit counts once.
    EXPECT_DOUBLE_EQ(estoqueDe(kLeite), 4);
    estoqueConfereComAjustes();
}

}  // namespace
