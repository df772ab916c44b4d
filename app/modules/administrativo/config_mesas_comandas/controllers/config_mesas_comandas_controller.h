#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QVariantMap>

#include "modules/administrativo/config_mesas_comandas/stores/config_mesas_comandas_store.h"
#include "shared/components/scaffolds/scaffold_form.h"

class ConfigMesasComandasService;
class VendaAtendimentoService;

// "Mesas e comandas": the settings row being edited, and the first-steps hand-over to the
// operator step.
class ConfigMesasComandasController : public IFormController {
public:
    struct Dependencias {
        std::shared_ptr<ConfigMesasComandasService> service;
        std::shared_ptr<VendaAtendimentoService> atendimentos;
        // Opens a route over the settings and completes when it closes; throws
        // RouteNotFoundException for a route this build lacks.
        std::function<QCoro::Task<void>(QString rota, QVariantMap args)> abrir;
        // Replaces the whole stack (the dashboard, when the operator step is missing).
        std::function<void(QString rota)> navegar;
        std::function<void()> fechar;
        // Where the module is mounted ("/configuracoes/mesas_comandas_config").
        QString base;
    };
    explicit ConfigMesasComandasController(Dependencias d);

    QCoro::Task<void> load() override;
    // The frame's save: normal mode.
    QCoro::Task<void> save() override { return salvar(false); }
    QCoro::Task<void> salvar(bool primeirosPassos);
    // The settings row is never deleted.
    QCoro::Task<void> deleteRecord() override;
    bool canDelete() const override { return false; }

    void setHabilitado(bool v);
    void setTipoAtendimento(EnumTipoAtendimentoConfig tipo);
    void setLimiteConsumoHabilitado(std::optional<bool> v);
    void setValorLimiteConsumo(double v);
    void setFormChange() { formChanged = true; }
    void setLoading(bool v) { isLoading = v; }

    QCoro::Task<void> configurarMesas();
    QCoro::Task<void> configurarComandas();
    QCoro::Task<void> configurarTaxasServico();
    // The operator registration step of the first steps.
    QCoro::Task<void> proximaEtapa();

    // The kind of the row `load` found; none until one was found.
    std::optional<EnumTipoAtendimentoConfig> tipoAtendimentoCarregado;
    Observable<std::shared_ptr<ConfigMesasComandasStore>> config{ConfigMesasComandasStoreFactory::novo()};

    static QString rotaModulo() { return QStringLiteral("/configuracoes/mesas_comandas_config"); }

private:
    QCoro::Task<void> abrirFilho(const QString& segmento);
    Dependencias d_;
};
