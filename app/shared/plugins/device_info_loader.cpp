/*
 * Collects the company number, the installation serial and the machine details, and turns them
 * into an ordered JSON map and then into HTTP headers. fetch() fills values_ from the three
 * sources and returns toMap(), which can also be called alone and then shows whatever values_
 * holds. toHeaders() is static and works on the map passed to it.
 */
#include "shared/plugins/device_info_loader.h"

#include <nlohmann/json.hpp>

#include "shared/exceptions/app_exception.h"
#include "shared/plugins/dados_empresa_source.h"
#include "shared/plugins/device_info_plugin.h"
#include "shared/plugins/device_info_text.h"

// Uses the process-wide device information, whose slow reads are kept after the first one.
DeviceInfoLoader::DeviceInfoLoader(IDadosEmpresaSource& empresa, SerialAplicativoSource serialAplicativo)
    : DeviceInfoLoader(empresa, std::move(serialAplicativo), DeviceInfoPluginBase::instance())
{
}

DeviceInfoLoader::DeviceInfoLoader(IDadosEmpresaSource& empresa, SerialAplicativoSource serialAplicativo,
                                   DeviceInfoPluginBase& deviceInfo)
    : empresa_(empresa), serialAplicativo_(std::move(serialAplicativo)), deviceInfo_(deviceInfo)
{
}

nlohmann::ordered_json DeviceInfoLoader::fetch()
{
    const std::optional<EmpresaResumo> empresa = empresa_.dadosEmpresa();
    // Without a company record this is an empty text, which toMap() leaves empty instead of
    // writing "Unidentified".
    values_.cnpj = empresa ? empresa->cpfCnpj : QString();
    const std::optional<QString> serial = serialAplicativo_ ? serialAplicativo_() : std::nullopt;
    // An unset source, a missing serial and an empty one all end here, before the device is
    // queried. The cnpj has already been replaced by then, while the other values keep their
    // earlier state.
    if (!serial || serial->isEmpty()) throw AppException(QStringLiteral("Serial do dispositivo não gerado"));
    values_.serial = serial;
    values_.operationalSystem = deviceInfo_.operationalSystem();
    values_.operationalSystemVersion = deviceInfo_.operationalSystemVersion();
    values_.accessFrom = deviceInfo_.device();
    values_.appVersion = deviceInfo_.appVersion();
    values_.manufacturer = deviceInfo_.manufacturer();
    values_.model = deviceInfo_.model();
    values_.serialDispositivo = deviceInfo_.serial();
    return toMap();
}

nlohmann::ordered_json DeviceInfoLoader::toMap() const
{
    auto text = [](const std::optional<QString>& v) {
        const QString t = v && !v->isEmpty() ? *v : QStringLiteral("Unidentified");
        return t.toStdString();
    };
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    map["operationalSystem"] = text(values_.operationalSystem);
    map["operationalSystemVersion"] = text(values_.operationalSystemVersion);
    map["accessFrom"] = text(values_.accessFrom);
    map["appVersion"] = text(values_.appVersion);
    map["cnpj"] = values_.cnpj.value_or(QString()).toStdString();
    map["regimeTributario"] = 0;
    // manufacturer() returns the system's raw text, unlike device(), which has already lost its
    // accents; "Fábrica" becomes "Fabrica" here.
    map["manufacturer"] = DeviceInfoText::removerAcentos(QString::fromStdString(text(values_.manufacturer))).toStdString();
    map["model"] = text(values_.model);
    map["serial"] = text(values_.serial);
    map["serialDispositivo"] = text(values_.serialDispositivo);
    return map;
}

std::vector<std::pair<QByteArray, QByteArray>> DeviceInfoLoader::toHeaders(const nlohmann::ordered_json& map)
{
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    for (const auto& [key, value] : map.items()) {
        // dump() would put quotes around a string, so strings are taken as they are; the number 0
        // becomes "0".
        const std::string raw = value.is_string() ? value.get<std::string>() : value.dump();
        QByteArray clean;
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and
        // get dropped as control characters. "A\r\nB" becomes "AB".
        for (const char c : raw)
            if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) clean.append(c);
        headers.emplace_back(QByteArray::fromStdString(key), clean.trimmed());
    }
    return headers;
}
