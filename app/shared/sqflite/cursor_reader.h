#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include "shared/dtos/base_dto_fields.h"
#include "shared/repositories/query_options.h"
#include "shared/sqflite/cursor_time.h"
#include "shared/sqflite/sqflite_helper.h"

// A time column read through DbTime::fromCursor, the last stored text remembered: rows written
// together (an import, a download) share their stamp, which is then read once.
class HoraRepetida {
public:
    std::optional<QDateTime> ler(const RowCursor& row, int i)
    {
        const QByteArrayView bytes = row.utf8(i);
        if (!bytes.isNull() && lida_ && bytes == QByteArrayView(bytes_.data(), tamanho_)) return hora_;
        std::optional<QDateTime> hora = DbTime::fromCursor(row, i);
        // Kept in place, no allocation per new stamp; a text longer than a stamp is not kept.
        lida_ = !bytes.isNull() && bytes.size() <= qsizetype(bytes_.size());
        if (lida_) {
            std::copy(bytes.begin(), bytes.end(), bytes_.begin());
            tamanho_ = bytes.size();
            hora_ = hora;
        }
        return hora;
    }

private:
    bool lida_ = false;
    std::array<char, 32> bytes_{};
    qsizetype tamanho_ = 0;
    std::optional<QDateTime> hora_;
};

// A text column whose value repeats along the rows (a state, a unit), the last one remembered:
// rows that repeat it share one string instead of converting and holding a copy each.
class TextoRepetido {
public:
    std::optional<QString> ler(const RowCursor& row, int i)
    {
        const QByteArrayView bytes = row.utf8(i);
        if (bytes.isNull()) return row.isNull(i) ? std::nullopt : std::optional<QString>(row.text(i));
        if (!lido_ || bytes != QByteArrayView(bytes_)) {
            // Into the room of the last one: a new value of no greater length takes no allocation.
            bytes_.resize(bytes.size());
            if (!bytes.isEmpty()) std::memcpy(bytes_.data(), bytes.data(), size_t(bytes.size()));
            texto_ = QString::fromUtf8(bytes);
            lido_ = true;
        }
        return texto_;
    }

private:
    bool lido_ = false;
    QByteArray bytes_;
    QString texto_;
};

// Texts of small vocabularies (districts, postal codes, street names, "Casa"), met anywhere along
// the rows and in any of the columns read through it: rows that repeat one share one string. Each
// short text lands in a slot by its bytes and stays there until another takes the slot, so the
// memory is bounded and a text met once costs a hash and no allocation beyond its own string.
class TextosRepetidos {
public:
    // What CursorReader reads into an optional text.
    std::optional<QString> ler(const RowCursor& row, int i)
    {
        const QByteArrayView bytes = row.utf8(i);
        if (bytes.isNull()) return row.isNull(i) ? std::nullopt : std::optional<QString>(row.text(i));
        return texto(bytes);
    }

    // QString::fromUtf8(bytes), shared with the last text of the same bytes.
    QString texto(QByteArrayView bytes)
    {
        if (bytes.size() > kMaior) return QString::fromUtf8(bytes);
        if (slots_.empty()) slots_.resize(kSlots);
        Slot& s = slots_[qHash(bytes) & (kSlots - 1)];
        if (s.tamanho == bytes.size() && std::equal(bytes.begin(), bytes.end(), s.bytes.begin())) return s.texto;
        s.texto = QString::fromUtf8(bytes);
        s.tamanho = bytes.size();
        std::copy(bytes.begin(), bytes.end(), s.bytes.begin());
        return s.texto;
    }

private:
    static constexpr qsizetype kMaior = 40;  // longer texts seldom repeat
    static constexpr size_t kSlots = 256;
    struct Slot {
        qsizetype tamanho = -1;  // -1: empty
        std::array<char, kMaior> bytes;
        QString texto;
    };
    std::vector<Slot> slots_;  // made at the first short text
};

// The three times of BaseDtoFields, each remembered across the rows of one read.
struct HorasDaBase {
    HoraRepetida criado, deletado, alteracao;
};

// Reads a statement's columns by position, one after another in the order they were selected,
// each member as a bound table's column reads the same value: NULL as the member's empty value,
// an optional member's NULL as absent, a flag true exactly at 1. For lists of thousands of rows,
// where building a named row per record is most of the time.
class CursorReader {
public:
    // With `horas`, base() parses a stamp only when it differs from the previous row's.
    explicit CursorReader(const RowCursor& row, int first = 0, HorasDaBase* horas = nullptr)
        : row_(row), next_(first), horas_(horas)
    {
    }

    // The id and the three times, selected in the order of baseColumns.
    BaseDtoFields base()
    {
        BaseDtoFields b;
        *this >> b.id;
        if (!horas_) {
            *this >> b.dataHoraCriado >> b.dataHoraDeletado >> b.dataHoraUltimaAlteracao;
            return b;
        }
        b.dataHoraCriado = horas_->criado.ler(row_, next_++);
        b.dataHoraDeletado = horas_->deletado.ler(row_, next_++);
        b.dataHoraUltimaAlteracao = horas_->alteracao.ler(row_, next_++);
        return b;
    }

