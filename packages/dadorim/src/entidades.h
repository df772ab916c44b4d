#pragma once

#include <optional>

#include <QString>
#include <nlohmann/json.hpp>

namespace dadorim {

// The applications that report through this library.
enum class EnumAplicativo { quelvoVendas };
int numero(EnumAplicativo aplicativo);
QString texto(EnumAplicativo aplicativo);  // the product text the service files events under

struct BaseEntity {
    QString evento;
    QString idCliente = QStringLiteral("0");
    EnumAplicativo aplicativo = EnumAplicativo::quelvoVendas;
    nlohmann::ordered_json detalhe = nlohmann::ordered_json::object();

    virtual ~BaseEntity() = default;
    // "evento", "idCliente", "produto", "detalhe", in this order.
    virtual nlohmann::ordered_json toMap() const;
};

// A usage event.
struct DadosEvento : BaseEntity {};

// An error event.
struct DadosErro : BaseEntity {
    QString erro;
    bool notificar = false;
    std::optional<QString> stackTrace;

    // Adds "erro", "notificar", "stackTrace" (the text "null" when there is none).
    nlohmann::ordered_json toMap() const override;
};

}  // namespace dadorim
