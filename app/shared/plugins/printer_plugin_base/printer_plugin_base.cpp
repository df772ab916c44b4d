/*
 * Chooses the driver for a connection type and turns a listed device into a new printer record.
 * USB gets the combined driver, which also understands queue names; other types go to the driver
 * registry, whose exceptions pass through.
 */
#include "shared/plugins/printer_plugin_base/printer_plugin_base.h"

#include "shared/plugins/printer_plugin_base/printer_fila_sistema.h"
#include "shared/utils/uuid_generator.h"

std::unique_ptr<IPrinterPlugin> PrinterPluginBase::getPluginByPrinterType(std::optional<EnumPrinterType> type)
{
    if (!type) throw PrinterException(QStringLiteral("Comunicação com a impressora não suportada."));
    if (*type == EnumPrinterType::usbSerial) return std::make_unique<PrinterUsbOuFila>();
    return IPrinterPlugin::getPrinter(*type);
}

ConexaoImpressora PrinterPluginBase::parseFromPrinterDevice(const PrinterDevice& device)
{
    ConexaoImpressora r;
    r.base.id = UuidGenerator::v1();
    r.nomeImpressora = device.nome;
    // One address field receives the connection and the other two an empty string, not nullopt, so
    // `has_value()` is true for all three. A USB device with "fila:Caixa" fills
    // `portaComunicacao`.
    r.ipComunicacao = device.tipo == EnumPrinterType::network ? device.conexao : QString();
    r.portaComunicacao = device.tipo == EnumPrinterType::usbSerial ? device.conexao : QString();
    r.serialImpressora = device.tipo == EnumPrinterType::bluetooth ? device.conexao : QString();
    r.tipoComunicacaoImpressora = device.tipo;
    r.configuracao = EnumPrinterMode::desabilitado;
    r.isElginMiniPdv = false;
    r.tamanhoBobinaImpressora = 58;
    r.numeroColunas = 32;
    return r;
}
