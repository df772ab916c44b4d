// The attendance operations of the sale screen over a real database: renaming a walk-in, the
// attendance number, moving items, closing and reopening the bill, closing several tabs, and the
// menu entries that follow their seams.
#include "pdv_test_support.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/administrativo/config_comprovantes/components/numero_atendimento_dialog.h"
#include "modules/administrativo/config_comprovantes/components/switch_linha_widget.h"
#include "modules/administrativo/impressora_config/components/impressora_conexao_widgets.h"
#include <QCheckBox>
#include <QLineEdit>
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/config_taxa_servico/repositories/taxa_servico_repository_local.h"
#include "modules/mesas_comandas/services/mesa_comanda_service.h"
#include "modules/pdv/components/menu_lateral.h"
#include "modules/pdv/components/pdv_resumo_widgets.h"
#include "modules/pdv/pages/pdv_page.h"
#include "modules/pdv/pdv_controller_pagamento_host.h"
#include "modules/pdv/pdv_module.h"
#include "modules/pdv/pdv_module_atendimento.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/repositories/venda_atendimento_repository.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/services/venda_atendimento_service.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/ui_sound.h"
#include "shared/exceptions/app_exception.h"
#include "shared/module/injector.h"

using namespace pdv_test;

namespace {

// The screen's side, scripted: confirmations answered in order, every call recorded.
class AtendimentoUiFake : public IPdvCaixaUi {
public:
    // Holds progress messages, prompts and dialog names in the order they happened. Several tests
    // compare the whole list, so one more recorded call, or the same calls in another order,
    // changes what they expect.
    QStringList chamadas;
    QStringList erros;
    std::vector<PdvDestino> destinos;
    // confirmar() takes these from the front, one for each question. When the queue is empty the
    // answer is no, so a question the test did not script counts as a refusal instead of blocking.
    std::deque<bool> respostas;
    // What the attendance-number dialog types before confirming; none: closed.
    std::optional<int> proximoNumero;

    QCoro::Task<void> abrirSangriaSuprimento(SangriaSuprimentoType, double) override { co_return; }
    // The message is recorded before the operation starts, so it stands ahead of the questions
    // asked inside it. The callable is taken by value and so stays in this coroutine's frame until
    // the awaited task ends. That matters because a coroutine lambda reads its captures from the
    // closure object, not from its own frame.
    QCoro::Task<void> emProgresso(QString mensagem, std::function<QCoro::Task<void>()> operacao) override
    {
        chamadas << mensagem;
        auto t = operacao();
        co_await std::move(t);
    }
    QCoro::Task<bool> confirmarCancelarOperacao(std::function<QCoro::Task<bool>()>) override { co_return false; }
    // Answers no and leaves a mark, so a test can prove that the screen was left without this
    // question being asked.
    QCoro::Task<bool> confirmarDescarteSaida(std::function<QCoro::Task<bool>()>) override
    {
        chamadas << QStringLiteral("descartar?");
        co_return false;
    }
    QCoro::Task<bool> confirmarExclusaoNegociacao(const ExclusaoNegociacaoResumo&) override { co_return false; }
    // Joins title, text and button with " | " into one string, the same form as the constants
    // kFecharConta, kReabrirConta and kExcluirOrdem. The wording of all three parts is therefore
    // checked in a single comparison.
    QCoro::Task<bool> confirmar(QString titulo, QString texto, QString botao) override
    {
        chamadas << titulo + QStringLiteral(" | ") + texto + QStringLiteral(" | ") + botao;
        bool r = false;
        if (!respostas.empty()) {
            r = respostas.front();
            respostas.pop_front();
        }
        co_return r;
    }
    QCoro::Task<void> stepperExclusao(std::vector<std::shared_ptr<StepStore>>) override { co_return; }
    QCoro::Task<void> abrirTotaisCaixa(QString) override { co_return; }
    // With no number set, it returns without calling salvar, as a closed dialog would. Otherwise
    // it writes into the caller's copy and awaits the save, so the copy must stay alive until this
    // task is finished.
    QCoro::Task<void> numeroAtendimento(ConfigComprovantesDto& copia, std::function<QCoro::Task<void>(ConfigComprovantesDto&)> salvar) override
    {
        chamadas << QStringLiteral("Número de atendimento");
        if (!proximoNumero) co_return;
        copia.proximoNumeroAtendimento = proximoNumero;
        auto t = salvar(copia);
        co_await std::move(t);
    }
    QCoro::Task<void> abrirTaxasServico(std::shared_ptr<VendaStore>) override
    {
        chamadas << QStringLiteral("taxas");
        co_return;
    }
    // An exception_ptr carries no readable text, so it is rethrown inside falha() to get the
    // message. Errors the controller handles itself end up in this list, while those that escape a
    // task are returned by rodar().
    QCoro::Task<void> mostrarErro(std::exception_ptr erro) override
    {
        erros << falha([&] { std::rethrow_exception(erro); });
        co_return;
    }
    // Only notes the destination and moves nothing. The size of the list tells how often the
    // controller asked to leave the screen.
    void voltarPara(PdvDestino d) override { destinos.push_back(d); }
};

class PdvAtendimentoTest : public PdvFixture {
protected:
    void SetUp() override
    {
        PdvFixture::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        UiSound::setBeepErrorHandler([] {});
        // SQLite stops checking references, so salvo() can store a table id such as "mesa-4"
        // without a matching table row being created here, and a sale can be deleted while rows
        // that point to it remain.
        db().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        catalogo();
        novoController();
        // The fake screen and the register services are set before load(), so the controller
        // already has both when the screen starts.
        controller->setCaixaUi(&tela);
        VendaService::Dependencias d;
        d.repository = std::make_shared<VendaRepositoryLocal>();
        vendas = std::make_shared<VendaService>(std::move(d));
        PdvCaixaServicos s;
        s.venda = vendas;
        s.configComprovantes = std::make_shared<ConfigComprovantesService>();
        controller->setCaixa(std::move(s));
        // The same service object answers the identifier check, stores the closing flag and is
        // bound in the injector of the page tests, so they all work on the fixture's database.
        atendimentos = std::make_shared<VendaAtendimentoService>(std::make_shared<VendaAtendimentoRepository>(), nullptr,
                                                                 std::make_shared<TaxaServicoRepositoryLocal>());
        // The screen starts as a negotiation, not an attendance. The closing test relies on this
        // for its first refusal; other tests call abrir() to put an attendance on the screen. An
        // empty string from rodar() means that no error came out of the task.
        ASSERT_EQ(rodar(controller->load(EnumTipoVenda::negociacao, std::nullopt, nullptr, nullptr)), QString());
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test body early and can leave a dialog open. Such dialogs are
        // dismissed and the pending events run before the base fixture takes down what they may
        // still use.
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        // The handler is set through a static call and would outlast this fixture, so the silent
        // one from SetUp is removed here.
        UiSound::setBeepErrorHandler(nullptr);
        PdvFixture::TearDown();
    }

