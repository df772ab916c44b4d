#include "modules/app_config/app_config_repository_local.h"

#include "modules/app_config/novidades_da_versao.h"
#include "utilvano/utils/encrypt.h"
#include "shared/utils/uuid_generator.h"

namespace {

// The remembered password is read back, so it is kept with the reversible encryption.
QString encryptSenha(const QString& clear) { return Encrypt::encrypt(clear); }
QString decryptSenha(const QString& stored) { return Encrypt::decrypt(stored); }

QVariant optText(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }

}  // namespace

void AppConfigRepositoryLocal::create(Batch& batch) const
{
    batch.add(QStringLiteral(
        "CREATE TABLE app_config (id_app_config TEXT PRIMARY KEY NOT NULL, data_hora_criado TEXT, data_hora_deletado TEXT, "
        "data_hora_ultima_alteracao TEXT, hide_config_nota_fiscal INTEGER, tutorial_cadastro_automatico_produto INTEGER, "
        "tutorial_importar_cliente INTEGER, token_api TEXT, ultimo_historico_versoes_exibido TEXT, versao_minima TEXT, "
        "id_operador TEXT, senha_operador_logado TEXT, qtd_reenvio_email_recuperar_senha INTEGER NOT NULL DEFAULT 0, "
        "data_hora_ultimo_reenvio_email_recuperar_senha TEXT, app_name TEXT, primary_color INTEGER, secondary_color INTEGER, "
        "font_color INTEGER, font_in_primary_color INTEGER, font_in_secondary_color INTEGER, serial_aplicativo TEXT, "
        "serial_hardware TEXT, migracao_serial_realizada INTEGER NOT NULL DEFAULT 0, "
        "apenas_produtos_com_estoque INTEGER NOT NULL DEFAULT 0, exibir_estoque INTEGER NOT NULL DEFAULT 0, "
        "solicitar_cpf INTEGER NOT NULL DEFAULT 1, definir_limite_cpf INTEGER, valor_limite_cpf REAL, "
        "exibir_produtos_pdv_em_grid INTEGER NOT NULL DEFAULT 1, data_hora_ultimo_reenvio_email_restaurar_backup TEXT, "
        "qtd_reenvio_email_restaurar_backup INTEGER NOT NULL DEFAULT 0, hide_sincronizacao_desabilitada INTEGER NOT NULL "
        "DEFAULT 0, hide_valores_dashboard INTEGER NOT NULL DEFAULT 0, fonte_ncm TEXT)"));
    const auto& note = NovidadesDaVersao::novidades();
    const QString versao = note.contains("versao") ? QString::fromStdString(note["versao"].get<std::string>()) : QString(u""_qs);
    batch.add(QStringLiteral(
                  "INSERT INTO app_config (id_app_config, data_hora_criado, hide_config_nota_fiscal, "
                  "tutorial_cadastro_automatico_produto, tutorial_importar_cliente, apenas_produtos_com_estoque, exibir_estoque, "
                  "ultimo_historico_versoes_exibido, versao_minima, serial_aplicativo, solicitar_cpf, "
                  "exibir_produtos_pdv_em_grid, definir_limite_cpf, valor_limite_cpf) "
                  "VALUES (?, ?, 0, 0, 0, 0, 0, ?, ?, ?, 1, 1, NULL, NULL)"),
              {UuidGenerator::v1(), DbTime::nowText(), versao, versao, UuidGenerator::v1()});
}

