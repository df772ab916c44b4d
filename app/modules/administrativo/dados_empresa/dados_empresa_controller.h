#pragma once

#include <functional>
#include <memory>
#include <set>

#include <QVariantMap>

#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/ncm_config/ncm_config_service.h"
#include "shared/components/scaffolds/scaffold_form.h"
#include "shared/stores/observable.h"

class IEmpresaAtual;
class Router;

// How the page was opened.
struct DadosEmpresaArgsPage {
    bool primeirosPassos = false;
    bool focarTelefone = false;
    bool editarCpfCnpj = false;
    static DadosEmpresaArgsPage fromMap(const QVariantMap& map);
    QVariantMap toMap() const;
};

enum class EnumRamosAtividade { varejoEmGeral, baresERestaurantes };
QString textoRamoAtividade(EnumRamosAtividade ramo);

// Whether the online catalogue is enabled; none without a settings row.
using CatalogoHabilitado = std::function<std::optional<bool>()>;

class DadosEmpresaController : public IFormController {
public:
    DadosEmpresaController(std::shared_ptr<IDadosEmpresaService> service, std::shared_ptr<INcmConfigService> ncm,
                           std::shared_ptr<IEmpresaAtual> app, std::shared_ptr<Router> router,
                           CatalogoHabilitado catalogo = lerCatalogoHabilitado());

    DadosEmpresaDto empresa;
    Observable<std::set<EnumRamosAtividade>> ramosAtividade;
    Observable<bool> isPessoaJuridica{false};
    // Set by the page: the first-run flag of save(), and what closing does.
    bool primeirosPassos = false;
    std::function<void()> fechar;

    QCoro::Task<void> load() override;
    // Reads the previous record, checks the catalogue's phone rule, stores, loads the NCM table
    // of a new state, refreshes the global copy, then goes on (first run) or closes.
    QCoro::Task<void> save() override;
    QCoro::Task<void> deleteRecord() override { co_return; }
    bool canDelete() const override { return false; }
    // The next first-run step; a step not in this build is passed over, and the path ends on
    // the dashboard with every other page closed.
    QCoro::Task<void> proximaEtapa();
    void ramosAtividadeChanged(EnumRamosAtividade ramo, std::optional<bool> marcado = std::nullopt);
    void setIsPessoaJuridica(bool v) { isPessoaJuridica = v; }

    // The record as saved: a natural person carries no legal name and no state registration.
    DadosEmpresaDto toDto() const;
    static CatalogoHabilitado lerCatalogoHabilitado();

private:
    std::shared_ptr<IDadosEmpresaService> service_;
    std::shared_ptr<INcmConfigService> ncm_;
    std::shared_ptr<IEmpresaAtual> app_;
    std::shared_ptr<Router> router_;
    CatalogoHabilitado catalogo_;
};