    // A stored attendance of this device with one coffee; a walk-in when no table is given.
    VendaDto salvo(const QString& identificador, std::optional<QString> idMesa = std::nullopt)
    {
        VendaDto v;
        v.tipoVenda = EnumTipoVenda::atendimento;
        v.idDispositivo = BaseCentralizadaContext::idDispositivo();
        v.codigoDispositivo = 1;
        VendaItemDto i;
        i.idProduto = cafe;
        i.descricao = QStringLiteral("Café Expresso");
        i.unidade = QStringLiteral("UN");
        // The amounts must agree with each other: 2 units at 3 make 6, and with no complements,
        // discount or fees the gross, net and operation totals are all 6, on the item and on the
        // sale. Change the price or the quantity and those totals have to follow.
        i.valorUnitario = 3;
        i.qtd = 2;
        i.valorTotalBruto = 6;
        i.valorTotalComplementos = 0;
        i.valorTotalLiquido = 6;
        i.descontoReaisOperacao = 0;
        i.taxaEntregaReaisOperacao = 0;
        i.taxaServicoReaisOperacao = 0;
        i.valorTotalOperacao = 6;
        v.vendaItens = {i};
        v.valorTotalBrutoItens = 6;
        v.valorTotalComplementosItens = 0;
        v.valorTotalDescontoReaisItens = 0;
        v.valorTotalTaxasServico = 0;
        v.valorTotalLiquidoItens = 6;
        v.valorTotalLiquido = 6;
        v.valorTotal = 6;
        VendaAtendimentoDto a;
        a.identificador = identificador;
        a.idMesa = idMesa;
        v.atendimento = a;
        return vendas->saveOrUpdate(v);
    }
    // The stored attendance opened on the screen.
    VendaStorePtr abrir(const VendaDto& v)
    {
        controller->venda = VendaStoreFactory::fromDto(v);
        // Returns the very store the controller now holds, so a test sees the controller's changes
        // through it. Once the controller opens another store, this pointer still shows the old
        // one.
        return controller->venda.peek();
    }
    std::pair<int, int> fechamentoNoBanco(const VendaDto& v)
    {
        // Reads the row directly, past the service and the stores, so that a value changed only in
        // memory cannot pass for a stored one. The sale must have an attendance row, since front()
        // is taken without a check.
        const auto r = db().query(QStringLiteral("SELECT em_fechamento, versao FROM venda_atendimento WHERE id_venda = ?"), {*v.base.id});
        return {static_cast<int>(r.front().integer(u"em_fechamento")), static_cast<int>(r.front().integer(u"versao"))};
    }
    void seams(PdvAtendimentoServicos s) { controller->setAtendimento(std::move(s)); }
    void shot(QWidget* w, const QString& nome)
    {
        const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
        // Grabs the whole window, not just the widget passed in. The result of save() is not
        // looked at, so a picture that cannot be written does not fail the test.
        w->window()->grab().save((dir.isEmpty() ? workDir() : dir) + QLatin1Char('/') + nome + QStringLiteral(".png"));
    }

    AtendimentoUiFake tela;
    std::shared_ptr<VendaService> vendas;
    std::shared_ptr<VendaAtendimentoService> atendimentos;
};

const QString kFecharConta =
    QStringLiteral("Fechar conta | Enquanto o atendimento estiver fechado, nenhum item poderá ser inserido. | Fechar conta");
const QString kReabrirConta = QStringLiteral("Reabrir conta | A conta está em fechamento. Deseja reabrir a conta? | Reabrir conta");
const QString kExcluirOrdem = QStringLiteral(
    "Excluir ordem de pagamento | O atendimento possui uma ordem de pagamento pendente. Deseja excluir a ordem de pagamento? | Excluir");

}  // namespace

// Each case goes through the controller: the dialog seam gives a name, the availability seam is
// asked if the name differs from the title, and the store takes it if it is free. Here the error
// escapes the task, so it is compared with what rodar() returns and not with tela.erros.
TEST_F(PdvAtendimentoTest, WalkInRenameChecksAChangedIdentifierAndKeepsItInMemory)
{
    salvo(QStringLiteral("#12"));
    const VendaDto walkIn = salvo(QStringLiteral("#7"));
    // One answer is taken for each dialog, and each case loads exactly one. Opening the dialog
    // twice in a case would read the front of an empty queue.
    std::deque<QString> digitado;
    PdvAtendimentoServicos s;
    s.atendimentoAvulso = [&](QString atual) -> QCoro::Task<QString> {
        tela.chamadas << QStringLiteral("avulso ") + atual;
        const QString r = digitado.front();
        digitado.pop_front();
        co_return r;
    };
    // The installation's own check over the open walk-ins of the database.
    int consultas = 0;
    // Counting the calls tells a name accepted without a check from one that was checked and found
    // free; the resulting identifier alone would not show the difference.
    s.identificadorDisponivel = [this, &consultas](const QString& id) {
        ++consultas;
        return atendimentos->verificaIdentificadorDisponivelAtendimentoAvulso(id);
    };
    seams(s);
    const VendaStorePtr v = abrir(walkIn);
    ASSERT_TRUE(controller->podeEditarIdentificador());
    // The rows share one open store, so their order matters. The first three must leave "#7" in
    // place for the next row, and "free" comes last because it changes the name to "#30".
    const struct {
        const char* caso;
        QString digitado;
        QString erro;
        QString fica;
        bool verificou;
    } casos[] = {
        {"nothing typed", QString(), QString(), QStringLiteral("#7"), false},
        {"the same as the title", QStringLiteral("#7"), QString(), QStringLiteral("#7"), false},
        {"taken by another walk-in", QStringLiteral("#12"), QStringLiteral("Identificador \"#12\" já está sendo utilizado."), QStringLiteral("#7"), true},
        {"free", QStringLiteral("#30"), QString(), QStringLiteral("#30"), true},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.caso);
        tela.chamadas.clear();
        consultas = 0;
        digitado = {k.digitado};
        EXPECT_EQ(rodar(controller->editarIdentificadorComanda(v->tituloVendaDisplay())), k.erro);
        EXPECT_EQ(v->atendimento.peek()->identificador.peek(), k.fica);
        EXPECT_EQ(consultas, k.verificou ? 1 : 0);
        // The progress message depends on something having been typed, not on a change. Typing
        // "#7" over "#7" shows it although no check is made, while an empty answer ends before it.
        EXPECT_EQ(tela.chamadas.contains(QStringLiteral("Editando atendimento...")), !k.digitado.isEmpty());
    }
    // Nothing stored until the attendance is saved.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT identificador FROM venda_atendimento WHERE id_venda = ?"), {*walkIn.base.id}).toString(),
              QStringLiteral("#7"));
    // A table has no rename, and neither has a screen without the walk-in dialog.
    abrir(salvo(QStringLiteral("4"), QStringLiteral("mesa-4")));
    // The rename seam is still set at this point, so the refusal comes from the table alone. The
    // next check turns this round: a walk-in is open, but the seams are empty.
    EXPECT_FALSE(controller->podeEditarIdentificador());
    seams({});
    abrir(walkIn);
    EXPECT_FALSE(controller->podeEditarIdentificador());
}

