/*
 * Runs one entity, withdrawals, through the generic synchronization service against a fake server
 * and a local database. `SangriaTesteContract` turns records into JSON and back, and
 * `SangriaTesteSinc` counts the hooks the service calls and can refuse a save. A change goes in
 * through `sincFromCloud`, which fetches the record the change names, applies the rule of its
 * operation and runs the caller's callback; a queue row goes out through `sincToCloud`. The
 * remaining tests cover listings, counts, malformed answers and the order of rows within an upload
 * page.
 */
#include <gtest/gtest.h>

#include "modules/pdv/submodules/sangria/sangria_repository_local.h"
#include "sinc_motor_support.h"

using namespace sinc_test;
using test_support::FalhaFake;

namespace {

// A device-stamped record (withdrawals) through the entity-service base, with a small contract
// of the test's own.
class SangriaTesteContract final : public ISincContract<SangriaDto> {
public:
    using ISincContract::ISincContract;
    static constexpr const char* kNome = "SangriaTesteContract";
    void fromJson(const sinc::Json& json) override
    {
        const sinc::Leitor in(json, kNome);
        // Filled apart and assigned to `record` at the end: when a key is missing or has the wrong
        // type, the exception leaves the contract's earlier contents alone.
        SangriaDto d;
        d.base = in.base();
        d.idDispositivo = in.textoObrigatorio("idDispositivo");
        // Accepts both -20 and -20.0; without the flag the integer form would be refused.
        d.valor = in.realObrigatorio("valor", sinc::AceitaInteiro::sim);
        d.observacao = in.texto("observacao");
        idDispositivo = d.idDispositivo;
        record = d;
    }
    sinc::Json toJson() const override
    {
        sinc::Escritor out;
        // Needs a record in place, as it is dereferenced unchecked. The device written is the
        // record's own, not the one the contract was built with.
        out.base(record->base, record->idDispositivo);
        out.real("valor", record->valor);
        out.texto("observacao", record->observacao);
        return out.pronto();
    }
};

// Each override counts the call and then hands over to the base hook, so the service keeps its
// normal behaviour while the tests watch it. The counters add up over a test and are not reset
// between cases.
class SangriaTesteSinc final : public EntidadeSincService<SangriaDto, SangriaTesteContract, SangriaRepositoryLocal> {
public:
    SangriaTesteSinc()
        : EntidadeSincService(QStringLiteral("sangrias"), QStringLiteral("sangria"), QStringLiteral("sangrias"),
                              std::make_shared<SangriaRepositoryLocal>())
    {
    }
    void onSincToCloud(SangriaDto& r) override
    {
        ++enviando;
        EntidadeSincService::onSincToCloud(r);
    }
    void antesDeSalvar(SangriaDto& r) override
    {
        ++antes;
        // Thrown after the count and before the base hook, so a refused save still shows in
        // `antes`.
        if (recusar) throw AppException(QStringLiteral("Recusada."));
        EntidadeSincService::antesDeSalvar(r);
    }
    void depoisDeSalvar(const SangriaDto& r) override
    {
        ++depois;
        EntidadeSincService::depoisDeSalvar(r);
    }
    int enviando = 0, antes = 0, depois = 0;
    bool recusar = false;
};

class SincEntidadeTest : public SincMotorBaseTest {
protected:
    void SetUp() override
    {
        SincMotorBaseTest::SetUp();
        base->registrarEndpoint("sangrias", "sangria");
    }
    // The server's copy of a withdrawal.
    void noServidor(const QString& id, const QString& dispositivo, double valor)
    {
        SangriaDto s;
        s.base.id = id;
        s.base.dataHoraCriado = QDateTime(QDate(2024, 3, 5), QTime(9, 0));
        s.idDispositivo = dispositivo;
        s.valor = valor;
        s.observacao = QStringLiteral("Troco");
        // Written with the same contract the service reads with, so the fake server holds the
        // shape the service expects.
        base->guardar("sangria", id.toStdString(), SangriaTesteContract(s, dispositivo).toJson().dump());
    }
    void aqui(const QString& id, const QString& dispositivo, double valor)
    {
        SangriaDto s;
        s.base.id = id;
        s.base.dataHoraCriado = QDateTime(QDate(2024, 3, 5), QTime(8, 0));
        s.idDispositivo = dispositivo;
        s.valor = valor;
        // Committed here, before the service is called, so the record is already in place when the
        // change arrives.
        Transaction txn(*db);
        SangriaRepositoryLocal().saveInTransaction(s, txn, true);
        txn.commit();
    }
    std::optional<double> valorAqui(const QString& id)
    {
        const auto r = SangriaRepositoryLocal().getById(id, true);
        return r ? std::optional<double>(r->valor) : std::nullopt;
    }
    // A change as the server would list it. `operacao` takes the word (insert, update, delete),
    // not the numeric code of the JSON, and `dispositivo` is the device that made the change,
    // which need not be the one stamped on the record.
    static SincronizacaoContract mudanca(const QString& id, const char* operacao, const QString& dispositivo)
    {
        SincronizacaoDto m;
        m.base.id = QStringLiteral("1");
        m.nomeEntidade = QStringLiteral("sangria");
        m.idEntidade = id;
        m.operacao = QString::fromLatin1(operacao);
        return SincronizacaoContract(m, dispositivo);
    }
    SangriaTesteSinc servico;
};

}  // namespace

