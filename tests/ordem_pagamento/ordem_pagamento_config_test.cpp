/*
 * Tests what lies under the terminal settings page: pairing and unpairing, sending and reading
 * payment orders, writing to the centralised base, and the controller that joins these steps.
 * Calls go over HTTP to a fake service that can be told to fail, and results are checked at both
 * ends, in the requests it received and in the rows stored locally. A planned failure is used up
 * by one call, so a test can see the refusal and then repeat the same call successfully. Pairing
 * and unpairing go to the service first and touch the local row second.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "component_test.h"
#include "modules/ordem_pagamento/controllers/ordem_pagamento_config_controller.h"
#include "modules/ordem_pagamento/services/ordem_pagamento_config_services.h"
#include "ordem_pagamento_test_support.h"
#include "modules/mesas_comandas/services/ordem_pagamento_api_service.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/services/venda_ordem_pagamento_service.h"
#include "shared/api/api_log.h"
#include "shared/repositories/base_centralizada_context.h"

#include <QDirIterator>

using namespace ordem_teste;
using Falha = test_support::FakeOrdemPagamento::Falha;

namespace {

class OrdemPagamentoConfigTest : public OrdemPagamentoTest {
protected:
    void SetUp() override
    {
        OrdemPagamentoTest::SetUp();
        // The first argument is the code a user types; the braces hold the terminal's id at the
        // service, its name and its serial.
        fake->terminal("AB12CD", {31, "Smart 31", "SER-31"});
        fake->terminal("EF34GH", {32, "Smart 32", "SER-32"});
    }
    OrdemPagamentoConfigPosService servico;
    OrdemPagamentoConfigPosRepository repositorio;
};

TEST_F(OrdemPagamentoConfigTest, PairingStoresTheServicesTerminalOnceAndSignsInWhenRefused)
{
    const OrdemPagamentoConfigPosDto pos = servico.vincular(QStringLiteral("AB12CD"));
    EXPECT_EQ(pos.idPos, 31);
    EXPECT_EQ(pos.nome, QStringLiteral("Smart 31"));
    EXPECT_EQ(pos.serial, QStringLiteral("SER-31"));
    // The record carries its id twice and the two must agree; an absent base id would compare as
    // an empty string.
    EXPECT_EQ(pos.id, pos.base.id.value_or(QString()));
    EXPECT_TRUE(pos.base.dataHoraCriado.has_value());
    EXPECT_EQ(terminais(), 1);
    // No token yet: refused once, signed in with the company's identifiers, repeated.
    EXPECT_EQ(fake->autenticacoes(), 1);
    const auto pedidos = fake->http().requests();
    // Guards the index below. The three requests are the refused pairing, the sign-in and the
    // repeated pairing, so index 2 is the one that must carry the body and the new token.
    ASSERT_EQ(pedidos.size(), 3u);
    EXPECT_EQ(pedidos[2].path, "/api/empresa/vincularPOS");
    EXPECT_EQ(pedidos[2].body, R"({"codigoVinculacao":"AB12CD"})");
    EXPECT_EQ(pedidos[2].header("Authorization"), "Bearer op-token-1");

    // The same terminal again: the service pairs it again, this side refuses a second row.
    EXPECT_EQ(falha([&] { servico.vincular(QStringLiteral("AB12CD")); }), QStringLiteral("Este POS já foi cadastrado."));
    EXPECT_EQ(terminais(), 1);
    // The second pairing reached the service too, yet the terminal is listed there once.
    EXPECT_EQ(fake->pareados(), (std::vector<long long>{31}));

    // A token the service stopped taking: one new sign-in, one repeat.
    fake->revogarTokens();
    EXPECT_EQ(servico.vincular(QStringLiteral("EF34GH")).idPos, 32);
    EXPECT_EQ(fake->autenticacoes(), 2);
    EXPECT_EQ(terminais(), 2);
}

TEST_F(OrdemPagamentoConfigTest, AnswersThatCannotBeReadOrFailStoreNothing)
{
    struct Caso {
        const char* nome;
        std::optional<Falha> falha;
        QString codigo;
        QString mensagem;  // empty: any Portuguese text
    };
    const Caso casos[] = {
        {"código desconhecido", std::nullopt, QStringLiteral("ZZ99ZZ"), QStringLiteral("Código de vinculação inválido ou expirado.")},
        {"sem pos", Falha::semPos, QStringLiteral("AB12CD"), QStringLiteral("Resposta inválida do serviço de ordens de pagamento: campo \"pos\".")},
        {"pos.id em texto", Falha::posMalTipado, QStringLiteral("AB12CD"),
         QStringLiteral("Resposta inválida do serviço de ordens de pagamento: campo \"pos.id\".")},
        {"erro 500", Falha::erro500, QStringLiteral("AB12CD"), QStringLiteral("Erro interno no servidor.")},
        {"json malformado", Falha::jsonMalformado, QStringLiteral("AB12CD"), {}},
        {"conexão cortada", Falha::cortar, QStringLiteral("AB12CD"), {}},
    };
    // Starts without a token. The first case plans no failure, so the refusal and sign-in fall to
    // it, and the later cases meet their planned failure with a token in place.
    OrdemPagamentoApi::setToken(QString());
    for (const Caso& c : casos) {
        if (c.falha) fake->falhar("POST", "empresa/vincularPOS", *c.falha);
        const QString texto = falha([&] { servico.vincular(c.codigo); });
        if (c.mensagem.isEmpty()) {
            EXPECT_FALSE(texto.isEmpty()) << c.nome;
            // The library's own English never reaches the user.
            for (const char* ingles : {"parse", "error", "Error", "unexpected", "Connection"})
                EXPECT_FALSE(texto.contains(QLatin1String(ingles))) << c.nome << ": " << texto.toStdString();
        } else {
            EXPECT_EQ(texto, c.mensagem) << c.nome;
        }
        // Counting with false includes deleted rows, so 0 also rules out a row that was stored and
        // then marked as deleted.
        EXPECT_EQ(terminais(false), 0) << c.nome;
    }
}

TEST_F(OrdemPagamentoConfigTest, UnpairingCallsTheServiceFirstAndOnlyThenDeletesTheRow)
{
    const OrdemPagamentoConfigPosDto pos = servico.vincular(QStringLiteral("AB12CD"));
    fake->falhar("POST", "empresa/desvincularPOS", Falha::erro500);
    EXPECT_FALSE(falha([&] { servico.desvincular(pos); }).isEmpty());
    // The service refused, so the local row must stay. If it were deleted first, the terminal
    // would remain paired at the service with nothing here to unpair it by.
    EXPECT_EQ(terminais(), 1);
    EXPECT_TRUE(repositorio.existsByIdPos(31));

    servico.desvincular(pos);
    // One entry after two attempts: the failed one is not listed.
    EXPECT_EQ(fake->desvinculacoes(), (std::vector<long long>{31}));
    EXPECT_EQ(fake->http().lastRequest().body, R"({"idPOS":31})");
    EXPECT_EQ(terminais(), 0);
    // Unpairing marks the row as deleted, so it leaves the default count but is still counted with
    // false. The lookups by id and by serial below ignore such rows.
    EXPECT_EQ(terminais(false), 1);
    // Unpaired here, it can be paired again: a new row; the old one stays deleted.
    EXPECT_FALSE(repositorio.existsByIdPos(31));
    EXPECT_FALSE(servico.getBySerial(QStringLiteral("SER-31")).has_value());
    const OrdemPagamentoConfigPosDto outra = servico.vincular(QStringLiteral("AB12CD"));
    EXPECT_NE(outra.id, pos.id);
    EXPECT_EQ(terminais(false), 2);
    ASSERT_TRUE(servico.getBySerial(QStringLiteral("SER-31")).has_value());
    // Two rows carry this serial now, one deleted and one current, and the lookup must return the
    // current one.
    EXPECT_EQ(servico.getBySerial(QStringLiteral("SER-31"))->id, outra.id);
    EXPECT_FALSE(servico.getBySerial(QStringLiteral("SER-99")).has_value());
    EXPECT_FALSE(repositorio.existsByIdPos(99));
    // Unpairing is repeatable at the service.
    servico.desvincular(outra);
    EXPECT_EQ(fake->desvinculacoes(), (std::vector<long long>{31, 31}));
}

// An order's life at the service: posted for a paired terminal, read back pending, paid by the
// terminal (one payment cancelled there), withdrawn; answers without "id" or past the time-out fail.
TEST_F(OrdemPagamentoConfigTest, AnOrderIsPostedReadBackPaidAndWithdrawn)
{
    const OrdemPagamentoConfigPosDto pos = servico.vincular(QStringLiteral("AB12CD"));
    VendaDto venda;
    venda.valorTotal = 42.5;
    OrdemPagamentoApiService envio(nullptr);
    // Planned for one call: the answer without an "id" makes the first send fail, and the same
    // send repeated below succeeds.
    fake->falhar("POST", "ordemPagamento", Falha::semId);
    EXPECT_EQ(falha([&] { envio.enviarOrdemPagamento(venda, pos); }),
              QStringLiteral("Resposta inválida do serviço de ordens de pagamento: campo \"id\"."));
    const int numero = envio.enviarOrdemPagamento(venda, pos);
    // Google Test evaluates the streamed part just when the check fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(fake->recusas().empty()) << fake->recusas().front();

    const VendaOrdemPagamentoService leitura(nullptr, 400);
    const OrdemPagamentoDto pendente = leitura.buscarOrdensPagamentoApi(numero);
    EXPECT_EQ(pendente.id, numero);
    EXPECT_EQ(pendente.idPOS, 31);
    EXPECT_EQ(pendente.total, 42.5);
    EXPECT_EQ(pendente.serialPOS, QStringLiteral("SER-31"));
    EXPECT_FALSE(pendente.dataHoraFinalizada);
    EXPECT_TRUE(pendente.pagamentos.empty());

    using F = test_support::FakeOrdemPagamento;
    // The true at the end marks the first payment as cancelled. The second covers the order's
    // total of 42.5, and its 3 and 4 are read back below as instalments by the issuer and a count
    // of 4.
    fake->pagar(numero, "[" + F::pagamentoCartao("Cartão de débito", 12.5, 1, 1, "N1", "A1", "D-1", "Stone", true) + "," +
                            F::pagamentoCartao("Cartão de crédito", 42.5, 3, 4, "N2", "A2", "D-1", "Cielo") + "]");
    const OrdemPagamentoDto paga = leitura.buscarOrdensPagamentoApi(numero);
    ASSERT_TRUE(paga.dataHoraFinalizada);
    // The cancelled payment is returned along with the good one; a caller tells them apart by
    // dataHoraCancelamento, so the payments must not simply be added up: here 12.5 and 42.5 would
    // give 55 for an order of 42.5.
    ASSERT_EQ(paga.pagamentos.size(), 2u);
    EXPECT_TRUE(paga.pagamentos[0].dataHoraCancelamento);
    EXPECT_FALSE(paga.pagamentos[1].dataHoraCancelamento);
    ASSERT_TRUE(paga.pagamentos[1].transacao);
    EXPECT_EQ(paga.pagamentos[1].transacao->tipoParcelamento, posquin::EnumTipoParcelamentoPos::parceladoEmissor);
    EXPECT_EQ(paga.pagamentos[1].transacao->parcelas, 4);
    EXPECT_EQ(paga.pagamentos[1].transacao->nsu, QStringLiteral("N2"));

    // Slower than the client waits: its time-out, in Portuguese.
    fake->falhar("GET", "ordemPagamento", Falha::atrasar, std::chrono::milliseconds(1200));
    const QString tempo = falha([&] { leitura.buscarOrdensPagamentoApi(numero); });
    EXPECT_FALSE(tempo.isEmpty());
    EXPECT_FALSE(tempo.contains(QStringLiteral("timeout"), Qt::CaseInsensitive)) << tempo.toStdString();

    leitura.removerOrdemPagamentoApi(numero);
    EXPECT_TRUE(fake->retirada(numero));
    // A withdrawn order does not come back as an empty record: reading it again fails with a
    // message.
    EXPECT_EQ(falha([&] { leitura.buscarOrdensPagamentoApi(numero); }), QStringLiteral("Não encontrado"));
}

// The service's token and an order's customer never reach a log, also when calls fail.
TEST_F(OrdemPagamentoConfigTest, NeitherTheTokenNorTheCustomerReachesALog)
{
    QStringList registrado;
    // setSink() hands back the previous sink. The new one writes to a local list by reference, so
    // the old one must be restored before that list goes out of scope.
    auto anterior = ApiLog::setSink([&](const QString& t) { registrado.append(t); });
    const OrdemPagamentoConfigPosDto pos = servico.vincular(QStringLiteral("AB12CD"));
    VendaDto venda;
    venda.valorTotal = 30;
    VendaClienteDto cliente;
    cliente.nomeCliente = QStringLiteral("Maria Sigilosa");
    cliente.cpfCliente = QStringLiteral("52998224725");
    cliente.foneCliente = QStringLiteral("(48) 99999-1234");
    venda.cliente = cliente;
    for (Falha f : {Falha::erro500, Falha::semId, Falha::nao401}) {
        fake->falhar("POST", "ordemPagamento", f);
        // A refused token leads to a new sign-in and a repeat, so a second failure is queued for
        // the repeat. Without it the repeated send would succeed and the check for a message would
        // fail.
        if (f == Falha::nao401) fake->falhar("POST", "ordemPagamento", Falha::erro500);
        EXPECT_FALSE(falha([&] { OrdemPagamentoApiService(nullptr).enviarOrdemPagamento(venda, pos); }).isEmpty());
    }
    ApiLog::setSink(anterior);
    // One sign-in belongs to the pairing and at least one more to the refused token, so the log is
    // examined after both.
    EXPECT_GE(fake->autenticacoes(), 2);
    QString tudo = registrado.join(QLatin1Char('\n'));
    // Text files under the work directory are searched along with the lines caught by the sink.
    QDirIterator arquivos(workDir(), QDir::Files, QDirIterator::Subdirectories);
    while (arquivos.hasNext()) {
        QFile f(arquivos.next());
        if (f.fileName().endsWith(QStringLiteral(".txt")) && f.open(QIODevice::ReadOnly)) tudo += QString::fromUtf8(f.readAll());
    }
    // An empty log would pass the search below without proving anything.
    EXPECT_FALSE(registrado.isEmpty());
    for (const char* segredo : {"op-token-", "Maria Sigilosa", "52998224725", "99999-1234"})
        EXPECT_FALSE(tudo.contains(QLatin1String(segredo))) << segredo << "\n" << tudo.toStdString();
}

// The centralised base as the terminals' service sees it: what it was sent, what it answers.
class NuvemGravada : public IOrdemPagamentoConfigPosSincService {
public:
    std::vector<std::pair<std::string, OrdemPagamentoConfigPosDto>> enviados;
    bool falhar = false;
    OrdemPagamentoConfigPosDto post(const OrdemPagamentoConfigPosDto& r) override { return responder("post", r); }
    OrdemPagamentoConfigPosDto put(const OrdemPagamentoConfigPosDto& r) override { return responder("put", r); }

private:
    OrdemPagamentoConfigPosDto responder(const char* metodo, const OrdemPagamentoConfigPosDto& r)
    {
        // Recorded before the failure is thrown, so refused calls appear in enviados too, and the
        // indexes used in the test count them.
        enviados.emplace_back(metodo, r);
        if (falhar) throw AppException(QStringLiteral("Não foi possível se comunicar com o servidor."));
        OrdemPagamentoConfigPosDto resposta = r;
        // The answer differs from the request in this fixed time, which lets the test see that the
        // local row is written from the answer.
        resposta.base.dataHoraUltimaAlteracao = QDateTime(QDate(2026, 12, 17), QTime(12, 0));
        return resposta;
    }
};

// Once installed as the context, it reports the centralised base as active, which makes the
// service send a record to the cloud before storing it here.
class BaseAtiva : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return QStringLiteral("dispositivo-1"); }
};

TEST_F(OrdemPagamentoConfigTest, WithTheBaseActiveTheCloudIsWrittenFirstAndAFailureWritesNothingHere)
{
    auto nuvem = std::make_shared<NuvemGravada>();
    OrdemPagamentoConfigPosService naNuvem(std::make_shared<OrdemPagamentoConfigPosRepository>(), nuvem);
    BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());

    nuvem->falhar = true;
    EXPECT_EQ(falha([&] { naNuvem.vincular(QStringLiteral("AB12CD")); }), QStringLiteral("Não foi possível se comunicar com o servidor."));
    EXPECT_EQ(terminais(false), 0);
    EXPECT_EQ(fake->pareados(), (std::vector<long long>{31}));  // paired at the service all the same

    nuvem->falhar = false;
    OrdemPagamentoConfigPosDto pos = naNuvem.vincular(QStringLiteral("AB12CD"));
    // Two entries: the refused attempt at index 0 and the accepted one at index 1.
    ASSERT_EQ(nuvem->enviados.size(), 2u);
    EXPECT_EQ(nuvem->enviados[1].first, "post");
    EXPECT_EQ(nuvem->enviados[1].second.idPos, 31);
    // This is the time set by responder(), so the row holds the cloud's version of the record and
    // not the one that was sent.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT data_hora_ultima_alteracao FROM config_ordem_pagamento_pos")).toString(),
              QStringLiteral("2026-12-17T12:00:00.000"));

    pos.nome = QStringLiteral("Caixa 2");
    // The record exists already, so it goes as a put, where pairing sent a post.
    naNuvem.salvar(pos);
    EXPECT_EQ(nuvem->enviados.back().first, "put");

    // Deleting goes as a put of the stamped record; refused there, the row stays here.
    nuvem->falhar = true;
    EXPECT_FALSE(falha([&] { naNuvem.desvincular(pos); }).isEmpty());
    EXPECT_EQ(terminais(), 1);
    EXPECT_EQ(nuvem->enviados.back().first, "put");
    EXPECT_TRUE(nuvem->enviados.back().second.base.dataHoraDeletado.has_value());
    nuvem->falhar = false;
    // The whole unpairing is repeated with the same record; that works because the payment service
    // accepts a second unpairing of the same terminal.
    naNuvem.desvincular(pos);
    EXPECT_EQ(terminais(), 0);
}

// ---- the controller, with the naming dialog's answers given ----

class OrdemPagamentoControllerTest : public OrdemPagamentoConfigTest {
protected:
    // Builds a controller on the real services, with the naming dialog replaced by a function. The
    // function reads nome when it is called, so a test changes the answer between calls, and
    // nullopt means no answer. In vistos it notes how many terminals were already paired and which
    // name was proposed.
    std::shared_ptr<OrdemPagamentoConfigController> controller()
    {
        OrdemPagamentoConfigController::Dependencias d;
        d.config = std::make_shared<OrdemPagamentoConfigService>();
        d.pos = std::make_shared<OrdemPagamentoConfigPosService>();
        // This is a coroutine, and its captured this lives in the function object rather than in
        // the running coroutine, so the object must stay alive until the call ends.
        d.nomear = [this](QWidget*, OrdemPagamentoConfigController::Dispositivos pareados,
                          std::shared_ptr<IDispositivoPOSVinculado> novo) -> QCoro::Task<std::optional<QString>> {
            vistos.push_back(QStringLiteral("%1 pareados, proposto %2").arg(pareados.size()).arg(novo->nomeDispositivo()));
            co_return nome;
        };
        return std::make_shared<OrdemPagamentoConfigController>(std::move(d));
    }
    // Waits up to 10000 ms and rethrows the task's exception, which is what lets EXPECT_THROW see
    // a failed load. ASSERT_TRUE leaves just this function, so after a time-out the calling test
    // goes on.
    void rodar(QCoro::Task<void> t)
    {
        auto out = startTask(std::move(t));
        ASSERT_TRUE(waitUntil([&] { return out->done; }, 10000));
        if (out->error) std::rethrow_exception(out->error);
    }
    std::optional<QString> nome;
    QStringList vistos;
    QWidget host;
};

TEST_F(OrdemPagamentoControllerTest, PairingNamesTheTerminalOrLeavesItUnderTheServicesNameUntilTheNextLoad)
{
    OrdemPagamentoConfigDto config;
    // The product is 5150000000000, far above the 32-bit limit of 2147483647; the LL suffix makes
    // the multiplication itself 64-bit.
    config.idEmpresa = 5150LL * 1000000000LL;  // 64-bit
    OrdemPagamentoConfigService().saveOrUpdate(config);
    auto c = controller();
    rodar(c->load());
    EXPECT_EQ(c->store.peek().idEmpresa, 5150LL * 1000000000LL);
    EXPECT_TRUE(c->possVinculados.peek().empty());
    EXPECT_FALSE(c->canDelete());

    nome = QStringLiteral("Caixa 2");
    rodar(c->vincularPOS(&host, QStringLiteral("AB12CD")));
    ASSERT_EQ(c->possVinculados.peek().size(), 1u);
    EXPECT_EQ(c->possVinculados.peek()[0].nome, QStringLiteral("Caixa 2"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT nome FROM config_ordem_pagamento_pos")).toString(), QStringLiteral("Caixa 2"));
    // The count is 0 because the new terminal is passed separately from those already paired. The
    // next pairing reports 1 for the same reason.
    EXPECT_EQ(vistos.last(), QStringLiteral("0 pareados, proposto Smart 31"));

    // A name of blanks is none: stored under the service's name, on the list only after a load.
    nome = QStringLiteral("   ");
    rodar(c->vincularPOS(&host, QStringLiteral("EF34GH")));
    EXPECT_EQ(vistos.last(), QStringLiteral("1 pareados, proposto Smart 32"));
    EXPECT_EQ(c->possVinculados.peek().size(), 1u);
    EXPECT_EQ(terminais(), 2);
    rodar(c->load());
    ASSERT_EQ(c->possVinculados.peek().size(), 2u);
    EXPECT_EQ(c->possVinculados.peek()[1].nome, QStringLiteral("Smart 32"));

    // Unpairing removes the row from the list without a load.
    rodar(c->desvincularPOS(&host, c->possVinculados.peek()[0]));
    ASSERT_EQ(c->possVinculados.peek().size(), 1u);
    EXPECT_EQ(c->possVinculados.peek()[0].nome, QStringLiteral("Smart 32"));
    EXPECT_EQ(terminais(), 1);
}

TEST_F(OrdemPagamentoControllerTest, LoadingClearsItsFlagsAlsoWhenItFails)
{
    auto c = controller();
    c->formChanged = true;
    // With the table gone the load has to fail. Both flags must still end up false, or code that
    // polls isLoading, as the page test's abrir() does, would not see the load end.
    db().execute(QStringLiteral("DROP TABLE config_ordem_pagamento_pos"));
    EXPECT_THROW(rodar(c->load()), std::exception);
    EXPECT_FALSE(c->isLoading.peek());
    EXPECT_FALSE(c->formChanged.peek());
}

}  // namespace
