/*
 * Describes the two settings tables and their first rows. Each table() builds its description once
 * and returns the same object on later calls; the repositories use it to turn records into column
 * values and back. Most columns point straight at a field, while the password and theme columns go
 * through custom accessors. The seed functions add their inserts to a batch, and their column
 * names must agree with the descriptions below.
 */
#include "modules/app_config/app_config_schema.h"

#include "modules/app_config/novidades_da_versao.h"
#include "utilvano/utils/encrypt.h"
#include "shared/utils/uuid_generator.h"

namespace {

using Col = schema::BoundColumn<AppConfigDto>;

// The remembered password is read back, so it is kept with the reversible encryption.
schema::Access<AppConfigDto> senhaCifrada()
{
    // The first function writes the column and the second reads it. A missing password is stored
    // as NULL rather than as an encrypted empty text.
    return schema::custom<AppConfigDto>(
        [](const AppConfigDto& r) { return r.senhaOperadorLogado ? QVariant(Encrypt::encrypt(*r.senhaOperadorLogado)) : QVariant(); },
        [](AppConfigDto& r, const QVariant& v) {
            const QString stored = v.isNull() ? QString() : v.toString();
            // NULL, empty and blank texts all mean that no password is remembered, and none of
            // them reaches decrypt.
            if (stored.trimmed().isEmpty()) {
                r.senhaOperadorLogado.reset();
            } else {
                r.senhaOperadorLogado = Encrypt::decrypt(stored);
            }
        });
}

schema::Access<AppConfigDto> themeName()
{
    // The empty second argument leaves out the reader: a name taken alone could mix a stored name
    // with default colours. AppConfigRepositoryLocal::fromMap reads it with the colours instead.
    return schema::custom<AppConfigDto>([](const AppConfigDto& r) { return QVariant(r.customizacaoApp.appName); }, {});
}

// One accessor serves the five colours; the member pointer selects the field, and the lambda
// captures it by value because it runs after this function has returned.
schema::Access<AppConfigDto> colour(QRgb CustomizacaoApp::*member)
{
    // A QRgb is unsigned and holds the alpha in its top byte, so opaque black is 4278190080,
    // beyond a signed 32-bit integer. Widening to 64 bits keeps the stored number positive, and
    // the repository casts it back.
    return schema::custom<AppConfigDto>(
        [member](const AppConfigDto& r) { return QVariant::fromValue(static_cast<qint64>(r.customizacaoApp.*member)); }, {});
}

// Creates the settings row. Columns not named in the insert take their table default or NULL: the
// e-mail counters start at 0, and the theme columns stay NULL, so fromMap finds the theme
// incomplete.
void seedAppConfig(Batch& batch)
{
    const auto& note = NovidadesDaVersao::novidades();
    // The key is checked first because reading a missing key from a constant JSON object is not
    // allowed. Without it, the version is an empty text.
    const QString versao = note.contains("versao") ? QString::fromStdString(note["versao"].get<std::string>()) : QString(u""_qs);
    // The five bound values fill the question marks from left to right: row id, creation time, the
    // version twice (last history shown and minimum version), and the application serial. The two
    // limit columns are NULL on purpose: that leaves the optionals empty, so the OrDefault methods
    // turn to the state's rule.
    batch.add(QStringLiteral(
                  "INSERT INTO app_config (id_app_config, data_hora_criado, hide_config_nota_fiscal, "
                  "tutorial_cadastro_automatico_produto, tutorial_importar_cliente, apenas_produtos_com_estoque, exibir_estoque, "
                  "ultimo_historico_versoes_exibido, versao_minima, serial_aplicativo, solicitar_cpf, "
                  "exibir_produtos_pdv_em_grid, definir_limite_cpf, valor_limite_cpf) "
                  "VALUES (?, ?, 0, 0, 0, 0, 0, ?, ?, ?, 1, 1, NULL, NULL)"),
              {UuidGenerator::v1(), DbTime::nowText(), versao, versao, UuidGenerator::v1()});
}

// Adds one row for each of the 27 entries, all in a single insert.
void seedDefaultUf(Batch& batch)
{
    // Each entry holds the state, whether the limit is on, and the amount. For CE, an installation
    // without values of its own gets true and 200.00 once the defaults are attached. Entries with
    // the limit off still need an amount, because the column is NOT NULL.
    static const std::tuple<const char*, int, double> defaults[] = {
        {"AC", 0, 10000.00}, {"AL", 1, 500.00},   {"AM", 0, 10000.00}, {"AP", 0, 10000.00}, {"BA", 1, 500.00},
        {"CE", 1, 200.00},   {"DF", 0, 10000.00}, {"ES", 0, 10000.00}, {"GO", 0, 10000.00}, {"MA", 1, 5000.00},
        {"MG", 0, 10000.00}, {"MS", 0, 10000.00}, {"MT", 1, 1000.00},  {"PA", 0, 10000.00}, {"PB", 1, 500.00},
        {"PE", 1, 5000.00},  {"PI", 1, 3000.00},  {"PR", 0, 10000.00}, {"RJ", 1, 2000.00},  {"RN", 0, 10000.00},
        {"RO", 0, 10000.00}, {"RR", 0, 10000.00}, {"RS", 0, 10000.00}, {"SC", 0, 10000.00}, {"SE", 1, 5000.00},
        {"SP", 0, 10000.00}, {"TO", 1, 2000.00},
    };
    QString sql = QStringLiteral("INSERT INTO app_config_default_uf (id_app_config_default_uf, sigla_estado, "
                                 "definir_limite_cpf, valor_limite_cpf) VALUES ");
    QVariantList args;
    bool first = true;
    for (const auto& [uf, definir, valor] : defaults) {
        // The comma goes before each group except the first, so two entries give "(?, ?, ?, ?),
        // (?, ?, ?, ?)" with no trailing comma to remove.
        sql += first ? QStringLiteral("(?, ?, ?, ?)") : QStringLiteral(", (?, ?, ?, ?)");
        first = false;
        // Four values per entry, in the order of the insert's column list; 27 entries make 108
        // values. A column added to the list needs a value here and a question mark in both groups
        // above.
        args << UuidGenerator::v1() << QString::fromLatin1(uf) << definir << valor;
    }
    batch.add(sql, args);
}

}  // namespace

