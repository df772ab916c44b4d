#pragma once

#include <QByteArray>
#include <QString>

// The payment hub's message wrapping: AES-256-CBC with PKCS #7 padding and standard base64. The
// key (32 characters), the fixed IV (16) and the hub's access key (64 hexadecimal characters) are
// the hub's protocol, shared with it; they are installation settings ("pagamentoHubAesChave",
// "pagamentoHubAesIv", "pagamentoHubChave"), empty until filled in, never in the source or a log.
class PagamentoHubEncryterAes {
public:
    PagamentoHubEncryterAes(QByteArray key, QByteArray iv);

    // The installation's keys; refuses with "Chaves do pagamento integrado não configuradas
    // nesta instalação." when one is missing or malformed.
    static PagamentoHubEncryterAes daInstalacao();
    static QString chaveHub();
    // Both at one read of the settings, with the same refusal.
    struct DaInstalacao;
    static DaInstalacao chavesDaInstalacao();

    QString encrypt(const QByteArray& json) const;
    // Fails (without the text) when it is not base64 or does not decrypt to UTF-8.
    QByteArray decrypt(const QString& texto) const;

private:
    QByteArray key_;
    QByteArray iv_;
};

struct PagamentoHubEncryterAes::DaInstalacao {
    PagamentoHubEncryterAes encrypter;
    QString chaveHub;
};
