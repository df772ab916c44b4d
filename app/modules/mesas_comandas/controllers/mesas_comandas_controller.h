#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "modules/administrativo/config_mesas_comandas/dtos/config_mesas_comandas_dto.h"
#include "modules/administrativo/config_mesas_comandas/submodules/mesa_config/dtos/mesa_config_dto.h"
#include "modules/pdv/submodules/venda/dtos/venda_dto.h"
#include "shared/services/registros_salvos.h"
#include "shared/stores/observable.h"

class ConfigMesasComandasStore;
class MesaComandaService;
class MesaComandaStore;

// The tables-and-tabs grid: its ordered cards, the settings of the last load and the failed
// digital-menu imports. While it lives it follows the sales, tables and attendances the
// synchronisation download stores, so the grid stays current without reloading.
class MesasComandasController {
public:
    struct Dependencias {
        std::shared_ptr<MesaComandaService> service;
        std::function<std::optional<ConfigMesasComandasDto>()> configMesasComandas;
        // None: no integration counts its failures yet, the count stays 0.
        std::function<int()> contarPedidosComErro;
        RegistrosSalvos<VendaDto>* vendasSalvas = &RegistrosSalvos<VendaDto>::doProcesso();
        RegistrosSalvos<MesaConfigDto>* mesasSalvas = &RegistrosSalvos<MesaConfigDto>::doProcesso();
        RegistrosSalvos<VendaAtendimentoDto>* atendimentosSalvos = &RegistrosSalvos<VendaAtendimentoDto>::doProcesso();
    };
    explicit MesasComandasController(Dependencias dependencias);
    ~MesasComandasController();
    MesasComandasController(const MesasComandasController&) = delete;
    MesasComandasController& operator=(const MesasComandasController&) = delete;

    Observable<bool> loading{false};
    ObservableList<std::shared_ptr<MesaComandaStore>> mesasComandas;
    Observable<int> qtdPedidosComErro{0};

    std::shared_ptr<ConfigMesasComandasStore> configMesasComandasStore() const { return config_.peek(); }
    bool isMesa() const;
    bool isComanda() const;
    QString mesasOuComandasText() const;

    // Replaces the cards; a failure keeps the previous ones and passes on.
    void load();
    bool setLoading(bool value);
    void getQtdPedidosComErro();
    // Stops every card's timer, clears the list and lets go of the download streams.
    void dispose();

private:
    void aoSalvarVenda(const VendaDto& venda);
    void aoSalvarMesa(const MesaConfigDto& mesa);
    void aoSalvarAtendimento(const VendaAtendimentoDto& atendimento);
    void inserirNoLugar(std::shared_ptr<MesaComandaStore> nova);

    Dependencias d_;
    Observable<std::shared_ptr<ConfigMesasComandasStore>> config_;
    bool disposed_ = false;
};
