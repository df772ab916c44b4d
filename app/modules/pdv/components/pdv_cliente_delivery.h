#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/cliente/dtos/cliente_dto.h"

class ClienteService;
class ClienteStore;
class EnderecoStore;
class QWidget;
class VendaClienteStore;

// The fields the delivery customer panel is told to require.
enum class CampoRequerido { telefone, cpfCnpj, endereco };

// The logic of the delivery customer panel: the customer being edited (its own store, never
// the caller's), the telephone suggestions, the checks and the choice handed back.
class PdvClienteDeliveryController {
public:
    struct Entrada {
        std::shared_ptr<ClienteService> clientes;
        std::vector<CampoRequerido> camposRequeridos;
        std::shared_ptr<VendaClienteStore> vendaCliente;
        bool dadosNotaFiscal = false;
        // Shows "PULAR": the order goes on without a customer.
        bool permitirPular = false;
    };
    // What the four text fields hold.
    struct Campos {
        QString nome, fone, cpfCnpj, inscricaoEstadual;
    };

    explicit PdvClienteDeliveryController(Entrada entrada);
    ~PdvClienteDeliveryController();

    // The opening steps: the sale's customer (read again by id when registered) with the
    // sale's address among its addresses, selected.
    void abrir();
    ClienteStore& cliente() const { return *cliente_; }
    Campos campos() const;
    bool salvarCliente = false;
    bool requer(CampoRequerido c) const;

    // A registered customer replaces the edited one; its first address becomes selected and principal.
    void escolher(const ClienteDto& dto);
    std::vector<ClienteDto> sugestoes(const QString& fone) const;

    static std::optional<QString> validarTelefone(const QString& texto, bool obrigatorio);
    static std::optional<QString> validarNome(const QString& texto);
    std::optional<QString> validarCpfCnpj(const QString& texto) const;

    // Stores the customer when the switch is on and gives the sale's snapshot. Throws the
    // store's refusal; nothing is handed back then.
    std::shared_ptr<VendaClienteStore> selecionar(const Campos& campos);
    // The same in three parts, so that only the store runs off the UI thread.
    ClienteDto preparar(const Campos& campos);
    ClienteDto gravar(ClienteDto registro) const;
    std::shared_ptr<VendaClienteStore> concluir(ClienteDto registro);

    std::shared_ptr<ClienteService> clientes() const { return e_.clientes; }
    bool dadosNotaFiscal() const { return e_.dadosNotaFiscal; }
    bool permitirPular() const { return e_.permitirPular; }

private:
    std::shared_ptr<EnderecoStore> endereco_;
    std::optional<QString> idEndereco_;
    Entrada e_;
    std::shared_ptr<ClienteStore> cliente_;
};

// "Cliente": the delivery customer panel. None when left without a choice.
class PdvClienteDeliveryWidget {
public:
    // How the panel was left: a customer, "PULAR" (no customer), or neither.
    struct Escolha {
        std::shared_ptr<VendaClienteStore> cliente;
        bool pulou = false;
    };
    static QCoro::Task<std::shared_ptr<VendaClienteStore>> show(QWidget* context, PdvClienteDeliveryController::Entrada entrada);
    static QCoro::Task<Escolha> escolher(QWidget* context, PdvClienteDeliveryController::Entrada entrada);
};
