#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QList>
#include <QUrl>

#include "modules/nota_fiscal/conectividade.h"

// Online when the peer the call needs answers: a TCP connection to one of its addresses within a
// short bound (a refusal counts too: the network reached it, the call says why it failed). With no
// peer known, the public-name check decides.
class ConectividadePorPar final : public IConectividade {
public:
    using Pares = std::function<QList<QUrl>()>;
    using Alcance = std::function<bool(const QUrl& peer, std::chrono::milliseconds limite)>;
    explicit ConectividadePorPar(Pares pares, std::chrono::milliseconds limite = std::chrono::milliseconds(3000),
                                 std::shared_ptr<IConectividade> semPar = nullptr, Alcance alcance = nullptr);
    bool isOnline() override;

    // A TCP connection to the URL's host and port (443 for https, 80 for http by default).
    static bool alcanca(const QUrl& peer, std::chrono::milliseconds limite);
    // The tax authority's services of the stored settings' environment for the company's state,
    // both models (the relay when a row names one).
    static std::shared_ptr<IConectividade> autoridadeDaInstalacao();

private:
    Pares pares_;
    std::chrono::milliseconds limite_;
    std::shared_ptr<IConectividade> semPar_;
    Alcance alcance_;
};
