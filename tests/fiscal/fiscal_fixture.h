/*
 * Gives each tax test a fresh start: the base class prepares the database, then the theme is
 * applied, beeps are silenced and a 1280 x 720 window is shown and made active. Tests add products
 * by number and read error dialogs from the top of the modal stack. At the end the open dialogs
 * are dismissed and settled before the base class takes its own setup down.
 */
#pragma once

#include <QLabel>

#include "component_test.h"
#include "db_test.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/exceptions/app_exception.h"

// A temporary database, a themed window for the pages and the product rows the tax trigger
// looks at.
class FiscalFixture : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        UiSound::setBeepErrorHandler([] {});
        host.resize(1280, 720);
        host.show();
        // The keyboard tests need the window to have the keys.
        host.activateWindow();
        QApplication::setActiveWindow(&host);
        // Activation arrives through the event loop, so the code waits for it. ADD_FAILURE marks
        // the test as failed but lets the setup run on.
        const bool ativa = waitUntil([this] { return QApplication::activeWindow() == &host; });
        if (!ativa) ADD_FAILURE() << "host inactive";
    }
    void TearDown() override
    {
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        UiSound::setBeepErrorHandler(nullptr);
        DbTest::TearDown();
    }
    void shot(const QString& name)
    {
        const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
        host.grab().save((dir.isEmpty() ? workDir() : dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    // A product of the seeded unit, group and subgroup.
    void produto(int codigo, bool producaoPropria, bool deletado, const QVariant& cstIcms = {})
    {
        // codigo builds the id and the text: 7 gives p7 and Produto 7. A live product has NULL in
        // data_hora_deletado, a deleted one a timestamp.
        db().execute(QStringLiteral("INSERT INTO produto (id_produto, data_hora_criado, data_hora_deletado, descricao, id_prod_unidade, "
                                    "id_prod_subgrupo, id_prod_grupo, origem_mercadoria, codigo_produto, producao_propria, cst_icms) "
                                    "VALUES (?, '2026-01-01T10:00:00.000', ?, ?, (SELECT id_prod_unidade FROM prod_unidade LIMIT 1), "
                                    "(SELECT id_prod_subgrupo FROM prod_subgrupo LIMIT 1), (SELECT id_prod_grupo FROM prod_grupo LIMIT 1), "
                                    "0, ?, ?, ?)"),
                     {QStringLiteral("p%1").arg(codigo), deletado ? QVariant(QStringLiteral("2026-01-02T10:00:00.000")) : QVariant(),
                      QStringLiteral("Produto %1").arg(codigo), codigo, producaoPropria ? 1 : 0, cstIcms});
    }
    // The text of the error dialog on top, closed; empty without one.
    static QString fecharErro()
    {
        auto* e = qobject_cast<ErrorDialog*>(ModalRoute::top());
        if (!e) return {};
        auto* label = e->findChild<QLabel*>(QStringLiteral("dialogContent"));
        // The text is copied before the dialog is dismissed. The fallback erro keeps a dialog
        // without that label apart from no dialog at all, which gives an empty string.
        const QString t = label ? label->text() : QStringLiteral("erro");
        e->dismiss();
        return t;
    }

    class Ativa : public IBaseCentralizadaContext {
    public:
        bool ativada() const override { return true; }
        QString idDispositivo() const override { return QStringLiteral("dispositivo-1"); }
    };

    QWidget host;
};

// inline makes the source files that include this header share one string object.
inline const QString kMensagemTrigger =
    QStringLiteral("O CSOSN 500 não pode ser utilizado para produção própria!\nRevise os produtos que estão marcados como "
                   "\"Produção própria\" e utilizam a configuração fiscal padrão.");
