#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/configuracoes_pendentes_nfe/configuracoes_pendentes_nfe_service.h"
#include "shared/stores/observable.h"

// One row of the checklist.
class ConfiguracoesPendentesNFeStore {
public:
    ConfiguracoesPendentesNFeStore(const ConfiguracoesPendentesNFeDescription* d, bool c) : descricao(d), completed(c) {}
    const ConfiguracoesPendentesNFeDescription* const descricao;
    Observable<bool> completed{false};
};

// The checklist page's state; each shortcut opens its screen and analyses again on return.
class ConfiguracoesPendentesNFeController {
public:
    // Opens a route and completes when its page closes.
    using Abrir = std::function<QCoro::Task<void>(const QString& path)>;

    ConfiguracoesPendentesNFeController(std::shared_ptr<IConfiguracoesPendentesNFeService> service, Abrir abrir = {});

    ObservableList<std::shared_ptr<ConfiguracoesPendentesNFeStore>> configuracoesPendentes;
    Observable<bool> isLoading{false};
    Computed<int> total;
    // "Nenhuma configuração pendente", "Uma configuração pendente", "<n> configurações pendentes".
    Computed<QString> totalDisplay;

    // The store of an item, none before the first analysis.
    std::shared_ptr<ConfiguracoesPendentesNFeStore> store(const ConfiguracoesPendentesNFeDescription* d) const;

    QCoro::Task<void> analyse();
    QCoro::Task<void> dadosEmpresa();
    QCoro::Task<void> configuracoesFiscais();
    QCoro::Task<void> configuracoesNFCe();

    static inline const QString rotaDadosEmpresa = QStringLiteral("/dados_empresa/");
    static inline const QString rotaConfiguracaoFiscal = QStringLiteral("/configuracoes/fiscal/fiscal_saida");
    static inline const QString rotaNfeConfig = QStringLiteral("/nfe_config/");

private:
    QCoro::Task<void> abrirEAnalisar(QString path);
    std::shared_ptr<IConfiguracoesPendentesNFeService> service_;
    Abrir abrir_;
};
