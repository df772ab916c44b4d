#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class IVendaTransferenciaService;
class MesaComandaService;
class MesaComandaStore;
class VendaTransferenciaStore;
struct VendaDto;

// The state of the "Transferir produtos" dialog. One instance serves every opening while the
// sale screen's module lives, so each opening starts with `limpar`.
class TransferirProdutosController {
public:
    TransferirProdutosController(std::shared_ptr<IVendaTransferenciaService> service, std::shared_ptr<MesaComandaService> mesasComandas);
    ~TransferirProdutosController();
    TransferirProdutosController(const TransferirProdutosController&) = delete;
    TransferirProdutosController& operator=(const TransferirProdutosController&) = delete;

    Observable<int> indexPage{0};
    Observable<std::shared_ptr<VendaTransferenciaStore>> transferencia;
    Observable<bool> isLoading{false};
    ObservableList<std::shared_ptr<MesaComandaStore>> mesasComandas;

    void setIndexPage(int v);
    void setIsLoading(bool v);
    // Page 0, nothing loaded, no destinations.
    void limpar();

    // The items of the sale that are not cancelled, none chosen, and the destinations: every grid
    // entry but this sale's own, blocked tables and bills being closed.
    QCoro::Task<void> load(VendaDto venda);
    QCoro::Task<void> transferirProdutos();

private:
    void descartarMesasComandas();

    std::shared_ptr<IVendaTransferenciaService> service_;
    std::shared_ptr<MesaComandaService> mesasComandasService_;
    // Bumped by every opening: a load still running for an earlier one changes nothing.
    int geracao_ = 0;
};
