/*
 * Checks which cancellation reasons an order may be given and the dialog that asks for one. The
 * first test works on the reason catalogue alone: the choice by status, the limits of the code
 * ranges, the sorting and the equality. The dialog tests start the dialog as a task, wait until it
 * is on top, drive it by keyboard and mouse, and read the answer from the finished task.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "component_test.h"
#include "modules/integracoes/delivery/helper/delivery_pedido_motivo_cancelamento.h"
#include "modules/integracoes/delivery/pages/components/cancelar_pedido_ifood_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/modal_route.h"

using S = EnumDeliveryPedidoStatus;
using Motivo = DeliveryPedidoMotivoCancelamento;

namespace {

// Reduces reasons to their codes, so that comparisons cover the order too and a failure prints
// plain numbers.
QList<int> codigos(const QList<Motivo>& l)
{
    QList<int> out;
    for (const auto& m : l) out.append(m.codigo);
    return out;
}

// findChildren goes down the whole widget tree, so labels nested in layouts and inner panels are
// included.
QStringList rotulos(QWidget* w)
{
    QStringList out;
    for (auto* l : w->findChildren<QLabel*>()) out << l->text();
    return out;
}

}  // namespace

TEST(DeliveryMotivoCancelamento, EachStatusIsOfferedItsCodeRangeSortedByTextIgnoringAccents)
{
    // The order follows the texts, not the codes: 511 is first because "ÁREA DE RISCO" sorts under
    // A. By plain character value Á would come after Z.
    const QList<int> colocado = {511, 505, 507, 509, 508, 503, 502, 506, 501, 512, 513, 504};
    const QList<int> confirmado = {820, 804, 808, 815, 809, 803, 807, 801, 805, 818};
    const QList<int> disputa = {901, 906, 903, 907, 905, 902, 904};
    struct Caso {
        std::optional<S> status;
        QList<int> esperado;
    };
    const Caso casos[] = {{std::nullopt, disputa},        {S::aberto, colocado},     {S::aguardandoConfirmacao, confirmado},
                          {S::emPreparo, confirmado},     {S::finalizado, confirmado}, {S::saiuParaEntrega, confirmado}};
    for (const Caso& c : casos) EXPECT_EQ(codigos(Motivo::paraStatus(c.status)), c.esperado) << (c.status ? int(*c.status) : -1);
    // 12 + 10 + 7 = 29, so the three lists together use up the whole catalogue.
    EXPECT_EQ(Motivo::values().size(), 29);
    EXPECT_EQ(codigos(Motivo::valuesDeliveryPlaced()), colocado);
    EXPECT_EQ(codigos(Motivo::valuesDeliveryConfirmed()), confirmado);
    EXPECT_EQ(codigos(Motivo::valuesHandshakeDisputeAccept()), disputa);

    // The range limits, on a catalogue that has them.
    const QList<Motivo> limites = {{900, "D"}, {899, "C"}, {800, "B"}, {799, "A"}};
    EXPECT_EQ(codigos(Motivo::faixa(limites, INT_MIN, 799)), QList<int>{799});
    // Both ends belong to the range. The input has 899 ("C") before 800 ("B") and the result turns
    // them round, so faixa sorts by text itself. The extra parentheses keep the macro from
    // splitting its arguments at the comma in the braces.
    EXPECT_EQ(codigos(Motivo::faixa(limites, 800, 899)), (QList<int>{800, 899}));
    EXPECT_EQ(codigos(Motivo::faixa(limites, 900, INT_MAX)), QList<int>{900});

    // Equal by code alone: the same text under two codes is two reasons.
    EXPECT_FALSE((Motivo{503, QStringLiteral("ITEM INDISPONÍVEL")} == Motivo{803, QStringLiteral("ITEM INDISPONÍVEL")}));
    EXPECT_TRUE((Motivo{503, QStringLiteral("ITEM INDISPONÍVEL")} == Motivo{503, QStringLiteral("OUTRO")}));
}

class CancelarPedidoIFoodDialogTest : public ComponentTest {};

TEST_F(CancelarPedidoIFoodDialogTest, RefusesToConfirmWithoutAChoiceThenAnswersTheChosenReasonByKeyboard)
{
    host.resize(400, 480);
    auto t = startTask(CancelarPedidoIFoodDialog::show(&host, QStringLiteral("4821"), S::aberto));
    CancelarPedidoIFoodDialog* d = nullptr;
    // The pointer is set inside the condition, on the try that finds the dialog. The ASSERT stops
    // the test before a null one could be used.
    ASSERT_TRUE(waitUntil([&] { return (d = dynamic_cast<CancelarPedidoIFoodDialog*>(top())) != nullptr; }));
    settle();
    EXPECT_TRUE(rotulos(d).contains(QStringLiteral("Cancelar pedido - 4821")));
    const auto radios = d->findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 12);
    EXPECT_EQ(radios.front()->accessibleName(), QStringLiteral("ÁREA DE RISCO"));
    EXPECT_EQ(radios.back()->accessibleName(), QStringLiteral("RESTAURANTE SEM MOTOBOY"));
    EXPECT_TRUE(rotulos(d).contains(QStringLiteral("DIFICULDADES INTERNAS DO RESTAURANTE")));
    shot(&host, QStringLiteral("cancelar_pedido_ifood_400x480"));

    // Enter with nothing chosen: the error, and the dialog stays open.
    QTest::keyClick(d, Qt::Key_Return);
    ErrorDialog* erro = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (erro = dynamic_cast<ErrorDialog*>(top())) != nullptr; }));
    // The labels are joined so that the message may be just part of a label's text.
    EXPECT_TRUE(rotulos(erro).join(QLatin1Char('|')).contains(QStringLiteral("Selecione o motivo pelo cancelamento.")));
    QTest::keyClick(erro, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return top() == d; }));
    // Escape closed the error alone: the cancellation dialog is on top again and its task still
    // waits for an answer.
    EXPECT_FALSE(t->done);

    // A choice by keyboard, then Enter.
    auto* cardapio = d->findChild<QRadioButton*>(QStringLiteral("motivo505"));
    ASSERT_NE(cardapio, nullptr);
    cardapio->setFocus();
    QTest::keyClick(cardapio, Qt::Key_Space);
    ASSERT_TRUE(d->selecionado().has_value());
    EXPECT_EQ(d->selecionado()->codigo, 505);
    QTest::keyClick(d, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return t->done; }));
    // Two levels: the outer one says that the task produced an answer, the inner one that the
    // answer holds a reason. Going back leaves the inner one empty.
    ASSERT_TRUE(t->value && t->value->has_value());
    EXPECT_EQ((*t->value)->codigo, 505);
    EXPECT_EQ((*t->value)->descricao, QStringLiteral("CARDÁPIO DESATUALIZADO"));
}

TEST_F(CancelarPedidoIFoodDialogTest, ACustomersRequestWithoutCodeOffersTheDisputeReasonsAndGoesBackWithNothing)
{
    struct Caso {
        const char* como;
    };
    // Each way out gets a dialog of its own.
    for (const Caso c : {Caso{"escape"}, Caso{"voltar"}}) {
        host.resize(1280, 720);
        auto t = startTask(CancelarPedidoIFoodDialog::show(&host, std::nullopt, std::nullopt));
        CancelarPedidoIFoodDialog* d = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (d = dynamic_cast<CancelarPedidoIFoodDialog*>(top())) != nullptr; }));
        settle();
        EXPECT_TRUE(rotulos(d).contains(QStringLiteral("Cancelar pedido - ")));
        const auto radios = d->findChildren<QRadioButton*>();
        ASSERT_EQ(radios.size(), 7);
        EXPECT_EQ(radios.at(0)->accessibleName(), QStringLiteral("ALTA DEMANDA NA LOJA"));
        EXPECT_EQ(radios.at(1)->accessibleName(), QStringLiteral("ENTREGADOR JÁ ESTÁ NO ENDEREÇO"));
        // A tap on the text chooses too.
        QLabel* falta = nullptr;
        // The radio button's text sits in a separate label, which is what must be clicked here.
        for (auto* l : d->findChildren<QLabel*>())
            if (l->text() == QStringLiteral("FALTA DE ENTREGADORES")) falta = l;
        ASSERT_NE(falta, nullptr);
        QTest::mouseClick(falta, Qt::LeftButton);
        ASSERT_TRUE(d->selecionado().has_value());
        EXPECT_EQ(d->selecionado()->codigo, 903);
        if (std::string(c.como) == "escape") {
            shot(&host, QStringLiteral("cancelar_pedido_ifood_1280x720"));
            QTest::keyClick(d, Qt::Key_Escape);
        } else {
            auto* voltar = d->findChild<QPushButton*>(QStringLiteral("Btn Voltar"));
            ASSERT_NE(voltar, nullptr);
            voltar->setFocus();
            // With the focus on this button Return goes back, while Return sent to the dialog
            // itself confirms.
            QTest::keyClick(voltar, Qt::Key_Return);
        }
        ASSERT_TRUE(waitUntil([&] { return t->done; })) << c.como;
        ASSERT_TRUE(t->value);
        // Reason 903 was selected before leaving, so this shows that going back drops the
        // selection.
        EXPECT_FALSE(t->value->has_value()) << c.como;
        // The next round looks for its dialog with top(), so the old one has to be gone first.
        waitUntil([&] { return top() == nullptr; });
    }
}
