#pragma once

#include <functional>
#include <memory>

#include <QStringList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/paf/repositories/registro_paf_nfce_repository.h"
#include "modules/produto/stores/produto_selecionar_store.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/stores/observable.h"

class IRegistroPAFNFCeService;
class IUsoMenuFiscal;

// The choices of "Registros do PAF-NFC-e": the period (today at first), the stock option and the
// products of a partial stock register.
class RegistroPAFNFCeController {
public:
    // Opens a route with its arguments and gives the page's result.
    using AbrirRota = std::function<QCoro::Task<QVariant>(QString rota, QVariantMap argumentos)>;

    RegistroPAFNFCeController(std::shared_ptr<IRegistroPAFNFCeService> service, std::shared_ptr<IUsoMenuFiscal> uso,
                              AbrirRota abrirRota = {}, FiltroPeriodoController::Clock agora = {});

    FiltroPeriodoController filtroPeriodoController;
    ObservableList<std::shared_ptr<ProdutoSelecionarStore>> filtroProdutos;
    Observable<EnumFiltroOpcaoEstoque> filtroOpcaoEstoque{EnumFiltroOpcaoEstoque::total};

    void setFiltroOpcaoEstoque(EnumFiltroOpcaoEstoque opcao) { filtroOpcaoEstoque = opcao; }
    // The product selection page; leaving it without a result keeps the selection.
    QCoro::Task<void> selecionarProdutos();
    QCoro::Task<QStringList> gerarArquivosRegistroPAFNFCe();
    QString toString() const;

private:
    std::shared_ptr<IRegistroPAFNFCeService> service_;
    std::shared_ptr<IUsoMenuFiscal> uso_;
    AbrirRota abrirRota_;
};
