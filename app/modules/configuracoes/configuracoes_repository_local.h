/*
 * Declares the summary of enabled settings areas and the two layers that fetch it. A caller asks
 * the service, which passes the request unchanged to the repository, and the repository reads the
 * database. Each layer sits behind an interface, so either can be replaced on its own.
 */
#pragma once

#include <memory>

#include <QMetaType>

// Which settings areas are switched on; a flag is true only when its column holds the integer 1.
struct ConfiguracoesResumoDto {
    // The false defaults are what a caller gets when the query returns no row.
    bool sincronizacaoHabilitada = false;
    bool nfceHabilitada = false;
    bool pagamentoIntegradoHabilitado = false;
    bool ordemPagamentoHabilitado = false;
    bool pixHabilitado = false;
    bool catalogoOnlineHabilitado = false;
    bool menuDigitalHabilitado = false;
    bool ifoodHabilitado = false;
    bool mesasComandasHabilitado = false;
    bool impressoraHabilitada = false;
    bool balancaCheckoutConfigHabilitado = false;
    bool configBalancaEtiquetadoraHabilitado = false;
    // Compares all the fields, so a flag added above takes part without further work.
    bool operator==(const ConfiguracoesResumoDto&) const = default;
};

class IConfiguracoesRepositoryLocal {
public:
    virtual ~IConfiguracoesRepositoryLocal() = default;
    virtual ConfiguracoesResumoDto getResumo() = 0;
};

// One read-only query over the settings tables.
class ConfiguracoesRepositoryLocal : public IConfiguracoesRepositoryLocal {
public:
    ConfiguracoesResumoDto getResumo() override;
};

class IConfiguracoesService {
public:
    virtual ~IConfiguracoesService() = default;
    virtual ConfiguracoesResumoDto getResumo() = 0;
};

class ConfiguracoesService : public IConfiguracoesService {
public:
    explicit ConfiguracoesService(std::shared_ptr<IConfiguracoesRepositoryLocal> repository) : repository_(std::move(repository)) {}
    // The repository is used without a null test, so the constructor must be given a real one.
    ConfiguracoesResumoDto getResumo() override { return repository_->getResumo(); }

private:
    std::shared_ptr<IConfiguracoesRepositoryLocal> repository_;
};
