#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include <QByteArray>
#include <QDateTime>

#include "shared/dtos/base_dto_fields.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/table_schema.h"

// A table declaration whose columns are bound to the members of a record: the CREATE TABLE,
// the row written for a record (toMap) and the record read from a row (fromMap) all come from
// one column list, so a column is named once.
namespace schema {

// How a member of type M is written to its column and read back. NULL reads as M's empty
// value; an optional member reads NULL as absent and writes absent as NULL.
template <typename M, typename = void>
struct Convert;  // no conversion for this member type: bind it with schema::custom

template <>
struct Convert<QString> {
    static QVariant to(const QString& v) { return v; }
    static QString from(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
};

template <>
struct Convert<bool> {
    static QVariant to(bool v) { return v ? 1 : 0; }
    static bool from(const QVariant& v) { return !v.isNull() && v.toLongLong() == 1; }
};

template <typename I>
struct Convert<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static QVariant to(I v) { return QVariant::fromValue(static_cast<qint64>(v)); }
    static I from(const QVariant& v) { return v.isNull() ? I{} : static_cast<I>(v.toLongLong()); }
};

template <typename F>
struct Convert<F, std::enable_if_t<std::is_floating_point_v<F>>> {
    static QVariant to(F v) { return static_cast<double>(v); }
    static F from(const QVariant& v) { return v.isNull() ? F{} : static_cast<F>(v.toDouble()); }
};

// Enumerations are stored as their number.
template <typename E>
struct Convert<E, std::enable_if_t<std::is_enum_v<E>>> {
    static QVariant to(E v) { return QVariant::fromValue(static_cast<qint64>(v)); }
    static E from(const QVariant& v) { return v.isNull() ? E{} : static_cast<E>(v.toLongLong()); }
};

template <>
struct Convert<QDateTime> {
    static QVariant to(const QDateTime& v) { return v.isValid() ? QVariant(DbTime::toText(v)) : QVariant(); }
    static QDateTime from(const QVariant& v) { return DbTime::fromVariant(v).value_or(QDateTime()); }
};

template <>
struct Convert<QByteArray> {
    static QVariant to(const QByteArray& v) { return v; }
    static QByteArray from(const QVariant& v) { return v.isNull() ? QByteArray() : v.toByteArray(); }
};

template <typename M>
struct Convert<std::optional<M>> {
    static QVariant to(const std::optional<M>& v) { return v ? Convert<M>::to(*v) : QVariant(); }
    static std::optional<M> from(const QVariant& v)
    {
        if (v.isNull()) return std::nullopt;
        return Convert<M>::from(v);
    }
};

// A stored time that cannot be read counts as absent.
template <>
struct Convert<std::optional<QDateTime>> {
    static QVariant to(const std::optional<QDateTime>& v) { return DbTime::toVariant(v); }
    static std::optional<QDateTime> from(const QVariant& v) { return DbTime::fromVariant(v); }
};

// Reads and writes one column's value in a record. A field without `canRead` is written but
// left to the repository to read (and the other way round).
template <typename Dto>
struct FieldAccess {
    virtual ~FieldAccess() = default;
    virtual bool canWrite() const { return true; }
    virtual bool canRead() const { return true; }
    virtual QVariant get(const Dto& record) const = 0;
    virtual void set(Dto& record, const QVariant& value) const = 0;
};

template <typename Dto>
using Access = std::shared_ptr<const FieldAccess<Dto>>;

template <typename Dto, typename M>
struct MemberAccess final : FieldAccess<Dto> {
    explicit MemberAccess(M Dto::*m) : member(m) {}
    QVariant get(const Dto& r) const override { return Convert<M>::to(r.*member); }
    void set(Dto& r, const QVariant& v) const override { r.*member = Convert<M>::from(v); }
    M Dto::*member;
};

template <typename Dto, typename Outer, typename M>
struct NestedAccess final : FieldAccess<Dto> {
    NestedAccess(Outer Dto::*o, M Outer::*m) : outer(o), member(m) {}
    QVariant get(const Dto& r) const override { return Convert<M>::to((r.*outer).*member); }
    void set(Dto& r, const QVariant& v) const override { (r.*outer).*member = Convert<M>::from(v); }
    Outer Dto::*outer;
    M Outer::*member;
};

template <typename Dto>
struct CustomAccess final : FieldAccess<Dto> {
    using Getter = std::function<QVariant(const Dto&)>;
    using Setter = std::function<void(Dto&, const QVariant&)>;
    CustomAccess(Getter g, Setter s) : getter(std::move(g)), setter(std::move(s)) {}
    bool canWrite() const override { return static_cast<bool>(getter); }
    bool canRead() const override { return static_cast<bool>(setter); }
    QVariant get(const Dto& r) const override { return getter(r); }
    void set(Dto& r, const QVariant& v) const override { setter(r, v); }
    Getter getter;
    Setter setter;
};

// A member of a member, e.g. nested(&AppConfigDto::customizacaoApp, &CustomizacaoApp::appName).
template <typename Dto, typename Outer, typename M>
Access<Dto> nested(Outer Dto::*outer, M Outer::*member)
{
    return std::make_shared<NestedAccess<Dto, Outer, M>>(outer, member);
}

// A column with its own conversion; either side may be empty (write-only or read-only).
template <typename Dto>
Access<Dto> custom(typename CustomAccess<Dto>::Getter get, typename CustomAccess<Dto>::Setter set)
{
    return std::make_shared<CustomAccess<Dto>>(std::move(get), std::move(set));
}

// One column of the table and, when the record carries it, the member it is bound to.
template <typename Dto>
struct BoundColumn {
    Column column;
    Access<Dto> access;  // empty: a column the record does not carry (not written, not read)

