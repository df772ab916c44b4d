#pragma once

#include <optional>

#include <QStringList>

#include "fiskaro/src/xml/fiskaro_exception.h"
#include "fiskaro/src/xml/xml_element.h"

namespace fiskaro {

// The tax authority refused a note or an event: the message composed by the issuing service, the
// element it returned (when kept) and its status code.
class ExcRejeicao : public FiskaroException {
public:
    ExcRejeicao(const QString& message, Texto cStat, std::optional<XmlElement> elemento = std::nullopt)
        : FiskaroException(message), cStat_(std::move(cStat)), elemento_(std::move(elemento)) {}

    const Texto& cStat() const noexcept { return cStat_; }
    const std::optional<XmlElement>& elemento() const noexcept { return elemento_; }
    // The code, empty when unset.
    QString codigo() const { return cStat_.value_or(QString()); }
    // The returned element in its stored form, empty when none was kept.
    QString xml() const { return elemento_ ? toXmlString(*elemento_) : QString(); }

    // Rejections after which an offline note would be refused as well, and denials: a denied
    // note is stored with its number, so issuing it again offline would use the number twice.
    static bool podeEmitirOfflineByCodigo(const QString& codigo)
    {
        static const QStringList kCodigos{QStringLiteral("539"), QStringLiteral("680"), QStringLiteral("204"),
                                          QStringLiteral("485"), QStringLiteral("502"), QStringLiteral("227"),
                                          QStringLiteral("110"), QStringLiteral("301"), QStringLiteral("302"),
                                          QStringLiteral("303")};
        return !kCodigos.contains(codigo);
    }

private:
    Texto cStat_;
    std::optional<XmlElement> elemento_;
};

// Rejection 656 (improper consumption): callers stop retrying when they meet it.
class ExcRejeicaoConsumoIndevido : public ExcRejeicao {
public:
    using ExcRejeicao::ExcRejeicao;
};

}  // namespace fiskaro
