// The side menu's printing of a saved attendance, its conference, offline contingency, the
// receivables settled with the sale and the sale screen's customisation.
#include "modules/pdv/pdv_controller.h"

#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/app_config/app_config_service.h"
#include "modules/conta_pagar_receber/dtos/recebimento_pagamento_dto.h"
#include "modules/conta_pagar_receber/stores/recebimento_pagamento_store.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"

// Runs the sale screen's menu actions: each option method hands a coroutine to comErroMenu, asks
// the operator through menuUi_ where needed, then acts on the answer. Checks signal refusal by
// throwing AppException inside that coroutine, while a missing menuUi_ or a declined question just
// ends it. Service reads and writes go through Background::run, and the members are updated after
// the wait. Actions that touch the controller after a dialog test the shared vivo flag first. The
// services set here supply menu_'s optional clock and contingency callback.
void PdvController::setMenu(PdvMenuServicos servicos) { menu_ = std::make_shared<PdvMenuServicos>(std::move(servicos)); }

QCoro::Task<void> PdvController::imprimirOptionMenu()
{
    auto t = comErroMenu([this]() -> QCoro::Task<void> {
        const VendaStorePtr v = venda.peek();
        // Both conditions matter: a sale with no creation time was never stored, and an altered
        // one would print content that differs from what is stored.
        if (v->alterada() || !v->base.peek().dataHoraCriado)
            throw AppException(QStringLiteral("Para imprimir, o atendimento deve estar salvo."));
        if (isAtendimento()) {
            const auto& taxas = v->taxasServico.peek();
            // Cancelled items do not count, but a fee alone is enough. With three items all
            // cancelled and one fee it prints; without the fee it is refused.
            if (v->qtdItensNaoCancelados() == 0 && (!taxas || taxas->size() == 0))
                throw AppException(QStringLiteral("Não é possível imprimir um atendimento sem itens ou taxas."));
        }
        auto empresas = s_.dadosEmpresa;
        // The lambda holds its own copy of the service pointer, so the background work never goes
        // through this. A null service gives nullopt and ends in the same error as a missing
        // company record.
        auto lendo = Background::run([empresas]() -> std::optional<DadosEmpresaDto> { return empresas ? empresas->getFirst() : std::nullopt; });
        const std::optional<DadosEmpresaDto> empresa = co_await std::move(lendo);
        if (!empresa) throw AppException(QStringLiteral("Não foi possível carregar os dados da empresa."));
        if (!menuUi_) co_return;
        auto dialogo = menuUi_->imprimirComprovantes(v->toDto(), *empresa);
        co_await std::move(dialogo);
    });
    co_await std::move(t);
}

QCoro::Task<void> PdvController::visualizarConferenciaOptionMenu()
{
    auto t = comErroMenu([this]() -> QCoro::Task<void> {
        if (!menuUi_) co_return;
        auto dialogo = menuUi_->visualizarConferencia(venda.peek());
        co_await std::move(dialogo);
    });
    co_await std::move(t);
}

// ---- offline contingency ----

QCoro::Task<void> PdvController::atualizarNfcConfingenciaOffline(std::optional<QDateTime> entrada, QString justificativa)
{
    if (!nfeConfig.peek()) throw AppException(QStringLiteral("Configuração da nota fiscal não encontrada."));
    // The presence of entrada picks the direction: a date enters contingency, nullopt leaves it.
    // The state check applies only on entry, so leaving is never blocked by the company's address.
    const bool entrando = entrada.has_value();
    if (entrando) {
        QString uf;
        if (dadosEmpresa && dadosEmpresa->endereco.cidade) uf = dadosEmpresa->endereco.cidade->siglaEstado.value_or(QString());
        // The state is normalised before the lookup, so " sp " is tested as "SP". A company
        // without a city or state is tested as an empty string.
        if (!NfeConfigHelper::UfPodeEmitirOffline(uf.trimmed().toUpper()))
            throw AppException(QStringLiteral("Emissão de NFC-e em contingência offline não permitida para a UF do emitente"));
    }
    // Written on a copy: memory takes the values only once the row holds them.
    NfeConfigDto novo = *nfeConfig.peek();
    // On leaving this stores nullopt, which is what contingenciaOfflineOptionMenu reads next time
    // to offer entry again.
    novo.dataHoraEntradaEmContingencia = entrada;
    // Leaving keeps the last justification for the next entry.
    if (entrando) novo.justificativaContingenciaNfce = justificativa;
    novo.tipoEmissaoNfce = entrando ? EnumTipoEmissaoNfce::contingencia : EnumTipoEmissaoNfce::normal;
    auto servico = s_.nfeConfig;
    if (!servico) throw AppException(QStringLiteral("Configuração da nota fiscal não encontrada."));
    // If the update throws, the lines after the wait are skipped: nfeConfig keeps its old value
    // and the callback is not told of a change.
    auto gravando = Background::run([servico, novo] { servico->updateNfcContingenciaOffline(novo); });
    co_await std::move(gravando);
    nfeConfig = novo;
    if (menu_->aplicarContingencia) menu_->aplicarContingencia(novo, entrando);
}

