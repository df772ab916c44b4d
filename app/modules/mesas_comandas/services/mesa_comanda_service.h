#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QStringList>

#include "modules/administrativo/config_mesas_comandas/dtos/config_mesas_comandas_dto.h"
#include "modules/mesas_comandas/dtos/mesa_comanda_dto.h"

class IMesaComandaRepository;

// The service behind the tables-and-tabs grid: the cards in the mode the settings ask for.
class MesaComandaService {
public:
    struct Dependencias {
        std::shared_ptr<IMesaComandaRepository> repository;
        // The tables-and-tabs settings held by the global state.
        std::function<std::optional<ConfigMesasComandasDto>()> configMesasComandas;
    };
    explicit MesaComandaService(Dependencias dependencias);
    virtual ~MesaComandaService() = default;

    virtual std::vector<MesaComandaDto> load();
    // The card of one open attendance, or nothing when it is not open.
    virtual std::optional<MesaComandaDto> getById(const QString& idAtendimento);
    // No ids, no cards: an empty list is not "every card".
    virtual std::vector<MesaComandaDto> getByIds(const QStringList& idsAtendimento);

private:
    // Refuses missing or disabled settings; true in tables mode.
    bool modoMesas() const;
    std::vector<MesaComandaDto> consultar(const QStringList& idsAtendimento);

    Dependencias d_;
};
using IMesaComandaService = MesaComandaService;
