/*
 * Checks the financial settings record at four levels: the database row, the JSON contract, the
 * settings page and the settlement that charges by them. Page tests share one path: abrir() shows
 * the page on a controller and service built by the fixture class, digitar() sends keys, salvar()
 * runs the save and hands back its error text, and the result is read again through the service.
 * The window and the server are replaced by fakes that record calls. The server fake is expected
 * to hear of a save only when the centralised base has been installed as active.
 */
#include <QComboBox>
#include <QLineEdit>

#include "financeiro_fixture.h"
#include "modules/administrativo/financeiro_config/components/financeiro_config_fields.h"
#include "modules/administrativo/financeiro_config/financeiro_config_controller.h"
#include "modules/administrativo/financeiro_config/financeiro_config_page.h"
#include "modules/conta_pagar_receber/stores/recebimento_pagamento_store.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/numeric_up_down_form_field_widget.h"

namespace {

// The page's way out, recorded.
class FakeConfigUi : public IPageUi {
public:
    // Number of times the page was closed: 1 after a save that went through, still 0 after a
    // refused one.
    int fechou = 0;
    QCoro::Task<bool> confirm(const QString&, const QString&) override { co_return true; }
    // Drops the error, so the text salvar() returns comes from an ErrorDialog on the modal stack
    // and not from here.
    QCoro::Task<void> showError(std::exception_ptr) override { co_return; }
    // Awaits the operation instead of starting it loose, so an exception inside it still reaches
    // the caller.
    QCoro::Task<void> inProgress(const QString&, std::function<QCoro::Task<void>()> op) override { co_await op(); }
    void close(const QVariant& = {}) override { ++fechou; }
};

// Stands in for the server. Both verbs end in responder(), which either throws or records the
// record and echoes it unchanged.
class FakeConfigSinc : public IFinanceiroConfigSincService {
public:
    std::vector<FinanceiroConfigDto> enviados;
    bool foraDoAr = false;
    FinanceiroConfigDto post(const FinanceiroConfigDto& r) override { return responder(r); }
    FinanceiroConfigDto put(const FinanceiroConfigDto& r) override { return responder(r); }

private:
    FinanceiroConfigDto responder(const FinanceiroConfigDto& r)
    {
        // Thrown before the record is stored, so enviados counts accepted calls alone: one failure
        // followed by one success leaves a size of 1.
        if (foraDoAr) throw AppException(QStringLiteral("Não foi possível conectar ao servidor."));
        enviados.push_back(r);
        return r;
    }
};

class FinanceiroConfigTest : public FinanceiroFixture {
protected:
    // The members below build on each other in declaration order: sinc goes into service, service
    // into controller. Moving one above what it uses would hand over an unconstructed pointer.
    std::shared_ptr<FakeConfigSinc> sinc = std::make_shared<FakeConfigSinc>();
    std::shared_ptr<FinanceiroConfigService> service =
        std::make_shared<FinanceiroConfigService>(std::make_shared<FinanceiroConfigRepositoryLocal>(), sinc);
    std::shared_ptr<FinanceiroConfigController> controller = std::make_shared<FinanceiroConfigController>(service);
    std::shared_ptr<FakeConfigUi> ui = std::make_shared<FakeConfigUi>();
    // Null until abrir() runs, so a test must call that before touching the page.
    FinanceiroConfigPage* page = nullptr;