TEST_F(SincEntidadeTest, EachOperationOfAChangeSavesAsItsRuleSaysAndAlwaysRunsTheHookAfter)
{
    // The server's copy is worth -20 and the local one -5, so the value left tells which copy won.
    // An insert does not overwrite a record held here, an update writes in both situations, and a
    // delete neither changes the value nor brings a missing record in.
    const struct {
        const char* caso;
        const char* operacao;
        std::optional<double> local;  // the record here before, none when absent
        std::optional<double> depois; // here after
    } casos[] = {
        {"insert of a new record", "insert", std::nullopt, -20},
        {"insert of a record held here", "insert", -5, -5},
        {"update of a record held here", "update", -5, -20},
        {"update of a record missing here", "update", std::nullopt, -20},
        {"delete", "delete", -5, -5},
        {"delete of a record missing here", "delete", std::nullopt, std::nullopt},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // A new id per case keeps the rows of one case out of the next.
        const QString id = QStringLiteral("s-%1").arg(++n);
        noServidor(id, kOutro, -20);
        if (c.local) aqui(id, kOutro, *c.local);
        const int antes = servico.antes, depois = servico.depois;
        int junto = 0;
        // The callback is where the caller writes along with the change. It must run exactly once
        // in each case, even when no record is saved, or the same change would come up again.
        servico.sincFromCloud(mudanca(id, c.operacao, kOutro), [&](Transaction&) { ++junto; });
        EXPECT_EQ(valorAqui(id), c.depois);
        EXPECT_EQ(servico.antes, antes + 1);
        EXPECT_EQ(servico.depois, depois + 1);
        EXPECT_EQ(junto, 1);
    }
    // Another device's rows are not queued back.
    EXPECT_EQ(naFila(), 0u);
}

TEST_F(SincEntidadeTest, ADeviceStampedChangeOfThisDeviceIsSkippedWithoutHooksAndARefusalSavesNothing)
{
    noServidor(QStringLiteral("meu"), kEste, -20);
    int junto = 0;
    servico.sincFromCloud(mudanca(QStringLiteral("meu"), "insert", kEste), [&](Transaction&) { ++junto; });
    // The record is on the server and absent here, so its absence afterwards comes from the device
    // check. The callback still ran, which lets the caller move past the change.
    EXPECT_FALSE(valorAqui(QStringLiteral("meu")));
    EXPECT_EQ(servico.antes + servico.depois, 0);
    EXPECT_EQ(junto, 1);
    // The same change made by the other device is saved.
    servico.sincFromCloud(mudanca(QStringLiteral("meu"), "insert", kOutro), [&](Transaction&) { ++junto; });
    // The server's copy is still stamped with this device; only the change names the other one.
    // The skip therefore goes by the change's device, not the record's.
    EXPECT_EQ(valorAqui(QStringLiteral("meu")), -20);

    // Refused before the save, or failing with the cursor's write: nothing stays.
    noServidor(QStringLiteral("outra"), kOutro, -30);
    servico.recusar = true;
    EXPECT_EQ(falha([&] { servico.sincFromCloud(mudanca(QStringLiteral("outra"), "insert", kOutro), [&](Transaction&) { ++junto; }); }),
              QStringLiteral("Recusada."));
    // Lifted so that the next failure can come only from the callback.
    servico.recusar = false;
    EXPECT_FALSE(valorAqui(QStringLiteral("outra")));
    // An exception in the callback must leave no record behind: the record and the note that its
    // change was handled stay or go together.
    EXPECT_EQ(falha([&] {
                  servico.sincFromCloud(mudanca(QStringLiteral("outra"), "insert", kOutro),
                                        [](Transaction&) { throw AppException(QStringLiteral("Disco cheio.")); });
              }),
              QStringLiteral("Disco cheio."));
    EXPECT_FALSE(valorAqui(QStringLiteral("outra")));
    // The change names a record the server does not have. That is an error, not a silent skip.
    EXPECT_EQ(falha([&] { servico.sincFromCloud(mudanca(QStringLiteral("nenhuma"), "update", kOutro), [](Transaction&) {}); }),
              QStringLiteral("Erro ao buscar dado na sincronização."));
}

