// The receipt settings screen and the attendance-number dialog.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

#include "component_test.h"
#include "modules/administrativo/config_comprovantes/components/numero_atendimento_dialog.h"
#include "modules/administrativo/config_comprovantes/components/switch_linha_widget.h"
#include "modules/administrativo/config_comprovantes/controllers/config_comprovantes_controller.h"
#include "modules/administrativo/config_comprovantes/pages/config_comprovantes_page.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/impressora_config/components/impressora_conexao_widgets.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/sqflite_helper.h"

// Service and controller are shared with the page under test, so a test can click a switch, save
// through the controller and read the row back through the service.
class ConfigComprovantesTelasTest : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        // The database is closed before and after each test, so one test's open handle does not
        // carry into the next.
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        // Set after restoreDefaults, so that the reset cannot replace the empty city source.
        CreationBatch::setCityRowsSource({});
        // The close callback only counts its calls here, which lets a test check that saving
        // closes the screen exactly once.
        controller = std::make_shared<ConfigComprovantesController>(service, [this] { ++fechou; });
    }
    void TearDown() override
    {
        SQFLiteHelper::closeDb();
        CreationBatch::restoreDefaults();
        ComponentTest::TearDown();
    }
    // Runs a task to its end and hands back its exception instead of throwing it. A null result
    // means success, hence ASSERT_FALSE(executar(...)) in the tests. A task still running when the
    // wait ends fails the expectation.
    template <typename T>
    std::exception_ptr executar(QCoro::Task<T> task)
    {
        auto out = startTask(std::move(task));
        EXPECT_TRUE(waitUntil([&] { return out->done; }, 5000));
        return out->error;
    }
    // Returns only once the controller has finished loading, so the switches already show the
    // record. Rows meant to be seen must therefore be stored before this call. The page is a child
    // of host, but the tests delete it themselves.
    ConfigComprovantesPage* abrir()
    {
        auto* p = new ConfigComprovantesPage(controller, &host);
        p->resize(host.size());
        p->show();
        waitUntil([&] { return !controller->isLoading.peek(); });
        settle();
        return p;
    }
    // Looks in the top route alone, for a visible button with exactly this text; a button on the
    // page or on a covered dialog is not found. Gives null when there is no route or no match.
    QPushButton* botao(const QString& texto)
    {
        if (ModalRoute* r = top())
            for (auto* b : r->findChildren<QPushButton*>())
                if (b->text() == texto && b->isVisible()) return b;
        return nullptr;
    }

    std::shared_ptr<ConfigComprovantesService> service = std::make_shared<ConfigComprovantesService>();
    std::shared_ptr<ConfigComprovantesController> controller;
    int fechou = 0;
};

TEST_F(ConfigComprovantesTelasTest, RowsComeInTheirOrderWithTheirSubtitlesAndShowTheDefaultsOfAnEmptyTable)
{
    // With the row gone, what the page shows can only be the defaults.
    SQFLiteHelper::getDb()->execute(QStringLiteral("DELETE FROM config_comprovantes"));
    auto* page = abrir();
    struct Linha {
        const char* titulo;
        const char* subtitulo;
        bool padrao;
    };
    // The order matters to the other checks too, since they pick rows by position: 4 is the
    // attendance number, 10 the ticket, 12 the sale and 13 the logo.
    const Linha esperadas[] = {
        {"Cancelamento", "Impresso ao excluir uma negociação, sangria ou suprimento", true},
        {"Carnê de pagamento", nullptr, true},
        {"Fechamento de caixa", nullptr, true},
        {"NFC-e", nullptr, true},
        {"Número de atendimento", "Configure o próximo número no menu do Caixa", false},
        {"Pedido de atendimento", "Imprime os itens do pedidos ao realizar um Delivery ou Mesas/Comandas.", true},
        {"Pix", nullptr, true},
        {"Recebimento de crediário", nullptr, true},
        {"Sangria", nullptr, true},
        {"Suprimento", nullptr, true},
        {"Ticket", "Imprime um ticket para cada produto após a venda", false},
        {"Transação POS", "Impresso ao efetuar pagamentos no POS", true},
        {"Venda", nullptr, true},
        {"Logomarca", "Imprime a logomarca configurada nos dados da empresa nos comprovantes", false},
    };
    // Stops the test on a wrong count, because the loop below indexes both lists.
    ASSERT_EQ(page->linhas().size(), std::size(esperadas));
    for (size_t i = 0; i < std::size(esperadas); ++i) {
        SwitchLinhaWidget* l = page->linhas()[i];
        EXPECT_EQ(l->check()->text(), QString::fromUtf8(esperadas[i].titulo));
        // A row without a subtitle has no label at all; both sides then become an empty string and
        // compare equal.
        EXPECT_EQ(l->subtitulo() ? l->subtitulo()->text() : QString(),
                  esperadas[i].subtitulo ? QString::fromUtf8(esperadas[i].subtitulo) : QString());
        EXPECT_EQ(l->isChecked(), esperadas[i].padrao) << esperadas[i].titulo;
        EXPECT_TRUE(l->check()->isEnabled());
    }
    // The cards are stacked: the logo row sits below the thirteen receipts.
    EXPECT_GT(page->linhas().back()->mapTo(page, QPoint()).y(), page->linhas()[12]->mapTo(page, QPoint()).y());

    // On and off again is still a change; the number gets 1; saving inserts the row and closes.
    EXPECT_FALSE(controller->formChanged);
    page->linhas()[4]->check()->click();
    page->linhas()[4]->check()->click();
    EXPECT_TRUE(controller->formChanged);
    page->linhas()[10]->check()->click();
    ASSERT_FALSE(executar(controller->save()));
    EXPECT_EQ(fechou, 1);
    const auto salvo = service->getFirst();
    ASSERT_TRUE(salvo);
    EXPECT_FALSE(salvo->habilitadoNumeroAtendimento);
    EXPECT_EQ(salvo->proximoNumeroAtendimento, 1);
    EXPECT_TRUE(salvo->habilitadoTicket);
    delete page;
}