// The real services do the closing, and only the cancelling of a payment order is replaced, by a
// recorder. Refusals are handled inside the controller, so rodar() returns no error and the text
// is looked for in tela.erros.
TEST_F(PdvAtendimentoTest, ClosingAndReopeningTheBillStoresTheFlagOrPutsItBack)
{
    std::vector<int> canceladas;
    PdvAtendimentoServicos s;
    FechamentoContaAtendimento f;
    f.atendimentos = atendimentos;
    f.vendas = vendas;
    f.cancelarOrdemPagamento = [&](int id) { canceladas.push_back(id); };
    // Fills s from f, so it has to run before seams(s), which hands the controller a copy of s. A
    // seam added to s afterwards would not reach it.
    ligarFechamentoConta(s, f);
    seams(s);

    // Refusals: the flag is as it was.
    ASSERT_EQ(rodar(controller->fecharContaOptionMenu()), QString());
    EXPECT_EQ(tela.erros, QStringList{QStringLiteral("Apenas atendimentos podem ser fechados.")});
    const VendaDto mesa = salvo(QStringLiteral("4"), QStringLiteral("mesa-4"));
    VendaStorePtr v = abrir(mesa);
    // Replacing the hash makes the sale count as altered without touching an item. The refusal
    // then comes from that check, as the sale is a stored attendance with an open bill.
    v->hashVenda = QByteArray("antes");
    tela.erros.clear();
    ASSERT_EQ(rodar(controller->fecharContaOptionMenu()), QString());
    EXPECT_EQ(tela.erros, QStringList{QStringLiteral("Não é possível fechar a conta de um atendimento alterado.")});
    EXPECT_FALSE(v->atendimento.peek()->emFechamento.peek());

    // In "keeping the pending order" the answers are yes to reopening and no to deleting the
    // order: the flag stays set, the version does not move, nothing is cancelled and the screen
    // stays. With yes to both, the flag is cleared, the version rises by one, order 77 is
    // cancelled and the screen is left.
    const struct {
        const char* caso;
        bool fechada;             // before
        std::deque<bool> respostas;
        bool pendente;            // a pending payment order on the sale
        QStringList perguntas;
        bool fica;                // after, in memory and in the database
        bool saiu;
    } casos[] = {
        {"closing refused", false, {false}, false, {kFecharConta}, false, false},
        {"closing confirmed", false, {true}, false, {kFecharConta}, true, true},
        {"reopening refused", true, {false}, false, {kReabrirConta}, true, false},
        {"keeping the pending order", true, {true, false}, true, {kReabrirConta, kExcluirOrdem}, true, false},
        {"reopening with the order cancelled", true, {true, true}, true, {kReabrirConta, kExcluirOrdem}, false, true},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.caso);
        const VendaDto registro = salvo(QStringLiteral("5"), QStringLiteral("mesa-5"));
        // The starting flag is written by SQL, which leaves the version as it was. That is why the
        // version to compare with is read only after this step.
        db().execute(QStringLiteral("UPDATE venda_atendimento SET em_fechamento = ? WHERE id_venda = ?"), {k.fechada ? 1 : 0, *registro.base.id});
        // Removes the order of an earlier case, which would otherwise clash with the fixed key
        // 'o-1' when the next pending case inserts it again.
        db().execute(QStringLiteral("DELETE FROM venda_ordem_pagamento"));
        if (k.pendente)
            db().execute(QStringLiteral("INSERT INTO venda_ordem_pagamento (id_venda_ordem_pagamento, data_hora_criado, id_ordem_pagamento, id_venda, "
                                        "status, nome_pos) VALUES ('o-1', '2026-02-01T10:00:00.000', 77, ?, 0, 'POS 1')"),
                         {*registro.base.id});
        // registro was returned before the UPDATE above and does not know the new flag, so the
        // sale is read again from the database before it is opened.
        v = abrir(*vendas->getById(*registro.base.id));
        ASSERT_EQ(v->atendimento.peek()->emFechamento.peek(), k.fechada);
        const int versao = fechamentoNoBanco(registro).second;
        tela.chamadas.clear();
        tela.erros.clear();
        tela.destinos.clear();
        canceladas.clear();
        // Assigning replaces the whole queue, so an answer left unused by one case cannot reach
        // the next.
        tela.respostas = k.respostas;
        ASSERT_EQ(rodar(controller->fecharContaOptionMenu()), QString());
        EXPECT_TRUE(tela.erros.isEmpty()) << tela.erros.join(QLatin1Char('|')).toStdString();
        // The questions come after "Salvando..." because they are asked from within the progress
        // operation. The comparison also proves that no question about an order is put when there
        // is none pending.
        EXPECT_EQ(tela.chamadas, QStringList{QStringLiteral("Salvando...")} + k.perguntas);
        EXPECT_EQ(v->atendimento.peek()->emFechamento.peek(), k.fica);
        const auto [noBanco, versaoDepois] = fechamentoNoBanco(registro);
        EXPECT_EQ(noBanco, k.fica ? 1 : 0);
        // A refusal must not write at all. An update that stored the same flag again would go
        // unnoticed in the flag, but would show in the version.
        EXPECT_EQ(versaoDepois, versao + (k.saiu ? 1 : 0));
        EXPECT_EQ(tela.destinos.size(), k.saiu ? 1u : 0u);
        // Both conditions are needed: a pending order that the operator keeps is not cancelled,
        // and a plain closing has none to cancel.
        EXPECT_EQ(canceladas, k.pendente && k.saiu ? std::vector<int>{77} : std::vector<int>{});
    }

    // F7 of the payment page goes the same way.
    v = abrir(salvo(QStringLiteral("7"), QStringLiteral("mesa-7")));
    tela.respostas = {true};
    tela.destinos.clear();
    // The host is built on the same controller, so the store opened above and the recorded
    // destinations show its effect. One answer is enough, since this fresh sale has no payment
    // order.
    PdvPagamentoHost pagamento(controller, {});
    ASSERT_EQ(rodar(pagamento.fecharContaOptionMenu(nullptr)), QString());
    EXPECT_TRUE(v->atendimento.peek()->emFechamento.peek());
    EXPECT_EQ(tela.destinos, std::vector<PdvDestino>{PdvDestino::mesasComandas});

    // A failing store shows its error and puts the flag back.
    PdvAtendimentoServicos falhando;
    falhando.updateEmFechamento = [](VendaAtendimentoDto, RespostasFechamentoConta) -> QCoro::Task<std::optional<VendaAtendimentoDto>> {
        // The co_return after the throw is not reached, but it makes the lambda a coroutine. The
        // exception is then kept in the task and comes out when the controller awaits it, as from
        // a real failing call, instead of at the call itself.
        throw AppException(QStringLiteral("Sem conexão com a base centralizada."));
        co_return std::nullopt;
    };
    seams(falhando);
    v = abrir(salvo(QStringLiteral("6"), QStringLiteral("mesa-6")));
    tela.erros.clear();
    ASSERT_EQ(rodar(controller->fecharContaOptionMenu()), QString());
    EXPECT_EQ(tela.erros, QStringList{QStringLiteral("Sem conexão com a base centralizada.")});
    EXPECT_FALSE(v->atendimento.peek()->emFechamento.peek());
    // Without the seam the key does nothing.
    seams({});
    // The attendance from the step above is still open, so neither a missing attendance nor a
    // message left in the list can explain the result. Only the seam is gone.
    tela.erros.clear();
    ASSERT_EQ(rodar(controller->fecharContaOptionMenu()), QString());
    EXPECT_TRUE(tela.erros.isEmpty());
}

