#pragma once

#include <QString>

namespace amostras {

// The NFC-e QR-code and consultation addresses of a state and environment, as the web-service
// table is seeded when a database is created.
struct EnderecosNfce {
    QString urlQrCode;
    QString urlChave;
};
EnderecosNfce enderecosNfce(const QString& uf, int ambiente);

}  // namespace amostras
