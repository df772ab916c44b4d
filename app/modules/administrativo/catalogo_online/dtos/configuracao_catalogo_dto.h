#pragma once

#include <optional>

#include <QString>

// What the tables-and-tabs screens read of the online catalogue and digital menu settings row.
struct ConfiguracaoCatalogoDto {
    std::optional<QString> id;
    bool habilitado = false;
    bool menuDigitalHabilitado = false;
    // The shop's own subdomain of the catalogue and the digital menu.
    std::optional<QString> subdominio;
};
