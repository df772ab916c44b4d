/*
 * Keeps the settings and the opened certificate behind one mutex, which is held only to copy or
 * swap fields. Reading the settings and opening the certificate happen outside it, so other
 * threads can use the current values meanwhile.
 */
#include "app_nfe_config_copy.h"

AppNfeConfigCopy::AppNfeConfigCopy(Leitor leitor, Abridor abridor) : leitor_(std::move(leitor)), abridor_(std::move(abridor)) {}

std::optional<NfeConfigDto> AppNfeConfigCopy::nfeConfigDto() const
{
    std::lock_guard lock(mutex_);
    return config_;
}

void AppNfeConfigCopy::setNfeConfigDto(const std::optional<NfeConfigDto>& config)
{
    std::lock_guard lock(mutex_);
    config_ = config;
    // Set even for an empty value: clearing the settings also counts, and a late start-up read
    // will not undo it.
    definida_ = true;
}

void AppNfeConfigCopy::carregarSeVazia(const std::optional<NfeConfigDto>& config)
{
    std::lock_guard lock(mutex_);
    if (definida_) return;
    config_ = config;
    definida_ = true;
}

void AppNfeConfigCopy::atualizarInstanciaCertificadoDigital()
{
    std::optional<NfeConfigDto> config = nfeConfigDto();
    if (!config) {
        Leitor leitor;
        {
            std::lock_guard lock(mutex_);
            // Copied out and called unlocked: the mutex is not recursive, so a reader that came
            // back into this object would deadlock.
            leitor = leitor_;
        }
        if (leitor) config = leitor();
        setNfeConfigDto(config);
    }
    std::optional<Certificate> aberto;
    if (config && config->certificadoDigital && config->certificadoDigital->certificadoDigitalArquivo &&
        !config->certificadoDigital->certificadoDigitalArquivo->isEmpty()) {
        try {
            aberto = abridor_(*config->certificadoDigital->certificadoDigitalArquivo,
                              config->certificadoDigital->senha.value_or(QString()));
        } catch (...) {
            // Never keep signing with the certificate of the settings before.
            std::lock_guard lock(mutex_);
            certificado_.reset();
            throw;
        }
    }
    std::lock_guard lock(mutex_);
    if (aberto) ++aberturas_;
    // Also reached with nothing opened, which clears the previous certificate without counting an
    // opening.
    certificado_ = std::move(aberto);
}

std::optional<Certificate> AppNfeConfigCopy::certificado() const
{
    std::lock_guard lock(mutex_);
    return certificado_;
}

int AppNfeConfigCopy::aberturas() const
{
    std::lock_guard lock(mutex_);
    return aberturas_;
}

void AppNfeConfigCopy::desligar()
{
    std::lock_guard lock(mutex_);
    // Later reloads use only the settings already held.
    leitor_ = {};
}
