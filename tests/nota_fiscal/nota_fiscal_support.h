#pragma once

#include <QByteArray>
#include <QString>

#include "modules/administrativo/nfe_config/nfe_config_dto.h"
#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"

namespace nota_test {

// The sample company's A1 file from the shared test CA (password "1234").
QByteArray a1();
// Complete NF-e settings, switched on, homologation, NFC-e series 1 and last number `ultimo`.
NfeConfigDto configCompleta(int ultimoNfce = 0);
// A signed sample NFC-e of `itens` items with that number, as the sale service hands it over;
// another `semente` gives the same number under another key.
NotaFiscalDto nfce(int numero, int itens = 2, bool sincrono = true, int semente = 0);
// The same note built around a changed XML (for the NCM and CEST checks).
NotaFiscalDto comXml(NotaFiscalDto nota, const QByteArray& xml);

}  // namespace nota_test
