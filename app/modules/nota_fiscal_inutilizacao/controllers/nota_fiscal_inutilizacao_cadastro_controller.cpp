/*
 * Backs the form that registers a void of a range of numbers. load() proposes a series, the user
 * fills the store or lets numeracaoNaoUtilizada() fill it from the search page, and save() checks
 * it, hands it to the service on a background task, then tells the list and closes the form. The
 * store belongs to the controller and is replaced after a successful save. Errors reach the
 * awaiting caller, with isLoading cleared first where it was set.
 */
#include "modules/nota_fiscal_inutilizacao/controllers/nota_fiscal_inutilizacao_cadastro_controller.h"

#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_service.h"
#include "shared/classes/background.h"

NotaFiscalInutilizacaoCadastroController::NotaFiscalInutilizacaoCadastroController(
    std::shared_ptr<INotaFiscalInutilizacaoService> service, std::shared_ptr<OnDataChangedController<NotaFiscalInutilizacaoDto>> lista,
    std::shared_ptr<INfeConfigService> configs)
    : service_(std::move(service)), lista_(std::move(lista)), configs_(std::move(configs)),
      notaInutilizada_(NotaFiscalInutilizacaoStoreFactory::novo())
{
}

QCoro::Task<void> NotaFiscalInutilizacaoCadastroController::load()
{
    isLoading = true;
    try {
        // The worker captures its own shared pointer, so the service stays alive even if this
        // controller goes away during the read.
        auto configs = configs_;
        QCoro::Task<std::optional<NfeConfigDto>> leitura = Background::run([configs] { return configs->getFirst(); });
        const std::optional<NfeConfigDto> config = co_await std::move(leitura);
        // The proposal is the configured NFC-e series; without a configuration, or without a
        // series in it, the form starts at series 0.
        notaInutilizada_->setSerie(config ? config->serieNfce.value_or(0) : 0);
    } catch (...) {
        isLoading = false;
        throw;
    }
    isLoading = false;
}

QCoro::Task<void> NotaFiscalInutilizacaoCadastroController::save()
{
    isLoading = true;
    try {
        NotaFiscalInutilizacaoStore& s = *notaInutilizada_;
        if (!s.modelo.peek()) throw AppException(QStringLiteral("É necessário selecionar um modelo."));
        // Equal ends are accepted: 120 to 120 voids a single number, while 125 to 120 stops here.
        if (s.numeracaoFinal.peek() < s.numeracaoInicial.peek())
            throw AppException(QStringLiteral("A numeração inicial deve ser menor ou igual a numeração final."));
        if (s.justificativa.peek().size() < 15) throw AppException(QStringLiteral("A justificativa deve conter no mínimo 15 caracteres."));
        // Stamped before toDto(), so the request carries the time of this attempt; the service
        // takes the year of the void from it.
        s.setDataInutilizacao(QDateTime::currentDateTime());
        const NotaFiscalInutilizacaoDto pedido = s.toDto();
        auto service = service_;
        // Recorded before it is sent, so a stop never leaves a range voided there and free here.
        QCoro::Task<NotaFiscalInutilizacaoDto> envio = Background::run([service, pedido] { return service->registrar(pedido); });
        const NotaFiscalInutilizacaoDto guardada = co_await std::move(envio);
        // This destroys the store that `s` refers to, so `s` and any reference obtained earlier
        // from notaInutilizada() must not be used from here on.
        notaInutilizada_ = NotaFiscalInutilizacaoStoreFactory::fromDto(guardada);
        formChanged = false;
        if (lista_) lista_->notifyOnDataChanged(guardada, false);
        if (navegacao.fechar) navegacao.fechar();
    } catch (...) {
        isLoading = false;
        throw;
    }
    isLoading = false;
}

QCoro::Task<void> NotaFiscalInutilizacaoCadastroController::deleteRecord()
{
    // The co_return below is never reached, but it makes this a coroutine, so the error arrives
    // when the task is awaited and not at the call.
    throw AppException(QStringLiteral("Não implementado."));
    co_return;
}

QCoro::Task<bool> NotaFiscalInutilizacaoCadastroController::numeracaoNaoUtilizada()
{
    auto configs = configs_;
    QCoro::Task<std::optional<NfeConfigDto>> leitura = Background::run([configs] { return configs->getFirst(); });
    const std::optional<NfeConfigDto> config = co_await std::move(leitura);
    if (!config) throw NFeConfigNotConfiguredException();
    if (!navegacao.abrirNumeracoes) co_return false;
    QCoro::Task<QVariant> aberta = navegacao.abrirNumeracoes();
    const QVariant resultado = co_await std::move(aberta);
    // A page closed without a choice gives no map, and the form keeps what was typed.
    if (resultado.typeId() != QMetaType::QVariantMap) co_return false;
    const QVariantMap m = resultado.toMap();
    NotaFiscalInutilizacaoStore& s = *notaInutilizada_;
    if (m.contains(QStringLiteral("modelo"))) s.setModelo(Modelo::getByValue(m.value(QStringLiteral("modelo")).toLongLong()));
    if (m.contains(QStringLiteral("serie"))) s.setSerie(m.value(QStringLiteral("serie")).toInt());
    if (m.contains(QStringLiteral("numeracao"))) {
        // One free number fills both ends: choosing 123 gives the range 123 to 123, which the user
        // can still widen.
        s.setNumeracaoInicial(m.value(QStringLiteral("numeracao")).toInt());
        s.setNumeracaoFinal(m.value(QStringLiteral("numeracao")).toInt());
    }
    co_return true;
}
