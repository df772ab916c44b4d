#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/operador/dtos/operador_dto.h"

class ClienteService;
class IOperadorService;
class StepStore;
struct ClienteDto;
class QWidget;
class VendaClienteStore;
class VendaStore;

// "Confirmar troco": true only for "CONFIRMAR" (Enter too); a click outside does not close it.
class ConfirmarTrocoDialog {
public:
    static QCoro::Task<bool> show(QWidget* context, const QString& texto);
};

// "Cliente não cadastrado": the typed customer's data, "BUSCAR" (true) or "CADASTRAR" (false).
class ClienteBuscarCadastrarDialog {
public:
    static QCoro::Task<bool> show(QWidget* context, std::shared_ptr<VendaClienteStore> cliente);
};

// The attendant who served the items: loads the operators behind "Buscando usuários..."; with
// more than one it asks, otherwise it answers the logged operator.
class AdicionarOperadorVendaItemDialog {
public:
    static QCoro::Task<std::optional<OperadorDto>> show(QWidget* context, std::shared_ptr<IOperadorService> operadores,
                                                        std::optional<OperadorDto> logado);
    // The choice among the given operators; none when dismissed.
    static QCoro::Task<std::optional<OperadorDto>> escolher(QWidget* context, std::vector<OperadorDto> operadores);
};

// "Conferência": the attendance's items grouped, read only, one line per multi-flavour item.
class AtendenteConferenciaDialog {
public:
    static QCoro::Task<void> show(QWidget* context, std::shared_ptr<VendaStore> venda);
};

// Charging on the linked payment apps: the steps and one button, "OK" after a failed receipt
// print (the charge stands and the finish goes on), else "CANCELAR"; while a charge runs it asks
// it to stop and the dialog stays. True when the charging finished.
class StepperCobrancaDialog {
public:
    static QCoro::Task<bool> show(QWidget* context, std::vector<std::shared_ptr<StepStore>> steps, std::function<void()> cancelar);
};

// A plain customer search over the register: name, CPF/CNPJ or telephone; the chosen record.
class ClienteBuscaDialog {
public:
    static QCoro::Task<std::optional<ClienteDto>> show(QWidget* context, std::shared_ptr<ClienteService> clientes);
};
