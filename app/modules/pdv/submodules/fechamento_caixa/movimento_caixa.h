#pragma once

#include <optional>
#include <variant>
#include <vector>

#include <QDateTime>
#include <QString>

#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_dto.h"
#include "shared/repositories/base_service.h"
#include "shared/repositories/single_table_repository_local.h"
#include "shared/sqflite/cursor_reader.h"
#include "shared/sqflite/cursor_time.h"
#include "shared/sqflite/db_time.h"

// Filter of the withdrawal and deposit listings.
enum class EnumStatusOperacoesFiltradas { concluidas, canceladas, qualquer };

namespace StatusOperacoesFiltradas {
QString descricao(EnumStatusOperacoesFiltradas status);
}

// A withdrawal or a deposit: same shape, own table. The value is signed (withdrawals negative).
struct MovimentoCaixaDto : ISincTriggerDto {
    BaseDtoFields base;
    double valor = 0;
    std::optional<QString> motivoExclusao;
    std::optional<QString> observacao;
    std::optional<QString> idOperador;
    // The listing reads a creation time stored in the usual form as the wall clock shows it and
    // leaves base.dataHoraCriado absent: a year's zoned times were a fifth of its search. The
    // zoned time is built only when asked for (a row shown, the report, the cancel).
    QDate dataCriado;  // valid only for such a row
    QTime horaCriado;

    // The creation time as the record's full read gives it: absent, or invalid in a
    // daylight-saving gap.
    std::optional<QDateTime> dataHoraCriado() const;
    // Its instant (toMSecsSinceEpoch) without building it; none without a creation time.
    std::optional<qint64> msecsCriado() const;
    // Puts that time into base.dataHoraCriado, for what compares or writes the record whole.
    void completarDataHoraCriado();
};

struct SangriaDto : MovimentoCaixaDto {};
struct SuprimentoDto : MovimentoCaixaDto {};

// A withdrawal or a deposit of the listing.
using MovimentoCaixa = std::variant<SangriaDto, SuprimentoDto>;

// What tells the two kinds apart.
struct MovimentoCaixaTipo {
    QString tabela;
    TipoOperacaoFechamentoCaixaEnum tipoOperacao;
    std::optional<QString> identificador;  // withdrawals carry the empty text, deposits none
    QString mensagemCaixaFechado;
};

template <typename Dto>
class MovimentoCaixaRepositoryLocal : public SingleTableRepositoryLocal<Dto>, public IFechamentoCaixaOperacao {
public:
    virtual const MovimentoCaixaTipo& tipo() const = 0;
    QString getTableName() const override { return tipo().tabela; }

    ColumnValues toMap(const Dto& r) const override
    {
        auto opt = [](const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); };
        ColumnValues m = this->baseToMap(r.base);
        m.push_back({QStringLiteral("valor"), r.valor});
        m.push_back({QStringLiteral("id_dispositivo"), r.idDispositivo});
        m.push_back({QStringLiteral("motivo_exclusao"), opt(r.motivoExclusao)});
        m.push_back({QStringLiteral("observacao"), opt(r.observacao)});
        m.push_back({QStringLiteral("id_operador"), opt(r.idOperador)});
        return m;
    }

    Dto fromMap(const Row& row) const override
    {
        Dto d;
        d.base = this->baseFromMap(row);
        d.valor = row.real(u"valor");
        d.idDispositivo = row.text(u"id_dispositivo");
        d.motivoExclusao = row.optText(u"motivo_exclusao");
        d.observacao = row.optText(u"observacao");
        d.idOperador = row.optText(u"id_operador");
        return d;
    }

    // Rows created in the period (both ends included: the listing's filter), in table order; the status alone decides about cancelled rows.
    std::vector<Dto> getBetweenDate(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim,
                                    const std::optional<QString>& idDispositivo, const std::optional<QString>& idOperador = {},
                                    EnumStatusOperacoesFiltradas status = EnumStatusOperacoesFiltradas::concluidas) const
    {
        std::vector<Dto> out;
        lerEntre(inicio, fim, idDispositivo, idOperador, status, false, false, [&]() -> Dto& { return out.emplace_back(); });
        return out;
    }

    // The same rows appended to a list of both kinds, for the withdrawals and deposits listing,
    // which reads the two tables into one list; their creation times as the wall clock shows
    // them (MovimentoCaixaDto::dataCriado).
    void getBetweenDate(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim,
                        const std::optional<QString>& idDispositivo, const std::optional<QString>& idOperador,
                        EnumStatusOperacoesFiltradas status, std::vector<MovimentoCaixa>& out) const
    {
        lerEntre(inicio, fim, idDispositivo, idOperador, status, true, false,
                 [&]() -> Dto& { return std::get<Dto>(out.emplace_back(std::in_place_type<Dto>)); });
    }

    std::vector<FechamentoCaixaOperacaoItem> getOperacoesByPeriod(const QDateTime& fim, const QDateTime& inicio,
                                                                  const std::optional<QString>& idDispositivo) const override
    {
        // A session's period leaves its closing instant out (the interface's rule).
        std::vector<Dto> linhas;
        lerEntre(inicio, fim, idDispositivo, std::nullopt, EnumStatusOperacoesFiltradas::concluidas, false, true,
                 [&]() -> Dto& { return linhas.emplace_back(); });
        std::vector<FechamentoCaixaOperacaoItem> out;
        for (const Dto& r : linhas) {
            FechamentoCaixaOperacaoItem item;
            item.tipoOperacao = tipo().tipoOperacao;
            item.identificadorVenda = tipo().identificador;
            item.setDataHoraCriado(r.base.dataHoraCriado);
            item.formaPagamento = EnumFormaPagamento::dinheiro;
            item.valor = r.valor;
            out.push_back(std::move(item));
        }
        return out;
    }

    // Cancelling writes the whole row (so a reason set just before goes too) under the delete stamp.
    int deleteInTransaction(const Dto& record, Transaction& txn) override
    {
        ColumnValues map = toMap(record);
        for (const auto& [coluna, valor] : this->generateDeleteMap(record))
            for (auto& par : map)
                if (par.first == coluna) par.second = valor;
        try {
            QVariantList args;
            const QString sql = repo_detail::updateSql(getTableName(), map, this->getIdColumnName(),
                                                       repo_detail::idVariant(record.base.id), args);
            return txn.db().execute(sql, args);
        } catch (const SqliteException& e) {
            SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), record.base.id, Operacao::Delete);
        }
    }