// The refusals are tried in the order the controller checks them: saved, not closing, right to
// transfer. Only after these does the dialog run, and its answer decides whether the sale is read
// again.
TEST_F(PdvAtendimentoTest, MovingItemsNeedsASavedAttendanceAndTheRightThenReadsTheSaleAgain)
{
    bool temDireito = false;
    std::function<void(const VendaDto&)> mover;
    int dialogos = 0;
    PdvAtendimentoServicos s;
    // The seam returns nothing, so the lack of the right is told by this exception. The controller
    // answers it by asking for a supervisor instead of showing an error.
    s.verificaOperadorPodeTransferir = [&] {
        if (!temDireito) throw OperadorNaoPodeTransferirItensNoAtendimentoException();
    };
    // Stands for the dialog: while mover is empty it reports that nothing was moved, otherwise
    // mover changes the database and true is returned. Only the database is touched, so the
    // controller has to read the sale again to see the change.
    s.transferirProdutos = [&](VendaDto venda) -> QCoro::Task<bool> {
        ++dialogos;
        if (!mover) co_return false;
        mover(venda);
        co_return true;
    };
    seams(s);
    // Never saved: refused before any right is asked.
    controller->venda = VendaStoreFactory::fromDto(salvo(QStringLiteral("4"), QStringLiteral("mesa-4")));
    // The sale is in the database, but clearing the base fields of its store takes its identity
    // away, which is what makes it count as never saved.
    controller->venda.peek()->base = BaseStoreFields();
    ASSERT_EQ(rodar(controller->transferirProdutosOptionMenu()), QString());
    EXPECT_EQ(tela.erros, QStringList{QStringLiteral("Para transferir produtos, o atendimento deve estar salvo.")});
    EXPECT_TRUE(ui.chamadas.isEmpty());
    // Closing: refused too.
    VendaStorePtr v = abrir(salvo(QStringLiteral("4"), QStringLiteral("mesa-4")));
    // Set in the store only, without a write. It is put back below because the same store serves
    // the following steps.
    v->atendimento.peek()->setEmFechamento(true);
    tela.erros.clear();
    ASSERT_EQ(rodar(controller->transferirProdutosOptionMenu()), QString());
    EXPECT_EQ(tela.erros, QStringList{QStringLiteral("Operação não permitida enquanto o atendimento estiver em fechamento.")});
    v->atendimento.peek()->setEmFechamento(false);
    // Without the right the supervisor is asked; a refusal ends it quietly.
    tela.erros.clear();
    ui.supervisor = {false};
    ASSERT_EQ(rodar(controller->transferirProdutosOptionMenu()), QString());
    EXPECT_EQ(ui.chamadas, QStringList{QStringLiteral("supervisor")});
    // The sale number stands in the middle of the message and depends on what was stored, so only
    // the fixed start and end are compared.
    EXPECT_TRUE(ui.ultimaPermissao.startsWith(QStringLiteral("Permissão concedida para transferir produtos da venda Nº ")));
    EXPECT_TRUE(ui.ultimaPermissao.endsWith(QStringLiteral("Usuário sem permissão para realizar a transferência de produtos entre mesas.")));
    EXPECT_EQ(dialogos, 0);
    // Part of the items moved: the stored sale replaces the open one.
    temDireito = true;
    mover = [this](const VendaDto& venda) {
        db().execute(QStringLiteral("UPDATE venda_item SET qtd = 1 WHERE id_venda = ?"), {*venda.base.id});
    };
    ASSERT_EQ(rodar(controller->transferirProdutosOptionMenu()), QString());
    EXPECT_TRUE(tela.erros.isEmpty()) << tela.erros.join(QLatin1Char('|')).toStdString();
    // The sale is stored with quantity 2 and the SQL above makes it 1. A different store pointer
    // together with the quantity 1 proves that the sale was loaded anew and not patched in place.
    ASSERT_NE(controller->venda.peek(), v);
    EXPECT_DOUBLE_EQ(controller->venda.peek()->listaItens().front()->qtd.peek(), 1.0);
    EXPECT_TRUE(tela.destinos.empty());
    // Every item moved and the attendance gone: out without asking.
    mover = [this](const VendaDto& venda) { db().execute(QStringLiteral("DELETE FROM venda WHERE id_venda = ?"), {*venda.base.id}); };
    // The sale row is gone, so reading it again finds nothing to show. The controller leaves for
    // the tables screen, and the discard question must not appear because no open sale is left to
    // lose.
    ASSERT_EQ(rodar(controller->transferirProdutosOptionMenu()), QString());
    EXPECT_FALSE(tela.chamadas.contains(QStringLiteral("descartar?")));
    EXPECT_EQ(tela.destinos, std::vector<PdvDestino>{PdvDestino::mesasComandas});
}

