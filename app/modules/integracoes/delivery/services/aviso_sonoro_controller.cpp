/*
 * Rings the new-order sound and decides when it may fall silent. Requests from another thread are
 * posted to the thread the controller lives on, so play and stop touch the player and the list of
 * looping origins without a lock. One player is current at a time, and a request made while it
 * sounds starts nothing new. A stop cuts a looping sound at once but waits before releasing a
 * single one; a single one that ends by itself takes that same path.
 */
#include "modules/integracoes/delivery/services/aviso_sonoro_controller.h"

#include <algorithm>

#include <QFileInfo>
#include <QPointer>
#include <QSoundEffect>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include "shared/services/logger.h"
#include "shared/utils/assets_path.h"

namespace {

class ReprodutorQt final : public IReprodutorAviso {
public:
    void tocar(bool repetir, std::function<void()> aoTerminar) override
    {
        repetir_ = repetir;
        const QString arquivo = AssetsPath::file(QStringLiteral("sounds/aviso_sonoro.wav"));
        // Without the file no effect is created: tocando() stays false and aoTerminar is never
        // called, so the next play builds another player.
        if (!QFileInfo::exists(arquivo)) {
            Logger::saveLogFile(QStringLiteral("Som não encontrado: ") + arquivo, {}, true);
            return;
        }
        efeito_ = std::make_unique<QSoundEffect>();
        efeito_->setSource(QUrl::fromLocalFile(arquivo));
        efeito_->setLoopCount(repetir ? QSoundEffect::Infinite : 1);
        // The signal comes at the start as well as at the end, hence the isPlaying() test. With
        // the effect as context, the connection lasts no longer than the raw pointer it uses.
        QObject::connect(efeito_.get(), &QSoundEffect::playingChanged, efeito_.get(), [e = efeito_.get(), aoTerminar] {
            if (!e->isPlaying() && aoTerminar) aoTerminar();
        });
        efeito_->play();
    }
    bool tocando() const override { return efeito_ && efeito_->isPlaying(); }
    bool repetindo() const override { return repetir_; }
    void parar() override
    {
        if (efeito_) efeito_->stop();
        efeito_.reset();
    }

private:
    bool repetir_ = false;
    std::unique_ptr<QSoundEffect> efeito_;
};

}  // namespace

AvisoSonoroController::AvisoSonoroController(Fabrica fabrica, std::chrono::milliseconds espera, QObject* parent)
    : QObject(parent), fabrica_(std::move(fabrica)), espera_(espera)
{
    if (!fabrica_) fabrica_ = [] { return std::make_unique<ReprodutorQt>(); };
}

AvisoSonoroController::~AvisoSonoroController() { liberar(); }

void AvisoSonoroController::play(int integrador, bool continuo)
{
    // Numbers outside 0 to 3 are ignored: play(4, true) does nothing.
    if (integrador < 0 || integrador > 3) return;
    play(continuo, static_cast<EnumIntegrador>(integrador));
}

void AvisoSonoroController::play(bool continuo, EnumIntegrador integrador)
{
    // The order imports call from their workers; the player lives on this object's thread.
    if (QThread::currentThread() != thread()) {
        QPointer<AvisoSonoroController> vivo(this);
        QMetaObject::invokeMethod(this, [vivo, continuo, integrador] { if (vivo) vivo->play(continuo, integrador); }, Qt::QueuedConnection);
        return;
    }
    // Noted before the playing test, so an origin that joins a sound already ringing still counts.
    // Each origin is held once, which the size test in pararAgora relies on.
    if (continuo && std::find(continuos_.begin(), continuos_.end(), integrador) == continuos_.end()) continuos_.push_back(integrador);
    // A sound already playing is neither restarted nor doubled.
    if (player_ && player_->tocando()) return;
    liberar();
    player_ = fabrica_();
    if (!player_) return;
    QPointer<AvisoSonoroController> vivo(this);
    IReprodutorAviso* este = player_.get();
    const bool unico = !continuo;
    player_->tocar(continuo, [vivo, este, unico] {
        // Only the sound that ended, if it is still the current one, is released.
        if (!vivo || vivo->player_.get() != este || !unico) return;
        // Deferred to the event loop so the effect is not destroyed inside its own signal.
        QTimer::singleShot(0, vivo.data(), [vivo] {
            if (vivo) vivo->pararDepois(std::nullopt, false);
        });
    });
}

void AvisoSonoroController::stop(EnumIntegrador integrador, bool integradorDesabilitado) { pararDepois(integrador, integradorDesabilitado); }

void AvisoSonoroController::stopTodos() { pararDepois(std::nullopt, false); }

void AvisoSonoroController::pararDepois(std::optional<EnumIntegrador> integrador, bool desabilitado)
{
    if (QThread::currentThread() != thread()) {
        QPointer<AvisoSonoroController> vivo(this);
        QMetaObject::invokeMethod(this, [vivo, integrador, desabilitado] { if (vivo) vivo->pararDepois(integrador, desabilitado); },
                                  Qt::QueuedConnection);
        return;
    }
    // A single alert is heard to its end before it is released.
    if (player_ && !player_->repetindo()) {
        QPointer<AvisoSonoroController> vivo(this);
        QTimer::singleShot(espera_, this, [vivo, integrador, desabilitado] {
            if (vivo) vivo->pararAgora(integrador, desabilitado);
        });
        return;
    }
    pararAgora(integrador, desabilitado);
}

void AvisoSonoroController::pararAgora(std::optional<EnumIntegrador> integrador, bool desabilitado)
{
    // With looping origins A and B, stop(A, true) keeps the sound and leaves B, and stop(B, true)
    // then ends it; stop(A) ends it at once.
    if (!integrador || !desabilitado) {
        liberar();
    } else if (continuos_.size() == 1 && continuos_.front() == *integrador) {
        liberar();
    }
    // Erased last: taken out first, a sole origin would leave the list empty, the test above would
    // fail and the sound would ring on.
    if (integrador) std::erase(continuos_, *integrador);
}

void AvisoSonoroController::liberar()
{
    if (player_) player_->parar();
}
