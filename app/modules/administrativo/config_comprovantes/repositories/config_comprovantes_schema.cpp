#include "modules/administrativo/config_comprovantes/repositories/config_comprovantes_schema.h"

#include "shared/sqflite/db_time.h"
#include "shared/sqflite/table_schema.h"
#include "shared/utils/uuid_generator.h"

namespace {

// The settings columns with their default values, in table order.
struct ComprovanteSeed {
    const char* coluna;
    QVariant valor;
};

const std::vector<ComprovanteSeed>& comprovantesSeed()
{
    static const std::vector<ComprovanteSeed> valores = {
        {"habilitado_cancelamento", 1},       {"habilitado_carne_pagamento", 1}, {"habilitado_fechamento_caixa", 1},
        {"habilitado_nfce", 1},               {"habilitado_numero_atendimento", 0},
        {"proximo_numero_atendimento", QVariant()},
        {"habilitado_pix", 1},                {"habilitado_recebimento", 1},     {"habilitado_sangria", 1},
        {"habilitado_suprimento", 1},         {"habilitado_ticket", 0},          {"habilitado_transacao_pos", 1},
        {"habilitado_venda", 1},              {"habilitado_pedido_atendimento", 1},
        {"habilitado_impressao_logo", 0},
    };
    return valores;
}

}  // namespace

const schema::Table& configComprovantesTable()
{
    static const schema::Table table = [] {
        std::vector<schema::Column> own;
        for (const ComprovanteSeed& s : comprovantesSeed()) {
            const bool nullable = QLatin1String(s.coluna) == QLatin1String("proximo_numero_atendimento");
            own.push_back({QString::fromLatin1(s.coluna), QStringLiteral("INTEGER"), nullable ? QString() : QStringLiteral("NOT NULL")});
        }
        return schema::Table{
            QStringLiteral("config_comprovantes"),
            schema::withBase(QStringLiteral("config_comprovantes"), std::move(own)),
            {},
            {},
            [](Batch& batch) {
                QStringList colunas{QStringLiteral("id_config_comprovantes"), QStringLiteral("data_hora_criado")};
                QVariantList valores{UuidGenerator::v1(), DbTime::nowText()};
                for (const ComprovanteSeed& s : comprovantesSeed()) {
                    colunas << QString::fromLatin1(s.coluna);
                    valores << s.valor;
                }
                QStringList marcas;
                for (qsizetype i = 0; i < colunas.size(); ++i) marcas << QStringLiteral("?");
                batch.add(QStringLiteral("INSERT INTO config_comprovantes (%1) VALUES (%2)")
                              .arg(colunas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))),
                          valores);
            },
        };
    }();
    return table;
}
