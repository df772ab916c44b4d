#include "modules/ordem_pagamento/controllers/ordem_pagamento_config_controller.h"

#include "modules/ordem_pagamento/services/ordem_pagamento_config_services.h"
#include "shared/classes/background.h"
#include "shared/components/dialogs/loading_dialog.h"

OrdemPagamentoConfigController::OrdemPagamentoConfigController(Dependencias d) : d_(std::move(d)) {}

QCoro::Task<void> OrdemPagamentoConfigController::load()
{
    isLoading = true;
    auto config = d_.config;
    auto pos = d_.pos;
    using Lido = std::pair<std::optional<OrdemPagamentoConfigDto>, std::vector<OrdemPagamentoConfigPosDto>>;
    std::exception_ptr falha;
    try {
        QCoro::Task<Lido> lendo = Background::run([config, pos] { return Lido(config->primeira(), pos->vinculados()); });
        Lido lido = co_await std::move(lendo);
        if (lido.first) store = *lido.first;
        if (!lido.second.empty()) possVinculados = std::move(lido.second);
    } catch (...) {
        falha = std::current_exception();
    }
    isLoading = false;
    formChanged = false;
    if (falha) std::rethrow_exception(falha);
}

QCoro::Task<void> OrdemPagamentoConfigController::vincularPOS(QWidget* contexto, const QString& codigo)
{
    auto pos = d_.pos;
    const QString cod = codigo;
    std::function<QCoro::Task<OrdemPagamentoConfigPosDto>(LoadingDialogController&)> parear = [pos, cod](LoadingDialogController&) {
        return Background::run([pos, cod] { return pos->vincular(cod); });
    };
    QCoro::Task<OrdemPagamentoConfigPosDto> pareando =
        LoadingDialog::inProgress<OrdemPagamentoConfigPosDto>(contexto, QStringLiteral("Conectando POS..."), parear);
    OrdemPagamentoConfigPosDto novo = co_await std::move(pareando);

    Dispositivos pareados;
    for (const auto& p : possVinculados.peek()) pareados.push_back(std::make_shared<OrdemPagamentoConfigPosDto>(p));
    QCoro::Task<std::optional<QString>> nomeando = d_.nomear(contexto, pareados, std::make_shared<OrdemPagamentoConfigPosDto>(novo));
    const std::optional<QString> nome = co_await std::move(nomeando);
    if (!nome || nome->trimmed().isEmpty()) co_return;
    novo.nome = *nome;
    QCoro::Task<OrdemPagamentoConfigPosDto> salvando = Background::run([pos, novo] { return pos->salvar(novo); });
    const OrdemPagamentoConfigPosDto salvo = co_await std::move(salvando);
    possVinculados.modify([&](auto& v) { v.push_back(salvo); });
}

QCoro::Task<void> OrdemPagamentoConfigController::desvincularPOS(QWidget* contexto, OrdemPagamentoConfigPosDto alvo)
{
    auto pos = d_.pos;
    std::function<QCoro::Task<bool>(LoadingDialogController&)> remover = [pos, alvo](LoadingDialogController&) {
        return Background::run([pos, alvo] {
            pos->desvincular(alvo);
            return true;
        });
    };
    QCoro::Task<bool> removendo = LoadingDialog::inProgress<bool>(contexto, QStringLiteral("Removendo POS..."), remover);
    co_await std::move(removendo);
    possVinculados.modify([&](auto& v) { std::erase_if(v, [&](const OrdemPagamentoConfigPosDto& p) { return p.id == alvo.id; }); });
}