    BoundColumn(QString name, QString type, QString constraint = {})
        : column{std::move(name), std::move(type), std::move(constraint)}
    {
    }
    template <typename M>
    BoundColumn(QString name, QString type, QString constraint, M Dto::*member)
        : column{std::move(name), std::move(type), std::move(constraint)},
          access(std::make_shared<MemberAccess<Dto, M>>(member))
    {
    }
    BoundColumn(QString name, QString type, QString constraint, Access<Dto> a)
        : column{std::move(name), std::move(type), std::move(constraint)}, access(std::move(a))
    {
    }
};

template <typename Dto>
class Bound : public Table {
public:
    Bound(QString tableName, std::vector<BoundColumn<Dto>> bound, QStringList tableConstraints = {},
          QStringList tableIndexes = {}, std::function<void(Batch&)> seedRows = {})
        : Table{std::move(tableName), {}, std::move(tableConstraints), std::move(tableIndexes), std::move(seedRows)}
    {
        columns.reserve(bound.size());
        for (BoundColumn<Dto>& b : bound) {
            if (b.access) fields_.push_back({b.column.name, static_cast<int>(columns.size()), std::move(b.access)});
            columns.push_back(std::move(b.column));
        }
    }

    // The columns the record writes, in the table's order.
    ColumnValues toMap(const Dto& record) const
    {
        ColumnValues out;
        out.reserve(fields_.size());
        for (const Field& f : fields_)
            if (f.access->canWrite()) out.emplace_back(f.name, f.access->get(record));
        return out;
    }

    // A record from a row; members whose column the row lacks keep their initial values, so a
    // query may select only some columns.
    Dto fromMap(const Row& row) const
    {
        Dto record{};
        read(row, record);
        return record;
    }

    void read(const Row& row, Dto& record) const
    {
        for (const Field& f : fields_) {
            if (!f.access->canRead()) continue;
            if (const QVariant* v = row.find(f.name, f.position)) f.access->set(record, *v);
        }
    }

    // The names of the columns bound to a member, in order.
    QStringList boundColumnNames() const
    {
        QStringList names;
        for (const Field& f : fields_) names << f.name;
        return names;
    }

private:
    struct Field {
        QString name;
        int position;  // in the table's column list: where SELECT * puts it
        Access<Dto> access;
    };
    std::vector<Field> fields_;
};

// The key "id_<table>" TEXT PRIMARY KEY NOT NULL and the three timestamp columns bound to the
// record's common fields, followed by `own`.
template <typename Dto>
std::vector<BoundColumn<Dto>> withBase(const QString& table, std::vector<BoundColumn<Dto>> own)
{
    std::vector<BoundColumn<Dto>> all;
    all.reserve(own.size() + 4);
    const QString text = QStringLiteral("TEXT");
    all.emplace_back(QStringLiteral("id_") + table, text, QStringLiteral("PRIMARY KEY NOT NULL"),
                     nested(&Dto::base, &BaseDtoFields::id));
    all.emplace_back(QStringLiteral("data_hora_criado"), text, QString(), nested(&Dto::base, &BaseDtoFields::dataHoraCriado));
    all.emplace_back(QStringLiteral("data_hora_deletado"), text, QString(),
                     nested(&Dto::base, &BaseDtoFields::dataHoraDeletado));
    all.emplace_back(QStringLiteral("data_hora_ultima_alteracao"), text, QString(),
                     nested(&Dto::base, &BaseDtoFields::dataHoraUltimaAlteracao));
    for (BoundColumn<Dto>& c : own) all.push_back(std::move(c));
    return all;
}

}  // namespace schema
