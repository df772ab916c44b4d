/*
 * Moves the sale-screen options between the device's stored configuration record and the
 * observable fields that the page edits. load() has to succeed before save(), because save()
 * starts from the record that load() kept. Both use the service through Background::run and touch
 * the observables before or after that wait, not inside it.
 */
#include "modules/pdv/components/customizacao_pdv/customizacao_pdv_controller.h"

#include "modules/app_config/app_config_service.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"

CustomizacaoPdvController::CustomizacaoPdvController(std::shared_ptr<AppConfigService> appConfig, std::function<QString()> siglaEstado)
    : appConfig_(std::move(appConfig)), siglaEstado_(std::move(siglaEstado))
{
}

QCoro::Task<void> CustomizacaoPdvController::load()
{
    isLoading = true;
    // Lowers the flag however the coroutine ends, a throw included. On success that happens after
    // the fields are written, so whoever watches isLoading finds them filled.
    struct Fim {
        Observable<bool>& flag;
        ~Fim() { flag = false; }
    } fim{isLoading};
    auto servico = appConfig_;
    auto lendo = Background::run([servico]() -> std::optional<AppConfigDto> { return servico ? servico->getFirst() : std::nullopt; });
    std::optional<AppConfigDto> lido = co_await std::move(lendo);
    if (!lido) throw AppException(QStringLiteral("AppConfig não cadastrado."));
    config = lido;
    const QString uf = siglaEstado_ ? siglaEstado_().trimmed().toUpper() : QString();
    const bool semUf = uf.isEmpty();
    action([&] {
        apenasProdutosComEstoque = lido->apenasProdutosComEstoque;
        exibirEstoque = lido->exibirEstoque;
        solicitarCpf = lido->solicitarCpf;
        // With a state, such as " sp " read as "SP", the record may answer with that state's
        // default; without one just its own saved value counts, then off.
        definirLimiteCpf = (semUf ? lido->definirLimiteCpf : lido->definirLimiteValorOrDefault(uf)).value_or(false);
        valorLimiteCpf = (semUf ? lido->valorLimiteCpf : lido->valorLimiteCpfOrDefault(uf)).value_or(0.0);
    });
}

QCoro::Task<AppConfigDto> CustomizacaoPdvController::save()
{
    if (!config) throw AppException(QStringLiteral("AppConfig não cadastrado."));
    // Starting from a copy of the loaded record carries the fields not edited here through the
    // save unchanged.
    AppConfigDto registro = *config;
    registro.exibirEstoque = exibirEstoque.peek();
    registro.apenasProdutosComEstoque = apenasProdutosComEstoque.peek();
    registro.solicitarCpf = solicitarCpf.peek();
    registro.definirLimiteCpf = definirLimiteCpf.peek();
    registro.valorLimiteCpf = valorLimiteCpf.peek();
    auto servico = appConfig_;
    auto gravando = Background::run([servico, registro]() mutable { return servico->saveOrUpdate(registro); });
    AppConfigDto salvo = co_await std::move(gravando);
    // Reached only when the write succeeded; after a failure config still holds the previous
    // record.
    config = salvo;
    co_return salvo;
}

QString CustomizacaoPdvController::toString() const
{
    auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("exibirEstoque: %1\napenasProdutosComEstoque: %2\nisLoading: %3\nsolicitarCpf: %4\ndefinirLimiteCpf: %5\nvalorLimiteCpf: %6")
        .arg(b(exibirEstoque.peek()), b(apenasProdutosComEstoque.peek()), b(isLoading.peek()), b(solicitarCpf.peek()),
             b(definirLimiteCpf.peek()), QString::number(valorLimiteCpf.peek()));
}
