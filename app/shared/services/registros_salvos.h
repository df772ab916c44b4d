#pragma once

#include <exception>
#include <functional>
#include <utility>

#include "shared/services/logger.h"

// The records of one kind that the synchronisation download stored on this device, handed to
// one subscriber at a time: subscribing replaces the previous one. A failing subscriber is only
// logged, so the download goes on.
template <typename T>
class RegistrosSalvos {
public:
    using Callback = std::function<void(const T&)>;

    void listenSaved(Callback callback) { callback_ = std::move(callback); }
    void disposeListenSaved() { callback_ = nullptr; }
    bool temAssinante() const { return static_cast<bool>(callback_); }

    void publicar(const T& record) const
    {
        if (!callback_) return;
        const Callback callback = callback_;  // the subscriber may unsubscribe itself
        try {
            callback(record);
        } catch (const std::exception& e) {
            Logger::saveLogFile(e);
        } catch (...) {
            Logger::saveLogFile(QStringLiteral("Falha desconhecida ao tratar um registro sincronizado."));
        }
    }

    // The one stream of this kind in the process.
    static RegistrosSalvos& doProcesso()
    {
        static RegistrosSalvos instancia;
        return instancia;
    }

private:
    Callback callback_;
};
