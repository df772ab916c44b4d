/*
 * Drives two point-of-sale flows on a test host window: confirming the deletion of a sale, and
 * choosing and printing its receipts. Two recording fakes stand in for the administrator prompt
 * and the receipt service; the fixture keeps them and also hands them to the dialogs through
 * Dependencias, so a test can read afterwards what was asked or printed. A dialog runs as a task:
 * the test starts it, waits for the top route or for the task's done flag, presses real widgets
 * and then compares the records. Those records grow through a whole test, so the print record is
 * cleared before a scenario that counts from zero.
 */
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "component_test.h"
#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "modules/pdv/components/excluir_negociacao.h"
#include "modules/pdv/components/impressao_comprovantes_dialog.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "shared/exceptions/shared_exceptions.h"

namespace {

// Records what the administrator was asked and answers as told.
class AutorizacaoFalsa : public ISolicitarPermissaoAdmin {
public:
    // Refusal is the default; a test that needs an authorisation sets this to true before starting
    // the dialog.
    bool resposta = false;
    std::vector<std::pair<QString, QString>> pedidos;
    std::vector<EnumTipoAutenticacao> tipos;
    QCoro::Task<bool> solicitar(QWidget*, const QString& detalhes, const QString& mensagem, EnumTipoAutenticacao tipo,
                                std::optional<QString>) override
    {
        // Both lists grow together on each request, so the same index in pedidos and tipos
        // describes the same question.
        pedidos.push_back({detalhes, mensagem});
        tipos.push_back(tipo);
        co_return resposta;
    }
};

// The receipt service: records the kinds asked; one kind may fail while told to.
class ComprovantesFalsos : public IReimpressaoComprovantes {
public:
    std::vector<EnumTipoComprovante> impressos;
    // An empty optional compares unequal to any kind, so printing succeeds until a test puts a
    // kind here.
    std::optional<EnumTipoComprovante> falha;
    QCoro::Task<void> imprimir(EnumTipoComprovante tipo) override
    {
        // Throwing before the record is made keeps impressos to the kinds that got through. In a
        // coroutine the exception travels in the task to whoever awaits it.
        if (falha == tipo) throw AppException(QStringLiteral("Falha de comunicação com a impressora."));
        impressos.push_back(tipo);
        co_return;
    }
};

// Builds a finished sale with one default item and no payment; the tests add payments, a note id
// or service fees on top. The total of 123.45 comes back as "123,45" in the authorisation text.
VendaDto vendaCom(EnumTipoVenda tipo)
{
    VendaDto v;
    v.codigoVenda = 57;
    v.codigoDispositivo = 1;
    v.tipoVenda = tipo;
    v.valorTotal = 123.45;
    v.dataHoraFinalizada = QDateTime::currentDateTime();
    VendaItemDto item;
    v.vendaItens << item;
    return v;
}

class ExclusaoImpressaoTest : public ComponentTest {
protected:
    // Shared pointers, because the dialog dependencies take the same objects that the test goes on
    // reading and changing. GoogleTest builds a new fixture for each test, so no record leaks from
    // one to the next.
    std::shared_ptr<AutorizacaoFalsa> autorizacao = std::make_shared<AutorizacaoFalsa>();
    std::shared_ptr<ComprovantesFalsos> comprovantes = std::make_shared<ComprovantesFalsos>();
};

TEST_F(ExclusaoImpressaoTest, TheDeletionQuestionShowsItsNoticesAndAsksAnAdministratorWithoutTheRight)
{
    VendaDto v = vendaCom(EnumTipoVenda::negociacao);
    VendaFormaPagamentoDto pix;
    pix.formaPagamento = EnumFormaPagamento::pix;
    pix.transacao = VendaFormaPagamentoTransacaoDto{};
    // A Pix payment with a POS transaction of this model is the input for the pixNaoEstornavel
    // flag, and so for the avisoPix notice looked up below.
    pix.transacao->modeloPos = posquin::EnumModeloPOS::stone;
    v.pagamento.formasPagamento << pix;
    VendaOrdemPagamentoDto ordem;
    // The imported status is the input for the second flag, ordemPagamentoEstornoManual, and its
    // own notice.
    ordem.status = EnumStatusOrdemPagamento::importada;
    v.ordensPagamento.push_back(ordem);
    const auto resumo = ExclusaoNegociacaoResumo::de(v);
    EXPECT_TRUE(resumo.pixNaoEstornavel);
    EXPECT_TRUE(resumo.ordemPagamentoEstornoManual);
    EXPECT_EQ(ConfirmarExclusaoNegociacaoDialog::detalhesAutorizacao(resumo),
              QStringLiteral("Permissão concedida para excluir a venda Nº") + v.codigoVendaDisplay() +
                  QStringLiteral(" com valor total de R$\u00a0123,45"));

    bool semDireito = false;
    // The check reads semDireito by reference each time it is called, so the same deps serves both
    // halves of the test: returning normally means the operator has the right, throwing means he
    // lacks it.
    ConfirmarExclusaoNegociacaoDialog::Dependencias deps{[&] {
                                                             if (semDireito) throw OperadorNaoPodeCancelarException();
                                                         },
                                                         autorizacao};
    auto out = startTask(ConfirmarExclusaoNegociacaoDialog::show(&host, resumo, deps));
    // The dialog comes up asynchronously. ASSERT rather than EXPECT, since the next lines
    // dereference top().
    ASSERT_TRUE(waitUntil([&] { return top(); }));
    EXPECT_TRUE(top()->findChild<QWidget*>(QStringLiteral("avisoPix")));
    EXPECT_TRUE(top()->findChild<QWidget*>(QStringLiteral("avisoOrdemPagamento")));
    shot(&host, QStringLiteral("excluir_negociacao_confirmacao"));
    // The Return key has to confirm just as the button does, which the second half presses
    // instead.
    QTest::keyClick(top(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_EQ(out->value, true);
    EXPECT_TRUE(autorizacao->pedidos.empty());

    // Without the right: the administrator is asked; a refusal deletes nothing.
    semDireito = true;
    // Filled by hand with the notice flags left alone, so the Pix notice has to be absent this
    // time.
    ExclusaoNegociacaoResumo simples;
    simples.codigoVendaDisplay = QStringLiteral("1.57");
    simples.valorTotal = 10;
    auto negado = startTask(ConfirmarExclusaoNegociacaoDialog::show(&host, simples, deps));
    ASSERT_TRUE(waitUntil([&] { return top(); }));
    EXPECT_FALSE(top()->findChild<QWidget*>(QStringLiteral("avisoPix")));
    findIn<QPushButton>(top(), QStringLiteral("BtnConfirmarExclusaoNegociacao"))->click();
    ASSERT_TRUE(waitUntil([&] { return negado->done; }));
    // The user did confirm, but the fake answers false, and that answer becomes the result of the
    // dialog.
    EXPECT_EQ(negado->value, false);
    // Exactly one request in the whole test: the first half, run with the right, added none. The
    // size is asserted before index 0 is read.
    ASSERT_EQ(autorizacao->pedidos.size(), 1u);
    EXPECT_EQ(autorizacao->pedidos[0].first, QStringLiteral("Permissão concedida para excluir a venda Nº1.57 com valor total de R$\u00a010,00"));
    EXPECT_EQ(autorizacao->pedidos[0].second, QStringLiteral("Usuário sem permissão para efetuar o cancelamento."));
    EXPECT_EQ(autorizacao->tipos[0], EnumTipoAutenticacao::cancelamentoVenda);
}

TEST_F(ExclusaoImpressaoTest, TheReceiptKindsOfASaleInTheirOrder)
{
    using T = EnumTipoComprovante;
    VendaDto dinheiro = vendaCom(EnumTipoVenda::negociacao);
    // With no payment, note model or note id, a single kind is left. Vector equality compares
    // order as well as content, here and in the checks below.
    EXPECT_EQ(TipoComprovante::aplicaveis(&dinheiro, false, std::nullopt, true, false), std::vector<T>{T::vendaNaoFiscal});

    VendaDto completa = vendaCom(EnumTipoVenda::negociacao);
    completa.idNotaFiscal = QStringLiteral("nf-1");
    VendaFormaPagamentoDto pix;
    pix.formaPagamento = EnumFormaPagamento::pix;
    VendaFormaPagamentoDto cartao;
    cartao.formaPagamento = EnumFormaPagamento::cartaoCredito;
    // The card payment carries a transaction and the Pix payment does not; the expected lists hold
    // both T::pix and T::transacaoPos.
    cartao.transacao = VendaFormaPagamentoTransacaoDto{};
    completa.pagamento.formasPagamento << pix << cartao;
    // The last argument decides the ticket: it appears here with true and is gone in the two calls
    // below, which pass false.
    EXPECT_EQ(TipoComprovante::aplicaveis(&completa, false, EnumModelo::NFCe, true, true),
              (std::vector<T>{T::pix, T::nfce, T::vendaNaoFiscal, T::transacaoPos, T::ticket}));
    // No company record or no note given: no NFC-e, even with a note id.
    EXPECT_EQ(TipoComprovante::aplicaveis(&completa, false, EnumModelo::NFCe, false, false),
              (std::vector<T>{T::pix, T::vendaNaoFiscal, T::transacaoPos}));
    EXPECT_EQ(TipoComprovante::aplicaveis(&completa, false, std::nullopt, true, false), (std::vector<T>{T::pix, T::vendaNaoFiscal, T::transacaoPos}));

    VendaDto mesa = vendaCom(EnumTipoVenda::atendimento);
    // The sale's one item is cancelled, and what remains is a service fee and the number 12. The
    // expected list then has no vendaNaoFiscal.
    mesa.vendaItens[0].cancelado = true;
    mesa.taxasServico << VendaTaxaServicoDto{};
    mesa.numeroAtendimento = 12;
    EXPECT_EQ(TipoComprovante::aplicaveis(&mesa, true, std::nullopt, true, false),
              (std::vector<T>{T::carnePagamento, T::conferencia, T::numeroAtendimento}));
}

TEST_F(ExclusaoImpressaoTest, OneKindPrintsAtOnceAndSeveralAreTickedThenPrintedInOrder)
{
    using T = EnumTipoComprovante;
    // The empty member is the permission check for tickets. Without it the ticket prints with no
    // question asked, even though the administrator fake would refuse.
    ImpressaoComprovantesDialog::Dependencias deps{comprovantes, {}, autorizacao};
    // A single kind needs no choice, so the task has to finish without any click from the test.
    auto um = startTask(ImpressaoComprovantesDialog::show(&host, {T::vendaNaoFiscal}, deps));
    ASSERT_TRUE(waitUntil([&] { return um->done; }));
    EXPECT_EQ(comprovantes->impressos, std::vector<T>{T::vendaNaoFiscal});

    comprovantes->impressos.clear();
    auto varios = startTask(ImpressaoComprovantesDialog::show(&host, {T::pix, T::nfce, T::vendaNaoFiscal, T::transacaoPos, T::ticket}, deps));
    ASSERT_TRUE(waitUntil([&] { return top(); }));
    ModalRoute* d = top();
    auto* todos = d->findChild<QCheckBox*>(QStringLiteral("Selecionar todos"));
    auto* imprimir = findIn<QPushButton>(d, QStringLiteral("Btn Imprimir"));
    ASSERT_TRUE(todos && imprimir);
    QStringList nomes;
    // findChildren follows the order of the child widgets, so this compares the sequence of the
    // boxes and not just their presence.
    for (auto* c : d->findChildren<QCheckBox*>()) nomes << c->text();
    EXPECT_EQ(nomes, (QStringList{QStringLiteral("Selecionar todos"), QStringLiteral("Pix"), QStringLiteral("NFC-e"),
                                  QStringLiteral("Venda não fiscal"), QStringLiteral("Transação POS"), QStringLiteral("Ticket")}));
    EXPECT_FALSE(imprimir->isEnabled());
    todos->click();
    EXPECT_TRUE(imprimir->isEnabled());
    // Unticking one kind clears the "all" box but leaves the other four ticked, which is why the
    // final record lacks only T::nfce.
    d->findChild<QCheckBox*>(QStringLiteral("NFC-e"))->click();
    EXPECT_FALSE(todos->isChecked());
    shot(&host, QStringLiteral("impressao_comprovantes"));
    imprimir->click();
    ASSERT_TRUE(waitUntil([&] { return varios->done; }));
    EXPECT_EQ(comprovantes->impressos, (std::vector<T>{T::pix, T::vendaNaoFiscal, T::transacaoPos, T::ticket}));
}

TEST_F(ExclusaoImpressaoTest, ARefusedTicketIsSkippedAndAPrinterFailureStopsTheRest)
{
    using T = EnumTipoComprovante;
    // This check throws on each call, so each ticket below has to go through the administrator.
    ImpressaoComprovantesDialog::Dependencias deps{comprovantes, [] { throw OperadorNaoPodeReimprimirTicket(); }, autorizacao};
    auto ticket = startTask(ImpressaoComprovantesDialog::show(&host, {T::ticket}, deps));
    ASSERT_TRUE(waitUntil([&] { return ticket->done; }));
    // A refusal still lets the task finish: the ticket is left out and no error holds the dialog
    // open.
    EXPECT_TRUE(comprovantes->impressos.empty());
    ASSERT_EQ(autorizacao->pedidos.size(), 1u);
    EXPECT_EQ(autorizacao->pedidos[0].first, QStringLiteral("Permissão concedida para reimprimir o Ticket."));
    EXPECT_EQ(autorizacao->pedidos[0].second, QStringLiteral("Usuário sem permissão para reimprimir o ticket de atendimento."));
    EXPECT_EQ(autorizacao->tipos[0], EnumTipoAutenticacao::reimpressaoTicket);
    autorizacao->resposta = true;
    auto autorizado = startTask(ImpressaoComprovantesDialog::show(&host, {T::ticket}, deps));
    ASSERT_TRUE(waitUntil([&] { return autorizado->done; }));
    EXPECT_EQ(comprovantes->impressos, std::vector<T>{T::ticket});

    comprovantes->impressos.clear();
    // Of the three kinds, T::pix prints, T::nfce throws, and T::vendaNaoFiscal must not be
    // reached.
    comprovantes->falha = T::nfce;
    auto falhou = startTask(ImpressaoComprovantesDialog::show(&host, {T::pix, T::nfce, T::vendaNaoFiscal}, deps));
    ASSERT_TRUE(waitUntil([&] { return top(); }));
    top()->findChild<QCheckBox*>(QStringLiteral("Selecionar todos"))->click();
    findIn<QPushButton>(top(), QStringLiteral("Btn Imprimir"))->click();
    // The printer error dialog with its retry; the kinds after the failed one were not printed.
    ASSERT_TRUE(waitUntil([&] { return top() && top()->findChild<QLabel*>() && !falhou->done && comprovantes->impressos.size() == 1; }));
    // Gives pending events a chance to run, so that a print wrongly continuing after the failure
    // would show in the record checked next.
    settle();
    EXPECT_EQ(comprovantes->impressos, std::vector<T>{T::pix});
    shot(&host, QStringLiteral("impressao_comprovantes_falha"));
    // Cleared before the retry is pressed, otherwise the second attempt would fail in the same
    // way.
    comprovantes->falha.reset();
    QPushButton* retry = nullptr;
    for (auto* b : top()->findChildren<QPushButton*>())
        if (b->text().compare(QStringLiteral("TENTAR NOVAMENTE"), Qt::CaseInsensitive) == 0) retry = b;
    ASSERT_TRUE(retry);
    retry->click();
    ASSERT_TRUE(waitUntil([&] { return falhou->done; }));
    ASSERT_TRUE(waitUntil([&] { return comprovantes->impressos.size() == 2; }));
    // The retry covers the failed kind alone: T::vendaNaoFiscal, which came after it, is not taken
    // up again.
    EXPECT_EQ(comprovantes->impressos, (std::vector<T>{T::pix, T::nfce}));
}

// The reprint dialog and the printer error dialog after a failed reprint, on a small and a wide
// window: every kind and both buttons in sight.
TEST_F(ExclusaoImpressaoTest, ReprintAndItsFailureFitASmallAndAWideWindow)
{
    using T = EnumTipoComprovante;
    ImpressaoComprovantesDialog::Dependencias deps{comprovantes, {}, autorizacao};
    // Stays set for both window sizes, so each round ends in the printer error dialog.
    comprovantes->falha = T::vendaNaoFiscal;
    for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        host.resize(tamanho);
        settle();
        const QString sufixo = QStringLiteral("_%1x%2").arg(tamanho.width()).arg(tamanho.height());
        auto dialogo = startTask(ImpressaoComprovantesDialog::show(&host, {T::pix, T::nfce, T::vendaNaoFiscal, T::transacaoPos, T::ticket}, deps));
        ASSERT_TRUE(waitUntil([&] { return top(); }));
        // A condition that is never true turns waitUntil into a plain pause, so the layout can
        // come to rest before positions are measured.
        waitUntil([] { return false; }, 350);
        const QRect janela = host.rect();
        // mapTo gives the box's corner in host coordinates; contains then requires the whole
        // rectangle, not just the corner, to lie inside the window.
        for (auto* c : top()->findChildren<QCheckBox*>())
            EXPECT_TRUE(janela.contains(QRect(c->mapTo(&host, QPoint(0, 0)), c->size()))) << c->text().toStdString() << sufixo.toStdString();
        shot(&host, QStringLiteral("reimpressao_dialogo") + sufixo);
        top()->findChild<QCheckBox*>(QStringLiteral("Venda não fiscal"))->click();
        findIn<QPushButton>(top(), QStringLiteral("Btn Imprimir"))->click();
        ASSERT_TRUE(waitUntil([&] {
            // top() can be null while one route gives way to another, so an empty list is searched
            // in that case.
            for (auto* b : top() ? top()->findChildren<QPushButton*>() : QList<QPushButton*>())
                if (b->text().compare(QStringLiteral("TENTAR NOVAMENTE"), Qt::CaseInsensitive) == 0 && b->isVisible()) return true;
            return false;
        }));
        waitUntil([] { return false; }, 350);
        // Hidden buttons are passed over, since their geometry says nothing about what the user
        // sees.
        for (auto* b : top()->findChildren<QPushButton*>())
            if (b->isVisible()) EXPECT_TRUE(janela.contains(QRect(b->mapTo(&host, QPoint(0, 0)), b->size()))) << b->text().toStdString();
        shot(&host, QStringLiteral("reimpressao_falha") + sufixo);
        // Giving up on the failed kind ends the task, so the next window size starts with no
        // dialog left over.
        for (auto* b : top()->findChildren<QPushButton*>())
            if (b->text().compare(QStringLiteral("CONTINUAR"), Qt::CaseInsensitive) == 0) b->click();
        ASSERT_TRUE(waitUntil([&] { return dialogo->done; }));
    }
}

}  // namespace