    void abrir()
    {
        db();
        page = new FinanceiroConfigPage(controller, &host);
        // Assigned after the page is constructed and before it is shown, so the close that follows
        // a save lands in the fake.
        controller->ui = ui;
        page->resize(host.size());
        page->show();
        settle();
        // The stored row is loaded asynchronously. Reading or typing before the load ends would
        // race with the values it puts in the fields.
        waitUntil([&] { return !controller->isLoading.peek(); });
        settle();
    }
    // The message of a save through the page, empty when it went through.
    QString salvar()
    {
        auto out = startTask(page->save());
        // A refused save may sit waiting on its error dialog, so waiting for the task alone could
        // hang. Either event ends this wait.
        waitUntil([&] { return out->done || qobject_cast<ErrorDialog*>(ModalRoute::top()); });
        QString message;
        if (auto* e = qobject_cast<ErrorDialog*>(ModalRoute::top())) {
            auto* label = e->findChild<QLabel*>(QStringLiteral("dialogContent"));
            // A dialog without the expected label still gives a non-empty text, so it can't pass
            // for a successful save.
            message = label ? label->text() : QStringLiteral("erro");
            e->dismiss();
        }
        // The task can finish only after the dialog is dismissed, and the caller's checks need it
        // finished.
        waitUntil([&] { return out->done; });
        return message;
    }
    // Replaces the content through real key events, so the field's own formatting takes part.
    // Selecting everything before Backspace keeps old digits from mixing with the new ones.
    void digitar(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
};

}  // namespace

TEST_F(FinanceiroConfigTest, ANewDatabaseHoldsOneSimpleRowAndItsRulesHold)
{
    const auto rows = db().query(QStringLiteral("SELECT * FROM financeiro_config"));
    ASSERT_EQ(rows.size(), 1u);
    const FinanceiroConfigDto c = service->get();
    EXPECT_EQ(c.tipoJuros, EnumTipoJuros::simples);
    EXPECT_EQ(c.jurosPercentual, 0.0);
    EXPECT_EQ(c.carencia, 0);
    EXPECT_TRUE(c.base.dataHoraCriado);

    // 7 matches no interest type. Reading gives an empty type instead of throwing, and it is the
    // save that refuses it.
    db().execute(QStringLiteral("UPDATE financeiro_config SET tipo_juros = 7"));
    FinanceiroConfigDto semTipo = service->get();
    EXPECT_FALSE(semTipo.tipoJuros);
    try {
        service->saveOrUpdate(semTipo);
        // Reached only when nothing was thrown. FAIL() records the failure and leaves the test.
        FAIL();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Tipo de juros inválido."));
    }
    EXPECT_EQ(TipoJuros::getByValue(1), EnumTipoJuros::composto);
    EXPECT_FALSE(TipoJuros::getByValue(std::nullopt));
    EXPECT_EQ(TipoJuros::descricao(EnumTipoJuros::composto), QStringLiteral("Composto"));

    // With no row the read throws; it does not make up default settings.
    db().execute(QStringLiteral("DELETE FROM financeiro_config"));
    try {
        service->get();
        FAIL();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Configurações financeiras não encontradas."));
    }
}

TEST_F(FinanceiroConfigTest, ContractReadsAbsentChargesAsSimpleAndZeroAndNeedsTheDevice)
{
    const auto vazio = FinanceiroConfigContract::fromJson(R"({"id": "f1", "idDispositivo": "d1"})");
    EXPECT_EQ(vazio.record.base.id, QStringLiteral("f1"));
    EXPECT_EQ(vazio.record.tipoJuros, EnumTipoJuros::simples);
    EXPECT_EQ(vazio.record.jurosPercentual, 0.0);
    EXPECT_EQ(vazio.record.multaPercentual, 0.0);
    EXPECT_EQ(vazio.record.carencia, 0);
    EXPECT_EQ(vazio.idDispositivo, QStringLiteral("d1"));

    const auto cheio = FinanceiroConfigContract::fromJson(
        R"({"id": "f1", "idDispositivo": "d1", "tipoJuros": 1, "jurosPercentual": 2.5, "multaPercentual": 1,
            "carencia": 5, "dataHoraCriado": "2026-01-02T10:00:00.000"})");
    EXPECT_EQ(cheio.record.tipoJuros, EnumTipoJuros::composto);
    EXPECT_EQ(cheio.record.jurosPercentual, 2.5);
    EXPECT_EQ(cheio.record.multaPercentual, 1.0);
    EXPECT_EQ(cheio.record.carencia, 5);
    EXPECT_EQ(cheio.record.base.dataHoraCriado, QDateTime(QDate(2026, 1, 2), QTime(10, 0)));

    // In order: device missing, device null, an array instead of an object, and text that is not
    // JSON.
    for (const char* ruim : {R"({"id": "f1"})", R"({"idDispositivo": null})", "[]", "nada"})
        EXPECT_THROW(FinanceiroConfigContract::fromJson(ruim), AppException) << ruim;

    // Out of range or of the wrong kind: refused with the contract's message, never bent to fit.
    for (const char* campo : {R"("jurosPercentual": -1)", R"("multaPercentual": -0.01)", R"("jurosPercentual": 1e308)",
                              R"("multaPercentual": "2")", R"("carencia": -1)", R"("carencia": 1e10)", R"("carencia": 2.5)",
                              R"("carencia": 4294967296)", R"("tipoJuros": 1.9)", R"("tipoJuros": 7)", R"("tipoJuros": "1")",
                              R"("dataHoraCriado": "ontem")", R"("dataHoraUltimaAlteracao": 20260102)"}) {
        // The rest of the object is valid, so the fragment alone can cause the refusal. Several
        // fragments would look acceptable after a careless conversion: 1.9 cut to 1 would read as
        // compound interest, and 4294967296 is 2^32, which becomes 0 in 32 bits.
        const QByteArray json = QByteArray(R"({"id": "f1", "idDispositivo": "d1", )") + campo + "}";
        try {
            FinanceiroConfigContract::fromJson(json);
            // Unlike FAIL(), this lets the loop go on to the remaining fragments.
            ADD_FAILURE() << campo;
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Configurações financeiras inválidas.")) << campo;
        }
    }
    // Whole numbers written with a point, and the largest percentage the page takes, are read.
    const auto limites = FinanceiroConfigContract::fromJson(
        R"({"idDispositivo": "d1", "tipoJuros": 1.0, "carencia": 30.0, "jurosPercentual": 999999999999, "dataHoraDeletado": null})");
    // 1.0 and 30.0 pass where 1.9 and 2.5 were refused: what counts is a whole value, not how it
    // is written. The null deletion date is accepted as well.
    EXPECT_EQ(limites.record.tipoJuros, EnumTipoJuros::composto);
    EXPECT_EQ(limites.record.carencia, 30);
    EXPECT_EQ(limites.record.jurosPercentual, 999999999999.0);
}

