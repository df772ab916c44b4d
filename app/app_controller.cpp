#include "app_controller.h"

#include "modules/app_config/novidades_da_versao.h"
#include "shell/app_entry.h"

AppController::AppController(std::shared_ptr<AppConfigService> appConfigService, DeviceInfoLoader deviceInfoLoader)
    : config(appConfigService), appConfigService_(std::move(appConfigService))
{
    // The device information is read once; everyone who needs it waits at the gate.
    try {
        deviceInfo_ = deviceInfoLoader ? deviceInfoLoader() : QVariantMap();
        deviceInfoGate_.open();
    } catch (...) {
        deviceInfoGate_.fail(std::current_exception());
    }
}

AppController::~AppController() = default;

void AppController::load()
{
    detach(atualizarInformacoes());
    detach(carregarNovidadesVersao());
}

QCoro::Task<void> AppController::initPOS()
{
    co_await deviceInfo();
    // No integrated card terminal in this edition.
}

void AppController::loadAppVersion() { versaoAplicativo = app_entry::applicationVersion(); }

QCoro::Task<QVariantMap> AppController::deviceInfo()
{
    co_await deviceInfoGate_.wait();
    co_return QVariantMap(deviceInfo_);  // a copy: QCoro moves from an lvalue given to co_return
}

QCoro::Task<void> AppController::atualizarInformacoes()
{
    if (auto appConfig = config.appConfig()) setCustomizacao(appConfig->customizacaoApp);
    co_return;
}

QCoro::Task<void> AppController::carregarNovidadesVersao()
{
    loadAppVersion();
    const auto& note = NovidadesDaVersao::novidades();
    if (auto v = note.find("versao"); v != note.end() && v->is_string() &&
                                      QString::fromStdString(v->get<std::string>()) == versaoAplicativo) {
        try {
            releaseNote = ReleaseNote::fromJson(note);
        } catch (const std::exception&) {
            releaseNote.reset();  // an unreadable note is simply not shown
        }
    }
    co_return;
}

AppConfigDto AppController::updateConfig(AppConfigDto c) { return appConfigService_->saveOrUpdate(c); }

QString AppController::toString() const
{
    auto line = [](const char* name, const QString& value) {
        return QStringLiteral("_AppControllerBase.%1: %2\n").arg(QLatin1String(name), value);
    };
    auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    return line("customizacaoApp", customizacaoApp.value().appName) + line("modoOffline", b(modoOffline.value())) +
           line("modoHomologacao", b(modoHomologacao.value())) + line("isLoading", b(isLoading.value())) +
           line("rotaAtual", rotaAtual.value()) +
           line("quantidadeDeliveriesAguardando", QString::number(quantidadeDeliveriesAguardando.value()));
}
