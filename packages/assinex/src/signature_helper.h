#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

#include "certano/src/certificate.h"
#include "fiskaro/src/assinatura/xml_signer.h"

typedef struct evp_pkey_st EVP_PKEY;

// The enveloped XML signature of one kind of element ("infNFe", "infEvento", "infInut",
// "menuFiscal") with the company's A1 certificate, and the RSA-SHA1 signature of a text.
// Digest and signature are taken over libxml2's Canonical XML of what the model's writer wrote.
class SignatureHelper : public fiskaro::XmlSigner {
public:
    SignatureHelper(QString referenceTag, Certificate certificate, bool idRequired);

    const QString& referenceTag() const { return referenceTag_; }
    const Certificate& certificate() const { return certificate_; }
    bool idRequired() const { return idRequired_; }

    // `element` is, or contains, the element named referenceTag. Its texts are trimmed with
    // whitespace runs made one blank; the "Signature" goes last into that element's parent (into
    // the element itself when it is the one signed); the result is re-read from its compact form.
    // Throws AssinaturaException (see reference and signText); the element given stays unsigned.
    fiskaro::XmlElement sign(const fiskaro::XmlElement& element) const override;

    // The base64 RSA PKCS#1 v1.5 SHA-1 signature of the text's UTF-8 bytes. Deterministic.
    // Throws AssinaturaException "Não foi possível gerar a assinatura." without a usable key.
    QString signText(const QString& text) const override;
    QByteArray signBytes(const QByteArray& data) const;

    // What the Reference of the signature holds for the compact document `xml`: the base64
    // SHA-1 of the canonical `referenceTag` element and its "Id" (absent: no URI).
    // Throws the "não foi encontrado" error, and "O atributo "Id" não foi encontrado." when
    // an Id is required and missing.
    struct Reference {
        QString digestValue;
        std::optional<QString> id;
    };
    Reference reference(const QByteArray& xml) const;

    // The SignatureValue for a detached compact "Signature" holding its "SignedInfo": the
    // canonical SignedInfo (with the XML-DSig namespace it inherits), signed.
    QString signatureValue(const QByteArray& signatureXml) const;

    // The certificate's base64 for "X509Certificate"; throws as signText when there is none.
    QString x509Certificate() const;

private:
    QString referenceTag_;
    Certificate certificate_;
    bool idRequired_;
    std::shared_ptr<EVP_PKEY> key_;  // read once from the certificate's key, never written out
};
