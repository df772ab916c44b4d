/*
 * Gives tests a database, a theme, a shown host window and screenshots. The database base class is
 * set up first and torn down last, around everything that may use it.
 */
#pragma once

#include "component_test.h"
#include "db_test.h"
#include "shared/exceptions/app_exception.h"

// A temporary database (with the seeded settings row) and a themed window for the pages.
class FinanceiroFixture : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        UiSound::setBeepErrorHandler([] {});
        host.resize(1024, 680);
        host.show();
    }
    void TearDown() override
    {
        // Closes leftover dialogs while the database still exists, since tasks waiting on them may
        // resume.
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        UiSound::setBeepErrorHandler(nullptr);
        DbTest::TearDown();
    }
    void shot(QWidget* w, const QString& name)
    {
        // Unset or empty, the image goes to the work directory.
        const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
        w->window()->grab().save((dir.isEmpty() ? workDir() : dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    class Ativa : public IBaseCentralizadaContext {
    public:
        bool ativada() const override { return true; }
        QString idDispositivo() const override { return QStringLiteral("dispositivo-1"); }
    };

    QWidget host;
};
