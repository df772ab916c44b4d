#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QString>
#include <nlohmann/json.hpp>

#include "dadorim/src/api.h"
#include "dadorim/src/device_info_utils.h"
#include "dadorim/src/entidades.h"

namespace dadorim {

// How long the sender waits. The defaults are the product's; tests shorten them.
struct Tempos {
    std::chrono::milliseconds esperaInicial{5000};    // after a post that never reached the service
    std::chrono::milliseconds esperaMaxima{300000};   // the doubling stops here
    std::chrono::milliseconds semResposta{10000};     // silence of the peer that ends a post
    std::chrono::milliseconds saida{2000};            // what the sender gets at exit
};

// The sender: events wait in one bounded queue for a single thread that gathers the device
// facts, encodes and posts them, so the caller never waits for any of it.
namespace Coleta {
constexpr int kLimiteFila = 500;

// Read at every event on the caller's thread; none when the installation has it switched off.
void configurar(std::function<std::optional<Configuracao>()> leitor);
void definirFontes(FontesDispositivo fontes);
// Writes one entry to the application's message log (never the key).
void definirAviso(std::function<void(const QString& texto)> aviso);
void definirTempos(Tempos tempos);

// Queues the record for the sender and returns. A full queue drops its oldest.
void enfileirar(const QString& caminho, std::unique_ptr<BaseEntity> registro);

// Waits until every queued event was delivered or given up; false when some remain after `limite`.
bool aguardar(std::chrono::milliseconds limite = std::chrono::seconds(30));
// Gives the sender its time at exit; whatever is left is dropped, never written anywhere.
// A later event starts a new sender.
void encerrar();
// Events dropped by a full queue or at exit since the process started.
int descartados();
}  // namespace Coleta

namespace ColetaDados {
// To "Main/Inserir". Nothing when the toolkit's test runner is on or the installation is off.
void event(DadosEvento dados);
void realizouLogin(nlohmann::ordered_json detalhes, const QString& idCliente);
}  // namespace ColetaDados

namespace ColetaErros {
// To "Main/Erro", as ColetaDados::event.
void event(DadosErro dados);
}  // namespace ColetaErros

// Under the toolkit's test runner (QUELVO_TEST_RUNNER) nothing is sent; the transport's own
// tests lift that while one of these lives.
class PermitirSobTeste {
public:
    PermitirSobTeste();
    ~PermitirSobTeste();
    PermitirSobTeste(const PermitirSobTeste&) = delete;
    PermitirSobTeste& operator=(const PermitirSobTeste&) = delete;
};

}  // namespace dadorim