    // The same with the creation time kept as the wall clock shows it (`date`, `time`) when it is
    // stored in the usual form, dataHoraCriado then left absent; any other value is read whole
    // into dataHoraCriado. For long lists whose rows build the zoned time only when shown.
    BaseDtoFields baseWallClock(QDate& date, QTime& time)
    {
        BaseDtoFields b;
        *this >> b.id;
        const int criado = next_++;
        if (!DbTime::storedWallClockFromCursor(row_, criado, date, time))
            b.dataHoraCriado = horas_ ? horas_->criado.ler(row_, criado) : DbTime::fromCursor(row_, criado);
        if (!horas_) {
            *this >> b.dataHoraDeletado >> b.dataHoraUltimaAlteracao;
            return b;
        }
        b.dataHoraDeletado = horas_->deletado.ler(row_, next_++);
        b.dataHoraUltimaAlteracao = horas_->alteracao.ler(row_, next_++);
        return b;
    }

    template <typename M>
    CursorReader& operator>>(M& member)
    {
        read(next_++, member);
        return *this;
    }

    // The next column's position, passed over: for a column the caller reads its own way.
    int next() { return next_++; }
    const RowCursor& row() const { return row_; }

private:
    // A stored text converted straight from its bytes; any other value as RowCursor::text gives it.
    void read(int i, QString& m) const
    {
        const QByteArrayView bytes = row_.utf8(i);
        if (!bytes.isNull()) m = QString::fromUtf8(bytes);
        else m = row_.isNull(i) ? QString() : row_.text(i);
    }
    void read(int i, std::optional<QString>& m) const
    {
        const QByteArrayView bytes = row_.utf8(i);
        if (!bytes.isNull()) m = QString::fromUtf8(bytes);
        else if (row_.isNull(i)) m.reset();
        else m = row_.text(i);
    }
    void read(int i, bool& m) const { m = !row_.isNull(i) && row_.integer(i) == 1; }
    void read(int i, QByteArray& m) const { m = row_.isNull(i) ? QByteArray() : row_.value(i).toByteArray(); }
    void read(int i, QDateTime& m) const { m = DbTime::fromCursor(row_, i).value_or(QDateTime()); }
    void read(int i, std::optional<QDateTime>& m) const { m = DbTime::fromCursor(row_, i); }
    template <typename M>
    void read(int i, M& m) const
        requires(std::is_integral_v<M> || std::is_enum_v<M>)
    {
        m = static_cast<M>(row_.integer(i));
    }
    template <typename M>
    void read(int i, M& m) const
        requires std::is_floating_point_v<M>
    {
        m = static_cast<M>(row_.real(i));
    }
    template <typename M>
    void read(int i, std::optional<M>& m) const
    {
        if (row_.isNull(i)) {
            m.reset();
            return;
        }
        M value{};
        read(i, value);
        m = std::move(value);
    }

    const RowCursor& row_;
    int next_;
    HorasDaBase* horas_;
};

// "id_<table>, data_hora_criado, data_hora_deletado, data_hora_ultima_alteracao": what
// CursorReader::base reads.
inline QString baseColumns(const QString& table)
{
    return QStringLiteral("id_") + table + QStringLiteral(", data_hora_criado, data_hora_deletado, data_hora_ultima_alteracao");
}

// The records a repository's getFull gives for `options` (the same rows, conditions and order
// as its SELECT *), with only `columns` selected and each row mapped by `map` from them.
template <typename T, typename Map>
std::vector<T> lerPorPosicao(const QString& table, const QString& idColumn, const QString& columns, const QueryOptions& options,
                             const std::function<bool(const T&)>& test, Map&& map)
{
    const QStringList names = options.orderBy.isEmpty() ? QStringList() : tableColumnNames(table, options.txn);
    BuiltQuery q = buildSelect(table, idColumn, options, names);
    static const QString kTodas = QStringLiteral("SELECT * ");
    if (!q.sql.startsWith(kTodas)) throw std::logic_error("unexpected query shape");
    q.sql.replace(0, kTodas.size(), QStringLiteral("SELECT ") + columns + QLatin1Char(' '));
    auto shared = options.txn ? nullptr : SQFLiteHelper::getDb();
    Database& db = options.txn ? options.txn->db() : *shared;
    // A whole list is read again and again (each opening of its page): it takes the room of the
    // last one at once instead of moving every record through a dozen growths.
    static std::atomic<size_t> ultimaLista{0};
    const bool lista = !options.id && !options.limit;
    std::vector<T> out;
    if (lista) out.reserve(ultimaLista.load(std::memory_order_relaxed));
    // Rows written together (a seed, an import, a download) share their stamps: parsed once.
    HorasDaBase horas;
    db.forEachCursor(q.sql, q.args, [&](const RowCursor& row) {
        CursorReader r(row, 0, &horas);
        T record = map(r);
        if (!test || test(record)) out.push_back(std::move(record));
    });
    if (lista) {
        ultimaLista.store(out.size(), std::memory_order_relaxed);
        if (out.size() < out.capacity() / 2) out.shrink_to_fit();
    }
    return out;
}
