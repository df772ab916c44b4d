#pragma once

#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "modules/mesas_comandas/dtos/mesa_comanda_dto.h"
#include "modules/pdv/submodules/venda/dtos/venda_transferencia.h"

class IVendaService;
class TaxaServicoRepositoryLocal;
class VendaItemTransferenciaRepositoryLocal;
class VendaItemTransferenciaStore;
class VendaRepositoryLocal;

// Both sales of one transfer as they are to be stored, with one transfer row per moved item.
struct VendaTransferenciaPreparada {
    VendaTransferencia transferencia;
    std::vector<VendaItemTransferenciaDto> registros;
};

// Moves items of an open attendance into another attendance or a free table.
class IVendaTransferenciaService {
public:
    virtual ~IVendaTransferenciaService() = default;
    // Completes when both sales and every transfer row are stored; on failure nothing is.
    virtual QCoro::Task<void> transferirItens(std::vector<std::shared_ptr<VendaItemTransferenciaStore>> stores,
                                              MesaComandaDto destino) = 0;
};

class VendaTransferenciaService final : public IVendaTransferenciaService {
public:
    struct Dependencias {
        std::shared_ptr<VendaRepositoryLocal> vendas;
        std::shared_ptr<VendaItemTransferenciaRepositoryLocal> transferencias;
        std::shared_ptr<TaxaServicoRepositoryLocal> taxas;
        // The sale rules and this device's sale numbers.
        std::shared_ptr<IVendaService> vendaService;
        // None: refused while the centralised base is active.
        std::shared_ptr<IVendaContract> contract;
    };
    explicit VendaTransferenciaService(Dependencias d);

    QCoro::Task<void> transferirItens(std::vector<std::shared_ptr<VendaItemTransferenciaStore>> stores,
                                      MesaComandaDto destino) override;

    // UI thread: rebuilds both sales from the database and moves the items in memory. Only
    // reads; sets each moved store's `idVendaItem` to the item it becomes.
    VendaTransferenciaPreparada preparar(const std::vector<std::shared_ptr<VendaItemTransferenciaStore>>& stores,
                                         const MesaComandaDto& destino);
    // Blocking: the new sale's number, the centralised base, then one local transaction.
    void salvar(VendaTransferenciaPreparada preparada);

private:
    Dependencias d_;
};