TEST_F(SincEntidadeTest, AQueuedRowSendsTheRecordWithItsDeletionAndNothingForAMissingOne)
{
    aqui(QStringLiteral("s1"), kEste, -7);
    SangriaDto s = *SangriaRepositoryLocal().getById(QStringLiteral("s1"));
    // The record is deleted before the queue row is handled, yet the row says update. The deletion
    // travels as the dataHoraDeletado field of an ordinary PUT, not as a DELETE request.
    SangriaRepositoryLocal().deleteRecord(s);
    SincronizacaoDto fila;
    fila.nomeEntidade = QStringLiteral("sangria");
    fila.idEntidade = QStringLiteral("s1");
    fila.operacao = QStringLiteral("update");
    entrar();
    servico.sincToCloud(fila);
    // An ASSERT, because the next line dereferences what the server stored and there is nothing to
    // read if no PUT arrived.
    ASSERT_EQ(pedidos("PUT", "sangrias"), 1u);
    const sinc::Json enviado = sinc::Json::parse(*base->registro("sangria", "s1"));
    EXPECT_TRUE(enviado["dataHoraDeletado"].is_string());
    EXPECT_EQ(servico.enviando, 1);

    fila.idEntidade = QStringLiteral("nunca-existiu");
    servico.sincToCloud(fila);
    fila.operacao = QStringLiteral("outra");
    fila.idEntidade = QStringLiteral("s1");
    servico.sincToCloud(fila);
    // Still the single request from above: neither the id that was never stored nor the unknown
    // operation "outra" sent anything.
    EXPECT_EQ(pedidos("PUT", "sangrias") + pedidos("POST", "sangrias"), 1u);
}

TEST_F(SincEntidadeTest, ListingsPagesCountsAndClearingGoToTheirPaths)
{
    for (const char* id : {"b", "a", "c"}) noServidor(QString::fromLatin1(id), kOutro, -1);
    EXPECT_EQ(servico.getCountData(), 3);
    const auto todos = servico.getAll();
    ASSERT_EQ(todos.size(), 3u);
    EXPECT_EQ(todos[0].record->base.id, QStringLiteral("a"));
    // Offset first, then limit: skipping "a" leaves "b" and "c", and a limit of 5 past the end is
    // no error.
    const auto pagina = servico.getWithOffsetAndLimit(1, 5);
    ASSERT_EQ(pagina.size(), 2u);
    EXPECT_EQ(pagina[0].record->base.id, QStringLiteral("b"));
    EXPECT_EQ(pedidos("GET", "sangrias/1/offset/5/limit"), 1u);
    servico.limparTabela();
    EXPECT_EQ(pedidos("DELETE", "sangrias/remover/todos"), 1u);
    EXPECT_EQ(servico.getCountData(), 0);
    // 200 is what this service has without setting a page size of its own; the sales service asks
    // for 20.
    EXPECT_EQ(servico.dadosPorRequisicao(), 200);
    EXPECT_EQ(vendas->dadosPorRequisicao(), 20);
    // A count that is text must raise an error, since reading it as 0 would pass for an empty
    // table.
    base->falhar({{}, "GET", "sangrias/count", false, FalhaFake::status(200, R"({"data":{"value":"três"}})")});
    EXPECT_FALSE(falha([&] { servico.getCountData(); }).isEmpty());
}

