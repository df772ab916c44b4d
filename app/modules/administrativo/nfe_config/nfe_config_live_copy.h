#pragma once

#include <memory>
#include <optional>

#include "modules/administrativo/nfe_config/nfe_config_dto.h"

// The settings copy the global state store keeps for the life of the process, as the settings
// repository refreshes it after each write. The store installs itself; until then writes refresh
// nothing.
class INfeConfigLiveCopy {
public:
    virtual ~INfeConfigLiveCopy() = default;
    virtual std::optional<NfeConfigDto> nfeConfigDto() const = 0;
    virtual void setNfeConfigDto(const std::optional<NfeConfigDto>& config) = 0;
    // Opens the held record's certificate again and keeps it for signing; waits for it.
    virtual void atualizarInstanciaCertificadoDigital() = 0;
};

namespace NfeConfigLiveCopy {
void install(std::shared_ptr<INfeConfigLiveCopy> copy);  // null removes it
std::shared_ptr<INfeConfigLiveCopy> current();
// Sets the copy to the written record; the certificate is opened again only when its bytes
// differ from the held record's.
void atualizar(const NfeConfigDto& escrito);
// Puts back a copy taken before a write that was rolled back.
void restaurar(const std::optional<NfeConfigDto>& antes);
}  // namespace NfeConfigLiveCopy
