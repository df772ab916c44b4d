#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <nlohmann/json.hpp>

namespace dadorim {

// Where the facts of this machine come from. Each is asked again for every event, on the
// sender's thread; an empty function gives an empty text (or none).
struct FontesDispositivo {
    std::function<QString()> versaoProduto;
    std::function<QString()> versaoSistemaOperacional;
    std::function<std::optional<QString>()> serial;
    std::function<std::optional<QString>()> manufacturer;

    // This platform's own: on Windows the wmic and PowerShell look-ups, elsewhere the given
    // serial and manufacturer sources (the application's device information).
    static FontesDispositivo daPlataforma(std::function<QString()> versaoProduto,
                                          std::function<std::optional<QString>()> serialFora = {},
                                          std::function<std::optional<QString>()> manufacturerFora = {});
};

namespace DeviceInfoUtils {
// "versaoProduto", "serialDispositivo", "modeloDispositivo" ("Não identificado" when unknown),
// "sistemaOperacional", "versaoSistemaOperacional", in this order.
nlohmann::ordered_json getAll(const FontesDispositivo& fontes);
}  // namespace DeviceInfoUtils

}  // namespace dadorim
