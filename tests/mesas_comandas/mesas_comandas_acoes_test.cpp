/*
 * Drives the user actions of a grid of tables, tabs and walk-in attendances through its
 * controller, with real services and local repositories over the fixture's SQL rows, and fakes for
 * the screen, the printer and the payment-order service. SetUp inserts the rows, wires the
 * services and loads the controller last, so the cards mirror what was seeded. A test queues the
 * answers of the fake screen, awaits a controller task through a blocking helper, then compares
 * what the screen recorded, the stores behind the cards and the stored rows. Configuration and
 * operator are read through callbacks, so a test can change them after the controller exists.
 */
#include "mesas_comandas_fixture.h"

#include <deque>

#include <qcoro/qcorotask.h>

#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/repositories/comanda_config_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/submodules/comanda_config/services/comanda_config_service.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/repositories/mesa_config_repository_local.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/services/mesa_config_service.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/stores/mesa_config_store.h"
#include "modules/administrativo/config_taxa_servico/repositories/taxa_servico_repository_local.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/mesas_comandas/controllers/mesas_comandas_controller.h"
#include "modules/mesas_comandas/repositories/mesa_comanda_repository.h"
#include "modules/mesas_comandas/services/mesa_comanda_service.h"
#include "modules/mesas_comandas/services/ordem_pagamento_api_service.h"
#include "modules/mesas_comandas/stores/mesa_comanda_store.h"
#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/repositories/venda_atendimento_repository.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/services/venda_atendimento_service.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/stores/venda_ordem_pagamento_store.h"
#include "shared/comprovante/comprovante_service.h"
#include "venda_test_support.h"

using namespace mesas_comandas_test;

namespace {

// Lets a plain test body run a coroutine to its end and get its result as from an ordinary call.
// An exception is caught inside the wrapping coroutine, carried out in a local and thrown again
// here, so that erro(...) around the call can turn it into the message being compared.
template <typename T>
T aguardarGrade(QCoro::Task<T>&& t)
{
    std::exception_ptr erro;
    // std::optional<void> does not exist, so a bool takes its place when the task yields nothing;
    // that flag is set but not returned.
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> valor;
    // The lambda captures nothing and receives all it needs as parameters, so the task is moved
    // into the coroutine frame. The two reference parameters stay valid because waitFor does not
    // return before the coroutine has finished, and both locals live in this function.
    QCoro::waitFor([](QCoro::Task<T> tarefa, std::exception_ptr& e, auto& v) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(tarefa);
                v = true;
            } else {
                v = co_await std::move(tarefa);
            }
        } catch (...) {
            e = std::current_exception();
        }
    }(std::move(t), erro, valor));
    // Must come before the return: after a failure the optional is still empty, and dereferencing
    // it would be undefined behaviour.
    if (erro) std::rethrow_exception(erro);
    if constexpr (!std::is_void_v<T>) return std::move(*valor);
}

// The screen as the actions see it: every dialog answered from a queue, every page recorded.
class UiGradeFalsa : public IMesasComandasUi {
public:
    // The arguments of one abrirPdv call. Holding the shared pointer keeps the sale store alive,
    // so a test can inspect it after the action has ended.
    struct Aberta {
        std::shared_ptr<VendaStore> venda;
        // Empty when the action passed no status, as for a configured tab that has no attendance
        // yet; a free table passes livre instead.
        std::optional<EnumStatusMesaComanda> status;
        bool informarStatus;
    };
    QStringList progresso;
    QStringList perguntas;
    // Taken from the front, one per question, so answers are queued in the order the questions
    // come: {true, false} accepts the first and declines the second. An answer left unused would
    // be given to the next action.
    std::deque<bool> respostas;  // empty: yes
    // The identifier typed for a walk-in. An empty one stands for leaving the dialog, after which
    // no attendance is created.
    QString avulso;
    std::vector<Aberta> abertas;
    int menusFechados = 0;
    int finalizarAberto = 0;
    QStringList falhasImpressao;
    // When true, a print failure is followed at once by one call of the retry callback; set to
    // false, the failure is just recorded.
    bool tentarDeNovo = true;
    // Optional hook that runs inside abrirPdv, after the opening is recorded and before the
    // controller resumes. It is tested before the call because calling an empty std::function
    // throws.
    std::function<void()> duranteOPdv;

