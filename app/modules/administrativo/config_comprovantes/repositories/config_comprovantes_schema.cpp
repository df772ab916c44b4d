/*
 * Describes the config_comprovantes table in one place: its columns with the DTO field behind
 * each, and the step that adds the default row to a batch. That insert takes its columns from the
 * same description, so a new setting needs its column here as well as its field in the DTO and the
 * store.
 */
#include "modules/administrativo/config_comprovantes/repositories/config_comprovantes_schema.h"

#include "modules/administrativo/config_comprovantes/stores/config_comprovantes_store.h"
#include "shared/sqflite/db_time.h"
#include "shared/utils/uuid_generator.h"

const schema::Bound<ConfigComprovantesDto>& configComprovantesBound()
{
    using Cfg = ConfigComprovantesDto;
    using Col = schema::BoundColumn<Cfg>;
    // Built on the first call and shared from then on; the initialisation of a local static is
    // thread-safe, which matters as the service is called through Background.
    static const schema::Bound<Cfg> table = [] {
        const QString integer = QStringLiteral("INTEGER");
        const QString notNull = QStringLiteral("NOT NULL");
        // Of these columns, proximo_numero_atendimento alone goes without NOT NULL, as its field
        // is an optional and can be empty. habilitado_impressao_logo is the column behind
        // habilitadoLogoEmpresa.
        std::vector<Col> own{
            Col{QStringLiteral("habilitado_cancelamento"), integer, notNull, &Cfg::habilitadoCancelamento},
            Col{QStringLiteral("habilitado_carne_pagamento"), integer, notNull, &Cfg::habilitadoCarnePagamento},
            Col{QStringLiteral("habilitado_fechamento_caixa"), integer, notNull, &Cfg::habilitadoFechamentoCaixa},
            Col{QStringLiteral("habilitado_nfce"), integer, notNull, &Cfg::habilitadoNFCe},
            Col{QStringLiteral("habilitado_numero_atendimento"), integer, notNull, &Cfg::habilitadoNumeroAtendimento},
            Col{QStringLiteral("proximo_numero_atendimento"), integer, QString(), &Cfg::proximoNumeroAtendimento},
            Col{QStringLiteral("habilitado_pix"), integer, notNull, &Cfg::habilitadoPix},
            Col{QStringLiteral("habilitado_recebimento"), integer, notNull, &Cfg::habilitadoRecebimento},
            Col{QStringLiteral("habilitado_sangria"), integer, notNull, &Cfg::habilitadoSangria},
            Col{QStringLiteral("habilitado_suprimento"), integer, notNull, &Cfg::habilitadoSuprimento},
            Col{QStringLiteral("habilitado_ticket"), integer, notNull, &Cfg::habilitadoTicket},
            Col{QStringLiteral("habilitado_transacao_pos"), integer, notNull, &Cfg::habilitadoTransacaoPOS},
            Col{QStringLiteral("habilitado_venda"), integer, notNull, &Cfg::habilitadoVenda},
            Col{QStringLiteral("habilitado_pedido_atendimento"), integer, notNull, &Cfg::habilitadoPedidoAtendimento},
            Col{QStringLiteral("habilitado_impressao_logo"), integer, notNull, &Cfg::habilitadoLogoEmpresa},
        };
        return schema::Bound<Cfg>{
            QStringLiteral("config_comprovantes"),
            schema::withBase<Cfg>(QStringLiteral("config_comprovantes"), std::move(own)),
            {},
            {},
            [](Batch& batch) {
                // The defaults under a new id of their own, created now.
                ConfigComprovantesDto padrao = ConfigComprovantesFactory::newDto();
                padrao.base.id = UuidGenerator::v1();
                padrao.base.dataHoraCriado = QDateTime::currentDateTime();
                QStringList colunas;
                QVariantList valores;
                // The lambda asks for the table again through its function, so it may run only
                // once the static is fully built. One pass fills both lists, which keeps each
                // value at the position of its column.
                for (const auto& [coluna, valor] : configComprovantesBound().toMap(padrao)) {
                    colunas << coluna;
                    valores << valor;
                }
                // One placeholder per column: three columns would give (a, b, c) VALUES (?, ?, ?).
                // The names go into the text, the values are bound.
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

const schema::Table& configComprovantesTable() { return configComprovantesBound(); }