ColumnValues AppConfigRepositoryLocal::toMap(const AppConfigDto& r) const
{
    BaseDtoFields base = r.base;
    if (!base.dataHoraCriado) base.dataHoraCriado = QDateTime::currentDateTime();
    ColumnValues m = baseToMap(base);
    const auto& c = r.customizacaoApp;
    m.insert(m.end(), {
        {QStringLiteral("hide_config_nota_fiscal"), r.hideConfigNotaFiscal ? 1 : 0},
        {QStringLiteral("tutorial_cadastro_automatico_produto"), r.tutorialCadastroAutomaticoProduto ? 1 : 0},
        {QStringLiteral("tutorial_importar_cliente"), r.tutorialImportarCliente ? 1 : 0},
        {QStringLiteral("token_api"), optText(r.tokenApi)},
        {QStringLiteral("ultimo_historico_versoes_exibido"), optText(r.ultimoHistoricoVersoesExibido)},
        {QStringLiteral("versao_minima"), optText(r.versaoMinima)},
        {QStringLiteral("id_operador"), optText(r.idOperador)},
        {QStringLiteral("senha_operador_logado"),
         r.senhaOperadorLogado ? QVariant(encryptSenha(*r.senhaOperadorLogado)) : QVariant()},
        {QStringLiteral("qtd_reenvio_email_recuperar_senha"), r.qtdReenvioEmailRecuperarSenha},
        {QStringLiteral("data_hora_ultimo_reenvio_email_recuperar_senha"), DbTime::toVariant(r.dataHoraUltimoReenvioEmailRecuperarSenha)},
        {QStringLiteral("app_name"), c.appName},
        {QStringLiteral("primary_color"), static_cast<qint64>(c.primaryColor)},
        {QStringLiteral("secondary_color"), static_cast<qint64>(c.secondaryColor)},
        {QStringLiteral("font_color"), static_cast<qint64>(c.fontColor)},
        {QStringLiteral("font_in_primary_color"), static_cast<qint64>(c.fontInPrimaryColor)},
        {QStringLiteral("font_in_secondary_color"), static_cast<qint64>(c.fontInSecondaryColor)},
        {QStringLiteral("serial_aplicativo"), r.serialAplicativo},
        {QStringLiteral("serial_hardware"), r.serialHardware},
        {QStringLiteral("migracao_serial_realizada"), r.migracaoSerialRealizada ? 1 : 0},
        {QStringLiteral("apenas_produtos_com_estoque"), r.apenasProdutosComEstoque ? 1 : 0},
        {QStringLiteral("exibir_estoque"), r.exibirEstoque ? 1 : 0},
        {QStringLiteral("solicitar_cpf"), r.solicitarCpf ? 1 : 0},
        {QStringLiteral("definir_limite_cpf"), r.definirLimiteCpf ? QVariant(*r.definirLimiteCpf ? 1 : 0) : QVariant()},
        {QStringLiteral("valor_limite_cpf"), r.valorLimiteCpf ? QVariant(*r.valorLimiteCpf) : QVariant()},
        {QStringLiteral("exibir_produtos_pdv_em_grid"), r.exibirProdutosPDVEmGrid ? 1 : 0},
        {QStringLiteral("data_hora_ultimo_reenvio_email_restaurar_backup"),
         DbTime::toVariant(r.dataHoraUltimoReenvioEmailRestaurarBackup)},
        {QStringLiteral("qtd_reenvio_email_restaurar_backup"), r.qtdReenvioEmailRestaurarBackup},
        {QStringLiteral("hide_sincronizacao_desabilitada"), r.hideSincronizacaoDesabilitada ? 1 : 0},
        {QStringLiteral("hide_valores_dashboard"), r.hideValoresDashboard ? 1 : 0},
        {QStringLiteral("fonte_ncm"), optText(r.fonteNcm)},
    });
    return m;
}

