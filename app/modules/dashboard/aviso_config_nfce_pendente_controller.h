#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/app_config/app_config_dto.h"
#include "modules/dashboard/dashboard_controller.h"

class IConfiguracoesPendentesNFeService;

// The dashboard's notice of pending NFC-e settings: shown to a legal-person company while an
// item of the checklist is missing, until the user closes it for good.
class AvisoConfigNFCePendenteController {
public:
    struct Fontes {
        std::function<std::optional<DadosEmpresaDto>()> dadosEmpresa;  // blocking
        std::function<std::optional<AppConfigDto>()> appConfig;       // blocking
        std::function<void(const AppConfigDto&)> updateConfig;        // blocking
    };
    AvisoConfigNFCePendenteController(std::shared_ptr<IConfiguracoesPendentesNFeService> service, Fontes fontes);

    bool loading = false;
    bool exibir = false;
    DashboardSinal mudou;

    // Fails with "Não foi possível obter os dados da empresa." or "Não foi possível obter as
    // configurações do sistema.", leaving `exibir` as it was.
    QCoro::Task<void> load();
    // Hides at once, then stores the flag; a failed save still leaves it hidden.
    QCoro::Task<void> hide();
    // "loading: <v>,\nexibir: <v>\n    ".
    QString toString() const;

    static inline const QString rota = QStringLiteral("/configuracoes_pendentes_nfe/");

private:
    std::shared_ptr<IConfiguracoesPendentesNFeService> service_;
    Fontes fontes_;
};
