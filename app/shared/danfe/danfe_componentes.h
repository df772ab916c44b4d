#pragma once

#include "shared/danfe/danfe_layout.h"

struct DanfeDados;

// What every block of the DANFE sees: the request, the fonts and the width of the page's column;
// the header also the page it is drawn on and the final page count.
struct DanfeContexto {
    const DanfeDados& danfe;
    const DanfeTema& tema;
    double largura = 0;
    int pagina = 1;
    int paginas = 1;
};

// A block of the DANFE. `build` picks its form by the document's model; any model besides "55"
// and "65" fails with "Modelo não implementado.".
class IDanfeComponente {
public:
    explicit IDanfeComponente(const DanfeContexto& contexto) : contexto_(contexto) {}
    virtual ~IDanfeComponente() = default;
    virtual DanfeElementos build() const = 0;

protected:
    const DanfeContexto& contexto_;
};

// A4: stub, the fourteen rows, issuer, DANFE and key boxes (page 1). NFC-e: issuer and title.
class DanfeCabecalho : public IDanfeComponente {
public:
    using IDanfeComponente::IDanfeComponente;
    DanfeElementos build() const override;
};

// A4: the item table, one element per row. NFC-e: one element per item block.
class DanfeItens : public IDanfeComponente {
public:
    using IDanfeComponente::IDanfeComponente;
    DanfeElementos build() const override;
};

// NFC-e only; empty for the A4 form, whose header holds the totals.
class DanfeTotais : public IDanfeComponente {
public:
    using IDanfeComponente::IDanfeComponente;
    DanfeElementos build() const override;
    // One totals row: the label (with a 10 pt sub-label line under it) and the value.
    DanfeBloco inlineTotal(const QString& label, const QString& valor, bool negrito, const std::optional<QString>& subLabel = std::nullopt) const;
};

// NFC-e only: key, QR code, consumer, number and protocol.
class DanfeInformacoesDocumento : public IDanfeComponente {
public:
    using IDanfeComponente::IDanfeComponente;
    DanfeElementos build() const override;
};

// A4: the additional information and the tax authority's box (page 1). NFC-e: the closing lines.
class DanfeRodape : public IDanfeComponente {
public:
    using IDanfeComponente::IDanfeComponente;
    DanfeElementos build() const override;
};
