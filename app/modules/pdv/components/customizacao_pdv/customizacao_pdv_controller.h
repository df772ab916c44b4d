#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/app_config/app_config_dto.h"
#include "shared/stores/observable.h"

class AppConfigService;

// The five sale-screen options of this device, as the customisation page edits them.
class CustomizacaoPdvController {
public:
    static constexpr double kValorMaximoLimite = 999999999999.0;

    // `siglaEstado`: the state of the company's address city, empty without one.
    CustomizacaoPdvController(std::shared_ptr<AppConfigService> appConfig, std::function<QString()> siglaEstado);

    Observable<bool> exibirEstoque{false};
    Observable<bool> apenasProdutosComEstoque{false};
    Observable<bool> isLoading{true};
    Observable<bool> solicitarCpf{false};
    Observable<bool> definirLimiteCpf{false};
    Observable<double> valorLimiteCpf{0.0};
    std::optional<AppConfigDto> config;
    // Set by every control of the page; leaving then asks first.
    bool alterado = false;

    void setValorLimiteCpf(double v) { valorLimiteCpf = v; }
    void setDefinirLimiteCpf(bool v) { definirLimiteCpf = v; }

    // Reads the record; the state's defaults stand for the limit options the device never saved
    // (none without a state: off and 0). Fails with "AppConfig não cadastrado." without one.
    QCoro::Task<void> load();
    // Writes the five values into the record and stores it; from then on the limit options are
    // the device's own.
    QCoro::Task<AppConfigDto> save();

    QString toString() const;

private:
    std::shared_ptr<AppConfigService> appConfig_;
    std::function<QString()> siglaEstado_;
};
