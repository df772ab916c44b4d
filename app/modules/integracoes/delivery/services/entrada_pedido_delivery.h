#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QString>

#include "modules/delivery/dtos/enum_integrador.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"

class IVendaService;
class VendaRepositoryLocal;
class Transaction;

// The one way in of every order from outside (marketplace, online catalogue): the sale is made
// durable here, and only then does the caller acknowledge its source.
class IEntradaPedidoDelivery {
public:
    using Ouvinte = std::function<void(const VendaDto&)>;
    virtual ~IEntradaPedidoDelivery() = default;
    // None when a sale of that order exists already (a deleted one too: a deleted order never
    // comes back). `naTransacao` runs inside the sale's own transaction.
    virtual std::optional<VendaDto> registrar(EnumIntegrador origem, const QString& idExterno, VendaDto venda,
                                              const std::function<void(Transaction&)>& naTransacao = {}) = 0;
    // Told of every sale taken in (on the thread that took it in).
    virtual void pedidoRecebido(Ouvinte ouvinte) = 0;
};

class EntradaPedidoDelivery final : public IEntradaPedidoDelivery {
public:
    EntradaPedidoDelivery(std::shared_ptr<IVendaService> vendas, std::shared_ptr<VendaRepositoryLocal> repositorio,
                          std::function<QString()> cpfCnpjEmpresa);

    std::optional<VendaDto> registrar(EnumIntegrador origem, const QString& idExterno, VendaDto venda,
                                      const std::function<void(Transaction&)>& naTransacao = {}) override;
    void pedidoRecebido(Ouvinte ouvinte) override;

    // Name-based, so a retry of the same order writes the same sale.
    static QString idVendaDerivado(EnumIntegrador origem, const QString& cpfCnpj, const QString& idExterno);

private:
    std::shared_ptr<IVendaService> vendas_;
    std::shared_ptr<VendaRepositoryLocal> repositorio_;
    std::function<QString()> cpfCnpj_;
    std::mutex m_;
    std::vector<Ouvinte> ouvintes_;
};
