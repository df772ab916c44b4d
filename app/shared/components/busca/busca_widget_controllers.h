#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/base_centralizada/services/i_dispositivo_cliente_service.h"
#include "modules/administrativo/config_taxa_servico/dtos/taxa_servico_dto.h"
#include "modules/cliente/dtos/cliente_dto.h"
#include "modules/fornecedor/dtos/fornecedor_dto.h"
#include "modules/operador/dtos/operador_dto.h"
#include "shared/module/injector.h"
#include "shared/stores/observable.h"

class BaseCentralizadaStore;

// The choices of the entity lookup fields. Each lives as long as its owner (a filter or a page)
// keeps it, also after its widget is gone; nothing is stored in the database. A select action
// opens the entity's search page and takes the record it closes with; closing it without one
// keeps the choice, and a record of another type is an error.

class ClienteBuscaWidgetController {
public:
    Observable<std::optional<ClienteDto>> cliente;

    void setCliente(std::optional<ClienteDto> value);
    QCoro::Task<void> selecionarCliente();
    QString toString() const;
};

class FornecedorBuscaWidgetController {
public:
    Observable<std::optional<FornecedorDto>> fornecedor;

    void setFornecedor(std::optional<FornecedorDto> value);
    QCoro::Task<void> selecionarFornecedor();
    QString toString() const;
};

class OperadorBuscaWidgetController {
public:
    Observable<std::optional<OperadorDto>> operador;
    // False on pages that restrict the choice to the logged-in operator.
    Observable<bool> operadorAdmin{true};

    void setOperador(std::optional<OperadorDto> value);
    void setOperadorAdmin(bool value);
    QCoro::Task<void> selecionarOperador();
    std::optional<QString> idOperador() const;
    QString toString() const;
};

class DispositivoBuscaWidgetController {
public:
    explicit DispositivoBuscaWidgetController(Injector& injector = Injector::instance());

    Observable<std::optional<DispositivoClienteDto>> dispositivo;
    // The choice matters only with the centralised base active and two devices or more.
    Observable<bool> visibility{false};

    void setDispositivo(std::optional<DispositivoClienteDto> value);
    QCoro::Task<void> selecionarDispositivo();
    QCoro::Task<void> init();
    std::optional<QString> idDispositivo() const;
    QString toString() const;

private:
    std::shared_ptr<BaseCentralizadaStore> baseCentralizada_;
    std::shared_ptr<IDispositivoClienteService> dispositivos_;
};

class TaxaServicoBuscaWidgetController {
public:
    Observable<std::optional<TaxaServicoDto>> taxaServico;

    void setTaxaServico(std::optional<TaxaServicoDto> value);
    QCoro::Task<void> selecionarTaxaServico();
    QString toString() const;
};
