#pragma once

#include <optional>

#include <QString>

// The approximate-tax table of a state.
class INcmConfigService {
public:
    virtual ~INcmConfigService() = default;
    // Replaces the table by the state's; raises and changes nothing when it cannot.
    virtual void fillNcmConfig(const std::optional<QString>& siglaEstado) = 0;
};

class NcmConfigService final : public INcmConfigService {
public:
    void fillNcmConfig(const std::optional<QString>& siglaEstado) override;
};
