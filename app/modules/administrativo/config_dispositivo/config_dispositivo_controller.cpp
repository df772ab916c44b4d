/*
 * Carries the device settings between the screen and the services, and guards the purge of invoice
 * XMLs. The constructor fills the store with defaults, load() replaces them with the saved row,
 * and a change of the option goes through the store and the wake lock before it is saved. Service
 * calls run through Background::run and are awaited. Failures leave as exceptions for the caller
 * to handle.
 */
#include "modules/administrativo/config_dispositivo/config_dispositivo_controller.h"

#include "modules/coleta_dados/coleta_dados_util.h"
#include "modules/administrativo/dados_empresa/empresa_atual.h"
#include "modules/app_config/estado_aplicacao.h"
#include "modules/nota_fiscal/nota_fiscal_service.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/plugins/wake_lock.h"
#include "shared/utils/uuid_generator.h"

void ConfigDispositivoStore::setManterTelaSempreAtiva(bool value)
{
    manterTelaSempreAtiva = value;
    WakeLock::instance().toggle(value);
}

// Assigns the option directly, so a fresh store does not touch the wake lock; fromDto does the
// same.
void ConfigDispositivoStore::novo()
{
    base = BaseDtoFields{};
    base.id = UuidGenerator::v1();
    manterTelaSempreAtiva = false;
}

void ConfigDispositivoStore::fromDto(const ConfigDispositivoDto& dto)
{
    base = dto.base;
    manterTelaSempreAtiva = dto.manterTelaSempreAtiva;
}

ConfigDispositivoDto ConfigDispositivoStore::toDto() const { return {base, manterTelaSempreAtiva.peek()}; }

QString ConfigDispositivoStore::toString() const
{
    return QStringLiteral("base: %1\nmanterTelaSempreAtiva: %2")
        .arg(base.id.value_or(QString()), manterTelaSempreAtiva.peek() ? QStringLiteral("true") : QStringLiteral("false"));
}

ConfigDispositivoController::ConfigDispositivoController(std::shared_ptr<IConfigDispositivoService> service,
                                                         std::shared_ptr<INotaFiscalService> notas,
                                                         ConfigDispositivoEstado estado)
    : service_(std::move(service)), notas_(std::move(notas)), estado_(std::move(estado))
{
    configStore.novo();
}

// Decides by length alone: 14 characters is a CNPJ. Without a company or a document the answer is
// false, so the label falls back to CPF and the valid length to 11.
bool ConfigDispositivoController::isCnpj() const
{
    if (!estado_.empresa) return false;
    const auto& empresa = estado_.empresa->dadosEmpresa.peek();
    return empresa && empresa->cpfCnpj && empresa->cpfCnpj->size() == 14;
}

int ConfigDispositivoController::qtdDadosPendentes() const { return estado_.aplicacao ? estado_.aplicacao->sincInfo.qtdDados.value() : 0; }

QCoro::Task<void> ConfigDispositivoController::load()
{
    loading = true;
    // The exception is held until loading is back to false, so the flag is cleared on success and
    // on failure alike.
    std::exception_ptr error;
    try {
        // The task captures its own shared pointer to the service, so it does not depend on this
        // controller staying alive.
        auto service = service_;
        auto leitura = Background::run([service] { return service->getFirst(); });
        const std::optional<ConfigDispositivoDto> lido = co_await std::move(leitura);
        // With no saved row the store keeps the defaults, and the id, that the constructor gave
        // it.
        if (lido) configStore.fromDto(*lido);
    } catch (...) {
        error = std::current_exception();
    }
    loading = false;
    if (error) std::rethrow_exception(error);
}

QCoro::Task<void> ConfigDispositivoController::onManterTelaSempreAtivaChanged(bool value)
{
    configStore.setManterTelaSempreAtiva(value);
    ConfigDispositivoDto dto = configStore.toDto();
    auto service = service_;
    auto gravacao = Background::run([service, dto]() mutable { return service->saveOrUpdate(dto); });
    const ConfigDispositivoDto salvo = co_await std::move(gravacao);
    // Only the base fields come back from the save; the option keeps whatever value it has by
    // then.
    configStore.base = salvo.base;
}

QCoro::Task<int> ConfigDispositivoController::onConfirmLimparXmls(QString texto, std::function<void(const QString&)> progresso)
{
    // The conditional yields a temporary copy of the record, which the const reference keeps alive
    // for the whole coroutine.
    const auto& empresa = estado_.empresa ? estado_.empresa->dadosEmpresa.peek() : std::optional<DadosEmpresaDto>();
    const QString documento = empresa && empresa->cpfCnpj ? empresa->cpfCnpj->trimmed() : QString();
    // Both sides are trimmed and then compared exactly: " 12345678901 " matches "12345678901", but
    // a dotted form does not. An empty document never matches, not even empty text.
    if (!empresa || documento.isEmpty() || texto.trimmed() != documento)
        throw AppException(labelCpfCnpj() + QStringLiteral(" informado não confere."));
    // Checked again here whatever the dialog showed, and before the purge starts, so a refusal
    // leaves the XMLs as they were.
    if (qtdDadosPendentes() > 0)
        throw AppException(QStringLiteral(
            "Existem dados pendentes de sincronização. Por favor, sincronize os dados antes de limpar os XMLs."));
    auto notas = notas_;
    auto limpeza = Background::run([notas, progresso] { return notas->limparXmls(progresso); });
    const int limpas = co_await std::move(limpeza);
    ColetaDadosUtil::limparXmls(limpas);  // nothing when no file went
    co_return limpas;
}
