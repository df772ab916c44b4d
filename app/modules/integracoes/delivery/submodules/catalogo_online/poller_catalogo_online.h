#pragma once

// The online-catalogue order poller as the settings service aligns it.
class IPollerCatalogoOnline {
public:
    virtual ~IPollerCatalogoOnline() = default;
    virtual bool running() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};
