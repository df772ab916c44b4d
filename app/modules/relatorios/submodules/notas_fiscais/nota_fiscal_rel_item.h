#pragma once

#include <optional>

#include <QColor>

#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"

class QWidget;

namespace NotaFiscalRelItem {
// The badge's text colour: the 600 shade of green, red, orange, yellow or grey; none for a
// situation that shows no badge (in processing, or none).
std::optional<QColor> corSituacao(std::optional<EnumSituacaoNotaFiscal> situacao);
// One row: the calendar and "dd/MM/yyyy HH:mm" with the situation badge; the model
// " Núm/Série: " number "/" series with the value, in red for a cancelled note.
QWidget* criar(const NotaFiscalDto& nota, QWidget* parent = nullptr);
}  // namespace NotaFiscalRelItem
