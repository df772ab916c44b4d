#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

// The common fields of every record. A record without `dataHoraCriado` was never stored.
struct BaseDtoFields {
    std::optional<QString> id;
    std::optional<QDateTime> dataHoraCriado;
    std::optional<QDateTime> dataHoraDeletado;
    std::optional<QDateTime> dataHoraUltimaAlteracao;

    // Fills the id (a new UUID v1) and the creation time when they are absent.
    void generateInitialFields();
    // Stamps the change time, except while the centralised base is active: the record then
    // carries the time the centralised base answered with.
    void changeDataHoraUltimaAlteracao();
    bool isDeleted() const { return dataHoraDeletado.has_value(); }
    bool isNew() const { return !dataHoraCriado.has_value(); }
    BaseDtoFields clone() const { return *this; }
    bool operator==(const BaseDtoFields&) const = default;
};

// Records whose rows carry the device that wrote them (column id_dispositivo) and whose changes
// triggers queue for synchronisation.
struct ISincTriggerDto {
    QString idDispositivo;
};

template <typename T>
constexpr bool isSincTriggerDto = std::is_base_of_v<ISincTriggerDto, T>;

// A record kept in a child table: it receives its parent's id before it is written.
template <typename T>
concept ChildBaseDto = requires(T t, const QString& id) {
    { t.base } -> std::convertible_to<BaseDtoFields>;
    t.setParentId(id);
};

template <typename T>
concept BaseDto = requires(T t) {
    { t.base } -> std::convertible_to<BaseDtoFields>;
};
