/*
 * Checks the desktop plugins, both through the process-wide PluginManager and one by one. The
 * singletons are compared by address, full screen is tested first against a fake host and then on
 * a real QMainWindow, and the error tone is verified from the bytes of the WAV it generates. The
 * serial case uses a port path that does not exist, so it needs no device. The restart case
 * replaces a window's root view and must shut the application down itself before the window goes.
 */
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QtEndian>

#include <gtest/gtest.h>

#include "shared/exceptions/app_exception.h"
#include "shared/plugins/auto_update_plugin.h"
#include "shared/plugins/beep_plugin.h"
#include "shared/plugins/device_info_plugin.h"
#include "shared/plugins/fullscreen_plugin.h"
#include "shared/plugins/plugin_manager.h"
#include "pesolino/src/serial/dispositivo_serial.h"
#include "pesolino/src/serial/serial_plugin.h"
#include "shared/plugins/share_plugin.h"
#include "shared/utils/restart_app_utils.h"
#include "shell/app_entry.h"

namespace {

TEST(PluginManager, IsOneHolderWithOneImplementationPerService)
{
    PluginManager& a = PluginManager::getInstance();
    PluginManager& b = plugin();
    EXPECT_EQ(&a, &b);
    // Addresses are compared, not values: a second instance would hold its own state even if it
    // looked equal.
    EXPECT_EQ(&a.deviceInfo, &plugin().deviceInfo);
    EXPECT_EQ(&a.deviceInfo, &DeviceInfoPluginBase::instance());
    EXPECT_EQ(&a.share, &SharePlugin::instance());
    EXPECT_EQ(&a.beep, &BeepPlugin::instance());
    EXPECT_EQ(&a.serial, &SerialPlugin::instance());
    EXPECT_EQ(&a.fullscreen, &FullscreenPlugin::instance());
    EXPECT_EQ(&a.autoUpdate, &AutoUpdatePlugin::instance());
}

TEST(PluginManager, AutoUpdateSlotReportsNoUpdateUntilItsImplementationArrives)
{
    AutoUpdatePlugin& update = plugin().autoUpdate;
    EXPECT_EQ(update.latestVersionAvailable(), QStringLiteral("0.0.0"));
    EXPECT_FALSE(update.needUpdate());
    EXPECT_FALSE(update.hasToUpdate());
    EXPECT_THROW(update.pathDownload(), AppException);
}

// Throws before recording, so a refused request leaves no trace in requests and a test can tell it
// from an accepted one.
class FakeHost : public IFullscreenHost {
public:
    QList<bool> requests;
    int toasts = 0;
    bool fail = false;
    void setFullScreen(bool on) override
    {
        if (fail) throw AppException(QStringLiteral("janela recusou"));
        requests << on;
    }
    void showToast() override { ++toasts; }
};

TEST(FullscreenPlugin, TogglesTheRequestedStateAndToastsOnlyOnEntering)
{
    FakeHost host;
    FullscreenPluginDesktop fullscreen(host);
    EXPECT_FALSE(fullscreen.isFullScreen());
    fullscreen.toggle();
    EXPECT_TRUE(fullscreen.isFullScreen());
    EXPECT_EQ(host.toasts, 1);
    fullscreen.toggle();
    EXPECT_FALSE(fullscreen.isFullScreen());
    EXPECT_EQ(host.requests, (QList<bool>{true, false}));
    EXPECT_EQ(host.toasts, 1);

    // This third toggle would enter full screen, but the host refuses. The state must stay false
    // and no toast may appear, so the plugin may change its state only after the host has
    // accepted.
    host.fail = true;
    EXPECT_THROW(fullscreen.toggle(), AppException);
    EXPECT_FALSE(fullscreen.isFullScreen());
    EXPECT_EQ(host.toasts, 1);
}

TEST(FullscreenPlugin, MainWindowGoesFullScreenAndBackWithTheToast)
{
    QMainWindow window;
    window.resize(900, 560);
    window.setCentralWidget(new QWidget);
    window.centralWidget()->setStyleSheet(QStringLiteral("background: #F4F6FA;"));
    window.show();
    // The host is given no window, so it has to find the one shown above by itself.
    MainWindowFullscreenHost host;
    host.setFullScreen(true);
    EXPECT_TRUE(window.windowState() & Qt::WindowFullScreen);
    host.showToast();
    auto* toast = window.findChild<QLabel*>(QStringLiteral("toast"));
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->text(), QStringLiteral("Pressione F11 para sair da tela cheia."));
    EXPECT_TRUE(toast->isVisible());
    window.resize(1000, 600);  // the window settles into its new size after the toast appeared
    // Half of the new width of 1000; the tolerance of 1 absorbs integer rounding when the toast is
    // centred.
    EXPECT_NEAR(toast->geometry().center().x(), 500, 1);
    // QRect::bottom() is top + height - 1, hence the extra 1: a gap of 48 pixels under the toast
    // in a window 600 high puts its last row at 551.
    EXPECT_EQ(toast->geometry().bottom(), 600 - 48 - 1);
    window.grab().save(QDir::temp().filePath(QStringLiteral("fullscreen_toast.png")));
    host.setFullScreen(false);
    EXPECT_FALSE(window.windowState() & Qt::WindowFullScreen);
}

