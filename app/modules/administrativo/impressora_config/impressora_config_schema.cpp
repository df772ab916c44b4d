/*
 * Binds the fields of the printer settings record to the columns of impressora_config. Helper
 * functions turn optional flags and enums into integers and back, while plain texts and numbers
 * are bound by member pointer. Writing and reading are not mirror images: an absent flag or drawer
 * model is written as 0 and comes back as a value, and an enum number that getByValue() does not
 * know comes back as absent.
 */
#include "modules/administrativo/impressora_config/impressora_config_schema.h"

namespace {

using Cfg = ImpressoraConfigDto;

// Absent flags are written as 0; only 1 reads as true.
schema::Access<Cfg> flag(std::optional<bool> Cfg::*member)
{
    // Reading always fills the member, with false for NULL, so a flag still absent after a load
    // tells the controller that there was no row.
    return schema::custom<Cfg>([member](const Cfg& r) { return QVariant((r.*member).value_or(false) ? 1 : 0); },
                               [member](Cfg& r, const QVariant& v) { r.*member = !v.isNull() && v.toLongLong() == 1; });
}

schema::Access<Cfg> tipo()
{
    return schema::custom<Cfg>(
        [](const Cfg& r) {
            // No type becomes a null value, which the column's NOT NULL does not accept, and no
            // default stands in for it.
            return r.tipoComunicacaoImpressora ? QVariant(static_cast<qint64>(*r.tipoComunicacaoImpressora)) : QVariant();
        },
        [](Cfg& r, const QVariant& v) {
            r.tipoComunicacaoImpressora = PrinterType::getByValue(v.isNull() ? std::nullopt : std::optional(v.toLongLong()));
        });
}

schema::Access<Cfg> modo()
{
    // An absent mode is written as null too. SQL applies DEFAULT 0 when a column is left out of an
    // insert, not to an explicit null, so the mode has to be set before a save.
    return schema::custom<Cfg>(
        [](const Cfg& r) { return r.configuracao ? QVariant(static_cast<qint64>(*r.configuracao)) : QVariant(); },
        [](Cfg& r, const QVariant& v) {
            r.configuracao = PrinterMode::getByValue(v.isNull() ? std::nullopt : std::optional(v.toLongLong()));
        });
}

schema::Access<Cfg> gaveta()
{
    return schema::custom<Cfg>(
        [](const Cfg& r) {
            // Absent is written as personalizado, number 0, the same value as the column default.
            return QVariant(static_cast<qint64>(r.gavetaModeloImpressora.value_or(EnumGavetaDinheiroImpressora::personalizado)));
        },
        [](Cfg& r, const QVariant& v) {
            r.gavetaModeloImpressora =
                GavetaDinheiroImpressora::getByValue(v.isNull() ? std::nullopt : std::optional(v.toLongLong()));
        });
}

}  // namespace

const schema::Bound<ImpressoraConfigDto>& impressoraConfigBound()
{
    using Col = schema::BoundColumn<Cfg>;
    const QString integer = QStringLiteral("INTEGER");
    const QString text = QStringLiteral("TEXT");
    // Built once, on the first call, and handed out by reference afterwards, so callers share one
    // object that lasts as long as the program.
    static const schema::Bound<Cfg> table{
        QStringLiteral("impressora_config"),
        schema::withBase<Cfg>(
            QStringLiteral("impressora_config"),
            {
                Col{QStringLiteral("tipo_comunicacao_impressora"), integer, QStringLiteral("NOT NULL"), tipo()},
                Col{QStringLiteral("nome_impressora"), text, {}, &Cfg::nomeImpressora},
                Col{QStringLiteral("serial_impressora"), text, {}, &Cfg::serialImpressora},
                Col{QStringLiteral("porta_comunicacao"), text, {}, &Cfg::portaComunicacao},
                Col{QStringLiteral("ip_comunicacao"), text, {}, &Cfg::ipComunicacao},
                Col{QStringLiteral("numero_colunas"), integer, QStringLiteral("NOT NULL DEFAULT 32"), &Cfg::numeroColunas},
                Col{QStringLiteral("tamanho_bobina_impressora"), integer, QStringLiteral("NOT NULL"),
                    &Cfg::tamanhoBobinaImpressora},
                Col{QStringLiteral("impressora_habilitada"), integer, QStringLiteral("NOT NULL DEFAULT 0"),
                    flag(&Cfg::impressoraHabilitada)},
                Col{QStringLiteral("configuracao"), integer, QStringLiteral("NOT NULL DEFAULT 0"), modo()},
                Col{QStringLiteral("aumentar_fonte_impressao"), integer, QStringLiteral("NOT NULL DEFAULT 0"),
                    flag(&Cfg::aumentarFonteImpressao)},
                Col{QStringLiteral("is_elgin_mini_pdv"), integer, QStringLiteral("NOT NULL DEFAULT 0"), &Cfg::isElginMiniPdv},
                Col{QStringLiteral("gaveta_dinheiro_habilitado"), integer, QStringLiteral("NOT NULL DEFAULT 0"),
                    flag(&Cfg::gavetaDinheiroHabilitado)},
                Col{QStringLiteral("gaveta_modelo_impressora"), integer, QStringLiteral("NOT NULL DEFAULT 0"), gaveta()},
                Col{QStringLiteral("gaveta_comando_abertura"), text, {}, &Cfg::gavetaComandoAbertura},
            }),
        {},
        {},
        {}};
    return table;
}

// The same object seen as a plain table, so there is no second definition to keep in step.
const schema::Table& impressoraConfigTable() { return impressoraConfigBound(); }