// The menu can hide these entries, yet the commands must also refuse when they are called
// directly. The steps lift one obstacle at a time, so each message has a single cause.
TEST_F(PdvAtendimentoTest, AttendanceNumberAndClosingSeveralTabsRefuseWhatTheMenuHides)
{
    // The number: open register, not an attendant; the dialog edits a copy stored on confirm.
    ASSERT_EQ(rodar(controller->numeroAtendimentoOptionMenu()), QString());
    EXPECT_EQ(tela.erros, QStringList{QStringLiteral("Não é possível realizar esta operação com o caixa fechado.")});
    abrirCaixa();
    ambiente->atendente = true;
    tela.erros.clear();
    ASSERT_EQ(rodar(controller->numeroAtendimentoOptionMenu()), QString());
    ASSERT_EQ(rodar(controller->finalizarAtendimentosOptionMenu()), QString());
    ASSERT_EQ(rodar(controller->taxasServicoOptionMenu()), QString());
    // One identical refusal for each of the three calls above. The empty call list in the next
    // check shows that none of them got as far as a dialog.
    EXPECT_EQ(tela.erros, QStringList(3, QStringLiteral("Operação não permitida para o operador atendente.")));
    EXPECT_TRUE(tela.chamadas.isEmpty());
    ambiente->atendente = false;
    tela.erros.clear();
    ASSERT_EQ(rodar(controller->taxasServicoOptionMenu()), QString());
    EXPECT_EQ(tela.chamadas, QStringList{QStringLiteral("taxas")});
    // A separate service instance, not the controller's, so that what it reads has gone through
    // storage and is not just the copy edited by the dialog.
    ConfigComprovantesService config;
    tela.proximoNumero = std::nullopt;
    ASSERT_EQ(rodar(controller->numeroAtendimentoOptionMenu()), QString());
    const std::optional<int> antes = config.getConfig().proximoNumeroAtendimento;
    tela.proximoNumero = 42;
    ASSERT_EQ(rodar(controller->numeroAtendimentoOptionMenu()), QString());
    EXPECT_TRUE(tela.erros.isEmpty()) << tela.erros.join(QLatin1Char('|')).toStdString();
    // Guards the check that follows: had the number been 42 beforehand, finding 42 would prove no
    // save.
    EXPECT_NE(antes, std::optional<int>(42));
    EXPECT_EQ(config.getConfig().proximoNumeroAtendimento, std::optional<int>(42));

    // Closing several tabs: only with tables and tabs enabled; then the module opens.
    int abertos = 0;
    PdvAtendimentoServicos s;
    s.abrirFinalizarAtendimentos = [&] { ++abertos; };
    seams(s);
    // The seam is already set, so the refusal comes from the configuration. The final count of 1
    // covers this call as well: had it opened the module, the count would be 2.
    ASSERT_EQ(rodar(controller->finalizarAtendimentosOptionMenu()), QString());
    EXPECT_EQ(tela.erros, QStringList{QStringLiteral("Para acessar esse módulo, é necessário habilitar a configuração de mesas e comandas.")});
    ConfigMesasComandasDto mc;
    mc.habilitado = true;
    mc.tipoAtendimento = EnumTipoAtendimentoConfig::comandas;
    controller->configMesasComandas = mc;
    tela.erros.clear();
    ASSERT_EQ(rodar(controller->finalizarAtendimentosOptionMenu()), QString());
    EXPECT_TRUE(tela.erros.isEmpty());
    EXPECT_EQ(abertos, 1);
}

TEST_F(PdvAtendimentoTest, MenuOffersTheAttendanceEntriesOnlyWithTheirSeams)
{
    ConfigMesasComandasDto mc;
    mc.habilitado = true;
    mc.tipoAtendimento = EnumTipoAtendimentoConfig::mesas;
    controller->configMesasComandas = mc;
    abrir(salvo(QStringLiteral("4"), QStringLiteral("mesa-4")));
    const std::vector<MenuLateralComando> todos{MenuLateralComando::transferirProdutos, MenuLateralComando::numeroAtendimento,
                                                MenuLateralComando::menuFiscal};
    // Flattens the groups into one string of labels in menu order, so a missing, extra or
    // misplaced entry fails the same comparison.
    auto textos = [&](const MenuLateralContexto& ctx, const std::vector<MenuLateralComando>& comandos) {
        QStringList l;
        for (const auto& g : montarMenuLateral(*controller, ctx, comandos))
            for (const auto& i : g.itens) l << i.texto;
        return l.join(QLatin1Char('|'));
    };
    MenuLateralContexto ctx;
    EXPECT_EQ(textos(ctx, todos), QStringLiteral("Transferir produtos|Número de atendimento"));
    EXPECT_EQ(textos(ctx, {MenuLateralComando::numeroAtendimento}), QStringLiteral("Número de atendimento"));
    // The fiscal menu needs both the rules and the accreditation.
    ctx.isPafNfce = true;
    // One flag is not enough: with the rules on but no accreditation the entry is still left out,
    // and an empty menu gives an empty string.
    EXPECT_EQ(textos(ctx, {MenuLateralComando::menuFiscal}), QString());
    ctx.pafNfceCredenciado = true;
    EXPECT_EQ(textos(ctx, {MenuLateralComando::menuFiscal}), QStringLiteral("Menu fiscal"));
    // An attendant keeps the transfer and loses the number.
    ctx.funcao = EnumFuncaoOperador::atendente;
    // ctx still has both fiscal flags from the steps above, so "Menu fiscal" is now listed, unlike
    // in the first comparison with the same commands.
    EXPECT_EQ(textos(ctx, todos), QStringLiteral("Transferir produtos|Menu fiscal"));
}

