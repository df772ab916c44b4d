#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "modules/administrativo/sincronizacao/submodules/base/carga_inicial.h"

class Database;
class IBaseCentralizadaRepository;
class ISincService;
struct BaseCentralizadaDto;

// The three walks of the initial synchronisation over the engine's list: the download that
// replaces this device's tables, the upload of its whole database and the server reset.
// Each finished entity is recorded in the centralised-base row, so a resumed walk skips it.
// Blocking; never on the UI thread.
class CargaInicialSinc {
public:
    struct Dependencias {
        std::vector<std::shared_ptr<ISincService>> servicos;
        std::shared_ptr<IBaseCentralizadaRepository> baseCentralizada;
        // The engine's switch: whether the triggers are present now.
        std::atomic<bool>* triggersHabilitadas = nullptr;
        // The local server's version check; none for the cloud.
        std::function<void()> verificarVersao;
    };
    explicit CargaInicialSinc(Dependencias d);

    // Foreign keys and triggers off (triggers on for sales and stock adjustments), each entity
    // cleared and loaded in one transaction with its record in `row`; both back on whatever happens.
    void buscarCargaInicial(const ICargaInicialSinc::Progresso& progresso, BaseCentralizadaDto& row);
    void enviarCargaInicial(const ICargaInicialSinc::Progresso& progresso, BaseCentralizadaDto& row);
    // Every entity's server table cleared, last to first.
    void limparTodasTabelasApi();

    void habilitarTriggers(Database& db);
    void deleteTriggers(Database& db);

private:
    Dependencias d_;
    std::atomic<bool> proprio_{true};
};
