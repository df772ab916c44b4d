/*
 * Tests what a sale's child records go through on their way to the database and back, and how the
 * payment order service behaves over HTTP. The first fixture saves sales through the sale
 * repository, then checks raw rows, the child repositories and the sale read against each other,
 * since they differ in filtering and strictness. The second fixture points the client at a local
 * fake server and scripts its answers, covering the repeated sign-in, the failures and the time
 * limit. In both, the state is set up first and the assertions follow the order of writes or
 * requests.
 */
#include <chrono>
#include <gtest/gtest.h>

#include "api/api_test.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/submodules/transacao/repositories/venda_forma_pagamento_transacao_repository_local.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/repositories/venda_ordem_pagamento_repository_local.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/services/venda_ordem_pagamento_service.h"
#include "venda_db_support.h"

using namespace venda_db;
using test_support::ScriptedAnswer;

namespace {

class VendaFilhosTest : public VendaDbTest {
protected:
    VendaRepositoryLocal repo;
    VendaFormaPagamentoTransacaoRepositoryLocal transacoes;
    VendaOrdemPagamentoRepositoryLocal ordens;

    // A counter sale paid by card on a charged terminal.
    VendaDto vendaComCartao()
    {
        // The product is created before the sale whose item refers to it by the same id.
        produto(QStringLiteral("p"), 10.0);
        VendaDto v = venda({item(QStringLiteral("p"), 1)});
        VendaFormaPagamentoDto& cartao = v.pagamento.formasPagamento.first();
        cartao.formaPagamento = EnumFormaPagamento::cartaoCredito;
        // The payment gets a fixed id up front because the transaction below refers to it through
        // idVendaFormaPagamento. The two have to match, or the save fails on the reference.
        cartao.base.id = QStringLiteral("pg-1");
        VendaFormaPagamentoTransacaoDto t;
        t.idTransacao = QStringLiteral("T-1");
        t.codigoAutorizacao = QStringLiteral("A-1");
        t.nsuTransacao = QStringLiteral("N-1");
        t.tipoParcelamento = posquin::EnumTipoParcelamentoPos::parceladoEmissor;
        t.parcela = 2;
        t.modeloPos = posquin::EnumModeloPOS::stone;
        t.idVendaFormaPagamento = QStringLiteral("pg-1");
        t.idConfigPagamentoIntegradoPos = QStringLiteral("cfg-1");
        // The 120 ms are deliberate: they show that the stored text and the value read back keep
        // milliseconds.
        t.dataHoraTransacao = QDateTime(QDate(2026, 3, 6), QTime(18, 30, 5, 120));
        cartao.transacao = t;
        return v;
    }
    // Reads the table without a filter, so soft-deleted rows are included, unlike in some of the
    // repository reads. The name is joined straight into the SQL, so pass only fixed table names.
    std::vector<Row> linhas(const QString& tabela) { return db().query(QStringLiteral("SELECT * FROM ") + tabela); }
};

}  // namespace