TEST_F(ConfigComprovantesTelasTest, LoadShowsTheStoredRowAndDeletingIsRefused)
{
    ConfigComprovantesDto r = service->getConfig();
    // Both switches are set against their defaults (sale on, logo off), so the checks below pass
    // only if the stored row was really loaded.
    r.habilitadoVenda = false;
    r.habilitadoLogoEmpresa = true;
    r.proximoNumeroAtendimento = 9;
    service->saveOrUpdate(r);
    auto* page = abrir();
    EXPECT_FALSE(page->linhas()[12]->isChecked());
    EXPECT_TRUE(page->linhas()[13]->isChecked());
    // Switching the number on fills in 1 only when there is none; here 9 is stored and has to
    // survive.
    page->linhas()[4]->check()->click();
    ASSERT_FALSE(executar(controller->save()));
    EXPECT_EQ(service->getFirst()->proximoNumeroAtendimento, 9) << "a number there is kept";
    EXPECT_FALSE(controller->canDelete());
    try {
        auto t = controller->deleteRecord();
        // The refusal comes back as a pointer and is thrown again to read its message. An
        // exception of another type leaves the try block and fails the test.
        std::rethrow_exception(executar(std::move(t)));
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não é possível excluir a configuração de comprovantes."));
    }
    // The click above marked the form as changed, so false here shows the mark was cleared after
    // the save.
    EXPECT_EQ(controller->toString(), QStringLiteral("isLoading: false,\nformChanged: false"));
    delete page;
}

TEST_F(ConfigComprovantesTelasTest, TheNumberFieldIsCheckedOnlyWhileTheSwitchIsOn)
{
    // An empty erro means the text is valid. Without a gravado value, save() is not called for
    // that case.
    struct Caso {
        bool ligado;
        QString texto;
        QString erro;
        std::optional<int> gravado;
    };
    // With the switch on, "007" is stored as 7, and twenty nines, too big for an int, become 1.
    // With it off nothing is refused: an empty field stores 1 and "0" stays 0.
    const Caso casos[] = {
        {true, QString(), QStringLiteral("Campo obrigatório"), std::nullopt},
        {true, QStringLiteral("0"), QStringLiteral("Próximo número deve ser maior que zero."), std::nullopt},
        {true, QStringLiteral("007"), QString(), 7},
        {true, QStringLiteral("99999999999999999999"), QString(), 1},
        {false, QString(), QString(), 1},
        {false, QStringLiteral("0"), QString(), 0},
    };
    for (const Caso& c : casos) {
        // The widget writes into this record on save(), so it is declared first and outlives the
        // widget.
        ConfigComprovantesDto r;
        r.habilitadoNumeroAtendimento = c.ligado;
        NumeroAtendimentoWidget w(r);
        EXPECT_EQ(w.proximo->text(), QStringLiteral("1")) << "no number opens with 1";
        EXPECT_EQ(w.proximo->edit()->isEnabled(), c.ligado);
        EXPECT_EQ(w.reiniciar->isEnabled(), c.ligado);
        // setText also works on a disabled field, which is how the switched-off cases get their
        // text.
        w.proximo->edit()->setText(c.texto);
        EXPECT_EQ(w.validate(), c.erro.isEmpty()) << c.texto.toStdString();
        EXPECT_EQ(w.proximo->errorText().value_or(QString()), c.erro);
        if (c.gravado) {
            w.save();
            EXPECT_EQ(r.proximoNumeroAtendimento, c.gravado);
        }
    }
}