TEST_F(PdvAtendimentoTest, LastSaleButtonsAreIconButtonsPressedFromTheKeyboard)
{
    QStringList feitos;
    PdvCaixaServicos s;
    s.venda = vendas;
    s.reimprimir = [&](QWidget*, VendaDto, std::vector<ContaPagarReceberDto>) -> QCoro::Task<void> {
        feitos << QStringLiteral("imprimir");
        co_return;
    };
    s.compartilharVendaNaoFiscal = [&](DadosEmpresaDto, std::vector<ContaPagarReceberDto>, VendaDto) -> QCoro::Task<std::optional<SharePluginResponse>> {
        feitos << QStringLiteral("compartilhar");
        co_return std::nullopt;
    };
    // Replaces the services given in SetUp, so printing and sharing only leave a word in feitos
    // and no printer or share window is involved.
    controller->setCaixa(std::move(s));
    controller->ultimaVendaStore.setVenda(VendaStoreFactory::fromDto(salvo(QStringLiteral("#1"))));
    for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        SCOPED_TRACE(tamanho.width());
        feitos.clear();
        QWidget host;
        host.resize(tamanho);
        auto* l = new QVBoxLayout(&host);
        // A focusable button ahead of the panel gives Tab a known starting point. The print button
        // must then be the next stop, and the share button the one after it.
        auto* antes = new QToolButton;
        antes->setFocusPolicy(Qt::StrongFocus);
        l->addWidget(antes);
        l->addStretch(1);
        auto* painel = new UltimaVendaWidget(controller, false);
        l->addWidget(painel);
        host.show();
        settle();
        auto* imprimir = painel->findChild<QToolButton*>(QStringLiteral("BtnImprimirUltimaVenda"));
        auto* compartilhar = painel->findChild<QToolButton*>(QStringLiteral("BtnCompartilharUltimaVenda"));
        ASSERT_TRUE(imprimir && compartilhar);
        // Icons with their tooltips, not text buttons.
        EXPECT_TRUE(imprimir->text().isEmpty());
        EXPECT_FALSE(imprimir->icon().isNull());
        EXPECT_EQ(imprimir->toolTip(), QStringLiteral("Imprimir"));
        EXPECT_EQ(compartilhar->toolTip(), QStringLiteral("Compartilhar"));
        antes->setFocus();
        QTest::keyClick(antes, Qt::Key_Tab);
        ASSERT_TRUE(imprimir->hasFocus());
        QTest::keyClick(imprimir, Qt::Key_Return);
        // The key starts a coroutine, which may end after keyClick() has returned. Waiting for its
        // record keeps the two actions in order before the next key is sent.
        ASSERT_TRUE(waitUntil([&] { return feitos.size() == 1; }));
        shot(&host, QStringLiteral("ultima_venda_%1").arg(tamanho.width()));
        QTest::keyClick(imprimir, Qt::Key_Tab);
        ASSERT_TRUE(compartilhar->hasFocus());
        QTest::keyClick(compartilhar, Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return feitos.size() == 2; }));
        EXPECT_EQ(feitos, (QStringList{QStringLiteral("imprimir"), QStringLiteral("compartilhar")}));
        EXPECT_FALSE(controller->ultimaVendaStore.loader.peek());
    }
}

// The page is built through the module's own route and injector, so the test covers the real
// bindings. At 400 by 480 the height exceeds the width and the page has tabs; at 1280 by 720
// abas() is null.
TEST_F(PdvAtendimentoTest, InPortraitACopiedOrderShowsTheSummaryPage)
{
    abrirCaixa();
    Injector inj;
    BindingScope& raiz = inj.pushScope("root");
    // The bindings below go to the root scope while it is marked as being built. The mark is
    // removed before the module starts and adds its own scope on top.
    inj.setBuilding(&raiz);
    inj.bindInstance<IDadosEmpresaService>(empresa);
    inj.bindInstance<IAppConfigService>(appConfig);
    inj.bindInstance<IConfigBalancaEtiquetadoraService>(balanca);
    inj.bindInstance<IVendaAtendimentoService>(atendimentos);
    inj.setBuilding(nullptr);
    PdvModule modulo;
    BindingScope& escopo = modulo.start(inj, "pdv");
    const VendaDto walkIn = salvo(QStringLiteral("#7"));
    RouteArgs a;
    a.path = QStringLiteral("/pdv/");
    a.injector = &inj;
    a.data = {{QStringLiteral("tipoVenda"), static_cast<int>(EnumTipoVenda::atendimento)},
              {QStringLiteral("venda"), QVariant::fromValue(VendaStoreFactory::fromDto(walkIn))}};
    QWidget host;
    host.resize(400, 480);
    auto* l = new QVBoxLayout(&host);
    l->setContentsMargins(0, 0, 0, 0);
    auto* p = dynamic_cast<PdvPage*>(modulo.routes().front().page(a));
    ASSERT_NE(p, nullptr);
    l->addWidget(p);
    host.show();
    // Both conditions are needed: the tabs must exist before they are read, and loading must be
    // over before the page is filled with another order.
    ASSERT_TRUE(waitUntil([&] { return p->abas() != nullptr && !p->controller()->isLoading.peek(); }, 5000));
    settle();
    // The installation binds the walk-in dialog: a walk-in shows the edit button beside the title.
    auto* editar = p->findChild<QToolButton*>(QStringLiteral("BtnEditarIdentificador"));
    ASSERT_NE(editar, nullptr);
    EXPECT_TRUE(editar->isVisible());
    EXPECT_EQ(p->abas()->currentIndex(), 0);
    p->controller()->preencherComPedidoCliente(VendaStoreFactory::fromDto(salvo(QStringLiteral("#8"))));
    settle();
    EXPECT_EQ(p->abas()->currentIndex(), 1);
    EXPECT_TRUE(p->resumo()->isVisible());
    // It slides in and comes to rest in place.
    ASSERT_TRUE(waitUntil([&] { return p->resumo()->pos() == QPoint(0, 0); }, 3000));
    shot(&host, QStringLiteral("pdv_resumo_pedido_copiado_400"));
    // Landscape has no page to move to.
    host.resize(1280, 720);
    settle();
    EXPECT_EQ(p->abas(), nullptr);
    // The same call without tabs: it must fill the sale although there is no page to switch, so a
    // null abas() has to be tolerated.
    p->controller()->preencherComPedidoCliente(VendaStoreFactory::fromDto(salvo(QStringLiteral("#9"))));
    settle();
    shot(&host, QStringLiteral("pdv_resumo_pedido_copiado_1280"));
    // Taken down in reverse order of creation. The page uses services from the scopes, so it is
    // deleted and its events are run before the module's scope and then the root scope are popped.
    delete p;
    settle();
    inj.popScope(escopo);
    inj.popScope(raiz);
}