    QCoro::Task<void> emProgresso(QString mensagem, std::function<QCoro::Task<void>()> operacao) override
    {
        progresso << mensagem;
        // Awaited here, after the message is recorded, so an operation that throws still leaves
        // its message behind and the exception goes on to the controller.
        co_await operacao();
    }
    QCoro::Task<bool> confirmar(QString titulo, QString texto, QString botao) override
    {
        // Title, text and button are joined with a bar so that one comparison covers the whole
        // dialog, as in "Reabrir conta|A conta está em fechamento. Deseja reabrir a conta?|Reabrir
        // conta".
        perguntas << titulo + QStringLiteral("|") + texto + QStringLiteral("|") + botao;
        if (respostas.empty()) co_return true;
        const bool r = respostas.front();
        respostas.pop_front();
        co_return r;
    }
    QCoro::Task<std::optional<OrdemPagamentoConfigPosDto>> escolherTerminal(std::vector<OrdemPagamentoConfigPosDto>) override
    {
        // No terminal is chosen, which agrees with the empty terminal list handed to the service
        // in SetUp.
        co_return std::nullopt;
    }
    QCoro::Task<QString> pedirAtendimentoAvulso(std::vector<std::shared_ptr<MesaComandaStore>>) override { co_return avulso; }
    void fecharMenuLateral() override { ++menusFechados; }
    QCoro::Task<void> abrirPdv(std::shared_ptr<VendaStore> venda, std::optional<EnumStatusMesaComanda> status, bool informarStatus) override
    {
        abertas.push_back({std::move(venda), status, informarStatus});
        if (duranteOPdv) duranteOPdv();
        co_return;
    }
    QCoro::Task<void> abrirFinalizarComandas() override
    {
        ++finalizarAberto;
        co_return;
    }
    QCoro::Task<void> falhaImpressao(std::exception_ptr erro, std::function<QCoro::Task<void>()> tentarNovamente) override
    {
        // An exception_ptr can be read only by throwing it again. Just std::exception and its
        // subclasses are caught, so anything else would leave this coroutine and reach the code
        // awaiting it.
        try {
            std::rethrow_exception(erro);
        } catch (const std::exception& e) {
            falhasImpressao << QString::fromUtf8(e.what());
        }
        // The retry is awaited as part of this call, so by the time the failure handler ends the
        // second attempt has ended too, and a test can check the result straight away.
        if (tentarDeNovo) co_await tentarNovamente();
    }
};

// The printer fails the first time it is asked, then prints.
class ComprovanteFalhaUmaVez : public ComprovanteService {
public:
    // The base class gets null for its four collaborators. That is enough here because the
    // override below replaces the printing of the check and uses none of them.
    ComprovanteFalhaUmaVez() : ComprovanteService(nullptr, nullptr, nullptr, nullptr) {}
    // Counts attempts, while impressas lists successes: one failure and one retry give 2 calls and
    // a single printed sale.
    int chamadas = 0;
    QStringList impressas;
    QCoro::Task<void> imprimirConferencia(VendaDto venda, std::optional<NotaFiscalDto>, bool) override
    {
        // The counter is raised before the comparison, so call 1 throws and call 2 goes on. As
        // this is a coroutine, the exception is kept in the task and surfaces where the task is
        // awaited.
        if (++chamadas == 1) throw AppException(QStringLiteral("Impressora desligada."));
        impressas << venda.base.id.value_or(QString());
        co_return;
    }
};

// The payment-order service refuses every cancellation.
class OrdensForaDoArGrade : public IOrdemPagamentoApiService {
public:
    // Both methods are plain functions and throw during the call itself; the message is the one
    // the reopening test expects to see come out of the controller.
    int enviarOrdemPagamento(const VendaDto&, const OrdemPagamentoConfigPosDto&) override { throw AppException(QStringLiteral("Sem conexão.")); }
    void cancelarOrdemPagamento(int) override { throw AppException(QStringLiteral("Sem conexão.")); }
};

