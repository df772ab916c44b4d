/*
 * Gathers the device facts sent with an event into one ordered JSON object. `daPlataforma` only
 * fills a set of callables and `getAll` runs them, so nothing is looked up before `getAll` and
 * each call looks everything up again. On Windows the serial and manufacturer come from
 * `WindowsDevice`, elsewhere from the functions the caller passed. No exception is caught here:
 * one thrown by a source ends `getAll` without a result.
 */
#include "dadorim/src/device_info_utils.h"

#include <memory>

#include <QSysInfo>

#include "dadorim/src/windows_device.h"

namespace dadorim {

namespace {

std::string ouNaoIdentificado(const std::optional<QString>& valor)
{
    if (!valor || valor->trimmed().isEmpty()) return "Não identificado";
    return valor->trimmed().toStdString();
}

QString versaoDoSistema()
{
#ifdef _WIN32
    // Windows 11 still names itself "Windows 10" in the registry; its builds start at 22000.
    QString nome = QSysInfo::prettyProductName();
    bool ok = false;
    // The build is the third dotted part: "10.0.22631" gives 22631, so "Windows 10 Pro" becomes
    // "Windows 11 Pro", while 19045 leaves the name alone. A missing or non-numeric part clears
    // `ok`, and the name stays too.
    const int build = QSysInfo::kernelVersion().section(QLatin1Char('.'), 2, 2).toInt(&ok);
    if (ok && build >= 22000) nome.replace(QStringLiteral("10"), QStringLiteral("11"));
    return nome;
#else
    return QSysInfo::prettyProductName();
#endif
}

}  // namespace

FontesDispositivo FontesDispositivo::daPlataforma(std::function<QString()> versaoProduto,
                                                  std::function<std::optional<QString>()> serialFora,
                                                  std::function<std::optional<QString>()> manufacturerFora)
{
    FontesDispositivo f;
    f.versaoProduto = std::move(versaoProduto);
    f.versaoSistemaOperacional = versaoDoSistema;
#ifdef _WIN32
    (void)serialFora;
    (void)manufacturerFora;
    // `WindowsDevice` holds only a reference to its executor, so both are created inside the call
    // and end with it.
    f.serial = [] {
        ExecutorProcessosSistema executor;
        return WindowsDevice(executor).serial();
    };
    f.manufacturer = [] {
        ExecutorProcessosSistema executor;
        return WindowsDevice(executor).manufacturer();
    };
#else
    f.serial = std::move(serialFora);
    f.manufacturer = std::move(manufacturerFora);
#endif
    return f;
}

namespace DeviceInfoUtils {

nlohmann::ordered_json getAll(const FontesDispositivo& fontes)
{
    // Asked in this order: the package, the system, the serial, the manufacturer.
    const QString versaoProduto = fontes.versaoProduto ? fontes.versaoProduto() : QString();
    const QString versaoSistema = fontes.versaoSistemaOperacional ? fontes.versaoSistemaOperacional() : QString();
    const std::optional<QString> serial = fontes.serial ? fontes.serial() : std::nullopt;
    const std::optional<QString> fabricante = fontes.manufacturer ? fontes.manufacturer() : std::nullopt;

    // The ordered type keeps insertion order, so moving these assignments changes the order of the
    // keys in the output.
    nlohmann::ordered_json m = nlohmann::ordered_json::object();
    m["versaoProduto"] = versaoProduto.toStdString();
    m["serialDispositivo"] = ouNaoIdentificado(serial);
    m["modeloDispositivo"] = ouNaoIdentificado(fabricante);
#ifdef _WIN32
    m["sistemaOperacional"] = "Windows";
#else
    m["sistemaOperacional"] = "Linux";
#endif
    m["versaoSistemaOperacional"] = versaoSistema.toStdString();
    return m;
}

}  // namespace DeviceInfoUtils

}  // namespace dadorim
