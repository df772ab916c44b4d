#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/balanca_checkout_config/services/balanca_checkout_config_service.h"
#include "modules/administrativo/balanca_checkout_config/stores/balanca_checkout_config_store.h"
#include "shared/components/scaffolds/scaffold_form.h"

class BalancaConfig;
class SerialPluginImpl;

// The "Balança checkout" page's controller: loads and saves the settings row, offers the ports,
// speeds and data bits, and tests the communication with the values on the screen.
class BalancaCheckoutConfigController : public IFormController {
public:
    struct Dependencias {
        std::shared_ptr<IBalancaCheckoutConfigService> service;
        // The serial ports the machine lists; the process's plugin when none is given.
        SerialPluginImpl* serial = nullptr;
        // The reading of the test; the library's own when none is given.
        std::function<QCoro::Task<double>(BalancaConfig)> lerPeso;
        // Closes the page after a save.
        std::function<void()> fechar;
    };
    explicit BalancaCheckoutConfigController(Dependencias d);

    Observable<BalancaCheckoutConfigStorePtr> balancaCheckoutConfig;
    Observable<std::vector<QString>> portasDisponiveis;
    Observable<std::vector<int>> baudRatesDisponiveis;
    Observable<std::vector<int>> bitsDisponiveis;

    QCoro::Task<void> load() override;
    QCoro::Task<void> save() override;
    QCoro::Task<void> deleteRecord() override;
    bool canDelete() const override { return false; }

    // "Automática" first, then the listed ports, then the stored port when it is not listed.
    void carregarPortasSeriais();
    void carregarBaudRates();
    void carregarBits();
    // The port typed in the "Porta" dialog; a blank text changes nothing (false).
    bool informarPortaManual(const QString& texto);

    // The test's checks of the values on the screen, in order; throws the first failing one.
    void validarTeste() const;
    // The checks, then one reading with the values on the screen; saves nothing.
    QCoro::Task<double> testarComunicacao();
    // "Comunicação realizada com sucesso!\nPeso: " and the weight's shortest round-trip form.
    static QString textoSucesso(double kg);
    // The six observable fields by name.
    QString toString() const;

private:
    Dependencias d_;
};