private:
    // The rows of getBetweenDate, each read into the record `novo()` gives; with `relogio` the
    // creation time as the wall clock shows it; with `fimExcluido` the end instant left out.
    template <typename Novo>
    void lerEntre(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim, const std::optional<QString>& idDispositivo,
                  const std::optional<QString>& idOperador, EnumStatusOperacoesFiltradas status, bool relogio, bool fimExcluido,
                  Novo&& novo) const
    {
        QStringList cond;
        QueryOptions o;
        if (inicio) {
            cond << QStringLiteral("data_hora_criado >= ?");
            o.whereArgs << DbTime::toText(*inicio);
        }
        if (fim) {
            cond << (fimExcluido ? QStringLiteral("data_hora_criado < ?") : QStringLiteral("data_hora_criado <= ?"));
            o.whereArgs << DbTime::toText(*fim);
        }
        if (status == EnumStatusOperacoesFiltradas::concluidas) cond << QStringLiteral("data_hora_deletado IS NULL");
        if (status == EnumStatusOperacoesFiltradas::canceladas) cond << QStringLiteral("data_hora_deletado IS NOT NULL");
        if (idOperador) {
            cond << QStringLiteral("id_operador = ?");
            o.whereArgs << *idOperador;
        }
        if (idDispositivo) {
            cond << QStringLiteral("id_dispositivo = ?");
            o.whereArgs << *idDispositivo;
        }
        // Columns by position, read straight from the statement: a year of movements is read
        // here whenever the listing's filters change.
        QString sql = QStringLiteral("SELECT %1, valor, id_dispositivo, motivo_exclusao, observacao, id_operador FROM %2")
                          .arg(baseColumns(getTableName()), getTableName());
        if (!cond.isEmpty()) sql += QStringLiteral(" WHERE ") + cond.join(QStringLiteral(" AND "));
        // The rows of one device, mostly of a few operators, share those texts instead of a copy each.
        HorasDaBase horas;
        TextoRepetido dispositivo, operador;
        SQFLiteHelper::getDb()->forEachCursor(sql, o.whereArgs, [&](const RowCursor& row) {
            Dto& d = novo();
            CursorReader r(row, 0, &horas);
            d.base = relogio ? r.baseWallClock(d.dataCriado, d.horaCriado) : r.base();
            r >> d.valor;
            d.idDispositivo = dispositivo.ler(row, r.next()).value_or(QString());
            r >> d.motivoExclusao >> d.observacao;
            d.idOperador = operador.ler(row, r.next());
        });
    }
};

// The service of one kind: listing, saving and the guarded cancellation.
template <typename Dto>
class MovimentoCaixaService : public BaseService<Dto> {
public:
    explicit MovimentoCaixaService(std::shared_ptr<MovimentoCaixaRepositoryLocal<Dto>> repository)
        : BaseService<Dto>(repository), movimentos_(std::move(repository))
    {
    }

    std::vector<Dto> getByDate(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim,
                               const std::optional<QString>& idDispositivo, const std::optional<QString>& idOperador = {},
                               EnumStatusOperacoesFiltradas status = EnumStatusOperacoesFiltradas::concluidas) const
    {
        return movimentos_->getBetweenDate(inicio, fim, idDispositivo, idOperador, status);
    }
    // The same appended to a list of both kinds, keeping its room.
    void getByDate(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim, const std::optional<QString>& idDispositivo,
                   const std::optional<QString>& idOperador, EnumStatusOperacoesFiltradas status, std::vector<MovimentoCaixa>& out) const
    {
        movimentos_->getBetweenDate(inicio, fim, idDispositivo, idOperador, status, out);
    }

    // Cancels the row with its reason. The table's guard compares with the device's latest opening
    // only, so a row of a session that has since been closed (with no newer opening) would pass it
    // and leave the stored totals of that session wrong: a local cancellation is refused then.
    // Rows cancelled elsewhere (they carry their deletion time) are taken as they come.
    void cancelar(Dto& record, const std::optional<QString>& motivo = {}, Transaction* txn = nullptr)
    {
        record.completarDataHoraCriado();
        if (!record.base.dataHoraDeletado) {
            if (motivo) record.motivoExclusao = motivo;
            validarCaixaDoMovimento(record);
        }
        this->deleteRecord(record, txn);
    }

private:
    void validarCaixaDoMovimento(const Dto& record) const
    {
        if (!record.base.dataHoraCriado) return;
        const auto rows = SQFLiteHelper::getDb()->query(
            QStringLiteral("SELECT data_fechamento FROM fechamento_caixa WHERE id_dispositivo = ? AND data_abertura <= ? "
                           "ORDER BY data_abertura DESC LIMIT 1"),
            {record.idDispositivo, DbTime::toText(*record.base.dataHoraCriado)});
        if (!rows.empty() && !rows.front().isNull(u"data_fechamento"))
            throw AppException(movimentos_->tipo().mensagemCaixaFechado);
    }

    std::shared_ptr<MovimentoCaixaRepositoryLocal<Dto>> movimentos_;
};