// Tables 1, 2 (open), 7 and 9 (blocked); tabs 5 (open) and 6; walk-in #B; a 10 % fee configured.
class MesasComandasAcoesTest : public MesasComandasTest {
protected:
    void SetUp() override
    {
        MesasComandasTest::SetUp();
        // Versions start at 1, which is why the blocking test expects 2 after one change. Only m9
        // is inserted with bloqueada = 1.
        for (const auto& [id, numero, bloqueada] : std::vector<std::tuple<const char*, int, int>>{{"m1", 1, 0}, {"m2", 2, 0}, {"m7", 7, 0}, {"m9", 9, 1}})
            db().execute(QStringLiteral("INSERT INTO mesa_config (id_mesa_config, numero, bloqueada, versao, data_hora_criado) VALUES (?, ?, ?, 1, '2026-03-01T08:00:00')"),
                         {QString::fromLatin1(id), numero, bloqueada});
        db().execute(QStringLiteral("INSERT INTO comanda_config (id_comanda_config, numero) VALUES ('c5', 5), ('c6', 6)"));
        // The one configured fee, which a newly created attendance sale picks up. The sales
        // inserted below get no fee row, so table 2 has nothing to print until a test adds one.
        db().execute(QStringLiteral("INSERT INTO taxa_servico (id_taxa_servico, nome, tipo, valor, obrigatoria) VALUES ('t1', 'Serviço', 1, 10, 0)"));
        abrir("a2", "2", QStringLiteral("m2"), {}, 12.5);
        abrir("a5", "5", {}, QStringLiteral("c5"));
        // Neither a table nor a tab is linked, so this attendance stands by its identifier alone.
        abrir("aB", "#B");
        // Has to be in place before the load() at the end of SetUp, which reads it.
        config.habilitado = true;
        config.tipoAtendimento = EnumTipoAtendimentoConfig::mesas;

        VendaService::Dependencias vd;
        vd.repository = std::make_shared<VendaRepositoryLocal>();
        vd.contas = std::make_shared<ContaPagarReceberService>();
        auto vendas = std::make_shared<VendaService>(std::move(vd));
        // The same instance goes to the grid service and, further down, to the controller, so a
        // local pointer is kept before the dependencies are moved away.
        auto atendimentos = std::make_shared<VendaAtendimentoService>(std::make_shared<VendaAtendimentoRepository>(), nullptr,
                                                                      std::make_shared<TaxaServicoRepositoryLocal>());
        MesaComandaService::Dependencias d;
        d.repository = std::make_shared<MesaComandaRepository>();
        // Hands out a copy of the fixture's current config at each call, so a mode changed by a
        // test is seen at the next load without building the service again.
        d.configMesasComandas = [this] { return std::optional(config); };
        d.vendaRepository = std::make_shared<VendaRepositoryLocal>();
        d.vendaService = vendas;
        d.mesaConfigRepository = std::make_shared<MesaConfigRepositoryLocal>();
        d.mesaConfigService = std::make_shared<MesaConfigService>(d.mesaConfigRepository, nullptr);
        d.vendaAtendimentoService = atendimentos;
        d.terminais = [] { return std::vector<OrdemPagamentoConfigPosDto>{}; };
        // Reached only when a pending payment order has to be cancelled, which the test on
        // reopening a bill uses to make that step fail.
        d.ordemPagamentoApi = std::make_shared<OrdensForaDoArGrade>();
        auto service = std::make_shared<MesaComandaService>(std::move(d));

        MesasComandasController::Dependencias c;
        c.service = service;
        c.vendaAtendimentoService = atendimentos;
        c.comandaConfigService = std::make_shared<ComandaConfigService>(std::make_shared<ComandaConfigRepositoryLocal>(), nullptr);
        c.comprovantes = impressora;
        c.configComprovantes = std::make_shared<ConfigComprovantesService>(std::make_shared<ConfigComprovantesRepositoryLocal>());
        c.configMesasComandas = [this] { return std::optional(config); };
        // An empty optional means that no operator is set, a case the controller treats as allowed
        // to close several tabs.
        c.operador = [this] { return operador; };
        // No record streams are given, so in these tests the cards change through load(), the
        // actions and the tests' own setters.
        c.vendasSalvas = nullptr;
        c.mesasSalvas = nullptr;
        c.atendimentosSalvos = nullptr;
        controller = std::make_unique<MesasComandasController>(std::move(c));
        // The controller is given the address of the fixture's fake, which therefore has to
        // outlive it; the order of the members below sees to that.
        controller->setUi(&ui);
        controller->load();
    }

