#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <QString>

#include "shared/services/logger.h"

struct ConfigMesasComandasDto;
struct NfeConfigDto;

// What the entity services' hooks reach outside the synchronisation: the global state, the
// pollers and the sound alerts. Filled by the root module; an empty one does nothing. Hooks run
// on the engine's thread, so the root's functions post their work to the UI thread.
struct GanchosSinc {
    // The table and tab settings into the global state.
    std::function<void(const ConfigMesasComandasDto&)> configMesasComandas;
    // The NF-e settings and the certificate reloaded after their initial download.
    std::function<void()> recarregarConfigNfe;
    // The marketplace poller; started after `atraso` by `adiar` (a timer).
    std::function<void()> iniciarPollerIFood, pararPollerIFood;
    std::function<void()> iniciarPollerCatalogo, pararPollerCatalogo;
    std::function<bool()> pollerIFoodRodando, pollerCatalogoRodando;
    std::function<void(std::chrono::milliseconds, std::function<void()>)> adiar;
    // Both new-order sound alerts stopped (catalogue, then marketplace).
    std::function<void()> pararAvisosSonoros;
    // The count of deliveries awaiting confirmation refreshed.
    std::function<void()> atualizarDeliveriesAguardando;
    // Where stream listeners run (the UI thread); direct when empty.
    std::function<void(std::function<void()>)> naTela;
};

// Downloaded records for the screens: one single listener (the last to subscribe takes it) and
// any number of broadcast listeners. A failing listener is logged and stays subscribed.
template <typename T>
class FluxoSinc {
public:
    using Ouvinte = std::function<void(const T&)>;

    explicit FluxoSinc(std::shared_ptr<GanchosSinc> ganchos = nullptr) : ganchos_(std::move(ganchos)) {}

    void listen(Ouvinte ouvinte)
    {
        std::lock_guard lock(m_);
        unico_ = std::make_shared<Ouvinte>(std::move(ouvinte));
    }
    void dispose()
    {
        std::lock_guard lock(m_);
        unico_.reset();
    }
    void listenMany(Ouvinte ouvinte)
    {
        std::lock_guard lock(m_);
        varios_.push_back(std::make_shared<Ouvinte>(std::move(ouvinte)));
    }
    bool temOuvinte() const
    {
        std::lock_guard lock(m_);
        return bool(unico_);
    }

    void add(const T& registro)
    {
        std::vector<std::shared_ptr<Ouvinte>> todos;
        {
            std::lock_guard lock(m_);
            if (unico_) todos.push_back(unico_);
            todos.insert(todos.end(), varios_.begin(), varios_.end());
        }
        for (const auto& o : todos) {
            auto chamar = [o, registro] {
                try {
                    (*o)(registro);
                } catch (const std::exception& e) {
                    Logger::saveLogFile(e, Logger::currentStackTrace());
                } catch (...) {
                    Logger::saveLogFile(QStringLiteral("Erro desconhecido ao avisar uma tela."), Logger::currentStackTrace());
                }
            };
            if (ganchos_ && ganchos_->naTela) ganchos_->naTela(std::move(chamar));
            else chamar();
        }
    }

private:
    std::shared_ptr<GanchosSinc> ganchos_;
    mutable std::mutex m_;
    std::shared_ptr<Ouvinte> unico_;
    std::vector<std::shared_ptr<Ouvinte>> varios_;
};