TEST_F(FinanceiroConfigTest, PageShowsTheDefaultsAndStoresWhatIsTyped)
{
    abrir();
    EXPECT_EQ(page->tipoJurosField()->combo()->currentText(), QStringLiteral("Simples"));
    EXPECT_EQ(page->jurosField()->text(), QStringLiteral("0,00"));
    EXPECT_EQ(page->multaField()->text(), QStringLiteral("0,00"));
    EXPECT_EQ(page->carenciaField()->text(), QStringLiteral("0"));
    shot(page, QStringLiteral("financeiro_config_novo"));

    // Index 1 is the compound entry, as the stored type confirms after the save.
    page->tipoJurosField()->combo()->setCurrentIndex(1);
    // Digits fill the field from the right with two fixed decimals, so 250 means 2,50 and not
    // 250,00.
    digitar(page->jurosField()->edit(), QStringLiteral("250"));
    EXPECT_EQ(page->jurosField()->text(), QStringLiteral("2,50"));
    // Letters are dropped while typing: a1x00 leaves 100, shown as 1,00.
    digitar(page->multaField()->edit(), QStringLiteral("a1x00"));
    EXPECT_EQ(page->multaField()->text(), QStringLiteral("1,00"));
    digitar(page->carenciaField()->edit(), QStringLiteral("30"));
    shot(page, QStringLiteral("financeiro_config_valores"));
    EXPECT_EQ(salvar(), QString());
    EXPECT_EQ(ui->fechou, 1);
    const auto c = service->get();
    EXPECT_EQ(c.tipoJuros, EnumTipoJuros::composto);
    EXPECT_DOUBLE_EQ(c.jurosPercentual, 2.5);
    EXPECT_DOUBLE_EQ(c.multaPercentual, 1.0);
    EXPECT_EQ(c.carencia, 30);
    EXPECT_TRUE(sinc->enviados.empty()) << "the base is not active";
}

TEST_F(FinanceiroConfigTest, StoredValuesComeBackFormattedAndEmptiedFieldsStoreZero)
{
    // The unknown type 7 reads as empty in the service, but the page falls back to the simple
    // entry, and saving then writes that type over the 7.
    db().execute(QStringLiteral("UPDATE financeiro_config SET tipo_juros = 7, juros_percentual = 1234.5, "
                                "multa_percentual = 2, carencia = 3"));
    abrir();
    EXPECT_EQ(page->tipoJurosField()->combo()->currentText(), QStringLiteral("Simples"));
    EXPECT_EQ(page->jurosField()->text(), QStringLiteral("1.234,50"));
    EXPECT_EQ(page->carenciaField()->text(), QStringLiteral("3"));
    // Clears fields that held 2 and 3, so the zeros read back come from the save and not from a
    // value that was already zero.
    page->multaField()->edit()->clear();
    page->carenciaField()->edit()->clear();
    EXPECT_EQ(salvar(), QString());
    const auto c = service->get();
    EXPECT_EQ(c.tipoJuros, EnumTipoJuros::simples);
    EXPECT_DOUBLE_EQ(c.jurosPercentual, 1234.5);
    EXPECT_EQ(c.multaPercentual, 0.0);
    EXPECT_EQ(c.carencia, 0);
}

TEST_F(FinanceiroConfigTest, AboveTheMaximumTheFieldRefusesAndNothingIsStored)
{
    abrir();
    // 10^14 typed with two decimals is 10^12, just one above the maximum of 999.999.999.999. The
    // field shows the number and refuses it only on save.
    digitar(page->jurosField()->edit(), QStringLiteral("100000000000000"));
    EXPECT_EQ(page->jurosField()->text(), QStringLiteral("1.000.000.000.000,00"));
    // Runs the save directly because this refusal appears on the field and the task ends without a
    // dialog to dismiss.
    auto out = startTask(page->save());
    waitUntil([&] { return out->done; });
    EXPECT_EQ(page->jurosField()->errorText(), QStringLiteral("O valor máximo é 999.999.999.999"));
    shot(page, QStringLiteral("financeiro_config_maximo"));
    EXPECT_EQ(ui->fechou, 0);
    EXPECT_EQ(service->get().jurosPercentual, 0.0);
}

