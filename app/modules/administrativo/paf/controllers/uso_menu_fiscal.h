#pragma once

#include <memory>

#include <QString>

// The fiscal menu's usage event ("Menu fiscal PAF-NFC-e" with the entry's text). Sent without
// waiting; a failure is logged and never reaches the user.
class IUsoMenuFiscal {
public:
    virtual ~IUsoMenuFiscal() = default;
    virtual void menuFiscalPAFNFCe(const QString& registro) = 0;
};

class UsoMenuFiscal : public IUsoMenuFiscal {
public:
    void menuFiscalPAFNFCe(const QString& registro) override;
};