// The transaction row names its payment (not the sale), stores the enumerations' values, reads
// back attached to its payment, and a re-save after cancelling updates the one row in place.
TEST_F(VendaFilhosTest, CardTransactionFollowsItsPaymentAndKeepsOneRow)
{
    VendaDto v = vendaComCartao();
    // The save also writes the generated ids back into v, which is why the transaction read later
    // can be compared with v's own.
    const QString id = repo.save(v);

    auto rows = linhas(QStringLiteral("venda_forma_pagamento_transacao"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text(u"id_venda_forma_pagamento"), QStringLiteral("pg-1"));
    // The enumerations are stored as numbers: stone as 1 and parceladoEmissor as 3. Changing those
    // values would alter the meaning of rows already saved.
    EXPECT_EQ(rows[0].integer(u"modelo_pos"), 1);
    EXPECT_EQ(rows[0].integer(u"tipo_parcelamento"), 3);
    EXPECT_EQ(rows[0].text(u"data_hora_transacao"), QStringLiteral("2026-03-06T18:30:05.120"));
    EXPECT_FALSE(rows[0].isNull(u"data_hora_criado"));
    // vendaComCartao never sets this field, and an unset value is stored as NULL.
    EXPECT_TRUE(rows[0].isNull(u"codigo_transacao"));

    auto lida = repo.getById(id);
    ASSERT_TRUE(lida.has_value());
    ASSERT_EQ(lida->pagamento.formasPagamento.size(), 1);
    const auto& t = lida->pagamento.formasPagamento[0].transacao;
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->base.id, v.pagamento.formasPagamento[0].transacao->base.id);
    EXPECT_EQ(t->modeloPos, posquin::EnumModeloPOS::stone);
    EXPECT_EQ(t->tipoParcelamento, posquin::EnumTipoParcelamentoPos::parceladoEmissor);
    EXPECT_EQ(t->parcela, 2);
    EXPECT_EQ(t->idConfigPagamentoIntegradoPos, QStringLiteral("cfg-1"));
    EXPECT_EQ(t->dataHoraTransacao, QDateTime(QDate(2026, 3, 6), QTime(18, 30, 5, 120)));
    EXPECT_TRUE(lida->pagamento.formasPagamento[0].transacaoAtiva());

    // Cancelled on the terminal: the sale's next write of its transactions soft-deletes the
    // same row with that time.
    const QDateTime cancelada(QDate(2026, 3, 6), QTime(19, 0));
    // Only the deletion time changes. The transaction keeps the id it was read with, so the next
    // write finds the existing row instead of inserting a second one.
    lida->pagamento.formasPagamento[0].transacao->base.dataHoraDeletado = cancelada;
    {
        // saveOrUpdateChildren works inside a transaction supplied by the caller, so the test
        // opens it and commits it before reading the rows again.
        Transaction txn(db(), Transaction::Kind::Immediate);
        transacoes.saveOrUpdateChildren(*lida, id, txn, false);
        txn.commit();
    }
    rows = linhas(QStringLiteral("venda_forma_pagamento_transacao"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text(u"data_hora_deletado"), QStringLiteral("2026-03-06T19:00:00.000"));
    // The sale read still returns a cancelled transaction with its payment. Callers tell the two
    // states apart by cancelada() and transacaoAtiva(), not by whether the transaction is present.
    const auto depois = repo.getById(id);
    ASSERT_TRUE(depois->pagamento.formasPagamento[0].transacao.has_value());
    EXPECT_TRUE(depois->pagamento.formasPagamento[0].transacao->cancelada());
    EXPECT_FALSE(depois->pagamento.formasPagamento[0].transacaoAtiva());
}

// A transaction naming a payment the sale does not have breaks the reference and the whole
// save goes back: no sale, no payment, no transaction.
TEST_F(VendaFilhosTest, TransactionOfAMissingPaymentAbortsTheSave)
{
    VendaDto v = vendaComCartao();
    // Only the reference is changed; the payment itself is still pg-1, so the transaction points
    // at an id that no payment row has.
    v.pagamento.formasPagamento[0].transacao->idVendaFormaPagamento = QStringLiteral("outro-pagamento");
    EXPECT_THROW(repo.save(v), AppException);
    EXPECT_EQ(contar(QStringLiteral("venda")), 0);
    EXPECT_EQ(contar(QStringLiteral("venda_forma_pagamento")), 0);
    EXPECT_EQ(contar(QStringLiteral("venda_forma_pagamento_transacao")), 0);
    // The rollback covers the object too: the transaction in memory still counts as new after the
    // failed save, so it doesn't pass for a stored record.
    EXPECT_TRUE(v.pagamento.formasPagamento[0].transacao->base.isNew());
}

// The plain row reading is strict about the model; the sale queries' reading is lenient.
TEST_F(VendaFilhosTest, StoredModelAndInstalmentValues)
{
    VendaDto v = vendaComCartao();
    const QString id = repo.save(v);
    // One stored pair and what each reading should give. With lido empty, the plain reading throws
    // before there is an instalment value to compare, so parcelamentoLido matters only when lido
    // is set.
    struct Caso {
        QVariant modelo;
        QVariant parcelamento;
        std::optional<posquin::EnumModeloPOS> lido;  // none: the plain reading fails
        std::optional<posquin::EnumTipoParcelamentoPos> parcelamentoLido;
    };
    // Model 0 is a real value, cielo, and must not be taken for a missing one; 99 is naoIntegrado.
    // NULL and the unknown 8 are the two ways to have no model. A NULL instalment beside a valid
    // model reads as none without failing.
    const Caso casos[] = {
        {99, 1, posquin::EnumModeloPOS::naoIntegrado, posquin::EnumTipoParcelamentoPos::aVista},
        {7, 2, posquin::EnumModeloPOS::sipag, posquin::EnumTipoParcelamentoPos::parceladoLojista},
        {0, QVariant(), posquin::EnumModeloPOS::cielo, std::nullopt},
        {QVariant(), 3, std::nullopt, posquin::EnumTipoParcelamentoPos::parceladoEmissor},
        {8, 0, std::nullopt, std::nullopt},
    };
    for (const Caso& c : casos) {
        // Adds the model number to failure messages, since all cases share the same assertions.
        SCOPED_TRACE(c.modelo.toString().toStdString());
        // No WHERE is needed, as the single saved sale has the only transaction row. Writing by
        // SQL allows values the enumerations can't express, such as 8.
        db().execute(QStringLiteral("UPDATE venda_forma_pagamento_transacao SET modelo_pos = ?, tipo_parcelamento = ?"),
                     {c.modelo, c.parcelamento});
        const Row row = linhas(QStringLiteral("venda_forma_pagamento_transacao")).front();
        if (c.lido) {
            const auto t = transacoes.fromMap(row);
            EXPECT_EQ(t.modeloPos, c.lido);
            EXPECT_EQ(t.tipoParcelamento, c.parcelamentoLido);
        } else {
            EXPECT_THROW(transacoes.fromMap(row), AppException);
        }
        // The sale read never fails on the model: an unknown one is no model.
        const auto lida = repo.getById(id);
        ASSERT_TRUE(lida && lida->pagamento.formasPagamento[0].transacao);
        EXPECT_EQ(lida->pagamento.formasPagamento[0].transacao->modeloPos, c.lido);
    }
}

// Payment orders: written with the sale, read by status, the pending check and the overwrite of
// the pending row.
TEST_F(VendaFilhosTest, PaymentOrdersByStatus)
{
    produto(QStringLiteral("p"), 10.0);
    VendaDto v = venda({item(QStringLiteral("p"), 1)});
    const VendaOrdemPagamentoDto nova =
        VendaOrdemPagamentoDto::novo({}, 77, std::nullopt, EnumStatusOrdemPagamento::pendente, QStringLiteral("Caixa móvel"));
    // novo fills in the id and the creation time itself, before any save.
    ASSERT_TRUE(nova.base.id.has_value());
    ASSERT_TRUE(nova.base.dataHoraCriado.has_value());
    v.ordensPagamento.push_back(nova);
    const QString id = repo.save(v);
    // A pending order is stored as status 0.
    ASSERT_EQ(contar(QStringLiteral("venda_ordem_pagamento"), QStringLiteral("id_venda = '%1' AND status = 0").arg(id)), 1);
    EXPECT_TRUE(ordens.ordemPagamentoPendenteByIdVenda(id));
    EXPECT_FALSE(ordens.ordemPagamentoPendenteByIdVenda(QStringLiteral("outra")));

    // The copy is taken while the row is still live, because the sale read stops returning it
    // after the soft delete below. It serves as the record for both overwrites.
    VendaOrdemPagamentoDto finalizada = repo.getById(id)->ordensPagamento.at(0);
    EXPECT_EQ(finalizada.nomePOS, QStringLiteral("Caixa móvel"));

    // A deleted pending row still counts as pending, while the sale read leaves it out.
    db().execute(QStringLiteral("UPDATE venda_ordem_pagamento SET data_hora_deletado = ?"), {DbTime::nowText()});
    EXPECT_TRUE(ordens.ordemPagamentoPendenteByIdVenda(id));
    EXPECT_TRUE(repo.getById(id)->ordensPagamento.empty());

    // The overwrite replaces the pending row by the record...
    finalizada.status = EnumStatusOrdemPagamento::importada;
    finalizada.base.dataHoraDeletado.reset();
    // The row is found by its pending status even though it is soft-deleted. The sale read then
    // returns the order again, so the overwrite also cleared the deletion time.
    ordens.atualizarVendaOrdemPagamento(finalizada);
    EXPECT_FALSE(ordens.ordemPagamentoPendenteByIdVenda(id));
    EXPECT_EQ(repo.getById(id)->ordensPagamento.at(0).status, EnumStatusOrdemPagamento::importada);
    // ...and changes nothing once no row is pending.
    finalizada.nomePOS = QStringLiteral("Outro");
    // The row is now importada, so the new name isn't written and the stored one stays "Caixa
    // móvel". An order that has left the pending state can't be altered this way.
    ordens.atualizarVendaOrdemPagamento(finalizada);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT nome_pos FROM venda_ordem_pagamento")).toString(), QStringLiteral("Caixa móvel"));

    // A status no one knows fails both readings.
    db().execute(QStringLiteral("UPDATE venda_ordem_pagamento SET status = 7"));
    EXPECT_THROW(ordens.fromMap(linhas(QStringLiteral("venda_ordem_pagamento")).front()), AppException);
    EXPECT_THROW(repo.getById(id), AppException);
}

namespace {

class VendaOrdemPagamentoServiceTest : public api_test::ApiTest {
protected:
    // The base setup runs first, then the address and token are set. The server is a member, so it
    // exists before SetUp and its address can be used here. The token is set through a static
    // call, so each test starts again from T0 whatever an earlier sign-in left behind.
    void SetUp() override
    {
        api_test::ApiTest::SetUp();
        setEnv("ORDEM_PAGAMENTO_URL", server.baseUrl() + "/api");
        OrdemPagamentoApi::setToken(QStringLiteral("T0"));
    }
    test_support::FakeHttpServer server;
};

}  // namespace

// The service's whole answer for an order, with no payments.
std::string ordemCompleta(int id, const std::string& finalizada)
{
    // finalizada goes in as raw JSON, so the caller supplies the quotes: R"("")" gives an empty
    // string, while an empty argument would produce invalid JSON.
    return R"({"data":{"id":)" + std::to_string(id) + R"(,"idPOS":12,"dataHoraCriada":"2026-03-06T17:00:00","dataHoraFinalizada":)" + finalizada +
           R"(,"titulo":"Mesa 5","subtitulo":"","observacoes":"","itens":[],"desconto":0,"acrescimo":0,"total":50,"pagamentos":[],)"
           R"("taxas":[],"pos":{"serial":"SER-1"}}})";
}

TEST_F(VendaOrdemPagamentoServiceTest, ReadsTheOrderAfterOneNewSignIn)
{
    // Two answers are queued for the same path and used in order: the first attempt is refused,
    // and the repeat after signing in gets the order.
    server.answer("GET", "/api/ordemPagamento/77", ScriptedAnswer(401, "{}"));
    server.answer("GET", "/api/ordemPagamento/77",
                  ScriptedAnswer(200, ordemCompleta(77, R"("2026-03-06T18:00:00")")));
    // Unpaid: the time comes empty.
    server.answer("GET", "/api/ordemPagamento/78", ScriptedAnswer(200, ordemCompleta(78, R"("")")));
    server.answer("POST", "/api/empresa/authenticate", ScriptedAnswer(200, R"({"token":"T1"})"));
    const OrdemPagamentoDto o = VendaOrdemPagamentoService(nullptr).buscarOrdensPagamentoApi(77);
    EXPECT_EQ(o.id, 77);
    EXPECT_EQ(o.serialPOS, QStringLiteral("SER-1"));
    EXPECT_EQ(o.dataHoraFinalizada, QDateTime(QDate(2026, 3, 6), QTime(18, 0)));
    // The DTO also keeps the body as received, so parts such as the payments can still be read
    // from it.
    EXPECT_NE(o.json.indexOf("pagamentos"), -1);
    // An empty time becomes no value rather than an invalid date, so callers can test the field
    // directly to see whether the order is paid.
    EXPECT_FALSE(VendaOrdemPagamentoService(nullptr).buscarOrdensPagamentoApi(78).dataHoraFinalizada);
    const auto r = server.requests();
    // The four requests are the refused GET of 77, the sign-in, the repeated GET and the GET of
    // 78. So r[2] is the repeat and carries the new token T1, and the second order needs no
    // further sign-in.
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].header("Authorization"), "Bearer T0");
    EXPECT_EQ(r[2].header("Authorization"), "Bearer T1");
}