namespace AppConfigSchema {

// The returned reference stays valid until the program ends, which boundTable relies on when it
// hands out the address.
const schema::Bound<AppConfigDto>& table()
{
    // A local static is initialised on the first call, and C++ makes that initialisation happen
    // once even when threads call together.
    static const schema::Bound<AppConfigDto> t = [] {
        const QString integer = QStringLiteral("INTEGER");
        const QString text = QStringLiteral("TEXT");
        // The constraint texts shared by the columns below. A column given an empty constraint
        // instead accepts NULL, which the optional fields need: NULL in definir_limite_cpf means
        // "not chosen here", unlike a stored 0.
        const QString zero = QStringLiteral("NOT NULL DEFAULT 0");
        const QString one = QStringLiteral("NOT NULL DEFAULT 1");
        using D = AppConfigDto;
        // Each column gives its name, SQL type, constraint and access to the record. The id and
        // creation time that the seed fills are not listed and are left to withBase. The list of
        // state defaults has no column either, so a record read through this table does not get it
        // from here; until it is attached, the OrDefault methods return only the installation's
        // own values.
        return schema::Bound<D>{
            QStringLiteral("app_config"),
            schema::withBase<D>(
                QStringLiteral("app_config"),
                {
                    Col{QStringLiteral("hide_config_nota_fiscal"), integer, {}, &D::hideConfigNotaFiscal},
                    Col{QStringLiteral("tutorial_cadastro_automatico_produto"), integer, {}, &D::tutorialCadastroAutomaticoProduto},
                    Col{QStringLiteral("tutorial_importar_cliente"), integer, {}, &D::tutorialImportarCliente},
                    Col{QStringLiteral("token_api"), text, {}, &D::tokenApi},
                    Col{QStringLiteral("ultimo_historico_versoes_exibido"), text, {}, &D::ultimoHistoricoVersoesExibido},
                    Col{QStringLiteral("versao_minima"), text, {}, &D::versaoMinima},
                    Col{QStringLiteral("id_operador"), text, {}, &D::idOperador},
                    Col{QStringLiteral("senha_operador_logado"), text, {}, senhaCifrada()},
                    Col{QStringLiteral("qtd_reenvio_email_recuperar_senha"), integer, zero, &D::qtdReenvioEmailRecuperarSenha},
                    Col{QStringLiteral("data_hora_ultimo_reenvio_email_recuperar_senha"), text, {},
                        &D::dataHoraUltimoReenvioEmailRecuperarSenha},
                    Col{QStringLiteral("app_name"), text, {}, themeName()},
                    Col{QStringLiteral("primary_color"), integer, {}, colour(&CustomizacaoApp::primaryColor)},
                    Col{QStringLiteral("secondary_color"), integer, {}, colour(&CustomizacaoApp::secondaryColor)},
                    Col{QStringLiteral("font_color"), integer, {}, colour(&CustomizacaoApp::fontColor)},
                    Col{QStringLiteral("font_in_primary_color"), integer, {}, colour(&CustomizacaoApp::fontInPrimaryColor)},
                    Col{QStringLiteral("font_in_secondary_color"), integer, {}, colour(&CustomizacaoApp::fontInSecondaryColor)},
                    Col{QStringLiteral("serial_aplicativo"), text, {}, &D::serialAplicativo},
                    Col{QStringLiteral("serial_hardware"), text, {}, &D::serialHardware},
                    Col{QStringLiteral("migracao_serial_realizada"), integer, zero, &D::migracaoSerialRealizada},
                    Col{QStringLiteral("apenas_produtos_com_estoque"), integer, zero, &D::apenasProdutosComEstoque},
                    Col{QStringLiteral("exibir_estoque"), integer, zero, &D::exibirEstoque},
                    Col{QStringLiteral("solicitar_cpf"), integer, one, &D::solicitarCpf},
                    Col{QStringLiteral("definir_limite_cpf"), integer, {}, &D::definirLimiteCpf},
                    Col{QStringLiteral("valor_limite_cpf"), QStringLiteral("REAL"), {}, &D::valorLimiteCpf},
                    Col{QStringLiteral("exibir_produtos_pdv_em_grid"), integer, one, &D::exibirProdutosPDVEmGrid},
                    Col{QStringLiteral("data_hora_ultimo_reenvio_email_restaurar_backup"), text, {},
                        &D::dataHoraUltimoReenvioEmailRestaurarBackup},
                    Col{QStringLiteral("qtd_reenvio_email_restaurar_backup"), integer, zero, &D::qtdReenvioEmailRestaurarBackup},
                    Col{QStringLiteral("hide_sincronizacao_desabilitada"), integer, zero, &D::hideSincronizacaoDesabilitada},
                    Col{QStringLiteral("hide_valores_dashboard"), integer, zero, &D::hideValoresDashboard},
                    Col{QStringLiteral("fonte_ncm"), text, {}, &D::fonteNcm},
                }),
            {},
            {},
            &seedAppConfig};
    }();
    return t;
}

}  // namespace AppConfigSchema

namespace AppConfigDefaultUfSchema {

const schema::Bound<AppConfigDefaultUfDto>& table()
{
    using D = AppConfigDefaultUfDto;
    // The three columns are NOT NULL, matching the plain, non-optional fields of the record.
    // Nothing in them makes the state unique; with two rows for one state, the lookup in the
    // settings record uses the first in its list.
    static const schema::Bound<D> t{
        QStringLiteral("app_config_default_uf"),
        schema::withBase<D>(QStringLiteral("app_config_default_uf"),
                            {
                                {QStringLiteral("sigla_estado"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL"), &D::siglaEstado},
                                {QStringLiteral("definir_limite_cpf"), QStringLiteral("INTEGER"), QStringLiteral("NOT NULL"),
                                 &D::definirLimiteCpf},
                                {QStringLiteral("valor_limite_cpf"), QStringLiteral("REAL"), QStringLiteral("NOT NULL"),
                                 &D::valorLimiteCpf},
                            }),
        {},
        {},
        &seedDefaultUf};
    return t;
}

}  // namespace AppConfigDefaultUfSchema