TEST_F(PdvAtendimentoTest, WalkInScreenRenamesFromTheTitleAndItsMenuRunsTheAttendanceNumberByKeyboard)
{
    abrirCaixa();
    Injector inj;
    BindingScope& raiz = inj.pushScope("root");
    inj.setBuilding(&raiz);
    inj.bindInstance<IDadosEmpresaService>(empresa);
    inj.bindInstance<IAppConfigService>(appConfig);
    inj.bindInstance<IConfigBalancaEtiquetadoraService>(balanca);
    inj.bindInstance<IVendaAtendimentoService>(atendimentos);
    inj.bindInstance<IConfigComprovantesService>(std::make_shared<ConfigComprovantesService>());
    inj.setBuilding(nullptr);
    PdvModule modulo;
    BindingScope& escopo = modulo.start(inj, "pdv");
    salvo(QStringLiteral("#12"));
    RouteArgs a;
    a.path = QStringLiteral("/pdv/");
    a.injector = &inj;
    a.data = {{QStringLiteral("tipoVenda"), static_cast<int>(EnumTipoVenda::atendimento)},
              {QStringLiteral("venda"), QVariant::fromValue(VendaStoreFactory::fromDto(salvo(QStringLiteral("#7"))))}};
    QWidget host;
    host.resize(1280, 720);
    auto* l = new QVBoxLayout(&host);
    l->setContentsMargins(0, 0, 0, 0);
    auto* p = dynamic_cast<PdvPage*>(modulo.routes().front().page(a));
    ASSERT_NE(p, nullptr);
    // The tables screen's walk-in dialog, as it will bind it; the check is the installation's.
    std::deque<QString> digitado{QStringLiteral("#12"), QStringLiteral("#30")};
    // Starts from the seams the installation binds and replaces just the dialog, so the
    // availability check still runs against the database.
    PdvAtendimentoServicos s = servicosAtendimentoPdv(inj);
    s.atendimentoAvulso = [&](QString) -> QCoro::Task<QString> {
        const QString r = digitado.front();
        digitado.pop_front();
        co_return r;
    };
    p->controller()->setAtendimento(s);
    l->addWidget(p);
    host.show();
    ASSERT_TRUE(waitUntil([&] { return !p->controller()->isLoading.peek(); }, 5000));
    settle();
    // The narrow size comes last on purpose: the host keeps it for the rest of the test, which is
    // why the later pictures end in 400.
    for (const QSize tamanho : {QSize(1280, 720), QSize(400, 480)}) {
        host.resize(tamanho);
        settle();
        auto* editar = p->findChild<QToolButton*>(QStringLiteral("BtnEditarIdentificador"));
        ASSERT_TRUE(editar && editar->isVisible());
        shot(&host, QStringLiteral("pdv_avulso_%1").arg(tamanho.width()));
    }
    // Looked up again after the last resize, since the pointer found inside the loop belongs to
    // the layout of that moment.
    auto* editar = p->findChild<QToolButton*>(QStringLiteral("BtnEditarIdentificador"));
    // Taken: the error dialog, the name stays.
    editar->click();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }, 5000));
    settle();
    shot(&host, QStringLiteral("pdv_avulso_identificador_usado_400"));
    const QList<QLabel*> textos = ModalRoute::top()->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(textos.begin(), textos.end(),
                            [](QLabel* t) { return t->text().contains(QStringLiteral("Identificador \"#12\" já está sendo utilizado.")); }));
    // The error dialog has to be gone before the second click, as the wait for a modal and the
    // later menu steps look at whichever route is on top.
    ModalRoute::top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }));
    editar->click();
    ASSERT_TRUE(waitUntil([&] { return p->controller()->venda.peek()->tituloVendaDisplay() == QStringLiteral("#30"); }, 5000));
    settle();
    EXPECT_EQ(p->findChild<QLabel*>(QStringLiteral("appBarTitle"))->toolTip(), QStringLiteral("#30"));

    // The menu by keyboard: Tab down to "Número de atendimento", Return, type, Return.
    auto menu = startTask(p->abrirMenuLateral());
    ASSERT_TRUE(waitUntil([&] { return dynamic_cast<MenuLateralWidget*>(ModalRoute::top()) != nullptr; }));
    settle();
    auto* m = dynamic_cast<MenuLateralWidget*>(ModalRoute::top());
    shot(&host, QStringLiteral("pdv_menu_avulso_400"));
    QWidget* numero = m->entrada(MenuLateralComando::numeroAtendimento);
    ASSERT_NE(numero, nullptr);
    // StrongFocus includes focus by Tab, which is what makes the entry reachable from the
    // keyboard. The test then sets the focus itself and sends only Return.
    EXPECT_EQ(numero->focusPolicy(), Qt::StrongFocus);
    numero->setFocus();
    QTest::keyClick(numero, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() && ModalRoute::top()->objectName() == QStringLiteral("NumeroAtendimentoDialog"); }, 5000));
    auto* w = ModalRoute::top()->findChild<NumeroAtendimentoWidget*>();
    ASSERT_NE(w, nullptr);
    w->habilitar->check()->click();
    w->proximo->edit()->setFocus();
    // Selecting the present text lets "55" replace it. Without this the digits would be added to a
    // number already there.
    w->proximo->edit()->selectAll();
    QTest::keyClicks(w->proximo->edit(), QStringLiteral("55"));
    settle();
    shot(&host, QStringLiteral("pdv_numero_atendimento_400"));
    QTest::keyClick(w->proximo->edit(), Qt::Key_Return);
    // The menu on top again means that the number dialog has closed above it and that the menu
    // itself stayed open.
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == m; }, 5000));
    EXPECT_EQ(ConfigComprovantesService().getConfig().proximoNumeroAtendimento, std::optional<int>(55));
    m->dismiss();
    ASSERT_TRUE(waitUntil([&] { return menu->done; }));
    delete p;
    settle();
    inj.popScope(escopo);
    inj.popScope(raiz);
}

