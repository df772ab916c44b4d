#pragma once

// What the product page reads of the platform and label-scale settings: each flag is false
// without its settings row.
struct ConfigPlataformasProduto {
    // The row exists, is switched on and holds an access token.
    bool iFoodConfigurado = false;
    bool catalogoOnlineHabilitado = false;
    bool menuDigitalHabilitado = false;
    bool balancaEtiquetadoraHabilitada = false;
};

// One read of the live settings rows.
ConfigPlataformasProduto lerConfigPlataformasProduto();
