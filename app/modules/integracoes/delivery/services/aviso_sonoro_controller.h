#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>

#include "modules/integracoes/delivery/services/aviso_sonoro.h"
#include "modules/integracoes/delivery/submodules/ifood/polling/polling_ifood_service.h"

// One alert sound being played (once or looping).
class IReprodutorAviso {
public:
    virtual ~IReprodutorAviso() = default;
    virtual void tocar(bool repetir, std::function<void()> aoTerminar) = 0;
    virtual bool tocando() const = 0;
    virtual bool repetindo() const = 0;
    virtual void parar() = 0;
};

// The new-order sound of the process: one player at a time, a single alert heard to its end, a
// continuous one looping until every origin that asked for it is dealt with.
class AvisoSonoroController final : public QObject, public IAvisoSonoro, public IAvisoSonoroDelivery {
public:
    using Fabrica = std::function<std::unique_ptr<IReprodutorAviso>()>;
    // Without a factory the alert asset is played on the default audio output.
    explicit AvisoSonoroController(Fabrica fabrica = {}, std::chrono::milliseconds esperaAvisoUnico = std::chrono::seconds(5),
                                   QObject* parent = nullptr);
    ~AvisoSonoroController() override;

    void play(bool continuo, EnumIntegrador integrador) override;
    void play(int integrador, bool continuo) override;
    void stop(EnumIntegrador integrador, bool integradorDesabilitado = false) override;
    // Stops whatever origin wanted the sound.
    void stopTodos();

    const std::vector<EnumIntegrador>& origensContinuas() const { return continuos_; }
    bool tocando() const { return player_ && player_->tocando(); }

private:
    void pararDepois(std::optional<EnumIntegrador> integrador, bool desabilitado);
    void pararAgora(std::optional<EnumIntegrador> integrador, bool desabilitado);
    void liberar();

    Fabrica fabrica_;
    std::chrono::milliseconds espera_;
    std::vector<EnumIntegrador> continuos_;
    std::unique_ptr<IReprodutorAviso> player_;
};