// The installation's rename is the walk-in dialog in its editing mode: the name without "#",
// typed over, Return answers it with "#".
TEST_F(PdvAtendimentoTest, TheBoundRenameIsTheWalkInDialog)
{
    // Nothing is bound in this injector, so the rename dialog must open without help from other
    // services.
    Injector inj;
    PdvAtendimentoServicos s = servicosAtendimentoPdv(inj);
    ASSERT_TRUE(s.atendimentoAvulso);
    QWidget host;
    host.resize(400, 480);
    host.show();
    host.activateWindow();
    (void)QTest::qWaitForWindowActive(&host);
    auto r = startTask(s.atendimentoAvulso(QStringLiteral("#7")));
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }, 5000));
    settle();
    QLineEdit* campo = nullptr;
    for (QLineEdit* e : ModalRoute::top()->findChildren<QLineEdit*>())
        if (e->isVisible()) campo = e;
    ASSERT_NE(campo, nullptr);
    EXPECT_EQ(campo->text(), QStringLiteral("7"));
    campo->setFocus();
    // The field starts with "7"; without selecting it, the typed name would be joined to that
    // digit and the answer would not be "#Mesa 30".
    campo->selectAll();
    QTest::keyClicks(campo, QStringLiteral("Mesa 30"));
    QTest::keyClick(campo, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return r->done; }, 5000));
    EXPECT_EQ(*r->value, QStringLiteral("#Mesa 30"));
}

namespace {
// The selection dialog's own "skip" entry is not a paired terminal.
class PularTerminal : public IDispositivoPOSVinculado {
public:
    // The name is not what the test compares: the answer expected for this object is the record
    // with id "IGNORAR", because it is not one of the terminals that were offered.
    QString nomeDispositivo() const override { return QStringLiteral("Ignorar"); }
    QString serialDispositivo() const override { return {}; }
    bool possuiPix() const override { return false; }
    bool deletado() const override { return false; }
};
}  // namespace

// The counter's answers drive the tables service's closing: the terminal the dialog returns,
// its skip entry as the "IGNORAR" record, and a closed dialog as no answer.
TEST(PerguntasFechamentoDoCaixaTest, TheTerminalChoiceIsPassedThrough)
{
    const std::vector<OrdemPagamentoConfigPosDto> terminais = {
        OrdemPagamentoConfigPosDto(QStringLiteral("a"), 11, QStringLiteral("Caixa 1"), QStringLiteral("S1")),
        OrdemPagamentoConfigPosDto(QStringLiteral("b"), 12, QStringLiteral("Caixa 2"), QStringLiteral("S2"))};
    // Each choice works on the list the dialog is offered. For the second terminal, index 1 is the
    // one built with id "b", and that id must come back; a null device must give no answer at all,
    // not the skip record.
    const struct {
        const char* caso;
        std::function<std::shared_ptr<IDispositivoPOSVinculado>(const std::vector<std::shared_ptr<IDispositivoPOSVinculado>>&)> escolha;
        std::optional<QString> esperado;
    } casos[] = {
        {"second terminal", [](const auto& l) { return l.at(1); }, QStringLiteral("b")},
        {"skip entry", [](const auto&) { return std::make_shared<PularTerminal>(); }, QStringLiteral("IGNORAR")},
        {"dialog closed", [](const auto&) { return nullptr; }, std::nullopt},
    };
    for (const auto& c : casos) {
        RespostasFechamentoConta r;
        size_t oferecidos = 0;
        r.escolherTerminal = [&](std::vector<std::shared_ptr<IDispositivoPOSVinculado>> l) -> QCoro::Task<std::shared_ptr<IDispositivoPOSVinculado>> {
            oferecidos = l.size();
            co_return c.escolha(l);
        };
        const PerguntasFechamento p = perguntasFechamentoDoCaixa(r);
        // The outer optional tells whether the coroutine finished, the inner one whether a
        // terminal was chosen. With a single optional, a closed dialog could not be told from a
        // task that never got to its end.
        std::optional<std::optional<OrdemPagamentoConfigPosDto>> resposta;
        // The lambda captures nothing and takes its data as parameters, because the closure is a
        // temporary that dies with this statement while parameters are kept in the coroutine's
        // frame. Only the result is a reference, and resposta outlives the task.
        auto t = [](PerguntasFechamento p, std::vector<OrdemPagamentoConfigPosDto> l,
                    std::optional<std::optional<OrdemPagamentoConfigPosDto>>& out) -> QCoro::Task<void> {
            out = co_await p.escolherTerminal(l);
        }(p, terminais, resposta);
        // No event loop runs here. A QCoro task starts at the call, and nothing in these answers
        // suspends for long, so the result must already be there.
        ASSERT_TRUE(resposta.has_value()) << c.caso;
        EXPECT_EQ(oferecidos, 2u) << c.caso;
        EXPECT_EQ(resposta->has_value() ? std::optional<QString>((*resposta)->id) : std::nullopt, c.esperado) << c.caso;
    }
}
