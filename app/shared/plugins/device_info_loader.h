#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>
#include <nlohmann/json_fwd.hpp>

class DeviceInfoPluginBase;
class IDadosEmpresaSource;

// Gathers the device information sent with every request: keys operationalSystem,
// operationalSystemVersion, accessFrom, appVersion, cnpj, regimeTributario (integer 0),
// manufacturer, model, serial, serialDispositivo, in that order.
class DeviceInfoLoader {
public:
    // The installation serial ("serial_aplicativo" of the settings record); nullopt when missing.
    using SerialAplicativoSource = std::function<std::optional<QString>()>;

    DeviceInfoLoader(IDadosEmpresaSource& empresa, SerialAplicativoSource serialAplicativo);
    DeviceInfoLoader(IDadosEmpresaSource& empresa, SerialAplicativoSource serialAplicativo,
                     DeviceInfoPluginBase& deviceInfo);

    // Throws "Serial do dispositivo não gerado" when the installation serial is missing.
    nlohmann::ordered_json fetch();
    // The values gathered so far, missing ones as their defaults.
    nlohmann::ordered_json toMap() const;

    // The map as request headers: integers in decimal, line breaks and other control
    // characters dropped so a value cannot add a header of its own.
    static std::vector<std::pair<QByteArray, QByteArray>> toHeaders(const nlohmann::ordered_json& map);

private:
    IDadosEmpresaSource& empresa_;
    SerialAplicativoSource serialAplicativo_;
    DeviceInfoPluginBase& deviceInfo_;
    struct Values {
        std::optional<QString> operationalSystem, operationalSystemVersion, accessFrom, appVersion, cnpj,
            manufacturer, model, serial, serialDispositivo;
    } values_;
};
