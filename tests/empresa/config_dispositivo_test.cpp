/*
 * Tests the device settings from the database up to the dialog: the option that keeps the screen
 * on, and the purge of the XML stored with finished fiscal notes. The fixture joins one controller
 * to two services and an AppController that the tests share with it, so changing the company or
 * the pending count there changes what the controller sees. Notes are inserted directly by SQL.
 * Asynchronous calls go through startTask and waitUntil, and the outcome is read after its done
 * flag is set. The wake lock is one global instance, installed where a test needs it and cleared
 * in the teardown.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app_controller.h"
#include "component_test.h"
#include "db_test.h"
#include "modules/administrativo/config_dispositivo/config_dispositivo_page.h"
#include "modules/nota_fiscal/nota_fiscal_service.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/exceptions/app_exception.h"
#include "shared/plugins/wake_lock.h"

namespace {

// Records every switch and refuses when told to.
class WakeLockGravado : public WakeLock {
public:
    // The list belongs to the test and must outlive this object: the installed lock is owned
    // through a unique_ptr elsewhere, so the test reads the calls from its own vector.
    explicit WakeLockGravado(std::vector<bool>* chamadas, bool falhar) : chamadas_(chamadas), falhar_(falhar) {}
    void toggle(bool enable) override
    {
        // Recorded ahead of the throw, so a refused switch still counts as an attempt while
        // enabled_ keeps its old value.
        chamadas_->push_back(enable);
        if (falhar_) throw AppException(QStringLiteral("sem tela"));
        enabled_ = enable;
    }
    bool enabled() const override { return enabled_; }

private:
    std::vector<bool>* chamadas_;
    bool falhar_;
    bool enabled_ = false;
};

// Turns the outcome's stored exception into text, or an empty string when there is none. An
// exception_ptr can be looked into only by rethrowing it. Something that is neither an
// AppException nor a std::exception passes through and fails the test.
template <typename T>
QString erroDe(const std::shared_ptr<Outcome<T>>& out)
{
    if (!out->error) return {};
    try {
        std::rethrow_exception(out->error);
    } catch (const AppException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

class ConfigDispositivoTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        // Kept as a member because the controller holds the same object: a test sets dadosEmpresa
        // or sincInfo here and the next controller call works with it.
        app = std::make_shared<AppController>(nullptr);
        controller = std::make_shared<ConfigDispositivoController>(std::make_shared<ConfigDispositivoService>(),
                                                                   std::make_shared<NotaFiscalService>(), app);
    }
    void TearDown() override
    {
        // A test that stops at a failed assertion can leave dialogs open, so they are dismissed
        // before the base fixture tears down.
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        // By now the test body has returned and its vector of calls is gone, so a recording lock
        // must not stay installed with a pointer to it.
        WakeLock::setInstance(nullptr);
        DbTest::TearDown();
    }

    void empresa(const QString& documento)
    {
        DadosEmpresaDto e;
        e.cpfCnpj = documento;
        app->dadosEmpresa = e;
    }

    // `n` notes of one situation, each with the XML columns given.
    void notas(int n, int situacao, bool comXml, const QString& prefixo)
    {
        // Filler bytes: the checks in comXml() look at null or not null and do not read the
        // content.
        const QByteArray xml(512, 'x');
        Transaction txn(db());
        for (int i = 0; i < n; ++i) {
            // The id and the access key are both prefix plus index, so a test needs a different
            // prefix for each call. The note number runs on across calls: after aut0 to aut299
            // take 1 to 300, can0 gets 301. The cancellation XML is filled for situation 3 alone.
            txn.db().execute(QStringLiteral("INSERT INTO nota_fiscal (id_nota_fiscal, data_hora_criado, modelo, chave_acesso, serie, "
                                            "numero, data_hora_emissao, cnf, valor_total, xml_enviado_autorizacao, "
                                            "xml_retornado_autorizacao, xml_enviado_cancelamento, situacao, id_dispositivo) "
                                            "VALUES (?, '2026-01-01T10:00:00', '65', ?, 1, ?, '2026-01-01T10:00:00', '1', 10, "
                                            "?, ?, ?, ?, 'd1')"),
                             {prefixo + QString::number(i), prefixo + QString::number(i), numero++,
                              comXml ? QVariant(xml) : QVariant(), comXml ? QVariant(xml) : QVariant(),
                              situacao == 3 && comXml ? QVariant(xml) : QVariant(), situacao});
        }
        txn.commit();
    }
    // Counts notes with at least one of the three XML columns filled, so 0 proves that all three
    // are empty. The condition is appended after AND without parentheses, so one with a top-level
    // OR must bring its own. The default "1" is true for every row.
    int comXml(const QString& where = QStringLiteral("1"))
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM nota_fiscal WHERE (xml_enviado_autorizacao IS NOT NULL OR "
                                          "xml_retornado_autorizacao IS NOT NULL OR xml_enviado_cancelamento IS NOT NULL) AND ") +
                           where)
            .toInt();
    }

    std::shared_ptr<AppController> app;
    std::shared_ptr<ConfigDispositivoController> controller;
    int numero = 1;
};

}  // namespace

TEST_F(ConfigDispositivoTest, TheOptionFollowsTheWakeLockAndIsSavedOnlyWhenTheLockSwitched)
{
    // The settings row exists before the first load. The UPDATEs below have no WHERE and would
    // change nothing without it.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM config_dispositivo")).toInt(), 1);
    std::vector<bool> chamadas;
    for (const bool falhar : {false, true}) {
        SCOPED_TRACE(falhar);
        // The first pass leaves 1 in the row. Without this reset the refusing lock would start
        // from true, and an unsaved change could not be told from a saved one.
        db().execute(QStringLiteral("UPDATE config_dispositivo SET manter_tela_sempre_ativa = 0"));
        chamadas.clear();
        WakeLock::setInstance(std::make_unique<WakeLockGravado>(&chamadas, falhar));
        auto carregado = startTask(controller->load());
        ASSERT_TRUE(waitUntil([&] { return carregado->done; }, 3000));
        EXPECT_FALSE(controller->loading.peek());
        EXPECT_FALSE(controller->configStore.manterTelaSempreAtiva.peek());

        auto out = startTask(controller->onManterTelaSempreAtivaChanged(true));
        ASSERT_TRUE(waitUntil([&] { return out->done; }, 3000));
        // The list was cleared before load(), so a single entry also shows that loading did not
        // touch the lock.
        EXPECT_EQ(chamadas, std::vector<bool>{true});
        EXPECT_EQ(erroDe(out), falhar ? QStringLiteral("sem tela") : QString());
        // The switch shows the new value either way; the row follows only a lock that switched.
        EXPECT_TRUE(controller->configStore.manterTelaSempreAtiva.peek());
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT manter_tela_sempre_ativa FROM config_dispositivo")).toInt(), falhar ? 0 : 1);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM config_dispositivo")).toInt(), 1);
    }

    // At start the stored value is applied again; a failing lock is only logged.
    db().execute(QStringLiteral("UPDATE config_dispositivo SET manter_tela_sempre_ativa = 1"));
    for (const bool falhar : {false, true}) {
        chamadas.clear();
        WakeLock::setInstance(std::make_unique<WakeLockGravado>(&chamadas, falhar));
        auto servico = std::make_shared<ConfigDispositivoService>();
        // The lambda holds its own reference to the service, which therefore lives as long as the
        // source function kept in app.
        app->fontes.configDispositivo = [servico] { return servico->getFirst(); };
        auto inicio = startTask(app->aplicarConfigDispositivo());
        ASSERT_TRUE(waitUntil([&] { return inicio->done; }, 3000));
        // Unlike the change made through the controller, a refusal at start does not reach the
        // caller: the task ends without error for both locks.
        EXPECT_FALSE(inicio->error);
        EXPECT_EQ(chamadas, std::vector<bool>{true});
    }
}

TEST_F(ConfigDispositivoTest, ThePurgeClearsFinishedNotesInBatchesAndKeepsTheOthers)
{
    // Situations 1, 3 and 2 with XML give 300 + 100 + 50 = 450 notes to clear. With the 5 that
    // have no XML and the 6 in other situations, the table holds 461.
    notas(300, 1, true, QStringLiteral("aut"));
    notas(100, 3, true, QStringLiteral("can"));
    notas(50, 2, true, QStringLiteral("den"));
    // Finished but already without XML: these must stay out of the total, which would otherwise be
    // 455.
    notas(5, 1, false, QStringLiteral("semxml"));
    notas(3, 0, true, QStringLiteral("naoenviada"));
    notas(2, 4, true, QStringLiteral("lote"));
    notas(1, 9, true, QStringLiteral("indef"));
    // SQLite changes auto_vacuum from 0 on an existing database only when a VACUUM follows.
    // Starting from 0 makes the later check for 2, the incremental mode, prove that the purge
    // switched it.
    db().execute(QStringLiteral("PRAGMA auto_vacuum = 0; VACUUM;"));

    QStringList mensagens;
    const int limpas = NotaFiscalService::limparXmls(db(), [&](const QString& m) { mensagens << m; });
    EXPECT_EQ(limpas, 450);
    // Progress moves in steps of 200 and the last batch takes what is left, 450 - 400 = 50.
    EXPECT_EQ(mensagens, (QStringList{QStringLiteral("Excluindo notas fiscais\n0 de 450"),
                                      QStringLiteral("Excluindo notas fiscais\n200 de 450"),
                                      QStringLiteral("Excluindo notas fiscais\n400 de 450"),
                                      QStringLiteral("Excluindo notas fiscais\n450 de 450")}));
    EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA auto_vacuum")).toInt(), 2);
    EXPECT_EQ(comXml(QStringLiteral("situacao IN (1, 2, 3)")), 0);
    // Not sent, in processing, undefined: every one keeps its XML; no row is gone.
    EXPECT_EQ(comXml(QStringLiteral("situacao IN (0, 4, 9)")), 6);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM nota_fiscal")).toInt(), 461);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM nota_fiscal WHERE chave_acesso IS NULL OR valor_total <> 10")).toInt(), 0);

    mensagens.clear();
    // A second run finds nothing to clear and stays silent, without even a "0 de 0" message.
    EXPECT_EQ(NotaFiscalService::limparXmls(db(), [&](const QString& m) { mensagens << m; }), 0);
    EXPECT_TRUE(mensagens.isEmpty());
}

TEST_F(ConfigDispositivoTest, TheConfirmationChecksTheDocumentAndThePendingChangesBeforePurging)
{
    notas(3, 1, true, QStringLiteral("aut"));
    struct Caso {
        const char* nome;
        QString documento;
        QString digitado;
        int pendentes;
        QString erro;
        int limpas;
    };
    const QString pendente =
        QStringLiteral("Existem dados pendentes de sincronização. Por favor, sincronize os dados antes de limpar os XMLs.");
    // The three notes are inserted once for the whole table, so the case that succeeds has to stay
    // last: after it no XML is left for a refusal to preserve. The pending case uses a matching
    // document, so its refusal can come only from the pending count. Without a company the message
    // speaks of a CPF.
    const std::vector<Caso> casos = {
        {"CNPJ one digit wrong", QStringLiteral("11222333000181"), QStringLiteral("11222333000182"), 0,
         QStringLiteral("CNPJ informado não confere."), 0},
        {"CPF wrong", QStringLiteral("52998224725"), QStringLiteral("52998224700"), 0, QStringLiteral("CPF informado não confere."), 0},
        {"no company", QString(), QStringLiteral("52998224725"), 0, QStringLiteral("CPF informado não confere."), 0},
        {"pending change", QStringLiteral("11222333000181"), QStringLiteral("11222333000181"), 1, pendente, 0},
        {"matching, blanks around", QStringLiteral("11222333000181"), QStringLiteral(" 11222333000181 "), 0, QString(), 3},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // No company at all, which differs from a company with an empty document.
        if (c.documento.isEmpty()) app->dadosEmpresa = std::nullopt;
        else empresa(c.documento);
        app->sincInfo.qtdDados = c.pendentes;
        auto out = startTask(controller->onConfirmLimparXmls(c.digitado, [](const QString&) {}));
        ASSERT_TRUE(waitUntil([&] { return out->done; }, 5000));
        EXPECT_EQ(erroDe(out), c.erro);
        if (!out->error) {
            EXPECT_EQ(out->value, c.limpas);
        }
        EXPECT_EQ(comXml(), c.erro.isEmpty() ? 0 : 3);
    }
}

TEST_F(ConfigDispositivoTest, TheDialogAsksForTheWholeDocumentAndShowsThePendingChanges)
{
    EXPECT_EQ(LimparXmlsDialog::textoPendentes(1), QStringLiteral("1 dado pendente para envio"));
    EXPECT_EQ(LimparXmlsDialog::textoPendentes(3), QStringLiteral("3 dados pendentes para envio"));
    EXPECT_EQ(LimparXmlsDialog::textoResultado(0), QStringLiteral("Não há notas fiscais para serem excluídas do dispositivo."));
    EXPECT_EQ(LimparXmlsDialog::textoResultado(1), QStringLiteral("1 nota fiscal foi excluída do dispositivo."));
    EXPECT_EQ(LimparXmlsDialog::textoResultado(450), QStringLiteral("450 notas fiscais foram excluídas do dispositivo."));

    notas(2, 1, true, QStringLiteral("aut"));
    empresa(QStringLiteral("11222333000181"));
    WakeLock::setInstance(std::make_unique<WakeLockNenhum>());
    QWidget janela;
    janela.resize(900, 650);
    // The window is the parent and deletes the page when it goes out of scope.
    auto* page = new ConfigDispositivoPage(controller, &janela);
    page->resize(janela.size());
    janela.show();
    ASSERT_TRUE(waitUntil([&] { return !page->carregando(); }, 3000));
    EXPECT_FALSE(page->manterTelaSwitch()->isChecked());
    janela.grab().save(QStringLiteral("/tmp/config_dispositivo.png"));

    // Set before the click, so the dialog opens with a change already pending.
    app->sincInfo.qtdDados = 1;
    page->apagarButton()->click();
    ASSERT_TRUE(waitUntil([] { return qobject_cast<LimparXmlsDialog*>(ModalRoute::top()) != nullptr; }, 2000));
    auto* dialog = qobject_cast<LimparXmlsDialog*>(ModalRoute::top());
    settle();
    EXPECT_TRUE(dialog->banner()->isVisible());
    EXPECT_EQ(dialog->banner()->text(), QStringLiteral("1 dado pendente para envio"));
    EXPECT_EQ(dialog->campo()->maxLength(), 14);
    EXPECT_FALSE(dialog->confirmar()->isEnabled());
    // Thirteen of the fourteen digits, one short of a CNPJ; the next key completes it and enables
    // the button.
    QTest::keyClicks(dialog->campo(), QStringLiteral("1122233300018"));
    EXPECT_FALSE(dialog->confirmar()->isEnabled());
    QTest::keyClicks(dialog->campo(), QStringLiteral("1"));
    EXPECT_TRUE(dialog->confirmar()->isEnabled());
    janela.grab().save(QStringLiteral("/tmp/limpar_xmls_dialog.png"));

    // Pending changes: refused, the dialog stays open with the text.
    dialog->confirmar()->click();
    ASSERT_TRUE(waitUntil([] { return qobject_cast<ErrorDialog*>(ModalRoute::top()) != nullptr; }, 3000));
    ModalRoute::top()->dismiss();
    settle();
    EXPECT_FALSE(dialog->isClosed());
    EXPECT_EQ(dialog->campo()->text(), QStringLiteral("11222333000181"));
    EXPECT_EQ(comXml(), 2);

    // The open dialog follows the count: its banner goes away without the dialog being opened
    // again.
    app->sincInfo.qtdDados = 0;
    settle();
    EXPECT_FALSE(dialog->banner()->isVisible());
    // The dialog may be deleted once it closes. The QPointer then turns null, where the raw
    // pointer would dangle.
    QPointer<LimparXmlsDialog> aberto(dialog);
    dialog->confirmar()->click();
    const QString esperado = QStringLiteral("2 notas fiscais foram excluídas do dispositivo.");
    // Searches the labels of whichever route is on top, and gives false while there is none, so it
    // can be polled during the change of dialogs.
    const auto resultadoAberto = [&] {
        ModalRoute* top = ModalRoute::top();
        if (!top) return false;
        for (QLabel* l : top->findChildren<QLabel*>())
            if (l->text() == esperado) return true;
        return false;
    };
    ASSERT_TRUE(waitUntil(resultadoAberto, 5000));
    // The confirmation closes only after the result was seen.
    EXPECT_FALSE(aberto.isNull() || aberto->isClosed());
    ModalRoute::top()->closeWith(true);
    ASSERT_TRUE(waitUntil([&] { return aberto.isNull() || aberto->isClosed(); }, 3000));
    EXPECT_EQ(comXml(), 0);
}
