#include <atomic>
#include <thread>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "fake_http_server.h"
#include "modules/app_config/auto_update_plugin_linux.h"
#include "shared/plugins/plugin_manager.h"
#include "shared/utils/instalacao_settings.h"
#include "shared/utils/semantic_version.h"
#include "shared/utils/temp_directory.h"
#include "work_dir_test.h"

using namespace test_support;
using Json = nlohmann::ordered_json;

namespace {

QString mensagemDe(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const AppException& e) {
        return e.message();
    }
    return QStringLiteral("<sem erro>");
}

TEST(SemanticVersionTest, PrecedenceTable)
{
    // Each row: a < b.
    const std::pair<const char*, const char*> menores[] = {
        {"17.1.9", "17.1.10"},
        {"17.1.9", "17.2.0"},
        {"1.9.0", "1.10.0"},
        {"1.0.0-alpha", "1.0.0"},
        {"1.0.0-alpha", "1.0.0-alpha.1"},
        {"1.0.0-alpha.1", "1.0.0-alpha.beta"},
        {"1.0.0-alpha.beta", "1.0.0-beta"},
        {"1.0.0-beta", "1.0.0-beta.2"},
        {"1.0.0-beta.2", "1.0.0-beta.11"},
        {"1.0.0-beta.11", "1.0.0-rc.1"},
        {"1.0.0-rc.1", "1.0.0"},
        {"0.0.0", "0.0.1"},
        {"17", "17.0.1"},
    };
    for (const auto& [a, b] : menores) {
        const auto va = SemanticVersion::parse(QString::fromLatin1(a));
        const auto vb = SemanticVersion::parse(QString::fromLatin1(b));
        EXPECT_LT(va, vb) << a << " < " << b;
        EXPECT_GT(vb, va) << b << " > " << a;
    }
    const std::pair<const char*, const char*> iguais[] = {
        {"17", "17.0.0"}, {"17.1", "17.1.0"}, {"1.0.0+build.5", "1.0.0"}, {"1.0.0-rc.1+x", "1.0.0-rc.1+y"}};
    for (const auto& [a, b] : iguais)
        EXPECT_EQ(SemanticVersion::parse(QString::fromLatin1(a)), SemanticVersion::parse(QString::fromLatin1(b))) << a;

    for (const char* invalida : {"", " ", "a.b.c", "1.2.3.4", "01.2.3", "1.2.3-", "1.2.3-01", "1..3", "1.2.3+", "-1.0.0", "null"})
        EXPECT_THROW(SemanticVersion::parse(QString::fromLatin1(invalida)), VersionFormatException) << invalida;
}

std::string sign(EVP_PKEY* key, const QByteArray& data)
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t len = 0;
    EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key);
    EVP_DigestSign(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
    std::string sig(len, '\0');
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                   reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
    EVP_MD_CTX_free(ctx);
    sig.resize(len);
    return sig;
}

class AutoUpdateTest : public WorkDirTest {
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        InstalacaoSettings::reload();
        config.versaoMinima = std::nullopt;
    }
    void TearDown() override
    {
        InstalacaoSettings::reload();
        WorkDirTest::TearDown();
    }

    std::unique_ptr<AutoUpdatePluginLinux> make(std::function<Json()> fetch)
    {
        AutoUpdatePluginLinux::Dependencies d;
        d.fetchVersion = [this, fetch] { ++fetches; return fetch(); };
        d.appConfig = [this]() -> std::optional<AppConfigDto> {
            if (!temConfig) return std::nullopt;
            return config;
        };
        d.saveConfig = [this](const AppConfigDto& c) {
            if (failSave) throw std::runtime_error("disk I/O error");
            config = c, ++saves;
        };
        d.appVersion = [this] { return running; };
        d.downloadDir = pathOf(QStringLiteral("atualizacao"));
        d.start = [this](const QString& p) { return started << p, true; };
        return std::make_unique<AutoUpdatePluginLinux>(std::move(d));
    }
    Json answer(const std::string& latest, const std::string& minimum, const std::string& address = "",
                const std::string& name = "instalador.bin")
    {
        return Json{{"windows", latest}, {"minimum_version", minimum}, {"windows_path_download", address},
                    {"windows_app_name", name}};
    }

    std::atomic<int> fetches{0};
    int saves = 0;
    bool failSave = false;
    bool temConfig = true;
    AppConfigDto config;
    QString running = QStringLiteral("17.1.9");
    QStringList started;
};

}  // namespace