TEST_F(FinanceiroConfigTest, WithoutTheRowSavingRefusesAndThePageStaysOpen)
{
    db().execute(QStringLiteral("DELETE FROM financeiro_config"));
    abrir();
    // Loading without a row may have opened an error dialog. Left open, it would be taken by
    // salvar() for the answer to the save.
    if (auto* e = qobject_cast<ErrorDialog*>(ModalRoute::top())) e->dismiss();
    settle();
    EXPECT_EQ(page->jurosField()->text(), QStringLiteral("0,00"));
    EXPECT_FALSE(salvar().isEmpty());
    EXPECT_EQ(ui->fechou, 0);
    // Saving does not recreate the missing row.
    EXPECT_EQ(db().query(QStringLiteral("SELECT * FROM financeiro_config")).size(), 0u);

    // Deletion fails through the task's stored error, so it is read from the outcome and not
    // caught here.
    auto apagar = startTask(controller->deleteRecord());
    waitUntil([&] { return apagar->done; });
    ASSERT_TRUE(apagar->error);
    EXPECT_EQ(ErrorDialog::textOf(apagar->error), QStringLiteral("Não é permitido deletar a configuração financeira."));
    EXPECT_FALSE(controller->canDelete());
}

TEST_F(FinanceiroConfigTest, WithTheBaseActiveTheChangeGoesFirstAndAFailureKeepsThePageOpen)
{
    BaseCentralizadaContext::install(std::make_shared<Ativa>());
    sinc->foraDoAr = true;
    abrir();
    digitar(page->jurosField()->edit(), QStringLiteral("500"));
    EXPECT_FALSE(salvar().isEmpty());
    EXPECT_EQ(ui->fechou, 0);
    // The server call failed, so the local row must still hold the old value.
    EXPECT_EQ(service->get().jurosPercentual, 0.0);

    // Same page, nothing typed again: the 5,00 from the failed attempt is still in the field and
    // goes out on the second try.
    sinc->foraDoAr = false;
    EXPECT_EQ(salvar(), QString());
    ASSERT_EQ(sinc->enviados.size(), 1u);
    EXPECT_DOUBLE_EQ(sinc->enviados[0].jurosPercentual, 5.0);
    EXPECT_DOUBLE_EQ(service->get().jurosPercentual, 5.0);

    // Built without a sync service. While the base is active it refuses to save instead of writing
    // locally only.
    FinanceiroConfigService semSinc;
    auto c = semSinc.get();
    EXPECT_THROW(semSinc.saveOrUpdate(c), AppException);
}

// The settings typed on the page are what a settlement charges: nothing up to the last day of
// grace, then the fine once and interest for the whole delay since the due date.
TEST_F(FinanceiroConfigTest, SavedSettingsChargeASettlementAfterTheGraceDays)
{
    abrir();
    // Two decimals are implied, so these are 10,00% interest and a 2,00% fine; the grace field
    // takes whole days. The type stays simple.
    digitar(page->jurosField()->edit(), QStringLiteral("1000"));
    digitar(page->multaField()->edit(), QStringLiteral("200"));
    digitar(page->carenciaField()->edit(), QStringLiteral("30"));
    ASSERT_EQ(salvar(), QString());

    const FinanceiroConfigDto salvo = FinanceiroConfigService().get();
    ContaPagarReceberDto conta;
    conta.valor = 100;
    // The 15:00 due time matters: midnight on 9 February is less than 30 full days later but 30
    // calendar days on, and the delay goes by the calendar.
    conta.vencimento = QDateTime(QDate(2026, 1, 10), QTime(15, 0));
    struct Caso {
        QDateTime liquidacao;
        double juros;
        double multa;
    };
    const Caso casos[] = {
        {QDateTime(QDate(2026, 2, 9), QTime(0, 0)), 0, 0},     // 30 days on, at the start of the day
        {QDateTime(QDate(2026, 2, 10), QTime(9, 0)), 10.33, 2},  // 31 days: 100 x 10% x 31/30
    };
    for (const Caso& c : casos) {
        // The store receives its clock as a function. Capturing a copy by value keeps the date
        // valid however long that function is held.
        const QDateTime quando = c.liquidacao;
        auto s = RecebimentoPagamentoStoreFactory::novo(conta, salvo, [quando] { return quando; });
        EXPECT_DOUBLE_EQ(s->jurosReais(), c.juros) << quando.toString(Qt::ISODate).toStdString();
        EXPECT_DOUBLE_EQ(s->multaReais(), c.multa);
        // For 31 days, 100 x 0.10 x 31 / 30 is 10.333, rounded to 10.33; with the fine of 2 the
        // net value is 112.33.
        EXPECT_DOUBLE_EQ(s->valorLiquido(), 100 + c.juros + c.multa);
    }
}