TEST(BeepPlugin, ErrorToneIsTwoTonesOf1200HzFor265ms)
{
    ASSERT_EQ(BeepPlugin::errorTones().size(), 2u);
    EXPECT_EQ(BeepPlugin::errorTones()[0].frequencyHz, 1200);
    EXPECT_EQ(BeepPlugin::errorTones()[0].durationMs, 125);
    EXPECT_EQ(BeepPlugin::errorTones()[1].durationMs, 140);

    const int rate = 8000;
    const QByteArray wav = makeToneWav(BeepPlugin::errorTones(), rate);
    ASSERT_GE(wav.size(), 44);
    EXPECT_EQ(wav.left(4), QByteArray("RIFF"));
    EXPECT_EQ(wav.mid(8, 8), QByteArray("WAVEfmt "));
    // In the canonical 44-byte WAV header the sample rate is at byte 24 and the size of the sample
    // data at byte 40, both little-endian.
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 24), quint32(rate));
    const quint32 dataBytes = qFromLittleEndian<quint32>(wav.constData() + 40);
    // At 8000 samples a second, 125 ms are 1000 samples and 140 ms are 1120; at two bytes each,
    // 2120 samples make 4240 bytes, and the whole file 4284.
    EXPECT_EQ(dataBytes, quint32((rate * 125 / 1000 + rate * 140 / 1000) * 2));
    EXPECT_EQ(wav.size(), qsizetype(44 + dataBytes));

    // 1200 Hz: the signal crosses zero 2400 times a second.
    int crossings = 0;
    // Only the first tone is measured: 1000 samples, in which 300 sign changes are expected. The
    // margin of 3 allows for the edges of the tone and for samples that fall exactly on zero.
    const int samples = rate * 125 / 1000;
    for (int i = 1; i < samples; ++i) {
        const auto prev = qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * (i - 1));
        const auto cur = qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * i);
        if ((prev < 0) != (cur < 0)) ++crossings;
    }
    EXPECT_NEAR(crossings, 2400 * 125 / 1000, 3);
}

TEST(SerialPlugin, APortThatDoesNotExistIsNotOpenedAndListedPortsHaveNames)
{
    std::unique_ptr<IDispositivoSerial> porta =
        plugin().serial.obterDispositivoPelaPlataforma(QStringLiteral("/dev/quelvo-nao-existe"));
    ASSERT_TRUE(porta);
    // Asking for a device succeeds even for a missing port; the failure shows only on opening, as
    // false and not as an exception. Disposing of a port that never opened must work too.
    EXPECT_FALSE(porta->openReadWrite());
    EXPECT_FALSE(porta->isOpen());
    porta->dispose();
    for (const QString& nome : plugin().serial.listarPortasDisponiveis()) EXPECT_FALSE(nome.isEmpty());
}

TEST(RestartAppUtils, DisposesEveryScreenAndBuildsANewRoot)
{
    QMainWindow window;
    auto* screen = new QLabel(QStringLiteral("tela antiga"));
    window.setCentralWidget(screen);
    // QPointer turns null when its object is destroyed, so this proves that the old screen was
    // deleted by the time restart returned, not just taken out of the window.
    QPointer<QLabel> old(screen);
    RestartAppUtils::restart(window);
    EXPECT_TRUE(old.isNull());
    ASSERT_NE(window.centralWidget(), nullptr);
    EXPECT_EQ(window.centralWidget()->objectName(), QStringLiteral("rootView"));
    // As the program does on quitting: the root's services go with the window, not at exit.
    app_entry::shutdown(window);
}

}  // namespace
