#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/app_config/app_config_dto.h"
#include "modules/app_config/configuration_manager.h"
#include "shared/dtos/customizacao_app.h"
#include "shared/stores/observable.h"

class AppConfigService;
struct ReleaseNote;

// The synchronisation's progress as the screens show it.
struct SincronizacaoStore {
    Observable<QString> operacao;
    // Changes queued and not yet sent to the centralised base.
    Observable<int> qtdDados{0};

    QString toString() const
    {
        return QStringLiteral("operacao: %1,\nqtdDados: %2\n    ").arg(operacao.peek()).arg(qtdDados.peek());
    }
    // Back to a fresh store's values.
    void reiniciar()
    {
        action([&] {
            operacao = QString();
            qtdDados = 0;
        });
    }
};

namespace SincronizacaoFactory {
inline std::unique_ptr<SincronizacaoStore> newStore() { return std::make_unique<SincronizacaoStore>(); }
}  // namespace SincronizacaoFactory

// The application as a whole: its look, settings record, version, current route and the
// process-wide actions (reset, synchronisation stop, usage report).
class IEstadoAplicacao {
public:
    explicit IEstadoAplicacao(std::shared_ptr<AppConfigService> appConfigService) : config(std::move(appConfigService)) {}
    virtual ~IEstadoAplicacao() = default;

    Observable<CustomizacaoApp> customizacaoApp{CustomizacaoApp::padrao()};
    Observable<bool> isLoading{false};
    Observable<QString> rotaAtual;
    Observable<int> quantidadeDeliveriesAguardando{0};
    SincronizacaoStore sincInfo;

    ConfigurationManager config;
    QString versaoAplicativo;
    std::function<QDateTime()> agora = [] { return QDateTime::currentDateTime(); };

    void setCustomizacao(const CustomizacaoApp& c) { customizacaoApp = c; }
    bool setIsLoading(bool v) { return isLoading = v, v; }
    QString setRotaAtual(const QString& r) { return rotaAtual = r, r; }

    // This version's release note when it was read and matches the version; none otherwise.
    virtual const std::optional<ReleaseNote>& releaseNoteAtual() const = 0;
    // Saves the settings record and gives it back as stored.
    virtual AppConfigDto updateConfig(AppConfigDto config) = 0;
    // System reset: the database file is put aside and the start-up runs again on a new one.
    virtual QCoro::Task<void> renomearBancoLocal() = 0;
    virtual QCoro::Task<void> pararSincronizacao() = 0;
    // The usage report, once per process; a failure is logged and retried at the next call.
    virtual QCoro::Task<void> enviarLogsApi() = 0;
};
