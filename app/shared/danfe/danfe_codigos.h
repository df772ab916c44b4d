#pragma once

#include <vector>

#include <QString>

class QPainter;
class QRectF;

// The two symbols of the DANFE, drawn as vector shapes.
namespace DanfeCodigos {
// Code 128 restricted to code set C: start C, one symbol per digit pair, the check symbol, stop.
// The element widths in modules, bar first; throws AppException for an odd count or a non-digit.
std::vector<int> code128C(const QString& digitos);
// The bars scaled to the rectangle's width, as tall as it.
void pintarCode128C(QPainter& painter, const QRectF& area, const QString& digitos);
// A QR code of level L filling the square; throws AppException when the text does not fit.
void pintarQrCode(QPainter& painter, const QRectF& area, const QString& conteudo);
}  // namespace DanfeCodigos