// Every failure of the client reaches the caller as the client raised it, for both calls.
TEST_F(VendaOrdemPagamentoServiceTest, FailuresPassThroughUnchanged)
{
    const VendaOrdemPagamentoService servico(nullptr, 300);
    // Both calls are wrapped alike so that each failure is tried on the read and on the removal.
    const std::function<void()> chamadas[] = {
        [&] { servico.buscarOrdensPagamentoApi(5); },
        [&] { servico.removerOrdemPagamentoApi(5); },
    };
    struct Caso {
        ScriptedAnswer resposta;
        std::string tipo;
    };
    // The last case answers 200 but only after 1500 ms, so its failure can come only from the time
    // limit, not from the status.
    const Caso casos[] = {
        {ScriptedAnswer(404, "{}"), "NotFoundException"},
        {ScriptedAnswer(500, R"({"message":"falhou"})"), "ApiException"},
        {ScriptedAnswer(200, "{}").after(std::chrono::milliseconds(1500)), "ApiException"},
    };
    for (const Caso& c : casos)
        for (const auto& chamar : chamadas) {
            // A fresh server for each of the six combinations, so the request count and the first
            // path belong to this call alone. The service was built before the loop yet reaches
            // each new server, which means the address is looked up per call.
            test_support::FakeHttpServer s;
            setEnv("ORDEM_PAGAMENTO_URL", s.baseUrl() + "/api");
            s.setDefault(c.resposta);
            const auto inicio = std::chrono::steady_clock::now();
            const api_test::Caught e = api_test::capture(chamar);
            EXPECT_EQ(e.type, c.tipo) << c.resposta.status;
            // The bound lies below the 1500 ms delay: a client that waited for the late answer
            // would fail here even if it raised the right type.
            EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(1400));
            if (c.resposta.delay.count() > 0) EXPECT_EQ(e.message, QStringLiteral("Tempo limite de conexão excedido."));
            // Stops the test before requests()[0] is read from an empty list. It asks for at least
            // one request, not exactly one, so the number of attempts is left open.
            ASSERT_GE(s.requestCount(), 1u);
            EXPECT_EQ(s.requests()[0].path, "/api/ordemPagamento/5");
        }

    // A refusal after the new sign-in is not tried a third time.
    server.setDefault(ScriptedAnswer(401, "{}"));
    server.answer("POST", "/api/empresa/authenticate", ScriptedAnswer(200, R"({"token":"T1"})"));
    // The loop left the address pointing at a server that no longer exists, so it goes back to the
    // fixture's own.
    setEnv("ORDEM_PAGAMENTO_URL", server.baseUrl() + "/api");
    EXPECT_EQ(api_test::capture([&] { servico.removerOrdemPagamentoApi(5); }).type, "UnauthorizedException");
    // The three requests are the refused DELETE, the sign-in that succeeds, and the repeated
    // DELETE, refused again. The client then gives up with UnauthorizedException instead of
    // signing in endlessly.
    EXPECT_EQ(server.requestCount(), 3u);
    EXPECT_EQ(server.requests()[0].method, "DELETE");
}