    // Stores an open sale and its attendance. The sale id is the attendance id with a "v" in
    // front, so "a2" gives sale "va2". The amount goes into four totals (gross items, net items,
    // net total, total), while discounts, receipts and change stay 0. No finishing date is
    // written, which keeps the sale open, and tipo_venda 3 is the kind that opening accepts.
    void abrir(const char* id, const char* identificador, const QVariant& idMesa = {}, const QVariant& idComanda = {}, double valor = 0)
    {
        const QString idVenda = QStringLiteral("v") + QString::fromLatin1(id);
        db().execute(QStringLiteral("INSERT INTO venda (id_venda, data_hora_criado, codigo_venda, codigo_dispositivo, id_dispositivo, "
                                    "valor_total_bruto_itens, valor_total_complementos_itens, valor_total_desconto_reais_itens, "
                                    "valor_total_liquido_itens, desconto_percentual, desconto_reais, informado_desconto_percentual_ou_reais, "
                                    "valor_total_liquido, valor_total_liquido_recebimentos, valor_total, valor_pago, valor_troco, tipo_venda, "
                                    "versao) VALUES (?, '2026-03-06T18:00:00', ?, 9, 'outro', ?, 0, 0, ?, 0, 0, 0, ?, 0, ?, 0, 0, 3, 1)"),
                     {idVenda, ++codigo_, valor, valor, valor, valor});
        // Written after the sale because it refers to the sale's id. em_fechamento starts at 0, so
        // the bill is not in closing.
        db().execute(QStringLiteral("INSERT INTO venda_atendimento (id_venda_atendimento, data_hora_criado, id_venda, id_mesa_config, "
                                    "id_comanda_config, identificador, em_fechamento, versao) VALUES (?, '2026-03-06T18:00:00', ?, ?, ?, ?, 0, 1)"),
                     {QString::fromLatin1(id), idVenda, idMesa, idComanda, QString::fromLatin1(identificador)});
    }
    // Searches the cards of the moment and gives nullptr when none has that identifier. A load
    // replaces the cards, so after a reload the entry has to be looked up again; a pointer kept
    // from before belongs to the old grid.
    std::shared_ptr<MesaComandaStore> entrada(const QString& identificador) const
    {
        for (const auto& e : controller->mesasComandas.items())
            if (e->identificador() == identificador) return e;
        return nullptr;
    }
    // Changing the config alone leaves the grid as it was; the reload is what swaps the table
    // cards for tab cards. Entries fetched earlier are stale afterwards.
    void modoComandas()
    {
        config.tipoAtendimento = EnumTipoAtendimentoConfig::comandas;
        controller->load();
    }
    // Types a text into the search and returns the refusal message, or an empty string when the
    // opening went through.
    QString abrirTexto(const QString& texto) { return erro([&] { aguardarGrade(controller->buscarMesaComandaOuAtendimentoAvulso(texto)); }); }

    venda_test::TimersManuais relogio;
    ConfigMesasComandasDto config;
    std::optional<OperadorDto> operador;
    std::shared_ptr<ComprovanteFalhaUmaVez> impressora = std::make_shared<ComprovanteFalhaUmaVez>();
    UiGradeFalsa ui;
    // Declared after the fake screen, the config and the operator it refers to. Members are
    // destroyed in reverse order, so the controller goes first and does not outlive them.
    std::unique_ptr<MesasComandasController> controller;

private:
    int codigo_ = 0;
};

}  // namespace

