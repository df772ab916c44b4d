#pragma once

// Whether the catalogue's payments in advance are on: the digital account and the PIX offered
// in the catalogue. Their own settings pages save them; the catalogue only reads them.
struct EstadoPagamentoAntecipado {
    bool contaDigitalHabilitada = false;
    bool pixCatalogoHabilitado = false;
};

class IPagamentoAntecipadoCatalogo {
public:
    virtual ~IPagamentoAntecipadoCatalogo() = default;
    // Blocking: reads the stored settings.
    virtual EstadoPagamentoAntecipado ler() const = 0;
};

// The stored rows of config_conta_digital and config_pix.
class PagamentoAntecipadoCatalogoLocal final : public IPagamentoAntecipadoCatalogo {
public:
    EstadoPagamentoAntecipado ler() const override;
};