AppConfigDto AppConfigRepositoryLocal::fromMap(const Row& row) const
{
    AppConfigDto r;
    r.base = baseFromMap(row);
    auto flag = [&](const char16_t* c) { return row.integer(QStringView(c), 0) == 1; };
    r.hideConfigNotaFiscal = flag(u"hide_config_nota_fiscal");
    r.tutorialCadastroAutomaticoProduto = flag(u"tutorial_cadastro_automatico_produto");
    r.tutorialImportarCliente = flag(u"tutorial_importar_cliente");
    r.tokenApi = row.optText(u"token_api");
    r.ultimoHistoricoVersoesExibido = row.optText(u"ultimo_historico_versoes_exibido");
    r.versaoMinima = row.optText(u"versao_minima");
    r.idOperador = row.optText(u"id_operador");
    const QString senha = row.text(u"senha_operador_logado");
    if (!senha.trimmed().isEmpty()) r.senhaOperadorLogado = decryptSenha(senha);
    r.qtdReenvioEmailRecuperarSenha = static_cast<int>(row.integer(u"qtd_reenvio_email_recuperar_senha"));
    r.dataHoraUltimoReenvioEmailRecuperarSenha = DbTime::fromVariant(row.value(u"data_hora_ultimo_reenvio_email_recuperar_senha"));
    const char16_t* colours[] = {u"primary_color", u"secondary_color", u"font_color", u"font_in_primary_color",
                                 u"font_in_secondary_color"};
    bool complete = !row.isNull(u"app_name");
    for (const char16_t* c : colours) complete = complete && !row.isNull(QStringView(c));
    if (complete) {
        auto colour = [&](const char16_t* c) { return static_cast<QRgb>(row.integer(QStringView(c))); };
        r.customizacaoApp = {row.text(u"app_name"), colour(colours[0]), colour(colours[1]), colour(colours[2]),
                             colour(colours[3]), colour(colours[4])};
    }
    r.serialAplicativo = row.text(u"serial_aplicativo");
    r.serialHardware = row.text(u"serial_hardware");
    r.migracaoSerialRealizada = flag(u"migracao_serial_realizada");
    r.apenasProdutosComEstoque = flag(u"apenas_produtos_com_estoque");
    r.exibirEstoque = flag(u"exibir_estoque");
    r.solicitarCpf = flag(u"solicitar_cpf");
    if (!row.isNull(u"definir_limite_cpf")) r.definirLimiteCpf = flag(u"definir_limite_cpf");
    if (!row.isNull(u"valor_limite_cpf")) r.valorLimiteCpf = row.real(u"valor_limite_cpf");
    r.exibirProdutosPDVEmGrid = flag(u"exibir_produtos_pdv_em_grid");
    r.dataHoraUltimoReenvioEmailRestaurarBackup = DbTime::fromVariant(row.value(u"data_hora_ultimo_reenvio_email_restaurar_backup"));
    r.qtdReenvioEmailRestaurarBackup = static_cast<int>(row.integer(u"qtd_reenvio_email_restaurar_backup"));
    r.hideSincronizacaoDesabilitada = flag(u"hide_sincronizacao_desabilitada");
    r.hideValoresDashboard = flag(u"hide_valores_dashboard");
    r.fonteNcm = row.optText(u"fonte_ncm");
    return r;
}

void AppConfigRepositoryLocal::saveExibirProdutosPDVEmGrid(bool value)
{
    try {
        SQFLiteHelper::getDb()->execute(
            QStringLiteral("UPDATE app_config SET exibir_produtos_pdv_em_grid = ?, data_hora_ultima_alteracao = ?"),
            {value ? 1 : 0, DbTime::nowText()});
    } catch (const SqliteException& e) {
        SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), value ? QStringLiteral("true") : QStringLiteral("false"),
                                 Operacao::Update);
    }
}

void AppConfigDefaultUfRepositoryLocal::create(Batch& batch) const
{
    batch.add(QStringLiteral("CREATE TABLE app_config_default_uf (id_app_config_default_uf TEXT PRIMARY KEY NOT NULL, "
                             "data_hora_criado TEXT, data_hora_deletado TEXT, data_hora_ultima_alteracao TEXT, "
                             "sigla_estado TEXT NOT NULL, definir_limite_cpf INTEGER NOT NULL, valor_limite_cpf REAL NOT NULL)"));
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
        sql += first ? QStringLiteral("(?, ?, ?, ?)") : QStringLiteral(", (?, ?, ?, ?)");
        first = false;
        args << UuidGenerator::v1() << QString::fromLatin1(uf) << definir << valor;
    }
    batch.add(sql, args);
}

ColumnValues AppConfigDefaultUfRepositoryLocal::toMap(const AppConfigDefaultUfDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("sigla_estado"), r.siglaEstado});
    m.push_back({QStringLiteral("definir_limite_cpf"), r.definirLimiteCpf ? 1 : 0});
    m.push_back({QStringLiteral("valor_limite_cpf"), r.valorLimiteCpf});
    return m;
}

AppConfigDefaultUfDto AppConfigDefaultUfRepositoryLocal::fromMap(const Row& row) const
{
    return {baseFromMap(row), row.text(u"sigla_estado"), row.integer(u"definir_limite_cpf") == 1, row.real(u"valor_limite_cpf")};
}

void AppConfigFonteNcm::salvarFonteNcm(const QString& fonteNcm, Transaction& txn)
{
    try {
        const int n = txn.db().execute(
            QStringLiteral("UPDATE app_config SET fonte_ncm = ?, data_hora_ultima_alteracao = ? WHERE data_hora_deletado IS NULL"),
            {fonteNcm, DbTime::nowText()});
        if (n == 0) throw AppException(QStringLiteral("Configurações do aplicativo não encontradas."));
    } catch (const SqliteException& e) {
        SQFLiteHelper::throwable(e, e.stackTrace(), QStringLiteral("app_config"), std::nullopt, Operacao::Update);
    }
}
