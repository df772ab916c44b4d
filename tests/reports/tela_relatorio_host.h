#pragma once

#include <memory>

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "component_test.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/ui_sound.h"

namespace reports_test {

// The window a report page opens in: the default theme, silent error beeps, a shown and active
// page host.
inline std::unique_ptr<QWidget> abrirHostTela(int largura, int altura)
{
    AppTheme::apply(CustomizacaoApp::padrao());
    UiSound::setBeepErrorHandler([] {});
    auto host = std::make_unique<QWidget>();
    host->setProperty("page", true);
    new QVBoxLayout(host.get());
    host->layout()->setContentsMargins(0, 0, 0, 0);
    host->resize(largura, altura);
    host->show();
    host->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(host.get()));
    return host;
}

// Closes what the page left open, then the host.
inline void fecharHostTela(std::unique_ptr<QWidget>& host)
{
    for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
    settle();
    host.reset();
    settle();
    UiSound::setBeepErrorHandler(nullptr);
}

}  // namespace reports_test
