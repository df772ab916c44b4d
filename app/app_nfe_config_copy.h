#pragma once

#include <functional>
#include <mutex>
#include <optional>

#include "certano/src/certificate.h"
#include "modules/administrativo/nfe_config/nfe_config_live_copy.h"

// The global state store's copy of the NF-e settings and the certificate opened from them,
// shared by the UI thread and the workers that write the settings.
class AppNfeConfigCopy final : public INfeConfigLiveCopy {
public:
    using Leitor = std::function<std::optional<NfeConfigDto>()>;
    using Abridor = std::function<Certificate(const QByteArray& bytes, const QString& senha)>;

    explicit AppNfeConfigCopy(Leitor leitor, Abridor abridor = &Certificate::load);

    std::optional<NfeConfigDto> nfeConfigDto() const override;
    void setNfeConfigDto(const std::optional<NfeConfigDto>& config) override;
    // The start-up read: taken only while nobody has set the copy yet (a save made meanwhile wins).
    void carregarSeVazia(const std::optional<NfeConfigDto>& config);
    // Reads the settings first when none are held; a record without certificate leaves none.
    void atualizarInstanciaCertificadoDigital() override;

    std::optional<Certificate> certificado() const;
    // How many times a certificate was opened (the reload is costly; tests check it is skipped).
    int aberturas() const;
    void desligar();

private:
    mutable std::mutex mutex_;
    Leitor leitor_;
    Abridor abridor_;
    std::optional<NfeConfigDto> config_;
    bool definida_ = false;
    std::optional<Certificate> certificado_;
    int aberturas_ = 0;
};