// Opening turns the typed text into a card, loads or creates its sale under a progress message,
// and hands sale, status and flag to the page. " 002 " loses its spaces and leading zeros, so it
// reaches table 2 and the stored sale va2.
TEST_F(MesasComandasAcoesTest, OpeningFindsTheEntryByTrimmedNumberAndPassesItsStatus)
{
    EXPECT_EQ(abrirTexto(QStringLiteral(" 002 ")), QString());
    // An ASSERT, because the lines below index the list and would read past its end if nothing had
    // been opened.
    ASSERT_EQ(ui.abertas.size(), 1u);
    EXPECT_EQ(ui.progresso, QStringList{QStringLiteral("Carregando atendimento...")});
    EXPECT_EQ(ui.abertas[0].venda->base.peek().id, QStringLiteral("va2"));
    EXPECT_EQ(ui.abertas[0].status, EnumStatusMesaComanda::ocupada);
    EXPECT_TRUE(ui.abertas[0].informarStatus);

    // A free table gets a new attendance sale with the configured fees.
    EXPECT_EQ(abrirTexto(QStringLiteral("7")), QString());
    const auto& nova = ui.abertas[1];
    // The seeded sales carry a creation date in their rows; this one has just been built for table
    // 7 and has none.
    EXPECT_FALSE(nova.venda->dataHoraCriado.peek());
    EXPECT_EQ(nova.venda->atendimento.peek()->idMesa, QStringLiteral("m7"));
    EXPECT_EQ(nova.venda->atendimento.peek()->identificador.peek(), QStringLiteral("7"));
    // This is the fee t1 from SetUp.
    EXPECT_EQ(nova.venda->taxasServico.peek()->items().size(), 1u);
    EXPECT_EQ(nova.status, EnumStatusMesaComanda::livre);

    // A walk-in is opened through its card only.
    EXPECT_EQ(abrirTexto(QStringLiteral("#b")), QString());
    // Typed in lower case and still matched to "#B", so the comparison ignores case. Index 2 is
    // the third opening of this test.
    EXPECT_EQ(ui.abertas[2].status, EnumStatusMesaComanda::atendimentoAvulso);
}

TEST_F(MesasComandasAcoesTest, OpeningRefusalsInBothModesReloadTheGrid)
{
    // The grid was loaded before this deletion, so the card of table 2 still shows sale va2.
    // Opening it has to notice that the sale is gone.
    db().execute(QStringLiteral("UPDATE venda SET data_hora_deletado = '2026-03-06T19:00:00' WHERE id_venda = 'va2'"));
    // Three different reasons to refuse: a card whose sale has vanished, a table stored as
    // blocked, and a number that no table has.
    const std::vector<std::pair<QString, QString>> mesas{
        {QStringLiteral("2"), QStringLiteral("Atendimento não encontrado.")},
        {QStringLiteral("9"), QStringLiteral("Não é possível acessar uma mesa bloqueada.")},
        {QStringLiteral("44"), QStringLiteral("Mesa não encontrada.")},
    };
    for (const auto& [texto, mensagem] : mesas) EXPECT_EQ(abrirTexto(texto), mensagem) << texto.toStdString();
    EXPECT_TRUE(ui.abertas.empty());
    // The entry is looked up afresh, since the reload after a refusal built new cards; the deleted
    // sale is no longer on it.
    EXPECT_FALSE(entrada(QStringLiteral("2"))->venda.peek()) << "the grid was reloaded: table 2 shows free";

    // The card of #B stays listed and its sale still exists, so what is refused here is the
    // changed type, 1 instead of 3.
    db().execute(QStringLiteral("UPDATE venda SET tipo_venda = 1 WHERE id_venda = 'vaB'"));
    EXPECT_EQ(abrirTexto(QStringLiteral("#B")), QStringLiteral("Tipo de venda inválida."));

    modoComandas();
    // The same number as in tables mode, now answered with the wording for tabs.
    EXPECT_EQ(abrirTexto(QStringLiteral("44")), QStringLiteral("Comanda não encontrada."));
    EXPECT_EQ(abrirTexto(QStringLiteral("#Z")), QStringLiteral("Comanda não encontrada.")) << "an unlisted walk-in";
    // Tab 6 is configured but has no attendance, so there is no card for it and the opening falls
    // back on the configuration. The leading zero is ignored here too.
    EXPECT_EQ(abrirTexto(QStringLiteral("06")), QString()) << "a configured tab without attendance";
    ASSERT_EQ(ui.abertas.size(), 1u);
    EXPECT_EQ(ui.abertas[0].venda->atendimento.peek()->idComanda, QStringLiteral("c6"));
    // With no card in the grid there is no status to pass on, unlike a free table, which has a
    // card and passes livre.
    EXPECT_EQ(ui.abertas[0].status, std::nullopt);
    EXPECT_TRUE(ui.abertas[0].informarStatus);
}

