#pragma once

// Whether this machine reaches the internet now (blocking).
class IConectividade {
public:
    virtual ~IConectividade() = default;
    virtual bool isOnline() = 0;
};

// The system's check: name lookups of public hosts.
class ConectividadeSistema final : public IConectividade {
public:
    bool isOnline() override;
};
