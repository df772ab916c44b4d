/*
 * Lists the printer types and modes and converts them to and from stored numbers and display
 * texts. In both namespaces values() is the table that the lookups scan, so an enumerator left out
 * of it would not be found even if the switches name it. The lookups return nullopt for no match,
 * and the text functions return an empty string for a number cast to the enum that matches no
 * case.
 */
#include "imprilo/src/enums/enum_printer.h"

namespace PrinterType {

const std::vector<EnumPrinterType>& values()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid between
    // calls.
    static const std::vector<EnumPrinterType> all{EnumPrinterType::bluetooth, EnumPrinterType::usbSerial,
                                                  EnumPrinterType::network, EnumPrinterType::sdk};
    return all;
}

std::optional<EnumPrinterType> getByValue(std::optional<qint64> value)
{
    if (!value) return std::nullopt;
    // The comparison is made in qint64, so a stored number too big for the enum is not cut down to
    // a valid one: 4294967296 finds nothing instead of matching 0.
    for (EnumPrinterType t : values())
        if (static_cast<qint64>(t) == *value) return t;
    return std::nullopt;
}

QString descricao(EnumPrinterType type)
{
    switch (type) {
    case EnumPrinterType::bluetooth: return QStringLiteral("Impressão via bluetooth");
    case EnumPrinterType::usbSerial: return QStringLiteral("Impressão via USB");
    case EnumPrinterType::network: return QStringLiteral("Impressão via rede");
    case EnumPrinterType::sdk: return QStringLiteral("Impressão via SDK");
    }
    return {};
}

// Gives the identifier form, kept apart from the Portuguese label of descricao.
QString toString(EnumPrinterType type)
{
    switch (type) {
    case EnumPrinterType::bluetooth: return QStringLiteral("EnumPrinterType.bluetooth");
    case EnumPrinterType::usbSerial: return QStringLiteral("EnumPrinterType.usbSerial");
    case EnumPrinterType::network: return QStringLiteral("EnumPrinterType.network");
    case EnumPrinterType::sdk: return QStringLiteral("EnumPrinterType.sdk");
    }
    return {};
}

}  // namespace PrinterType

namespace PrinterMode {

const std::vector<EnumPrinterMode>& values()
{
    static const std::vector<EnumPrinterMode> all{EnumPrinterMode::desabilitado, EnumPrinterMode::modo1,
                                                  EnumPrinterMode::modo2,        EnumPrinterMode::elgin,
                                                  EnumPrinterMode::pos,          EnumPrinterMode::modo3};
    return all;
}

// The numbers have a gap, so the value is compared and never used as an index: 6 gives modo3,
// although it sits at index 5 of the list, and 5 gives nullopt.
std::optional<EnumPrinterMode> getByValue(std::optional<qint64> value)
{
    if (!value) return std::nullopt;
    for (EnumPrinterMode m : values())
        if (static_cast<qint64>(m) == *value) return m;
    return std::nullopt;
}

std::optional<EnumPrinterMode> getByDescription(const QString& text)
{
    // The labels of descricao double as lookup keys, so rewording one also changes the text
    // accepted here; "modo 1" does not find modo1.
    for (EnumPrinterMode m : values())
        if (descricao(m) == text) return m;
    return std::nullopt;
}

QString descricao(EnumPrinterMode mode)
{
    // There is no default case, which lets compilers that check enum switches warn when a new mode
    // has no label.
    switch (mode) {
    case EnumPrinterMode::desabilitado: return QStringLiteral("Desabilitado (Padrão)");
    case EnumPrinterMode::modo1: return QStringLiteral("Modo 1");
    case EnumPrinterMode::modo2: return QStringLiteral("Modo 2");
    case EnumPrinterMode::elgin: return QStringLiteral("Elgin");
    case EnumPrinterMode::pos: return QStringLiteral("POS");
    case EnumPrinterMode::modo3: return QStringLiteral("Modo 3");
    }
    return {};
}

QString toString(EnumPrinterMode mode)
{
    switch (mode) {
    case EnumPrinterMode::desabilitado: return QStringLiteral("EnumPrinterMode.desabilitado");
    case EnumPrinterMode::modo1: return QStringLiteral("EnumPrinterMode.modo1");
    case EnumPrinterMode::modo2: return QStringLiteral("EnumPrinterMode.modo2");
    case EnumPrinterMode::elgin: return QStringLiteral("EnumPrinterMode.elgin");
    case EnumPrinterMode::pos: return QStringLiteral("EnumPrinterMode.pos");
    case EnumPrinterMode::modo3: return QStringLiteral("EnumPrinterMode.modo3");
    }
    return {};
}

}  // namespace PrinterMode