TEST_F(AutoUpdateTest, VersionsAreComparedAsSemanticVersions)
{
    struct Case {
        const char* latest;
        const char* minimum;
        bool need;
        bool hasTo;
    } cases[] = {
        {"17.2.0", "17.1.0", true, false},
        {"17.1.9", "17.1.9", false, false},
        {"17.1.10", "17.1.10", true, true},
        {"17.1.9-rc.1", "17.1.9-rc.1", false, false},
    };
    for (const Case& c : cases) {
        auto p = make([&] { return answer(c.latest, c.minimum); });
        EXPECT_EQ(p->needUpdate(), c.need) << c.latest;
        EXPECT_EQ(p->hasToUpdate(), c.hasTo) << c.minimum;
        // The minimum received is stored before it is returned.
        EXPECT_EQ(config.versaoMinima, QString::fromLatin1(c.minimum));
    }
    running.clear();
    auto p = make([&] { return answer("17.2.0", "17.0.0"); });
    EXPECT_THROW(p->needUpdate(), VersionFormatException);
    EXPECT_THROW(p->hasToUpdate(), VersionFormatException);
}

TEST_F(AutoUpdateTest, TheVersionIsFetchedOncePerProcess)
{
    auto p = make([] {
        std::this_thread::yield();
        return Json{{"windows", "17.2.0"}, {"minimum_version", "17.0.0"}, {"windows_path_download", "http://x/i.bin"},
                    {"windows_app_name", "i.bin"}};
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([&] { EXPECT_EQ(p->latestVersionAvailable(), QStringLiteral("17.2.0")); });
    for (auto& t : threads) t.join();
    p->needUpdate();
    p->minimumVersionNeeded();
    p->pathDownload();
    p->downloadFileName();
    EXPECT_EQ(fetches.load(), 1);

    // A failed fetch is not retried either.
    auto falha = make([]() -> Json { throw AppException(QStringLiteral("Sem conexão")); });
    EXPECT_EQ(falha->latestVersionAvailable(), QStringLiteral("0.0.0"));
    EXPECT_FALSE(falha->needUpdate());
    EXPECT_EQ(mensagemDe([&] { falha->pathDownload(); }), QStringLiteral("Sem conexão"));
    EXPECT_EQ(fetches.load(), 2);
}

TEST_F(AutoUpdateTest, IncompleteAnswersAndTheStoredMinimum)
{
    FakeHttpServer server;
    // Without the installer's name the whole fetch fails, and nothing is downloaded.
    auto semNome = make([&] {
        return Json{{"windows", "18.0.0"}, {"minimum_version", "17.0.0"},
                    {"windows_path_download", server.baseUrl() + "/i.bin"}};
    });
    EXPECT_EQ(semNome->latestVersionAvailable(), QStringLiteral("0.0.0"));
    EXPECT_ANY_THROW(semNome->update({}));
    EXPECT_EQ(server.requestCount(), 0u);

    // Unreachable service: the minimum stored earlier still holds.
    config.versaoMinima = QStringLiteral("18.0.0");
    auto fora = make([]() -> Json { throw AppException(QStringLiteral("Sem conexão")); });
    EXPECT_EQ(fora->minimumVersionNeeded(), QStringLiteral("18.0.0"));
    EXPECT_TRUE(fora->hasToUpdate());
    EXPECT_EQ(saves, 0);

    // A failed save of the received minimum falls back to the stored one.
    auto semGravar = make([&] { return answer("18.0.0", "1.0.0"); });
    failSave = true;
    EXPECT_TRUE(semGravar->hasToUpdate());
    failSave = false;

    // No settings record: the minimum cannot be read and counts as 0.0.0.
    temConfig = false;
    auto semConfig = make([&] { return answer("18.0.0", "18.0.0"); });
    EXPECT_EQ(mensagemDe([&] { semConfig->minimumVersionNeeded(); }),
              QStringLiteral("Configurações do aplicativo não encontradas."));
    EXPECT_FALSE(semConfig->hasToUpdate());

    struct Case {
        Json resposta;
        QString mensagem;
        bool nome;
    } vazios[] = {
        {answer("18.0.0", "1.0.0", "", "a.bin"), QStringLiteral("Não foi possível carregar o Link de download."), false},
        {answer("18.0.0", "1.0.0", "http://x/a.bin", ""), QStringLiteral("Não foi possível carregar o nome do arquivo de download."), true},
    };
    for (const Case& c : vazios) {
        auto p = make([&] { return c.resposta; });
        EXPECT_EQ(mensagemDe([&] { c.nome ? (void)p->downloadFileName() : (void)p->pathDownload(); }), c.mensagem);
    }
}

TEST_F(AutoUpdateTest, TheInstallerRunsOnlyWithAValidPublisherSignature)
{
    FakeHttpServer server;
    const CertifiedKey publicador = sharedCa().issue(CertificateRequest{"Publicador Quelvo"});
    const CertifiedKey impostor = sharedCa().issue(CertificateRequest{"Outro"});
    const QString certPath = pathOf(QStringLiteral("publicador.pem"));
    writeNewFile(certPath, QByteArray::fromStdString(publicador.certPem()));

    const QByteArray instalador = QByteArray(300000, 'i') + "fim";
    server.answer("GET", "/i.bin", ScriptedAnswer(200, instalador.toStdString(), "application/octet-stream"));
    server.answer("GET", "/ruim.bin", ScriptedAnswer(200, instalador.toStdString(), "application/octet-stream"));
    server.answer("GET", "/ruim.bin.sig", ScriptedAnswer(200, sign(impostor.key.get(), instalador), "application/octet-stream"));
    server.answer("GET", "/semsig.bin", ScriptedAnswer(200, instalador.toStdString(), "application/octet-stream"));
    server.answer("GET", "/erro.bin", ScriptedAnswer(500, ""));
    server.answer("GET", "/cai.bin", ScriptedAnswer(200, instalador.toStdString(), "application/octet-stream").dropped());
    server.answer("GET", "/i.bin.sig", ScriptedAnswer(200, sign(publicador.key.get(), instalador), "application/octet-stream"));

    const QString target = pathOf(QStringLiteral("atualizacao/instalador.bin"));
    QDir().mkpath(pathOf(QStringLiteral("atualizacao")));
    const QString falhaAssinatura = QStringLiteral(
        "A atualização baixada não tem uma assinatura válida do fornecedor e foi descartada. Tente novamente mais tarde.");
    struct Case {
        const char* path;
        const char* name;
        bool comCertificado;
        QString mensagem;
    } falhas[] = {
        {"/i.bin", "instalador.bin", false, falhaAssinatura},
        {"/ruim.bin", "instalador.bin", true, falhaAssinatura},
        {"/semsig.bin", "instalador.bin", true, falhaAssinatura},
        {"/erro.bin", "instalador.bin", true, QStringLiteral("Response error: Internal Server Error")},
        {"/cai.bin", "instalador.bin", true, QStringLiteral("Erro de conexão durante o download da atualização, tente novamente.")},
        {"/i.bin", "../fora.bin", true, QString()},
    };
    for (const Case& c : falhas) {
        InstalacaoSettings::setValue(QString::fromLatin1(AutoUpdatePluginLinux::kCertificadoPublicadorSetting),
                                     c.comCertificado ? certPath : QString());
        writeNewFile(target, "versao antiga");
        auto p = make([&] { return answer("18.0.0", "1.0.0", server.baseUrl() + c.path, c.name); });
        const QString m = mensagemDe([&] { p->update({}); });
        if (c.mensagem.isEmpty()) EXPECT_NE(m, QStringLiteral("<sem erro>")) << c.path;
        else EXPECT_EQ(m, c.mensagem) << c.path;
        if (QString::fromLatin1(c.name) == QStringLiteral("instalador.bin") && c.mensagem == falhaAssinatura) {
            EXPECT_FALSE(QFile::exists(target)) << c.path;
        }
        EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("fora.bin"))));
    }
    EXPECT_TRUE(started.isEmpty());

    InstalacaoSettings::setValue(QString::fromLatin1(AutoUpdatePluginLinux::kCertificadoPublicadorSetting), certPath);
    writeNewFile(target, "versao antiga");
    auto p = make([&] { return answer("18.0.0", "1.0.0", server.baseUrl() + "/i.bin"); });
    std::vector<AutoUpdatePlugin::Progress> eventos;
    p->update([&](const AutoUpdatePlugin::Progress& e) { eventos.push_back(e); });
    EXPECT_EQ(started, QStringList{target});
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), instalador);
    ASSERT_FALSE(eventos.empty());
    EXPECT_DOUBLE_EQ(eventos.back().progress, 1.0);
    EXPECT_EQ(eventos.back().downloaded, instalador.size());
    EXPECT_EQ(eventos.back().size, instalador.size());
    for (size_t i = 1; i < eventos.size(); ++i) EXPECT_GE(eventos[i].downloaded, eventos[i - 1].downloaded);
}

TEST_F(AutoUpdateTest, RegisteredAsTheHoldersAutoUpdate)
{
    AutoUpdatePluginLinux::Dependencies d;
    d.fetchVersion = [] { return Json{{"windows", "99.0.0"}, {"minimum_version", "1.0.0"},
                                      {"windows_path_download", "https://x/i.bin"}, {"windows_app_name", "i.bin"}}; };
    AutoUpdatePluginLinux::registrar(std::move(d));
    AutoUpdatePlugin& update = plugin().autoUpdate;
    EXPECT_NE(dynamic_cast<AutoUpdatePluginLinux*>(&update), nullptr);
    EXPECT_EQ(update.latestVersionAvailable(), QStringLiteral("99.0.0"));
}
