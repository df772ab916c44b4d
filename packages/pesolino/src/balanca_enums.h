#pragma once

#include <optional>
#include <vector>

#include <QString>

// The protocol family of a checkout scale; stored by its code.
enum class EnumModeloBalanca { toledo, upx, elgin, filizola, urano };
// Stored by code; the codes are the serial ports' parity numbers, not QSerialPort's.
enum class EnumParity { none, odd, even, mark, space };
// Stored by code; onePointFive has 3 and two 2 although two is declared last.
enum class EnumStopBits { none, one, onePointFive, two };

namespace ModeloBalanca {
int codigo(EnumModeloBalanca m);
QString label(EnumModeloBalanca m);
// The first value in declaration order whose code is `codigo`.
std::optional<EnumModeloBalanca> getByValue(int codigo);
// "EnumModeloBalanca.<name>".
QString toString(EnumModeloBalanca m);
// In declaration order.
const std::vector<EnumModeloBalanca>& values();
// The four framed models share one decoder; Urano answers in text.
bool isFramed(EnumModeloBalanca m);
}  // namespace ModeloBalanca

namespace Parity {
int codigo(EnumParity p);
QString label(EnumParity p);
QString descricao(EnumParity p);
std::optional<EnumParity> getByValue(std::optional<int> codigo);
QString toString(EnumParity p);
const std::vector<EnumParity>& values();
}  // namespace Parity

namespace StopBits {
int codigo(EnumStopBits s);
QString label(EnumStopBits s);
QString descricao(EnumStopBits s);
std::optional<EnumStopBits> getByValue(std::optional<int> codigo);
QString toString(EnumStopBits s);
const std::vector<EnumStopBits>& values();
// What a serial port here can actually use: never "none", and 1.5 only on Windows (elsewhere
// the port would silently send one stop bit).
bool suportado(EnumStopBits s);
}  // namespace StopBits
