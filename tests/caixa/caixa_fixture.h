/*
 * Gives the cash tests a database fixture that acts as device "disp-1" and inserts sales and
 * payments with plain SQL instead of through the repositories. SetUp installs the device context
 * and turns foreign keys off; the row helpers then fill in required columns that a test doesn't
 * name, so a test states just the values it cares about. Times are passed as text and stored
 * unchanged, while caixaHora turns the same text into a QDateTime for clocks and comparisons.
 */
#pragma once

#include <QDateTime>
#include <QString>

#include "db_test.h"
#include "modules/pdv/submodules/venda/dtos/enum_forma_pagamento.h"
#include "modules/pdv/submodules/venda/repositories/venda_schema.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/table_schema.h"

// This device's id as the persistence bases see it.
class CaixaDispositivoFixo : public IBaseCentralizadaContext {
public:
    explicit CaixaDispositivoFixo(QString id) : id_(std::move(id)) {}
    bool ativada() const override { return false; }
    QString idDispositivo() const override { return id_; }

private:
    QString id_;
};

// The text must be one that DbTime can parse, because the optional result is dereferenced
// directly.
inline QDateTime caixaHora(const char* texto) { return *DbTime::parse(QString::fromLatin1(texto)); }

// A database with this device "disp-1" and sale rows written straight into the sale tables.
class CaixaDbTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        BaseCentralizadaContext::install(std::make_shared<CaixaDispositivoFixo>(QStringLiteral("disp-1")));
        db().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    }

    // A sale with the required columns at zero; returns its id.
    QString venda(const QString& id, int codigo, double troco = 0, const QString& dispositivo = QStringLiteral("disp-1"),
                  int codigoDispositivo = 1, const char* finalizada = "2026-03-01T09:00:00.000")
    {
        QStringList cols{QStringLiteral("id_venda"), QStringLiteral("data_hora_criado"), QStringLiteral("codigo_venda"),
                         QStringLiteral("codigo_dispositivo"), QStringLiteral("id_dispositivo"),
                         QStringLiteral("data_hora_finalizada"), QStringLiteral("valor_troco")};
        QVariantList vals{id, QString::fromLatin1(finalizada), codigo, codigoDispositivo, dispositivo,
                          QString::fromLatin1(finalizada), troco};
        // Required columns missing from the list above are found through the schema's constraint
        // text, so a new NOT NULL column needs no change here. Columns with a DEFAULT are left to
        // SQLite, and columns already listed keep the value given above.
        for (const auto& c : vendaTable().columns) {
            if (cols.contains(c.name) || !c.constraint.contains(QStringLiteral("NOT NULL")) ||
                c.constraint.contains(QStringLiteral("DEFAULT")))
                continue;
            cols << c.name;
            vals << (c.type == QStringLiteral("TEXT") ? QVariant(QString()) : QVariant(0));
        }
        QStringList marks;
        for (qsizetype i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
        db().execute(QStringLiteral("INSERT INTO venda (%1) VALUES (%2)").arg(cols.join(','), marks.join(',')), vals);
        return id;
    }

    // A row with the named columns; every other NOT NULL column without default gets 0 or ''.
    void linha(const QString& tabela, QStringList cols, QVariantList vals)
    {
        // Asks SQLite for the table's columns, so the helper works from a table name alone. cols
        // and vals must grow in step, since the marks below bind by position.
        const auto info = db().query(QStringLiteral("PRAGMA table_info(%1)").arg(tabela));
        for (const auto& r : info) {
            const QString nome = r.text(u"name");
            if (cols.contains(nome) || r.integer(u"notnull") == 0 || !r.isNull(u"dflt_value")) continue;
            cols << nome;
            vals << (r.text(u"type").contains(QStringLiteral("TEXT")) ? QVariant(QString()) : QVariant(0));
        }
        QStringList marks;
        for (qsizetype i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
        db().execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(tabela, cols.join(','), marks.join(',')), vals);
    }
    void pagamento(const QString& id, const QString& idVenda, EnumFormaPagamento forma, double valor, const char* criado,
                   const QString& dispositivo = QStringLiteral("disp-1"), std::optional<int> parcelas = std::nullopt,
                   const char* vencimento = nullptr)
    {
        db().execute(QStringLiteral("INSERT INTO venda_forma_pagamento (id_venda_forma_pagamento, data_hora_criado, id_venda, "
                                    "id_dispositivo, forma_pagamento, valor, vencimento) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {id, QString::fromLatin1(criado), idVenda, dispositivo, FormaPagamento::value(forma), valor,
                      vencimento ? QVariant(QString::fromLatin1(vencimento)) : QVariant()});
        // Without an instalment count no transaction row is written, and the closing report then
        // puts a credit card payment under "Indefinido". A count of 1 comes out as "À vista" and 3
        // as "Parcelado".
        if (parcelas)
            db().execute(QStringLiteral("INSERT INTO venda_forma_pagamento_transacao (id_venda_forma_pagamento_transacao, "
                                        "data_hora_criado, id_transacao, codigo_autorizacao, nsu_transacao, parcela, "
                                        "id_venda_forma_pagamento) VALUES (?, ?, 't', 'a', 'n', ?, ?)"),
                         {id + QStringLiteral("-t"), QString::fromLatin1(criado), *parcelas, id});
    }
};