TEST_F(ConfigComprovantesTelasTest, TheDialogEditsTheRecordInPlaceAndStaysOpenWhenTheSaveFails)
{
    ConfigComprovantesDto minha = service->getConfig();
    minha.proximoNumeroAtendimento = 41;
    // The dialog gets the clone, while minha stands for the caller's record and must stay
    // untouched.
    ConfigComprovantesDto copia = minha.clone();
    int chamadas = 0;
    bool falhar = true;
    // The callback captures by reference, so changing falhar later changes the outcome of the next
    // save. Its co_return makes the lambda a coroutine, so the exception travels in the returned
    // task and not out of the call itself.
    auto out = startTask(NumeroAtendimentoDialog::show(copia, &host, [&](ConfigComprovantesDto& r) -> QCoro::Task<void> {
        ++chamadas;
        if (falhar) throw AppException(QStringLiteral("Disco cheio."));
        service->saveOrUpdate(r);
        co_return;
    }));
    ASSERT_TRUE(waitUntil([&] { return top() && top()->objectName() == QStringLiteral("NumeroAtendimentoDialog"); }));
    ModalRoute* dialogo = top();
    auto* w = dialogo->findChild<NumeroAtendimentoWidget*>();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->proximo->text(), QStringLiteral("41"));
    // The switch writes to the record at once, unlike the number, which waits for confirmation.
    w->habilitar->check()->click();
    EXPECT_TRUE(copia.habilitadoNumeroAtendimento);
    EXPECT_FALSE(minha.habilitadoNumeroAtendimento) << "the caller's record is not the copy";
    w->reiniciar->click();
    EXPECT_EQ(w->proximo->text(), QStringLiteral("1"));
    EXPECT_EQ(copia.proximoNumeroAtendimento, 41) << "only CONFIRMAR writes the number";

    botao(QStringLiteral("CONFIRMAR"))->click();
    // The failure shows as a second route above the dialog, so the wait is for a top route other
    // than dialogo.
    ASSERT_TRUE(waitUntil([&] { return top() && top() != dialogo && top()->findChild<QLabel*>(); }));
    EXPECT_EQ(chamadas, 1);
    top()->dismiss();
    settle();
    EXPECT_FALSE(out->done) << "a failed save keeps the dialog";
    falhar = false;
    // Enter in the number confirms.
    w->proximo->edit()->setFocus();
    QTest::keyClick(w->proximo->edit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_EQ(chamadas, 2);
    // The stored 1 comes from the earlier reset of 41, which stayed in the field through the
    // failed save.
    EXPECT_EQ(service->getFirst()->proximoNumeroAtendimento, 1);
    EXPECT_TRUE(service->getFirst()->habilitadoNumeroAtendimento);
}

TEST_F(ConfigComprovantesTelasTest, ScreensFitTheSmallAndTheWideWindow)
{
    for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        // Keeps the pictures of the two sizes apart, for example "_400x480".
        const QString sufixo = QStringLiteral("_%1x%2").arg(tamanho.width()).arg(tamanho.height());
        host.resize(tamanho);
        auto* page = abrir();
        page->resize(tamanho);
        settle();
        shot(page, QStringLiteral("comprovantes") + sufixo);
        for (SwitchLinhaWidget* l : page->linhas()) {
            const QRect r(l->mapTo(page, QPoint()), l->size());
            // QRect::right() is x + width - 1, so a row filling a page 400 wide gives 399.
            EXPECT_LE(r.right(), page->width()) << l->check()->text().toStdString();
        }
        // Scrolls to the logo row, so that the second picture shows the end of the list.
        page->findChild<QScrollArea*>()->ensureWidgetVisible(page->linhas().back(), 0, 50);
        settle();
        shot(page, QStringLiteral("comprovantes_fim") + sufixo);

        ConfigComprovantesDto r;
        r.habilitadoNumeroAtendimento = true;
        r.proximoNumeroAtendimento = 12;
        auto out = startTask(NumeroAtendimentoDialog::show(r, page, [](ConfigComprovantesDto&) -> QCoro::Task<void> { co_return; }));
        ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
        settle();
        auto* w = top()->findChild<NumeroAtendimentoWidget*>();
        // An empty number with the switch on is an error, so the picture and the width check
        // include the error text.
        w->proximo->edit()->clear();
        w->validate();
        settle();
        shot(page, QStringLiteral("numero_atendimento") + sufixo);
        const QRect b(w->reiniciar->mapTo(page->window(), QPoint()), w->reiniciar->size());
        EXPECT_LE(b.right(), page->window()->width());
        top()->dismiss();
        // The dialog edits r in place and has the page as parent, so its task must finish before
        // the page is deleted and r goes out of scope.
        ASSERT_TRUE(waitUntil([&] { return out->done; }));
        delete page;
    }
}