TEST_F(SincEntidadeTest, AnAnswerThatBreaksItsShapeNamesThePathAndWhatWasExpected)
{
    // Each answer has status 200, so the body's shape alone is at fault. The patch error names
    // JsonPatchDocument in place of the entity, and -1 is refused although it is an integer,
    // because a count cannot be negative.
    const struct {
        const char* caso;
        const char* metodo;
        const char* caminho;
        const char* corpo;
        std::function<void()> pedir;
        QString erro;
    } casos[] = {
        {"a listing that is no list", "GET", "sangrias", R"({"data":{"id":"a"}})", [&] { servico.getAll(); },
         QStringLiteral("Dados inválidos da sincronização em sangrias, chave \"sangrias\": a resposta deve ser uma lista.")},
        {"a page that is no list", "GET", "sangrias/0/offset/3/limit", R"({"data":null})",
         [&] { servico.getWithOffsetAndLimit(0, 3); },
         QStringLiteral("Dados inválidos da sincronização em sangrias, chave \"sangrias/0/offset/3/limit\": a resposta deve ser "
                        "uma lista.")},
        {"a patch answered with an object", "PATCH", "sangrias", R"({"data":{"id":"a"}})",
         [&] { servico.updatePatch(JsonPatchDocument{{QStringLiteral("a")}, {}}); },
         QStringLiteral("Dados inválidos da sincronização em JsonPatchDocument, chave \"sangrias\": a resposta deve ser uma lista.")},
        {"a negative count", "GET", "sangrias/count", R"({"data":{"value":-1}})", [&] { servico.getCountData(); },
         QStringLiteral("Dados inválidos da sincronização em sangrias, chave \"value\": esperado um número inteiro.")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        base->falhar({{}, c.metodo, c.caminho, false, FalhaFake::status(200, c.corpo)});
        EXPECT_EQ(falha(c.pedir), c.erro);
        // One request per case also shows that a well-delivered answer with a bad body is not
        // asked for again.
        EXPECT_EQ(pedidos(c.metodo, c.caminho), 1u);
    }
}

TEST_F(SincEntidadeTest, APageIsSentInAStableOrderOfCreationWithNeverStoredRowsFirst)
{
    using Carga = EntidadeComCarga<SangriaDto, SangriaTesteContract, SangriaRepositoryLocal>;
    // Each row: its id and its creation minute (none: never stored).
    using Linha = std::pair<const char*, std::optional<int>>;
    // In the fourth case b and d share minute 1, a and c share minute 5, so the result is b, d, a,
    // c: ties keep the order they came in. In the last case b and d have no moment and go ahead of
    // c (1) and a (2).
    const struct {
        const char* caso;
        std::vector<Linha> linhas;
        std::vector<const char*> ordem;
    } casos[] = {
        {"empty", {}, {}},
        {"already in order", {{"a", 1}, {"b", 2}, {"c", 2}}, {"a", "b", "c"}},
        {"newest first", {{"a", 3}, {"b", 2}, {"c", 1}}, {"c", "b", "a"}},
        {"equal moments keep their places", {{"a", 5}, {"b", 1}, {"c", 5}, {"d", 1}}, {"b", "d", "a", "c"}},
        {"never stored go first, in their places", {{"a", 2}, {"b", std::nullopt}, {"c", 1}, {"d", std::nullopt}}, {"b", "d", "c", "a"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        std::vector<SangriaDto> pagina;
        for (const auto& [id, minuto] : c.linhas) {
            SangriaDto s;
            s.base.id = QString::fromLatin1(id);
            if (minuto) s.base.dataHoraCriado = QDateTime(QDate(2024, 3, 5), QTime(9, *minuto));
            // The note repeats the id, so a sort that moved the ids alone would leave notes that
            // no longer match.
            s.observacao = QStringLiteral("linha %1").arg(QString::fromLatin1(id));
            pagina.push_back(s);
        }
        Carga::ordenarPorCriacao(pagina);
        std::vector<QString> ids, observacoes;
        for (const SangriaDto& s : pagina) {
            ids.push_back(s.base.id.value_or(QString()));
            observacoes.push_back(s.observacao.value_or(QString()));
        }
        std::vector<QString> esperados, esperadas;
        for (const char* id : c.ordem) {
            esperados.push_back(QString::fromLatin1(id));
            esperadas.push_back(QStringLiteral("linha %1").arg(QString::fromLatin1(id)));
        }
        EXPECT_EQ(ids, esperados);
        // Whole records move, not only their keys.
        EXPECT_EQ(observacoes, esperadas);
    }
}