// Follows the three outcomes of the walk-in dialog: left empty, an identifier already in use, and
// a free one. The first two must leave no trace on the screen beyond a possible progress message:
// no page opened and no menu closed.
TEST_F(MesasComandasAcoesTest, WalkInNeedsAFreeIdentifierAndClosesTheMenuBeforeOpening)
{
    ui.avulso = QString();
    aguardarGrade(controller->fazerPedidoAvulso());
    EXPECT_TRUE(ui.progresso.isEmpty()) << "left without an answer";

    // "#B" belongs to the attendance seeded in SetUp, which is still open.
    ui.avulso = QStringLiteral("#B");
    EXPECT_EQ(erro([&] { aguardarGrade(controller->fazerPedidoAvulso()); }), QStringLiteral("Identificador \"#B\" já está sendo utilizado."));
    EXPECT_TRUE(ui.abertas.empty());
    EXPECT_EQ(ui.menusFechados, 0);

    ui.avulso = QStringLiteral("#Ana");
    aguardarGrade(controller->fazerPedidoAvulso());
    // Just the last message is compared, so it does not matter whether the refused attempt
    // recorded one as well.
    EXPECT_EQ(ui.progresso.last(), QStringLiteral("Criando atendimento..."));
    EXPECT_EQ(ui.menusFechados, 1);
    ASSERT_EQ(ui.abertas.size(), 1u);
    // False for a walk-in just created, whereas opening by typed text passes true.
    EXPECT_FALSE(ui.abertas[0].informarStatus);
    EXPECT_TRUE(ui.abertas[0].venda->atendimento.peek()->avulso());
    EXPECT_EQ(ui.abertas[0].venda->atendimento.peek()->identificador.peek(), QStringLiteral("#Ana"));
}

