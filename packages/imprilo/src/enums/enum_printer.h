#pragma once

#include <optional>
#include <vector>

#include <QString>

// How a receipt printer is reached; stored by its value.
enum class EnumPrinterType { bluetooth = 0, usbSerial = 1, network = 2, sdk = 3 };

// The compatibility mode of the printer's commands; stored by its value and handed to the
// command sets. There is no 5: modo3 came later and took 6.
enum class EnumPrinterMode { desabilitado = 0, modo1 = 1, modo2 = 2, elgin = 3, pos = 4, modo3 = 6 };

namespace PrinterType {
std::optional<EnumPrinterType> getByValue(std::optional<qint64> value);
QString descricao(EnumPrinterType type);
// "EnumPrinterType.<member>".
QString toString(EnumPrinterType type);
const std::vector<EnumPrinterType>& values();
}  // namespace PrinterType

namespace PrinterMode {
std::optional<EnumPrinterMode> getByValue(std::optional<qint64> value);
// Exact text, letter case included.
std::optional<EnumPrinterMode> getByDescription(const QString& descricao);
QString descricao(EnumPrinterMode mode);
QString toString(EnumPrinterMode mode);
// In declaration order.
const std::vector<EnumPrinterMode>& values();
}  // namespace PrinterMode