QCoro::Task<void> PdvController::contingenciaOfflineOptionMenu()
{
    auto vivo = vivo_;
    auto t = comErroMenu([this, vivo]() -> QCoro::Task<void> {
        exigirCaixaOuAdmin();
        if (!menuUi_) co_return;
        // This is a reference, not a copy, so it is read only before the first wait.
        const std::optional<NfeConfigDto>& config = nfeConfig.peek();
        // A missing configuration also takes the entry path; the question opens with empty text
        // and atualizarNfcConfingenciaOffline then throws.
        if (!config || !config->dataHoraEntradaEmContingencia) {
            auto pergunta = menuUi_->informarJustificativaOffline(config ? config->justificativaContingenciaNfce.value_or(QString()) : QString());
            const std::optional<QString> texto = co_await std::move(pergunta);
            // The flag is tested before any member is used, since the controller may have gone
            // while the dialog was open. Only nullopt cancels; an empty text still goes ahead.
            if (!*vivo || !texto) co_return;
            // Taken after the answer, so the recorded entry is the moment of confirmation, not the
            // moment the dialog opened.
            const QDateTime agora = menu_->agora ? menu_->agora() : QDateTime::currentDateTime();
            auto entrando = atualizarNfcConfingenciaOffline(agora, *texto);
            co_await std::move(entrando);
            co_return;
        }
        auto pergunta = menuUi_->confirmarDesabilitarOffline();
        if (!co_await std::move(pergunta) || !*vivo) co_return;
        auto saindo = atualizarNfcConfingenciaOffline(std::nullopt, QString());
        co_await std::move(saindo);
    });
    co_await std::move(t);
}

// ---- receivables settled with the sale ----

QCoro::Task<void> PdvController::recebimentosOptionMenu()
{
    auto vivo = vivo_;
    auto t = comErroMenu([this, vivo]() -> QCoro::Task<void> {
        // The coroutine reaches its captures through this closure, so buscar must outlive the run;
        // as a local here it stays until the wait below ends.
        std::function<QCoro::Task<void>()> buscar = [this, vivo]() -> QCoro::Task<void> {
            validarCaixaAberto();
            if (isDelivery()) throw AppException(QStringLiteral("Módulo inacessível quando a Negociação for um Delivery."));
            if (!venda.peek()->cliente()) {
                auto escolhendo = selecionarCliente();
                co_await std::move(escolhendo);
                // Choosing a customer may end without one, so the sale is checked again before
                // going on.
                if (!*vivo || !venda.peek()->cliente()) co_return;
            }
            if (!menuUi_) co_return;
            const VendaStorePtr v = venda.peek();
            auto pagina = menuUi_->selecionarRecebimentos(v->toDto());
            const std::optional<std::vector<RecebimentoPagamentoDto>> escolhidos = co_await std::move(pagina);
            // Returning nullopt leaves the sale's receivables untouched, whereas an empty
            // selection goes on and replaces them with an empty list.
            if (!*vivo || !escolhidos) co_return;
            auto lista = std::make_shared<ObservableList<RecebimentoPtr>>();
            std::vector<RecebimentoPtr> stores;
            for (const RecebimentoPagamentoDto& r : *escolhidos) stores.push_back(RecebimentoPtr(RecebimentoPagamentoStoreFactory::fromDto(r)));
            lista->set(std::move(stores));
            // The sale that was open when the page opened takes them, and they are paid with it.
            v->setRecebimentos(lista);
            // One more back step: the operator is on the sale again.
            if (caixaUi_) caixaUi_->voltarPara(PdvDestino::pdv);
        };
        // Without caixaUi_ the same routine runs directly, just with no progress display.
        if (!caixaUi_) {
            auto rodando = buscar();
            co_await std::move(rodando);
            co_return;
        }
        auto progresso = caixaUi_->emProgresso(QStringLiteral("Buscando recebimentos..."), buscar);
        co_await std::move(progresso);
    });
    co_await std::move(t);
}

// ---- the sale screen's customisation ----

QCoro::Task<void> PdvController::customizacaoPDVOptionMenu()
{
    auto vivo = vivo_;
    auto t = comErroMenu([this, vivo]() -> QCoro::Task<void> {
        if (!menuUi_) co_return;
        auto pagina = menuUi_->abrirCustomizacao();
        // Only the check button's save applies at once; the sheet's save waits for the next opening.
        if (!co_await std::move(pagina) || !*vivo) co_return;
        auto recarga = carregarCustomizacaoPDV();
        co_await std::move(recarga);
    });
    co_await std::move(t);
}

QCoro::Task<void> PdvController::carregarCustomizacaoPDV()
{
    auto servico = s_.appConfig;
    auto lendo = Background::run([servico]() -> std::optional<AppConfigDto> { return servico ? servico->getFirst() : std::nullopt; });
    const std::optional<AppConfigDto> config = co_await std::move(lendo);
    auto vivo = vivo_;
    if (!*vivo) co_return;
    // With no stored record both options turn off rather than keeping their earlier values.
    exibirEstoque = config && config->exibirEstoque;
    solicitarCpf = config && config->solicitarCpf;
    QString uf;
    if (dadosEmpresa && dadosEmpresa->endereco.cidade) uf = dadosEmpresa->endereco.cidade->siglaEstado.value_or(QString());
    // Without a state only the device's own values apply.
    const bool semUf = uf.trimmed().isEmpty();
    // With a state known, the OrDefault variants are given uf so they can fall back on it.
    // Whatever is still unset becomes false here and 0.0 for the limit below.
    definirLimiteCpf = config ? (semUf ? config->definirLimiteCpf : config->definirLimiteValorOrDefault(uf)).value_or(false) : false;
    valorLimiteCpf = config ? (semUf ? config->valorLimiteCpf : config->valorLimiteCpfOrDefault(uf)).value_or(0.0) : 0.0;
    // A changed stock filter (a missing record counts as one) reads the catalogue again.
    const bool recarregar = !config || config->apenasProdutosComEstoque != apenasProdutosComEstoque;
    // Must stay after the comparison above. Going from false in memory to true in the record gives
    // recarregar = true; assigning first would make the two equal and miss the change.
    apenasProdutosComEstoque = config && config->apenasProdutosComEstoque;
    // Runs even when recarregar is false, so the product filter is applied again on each load.
    auto filtrando = filtrarProdutos(recarregar);
    co_await std::move(filtrando);
}