// Both actions return the attendance store the card should show, and placing it on the card is
// left to the caller. The test therefore checks the returned store and the stored column
// separately at each step.
TEST_F(MesasComandasAcoesTest, ClosingAndReopeningTheBillStoreTheFlagOrPutItBack)
{
    // Kept for the whole test, which is possible because nothing here reloads the grid.
    const auto dois = entrada(QStringLiteral("2"));
    const auto emFechamento = [&] { return db().scalar(QStringLiteral("SELECT em_fechamento FROM venda_atendimento WHERE id_venda_atendimento = 'a2'")).toInt(); };

    ui.respostas = {false};
    const auto mesmo = aguardarGrade(controller->fecharConta(dois));
    // Declining gives back the very store the card already holds, not a copy.
    EXPECT_EQ(mesmo, dois->atendimento());
    EXPECT_FALSE(mesmo->emFechamento.peek()) << "declined: the card is as it was";
    EXPECT_EQ(emFechamento(), 0);
    EXPECT_EQ(ui.perguntas.last(),
              QStringLiteral("Fechar conta|Enquanto o atendimento estiver fechado, nenhum item poderá ser inserido.|Fechar conta"));

    // The queue is empty again, so the fake screen answers yes.
    const auto fechado = aguardarGrade(controller->fecharConta(dois));
    EXPECT_TRUE(fechado->emFechamento.peek());
    EXPECT_EQ(emFechamento(), 1);
    // Done by hand as the screen would do it: the card's status and the reopening below both start
    // from the attendance on the card.
    dois->setAtendimento(fechado);
    EXPECT_EQ(dois->status(), EnumStatusMesaComanda::emFechamento);

    // A pending order: declining its deletion keeps the bill closed and the order alive.
    db().execute(QStringLiteral("INSERT INTO venda_ordem_pagamento (id_venda_ordem_pagamento, id_ordem_pagamento, id_venda, status, nome_pos, "
                                "data_hora_criado) VALUES ('o1', 7, 'va2', 0, 'POS 1', '2026-03-06T18:30:00')"));
    // Cleared so that indexes 0 and 1 below are the two questions of this one call.
    ui.perguntas.clear();
    // Yes to reopening, no to deleting the order. The second question comes up only because a
    // pending order exists.
    ui.respostas = {true, false};
    const auto ainda = aguardarGrade(controller->reabrirConta(dois));
    EXPECT_TRUE(ainda->emFechamento.peek());
    EXPECT_EQ(emFechamento(), 1);
    ASSERT_EQ(ui.perguntas.size(), 2);
    EXPECT_EQ(ui.perguntas[0], QStringLiteral("Reabrir conta|A conta está em fechamento. Deseja reabrir a conta?|Reabrir conta"));
    EXPECT_EQ(ui.perguntas[1], QStringLiteral("Excluir ordem de pagamento|O atendimento possui uma ordem de pagamento pendente. Deseja "
                                              "excluir a ordem de pagamento?|Excluir"));
    EXPECT_EQ(contar(QStringLiteral("venda_ordem_pagamento"), QStringLiteral("status = 0")), 1);

    // The order service is not reachable here: the failure puts the flag back.
    ui.respostas = {true, true};
    // With both questions accepted the cancellation is attempted, and the fake order service
    // throws.
    EXPECT_EQ(erro([&] { aguardarGrade(controller->reabrirConta(dois)); }), QStringLiteral("Sem conexão."));
    // Read from the card, because a call that throws returns no store to look at.
    EXPECT_TRUE(dois->atendimento()->emFechamento.peek());
    EXPECT_EQ(emFechamento(), 1);

    // Without a pending order a single question is asked, so one answer is enough and the order
    // service is not involved.
    db().execute(QStringLiteral("DELETE FROM venda_ordem_pagamento"));
    ui.respostas = {true};
    const auto reaberto = aguardarGrade(controller->reabrirConta(dois));
    EXPECT_FALSE(reaberto->emFechamento.peek());
    EXPECT_EQ(emFechamento(), 0);
}

TEST_F(MesasComandasAcoesTest, BlockingIsForFreeTablesOnlyAndUnblockingAlwaysWorks)
{
    // Reads the stored column, so the database is checked apart from the store shown on the card.
    const auto bloqueada = [&](const char* id) {
        return db().scalar(QStringLiteral("SELECT bloqueada FROM mesa_config WHERE id_mesa_config = ?"), {QString::fromLatin1(id)}).toInt();
    };
    const auto dois = entrada(QStringLiteral("2"));
    // Table 2 has the open attendance a2, which is what makes it refuse.
    EXPECT_EQ(erro([&] { aguardarGrade(controller->bloquearMesa(dois)); }), QStringLiteral("Não é possível bloquear uma mesa aberta."));
    EXPECT_FALSE(dois->mesa.peek()->bloqueada()) << "the card is set back";
    EXPECT_EQ(bloqueada("m2"), 0);

    const auto um = entrada(QStringLiteral("1"));
    const auto mesa = aguardarGrade(controller->bloquearMesa(um));
    EXPECT_TRUE(mesa->bloqueada());
    EXPECT_EQ(bloqueada("m1"), 1);
    // One up from the seeded version 1: blocking counts as a change to the table's record.
    EXPECT_EQ(mesa->versao, 2);
    // The returned store has to be put on the card first, since unblocking is asked for through
    // the card.
    um->setMesa(mesa);
    const auto livre = aguardarGrade(controller->desbloquearMesa(um));
    EXPECT_FALSE(livre->bloqueada());
    EXPECT_EQ(bloqueada("m1"), 0);

    modoComandas();
    // Fetched after the mode change, because the reload replaced the cards; this entry is a tab
    // and has no table to block.
    EXPECT_EQ(erro([&] { aguardarGrade(controller->bloquearMesa(entrada(QStringLiteral("5")))); }),
              QStringLiteral("Não é possível bloquear uma comanda."));
}

// The check is refused while the sale has neither a valid item nor a fee. Rows are added step by
// step between calls on the same attendance store, so the result shows that the sale is read from
// the database at each call.
TEST_F(MesasComandasAcoesTest, TheCheckNeedsItemsOrFeesAndAFailedPrintCanBeTriedAgain)
{
    const auto dois = entrada(QStringLiteral("2"))->atendimento();
    EXPECT_EQ(erro([&] { aguardarGrade(controller->imprimirConferencia(dois)); }),
              QStringLiteral("Não é possível imprimir um atendimento sem itens ou taxas."));
    // The product goes in first because the item below refers to it.
    produto(QStringLiteral("p1"));
    db().execute(QStringLiteral("INSERT INTO venda_item (id_venda_item, id_venda, id_produto, descricao, unidade, casas_decimais_unidade, "
                                "valor_unitario, qtd, valor_total_bruto, desconto_percentual, desconto_reais, "
                                "informado_desconto_percentual_ou_reais, valor_total_liquido, desconto_reais_operacao, "
                                "taxa_entrega_reais_operacao, valor_total_operacao, cancelado) "
                                "VALUES ('i1', 'va2', 'p1', 'Suco', 'UN', 0, 12.5, 1, 12.5, 0, 0, 0, 12.5, 0, 0, 12.5, 1)"));
    EXPECT_EQ(erro([&] { aguardarGrade(controller->imprimirConferencia(dois)); }),
              QStringLiteral("Não é possível imprimir um atendimento sem itens ou taxas."))
        << "a cancelled item does not count";
    // A selected fee is enough by itself; the cancelled item still does not count.
    db().execute(QStringLiteral("INSERT INTO venda_taxa_servico (id_venda_taxa_servico, id_venda, id_taxa_servico, nome, tipo, valor, "
                                "obrigatoria, selecionada) VALUES ('vt1', 'va2', 't1', 'Serviço', 1, 10, 0, 1)"));
    // No error reaches the caller although the first print fails: the failure goes to the screen,
    // which records it and runs the retry, and the second call prints.
    EXPECT_EQ(erro([&] { aguardarGrade(controller->imprimirConferencia(dois)); }), QString());
    EXPECT_EQ(ui.falhasImpressao, QStringList{QStringLiteral("Impressora desligada.")});
    EXPECT_EQ(impressora->impressas, QStringList{QStringLiteral("va2")}) << "printed on the retry";

    // An attendance pointing to a sale id that no row has, so the check stops at looking up the
    // sale.
    const auto nova = std::make_shared<VendaAtendimentoStore>(BaseStoreFields(), QStringLiteral("nenhuma"), QStringLiteral("3"), 1);
    EXPECT_EQ(erro([&] { aguardarGrade(controller->imprimirConferencia(nova)); }), QStringLiteral("Venda não encontrada."));
}

// Two conditions are checked: the grid must be in tabs mode, and the operator, if there is one,
// must not be an attendant. The query and the action are tried for the same operators so that they
// cannot drift apart.
TEST_F(MesasComandasAcoesTest, ClosingSeveralTabsIsForTabsModeAndCashiers)
{
    EXPECT_FALSE(controller->podeFinalizarAtendimentos()) << "tables mode";
    modoComandas();
    for (const auto& [funcao, pode] : std::vector<std::pair<std::optional<EnumFuncaoOperador>, bool>>{
             {std::nullopt, true}, {EnumFuncaoOperador::admin, true}, {EnumFuncaoOperador::caixa, true}, {EnumFuncaoOperador::atendente, false}}) {
        // Emptied first so that the case without an operator does not inherit the one from the
        // previous round.
        operador.reset();
        if (funcao) {
            operador = OperadorDto();
            operador->funcao = *funcao;
        }
        EXPECT_EQ(controller->podeFinalizarAtendimentos(), pode);
        EXPECT_EQ(erro([&] { aguardarGrade(controller->finalizarComandas()); }),
                  pode ? QString() : QStringLiteral("Operação não permitida para o operador atendente."));
    }
    // Three of the four operators get through: none, admin and caixa. The refused attendant never
    // reaches the screen.
    EXPECT_EQ(ui.finalizarAberto, 3);
}
