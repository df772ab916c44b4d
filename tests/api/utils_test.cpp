/*
 * Checks the helpers that work without a service: text encryption, the installation settings file,
 * reading of JWT payloads and the connectivity probe. The first two are linked, since the default
 * key is created in that file on first use and kept in memory until InstalacaoSettings::reload.
 * The settings fixture therefore reloads around its tests, and a test reloads again when the file
 * has to be read anew. The connectivity tests replace name lookup with scripted outcomes and share
 * their state with detached lookup threads.
 */
#include <memory>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

#include <QFileInfo>
#include <gtest/gtest.h>

#include "utilvano/connectivity/connectivity_utils.h"
#include "utilvano/utils/encrypt.h"
#include "shared/utils/instalacao_settings.h"
#include "utilvano/utils/jwt_utils.h"
#include "work_dir_test.h"

namespace {
using Json = nlohmann::ordered_json;
// Used as 32 raw bytes, the key size of AES-256, and not decoded from hex.
const QByteArray kKey = "0123456789abcdef0123456789abcdef";
}

TEST(Encrypt, MatchesAes256CtrFromAZeroCounterWithPkcs7Padding)
{
    // Cipher texts made independently with `openssl enc -aes-256-ctr -iv 0 -nopad` over the padded bytes.
    struct Case {
        QString plain;
        QString cipher;
    };
    // Padding counts UTF-8 bytes, not characters. "senha" has 5 bytes and fills one block with 11
    // of padding. "Conceição12345" has 14 characters but 16 bytes, so a whole block of padding
    // follows and the cipher text is 32 bytes, 44 characters in base64.
    const Case cases[] = {
        {QStringLiteral("senha"), QStringLiteral("DtjmT065UjxiITCKC0xKfg==")},
        {QStringLiteral("Conceição12345"), QStringLiteral("PtLmRErbmpCqiVSwMnR1QBT7EgmFV+y7yhgNOzp9ZoI=")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Encrypt::encrypt(c.plain, kKey), c.cipher) << c.plain.toStdString();
        EXPECT_EQ(Encrypt::decrypt(c.cipher, kKey), c.plain);
    }
}

TEST(Encrypt, LengthsDeterminismAndRoundTrips)
{
    // 1 to 15 bytes pad to 16, which base64 turns into 24 characters. At 16 bytes a full padding
    // block is added, giving 32 bytes and 44 characters; 32 bytes become 48, or 64 characters.
    for (int n = 1; n <= 15; ++n) EXPECT_EQ(Encrypt::encrypt(QString(n, QLatin1Char('a')), kKey).size(), 24) << n;
    EXPECT_EQ(Encrypt::encrypt(QString(16, QLatin1Char('a')), kKey).size(), 44);
    EXPECT_EQ(Encrypt::encrypt(QString(32, QLatin1Char('a')), kKey).size(), 64);

    for (const QString& text : {QStringLiteral("1"), QStringLiteral("José da Conceição Ãçõ"), QStringLiteral("€ 🙂"),
                                QString(16, QLatin1Char('x'))}) {
        const QString once = Encrypt::encrypt(text, kKey);
        EXPECT_EQ(Encrypt::encrypt(text, kKey), once);
        EXPECT_EQ(Encrypt::decrypt(once, kKey), text);
    }
    // Empty text skips padding and encryption in both directions, so it does not turn into an
    // encrypted block of padding.
    EXPECT_EQ(Encrypt::encrypt(QString(), kKey), QString());
    EXPECT_EQ(Encrypt::decrypt(QString(), kKey), QString());
    EXPECT_EQ(Encrypt::encrypt(QString(), QByteArray("curta")), QString());  // the key is not even looked at
}

TEST(Encrypt, RejectsBadInputAndBadKeys)
{
    EXPECT_THROW(Encrypt::decrypt(QStringLiteral("não é base64!"), kKey), AppException);
    // A block whose padding does not check out (decrypted with another key).
    const QString cipher = Encrypt::encrypt(QStringLiteral("senha"), kKey);
    const QByteArray otherKey = "ffffffffffffffffffffffffffffffff";
    // A wrong key yields arbitrary bytes that may happen to end in valid padding, for example a
    // last byte of 1. Both an exception and a different text are therefore accepted.
    bool refusedOrDifferent = false;
    try {
        refusedOrDifferent = Encrypt::decrypt(cipher, otherKey) != QStringLiteral("senha");
    } catch (const AppException&) {
        refusedOrDifferent = true;
    }
    EXPECT_TRUE(refusedOrDifferent);
    EXPECT_THROW(Encrypt::encrypt(QStringLiteral("senha"), QByteArray("curta")), AppException);
    // A cipher text whose length is not whole blocks leaves bytes that cannot be valid padding.
    EXPECT_THROW(Encrypt::decrypt(QStringLiteral("AAAA"), kKey), AppException);
}

class InstalacaoSettingsTest : public test_support::WorkDirTest {
protected:
    void SetUp() override
    {
        WorkDirTest::SetUp();
        // Comes after the working directory has changed, so that the next read looks for the file
        // there and does not use values from an earlier test.
        InstalacaoSettings::reload();
    }
    void TearDown() override
    {
        InstalacaoSettings::reload();
        WorkDirTest::TearDown();
    }
};

TEST_F(InstalacaoSettingsTest, FirstRunCreatesAnOwnerOnlyFileWithAKeyThatStays)
{
    const QString path = pathOf(QStringLiteral("config/instalacao.json"));
    EXPECT_EQ(InstalacaoSettings::filePath(), path);
    EXPECT_FALSE(QFile::exists(path));

    const QByteArray key = Encrypt::installationKey();
    EXPECT_EQ(key.size(), 32);
    ASSERT_TRUE(QFile::exists(path));
    // Qt may report the User bits as well as the Owner bits. They are masked out, and the rest
    // must equal owner read and write exactly, which rules out group and others.
    EXPECT_EQ(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);

    // Read back from the file, not regenerated.
    InstalacaoSettings::reload();
    EXPECT_EQ(Encrypt::installationKey(), key);
    const QString cipher = Encrypt::encrypt(QStringLiteral("senha"));
    EXPECT_EQ(cipher, Encrypt::encrypt(QStringLiteral("senha"), key));
    EXPECT_EQ(Encrypt::decrypt(cipher), QStringLiteral("senha"));

    // A key another module reads for the first time is written with its default.
    EXPECT_EQ(InstalacaoSettings::value(QStringLiteral("outroModulo"), [] { return QStringLiteral("padrão"); }),
              QStringLiteral("padrão"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Json json = Json::parse(file.readAll().toStdString());
    EXPECT_EQ(json["outroModulo"], "padrão");
    EXPECT_EQ(json["chaveCriptografia"], key.toStdString());
}

TEST_F(InstalacaoSettingsTest, AnExistingFileIsTightenedAndAnUnreadableOneIsNeverReplaced)
{
    QDir().mkpath(pathOf(QStringLiteral("config")));
    const QString path = pathOf(QStringLiteral("config/instalacao.json"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"chaveCriptografia":"0123456789abcdef0123456789abcdef"})");
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // Reading the key is what tightens the permissions, so this has to run before the check below.
    EXPECT_EQ(Encrypt::installationKey(), kKey);
    EXPECT_FALSE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther));

    // Without this the key already in memory would be returned and the broken file not read.
    InstalacaoSettings::reload();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{quebrado");
    }
    EXPECT_THROW(Encrypt::installationKey(), AppException);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Writing a fresh file here would lose the old key, and with it the means to decrypt what was
    // stored under it.
    EXPECT_EQ(file.readAll(), QByteArray("{quebrado"));
}

// A file nested past what can be read is refused like a broken one and left as it was.
TEST_F(InstalacaoSettingsTest, AFileNestedTooDeepIsRefusedAndKept)
{
    QDir().mkpath(pathOf(QStringLiteral("config")));
    const QString path = pathOf(QStringLiteral("config/instalacao.json"));
    // The brackets balance and the key itself is well formed, so the 100000 levels of nesting are
    // the reason for the refusal.
    const QByteArray deep = "{\"chaveCriptografia\":\"0123456789abcdef0123456789abcdef\",\"x\":" + QByteArray(100000, '[') +
                            QByteArray(100000, ']') + "}";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(deep);
    }
    try {
        InstalacaoSettings::value(QStringLiteral("outroModulo"), [] { return QStringLiteral("padrão"); });
        ADD_FAILURE() << "read";
    } catch (const AppException& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Configuração da instalação inválida"))) << e.message().toStdString();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), deep);
}

TEST(JwtUtils, ReadsTheClaimsOfABase64UrlPayload)
{
    const Json claims{{"idEmpresa", "e-1"}, {"idUsuario", "u-2"}, {"nome", "Conceição ?>>~~~"}};
    const std::string json = claims.dump();
    QByteArray part = QByteArray::fromStdString(json).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    ASSERT_TRUE(part.contains('-') || part.contains('_'));  // the claims were chosen to need the URL alphabet
    const JwtUtils jwt(QStringLiteral("cabecalho.") + QString::fromLatin1(part) + QStringLiteral(".assinatura"));
    EXPECT_EQ(jwt.payload, claims);
    // getPayload takes the payload part alone and also accepts the standard alphabet with its "="
    // padding.
    EXPECT_EQ(JwtUtils::getPayload(QString::fromLatin1(QByteArray::fromStdString(json).toBase64())), claims);

    EXPECT_THROW(JwtUtils(QStringLiteral("sem-pontos")), AppException);
}

TEST(JwtUtils, PadsByLengthAndRefusesALengthOfOneModuloFour)
{
    // {"a":"1234567"} is 15 bytes: 20 base64 characters without padding. Shorter objects give the other lengths.
    struct Case {
        std::string json;
        int expectedLength;
    };
    // 16 bytes give 22 characters and lack two "=", 17 give 23 and lack one, 15 give 20 and lack
    // none.
    const Case cases[] = {{R"({"a":"12345678"})", 22}, {R"({"a":"123456789"})", 23}, {R"({"a":"1234567"})", 20}};
    for (const Case& c : cases) {
        const QString part = QString::fromLatin1(QByteArray::fromStdString(c.json).toBase64(
            QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        ASSERT_EQ(part.size(), c.expectedLength);
        EXPECT_EQ(JwtUtils::getPayload(part), Json::parse(c.json));
    }
    try {
        // 21 leaves one character over after five groups of four. It holds 6 bits, less than a
        // byte, so no padding can complete it.
        JwtUtils::getPayload(QString(21, QLatin1Char('A')));
        ADD_FAILURE() << "a part of 21 characters must fail";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Illegal base64url string!\""));
    }
}

// Name lookups decided by the test: each host answers, fails, or hangs until the test ends.
// The lookup threads are detached and may still be waking up after the fixture is gone, so
// what they touch lives in a shared state they keep alive.
class ConnectivityTest : public ::testing::Test {
protected:
    enum class Outcome { address, emptyList, emptyAddress, fails, hangs };

    void TearDown() override
    {
        // Setting released under the mutex means a waiting lookup cannot check it, miss the change
        // and then sleep through the notification.
        std::lock_guard lock(state_->mutex);
        state_->released = true;
        state_->release.notify_all();
    }

    ConnectivityUtils::Resolver resolver(std::map<QString, Outcome> outcomes)
    {
        // Captures the shared state by value and not the fixture, so a lookup that wakes up late
        // still has a live mutex to lock.
        return [state = state_, outcomes](const QString& host) -> QList<QByteArray> {
            {
                // This lock ends with its block, because the hanging case locks the same
                // non-recursive mutex again.
                std::lock_guard lock(state->mutex);
                state->asked.push_back(host);
            }
            switch (outcomes.at(host)) {
            case Outcome::address:
                // The length is given because the address contains zero bytes, at which a plain C
                // string would end.
                return {QByteArray("\x7f\x00\x00\x01", 4)};
            case Outcome::emptyList:
                return {};
            case Outcome::emptyAddress:
                return {QByteArray()};
            case Outcome::fails:
                throw AppException(QStringLiteral("host desconhecido"));
            case Outcome::hangs: {
                std::unique_lock lock(state->mutex);
                // wait gives up the mutex while it sleeps, so other lookups and askedHosts can go
                // on.
                state->release.wait(lock, [&] { return state->released; });
                return {QByteArray("\x7f\x00\x00\x01", 4)};
            }
            }
            return {};
        };
    }

    std::vector<QString> askedHosts()
    {
        std::lock_guard lock(state_->mutex);
        return state_->asked;
    }

    const QList<ConnectivityUtils::Probe> probes{
        {QStringLiteral("um"), 600}, {QStringLiteral("dois"), 400}, {QStringLiteral("tres"), 400}};  // room for a loaded machine

private:
    struct State {
        std::mutex mutex;
        std::condition_variable release;
        bool released = false;
        std::vector<QString> asked;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

TEST_F(ConnectivityTest, OnlyATimeOutMovesOnToTheNextHost)
{
    using O = Outcome;
    struct Case {
        std::map<QString, Outcome> outcomes;
        bool online;
        std::vector<QString> asked;
    };
    const QString um = QStringLiteral("um"), dois = QStringLiteral("dois"), tres = QStringLiteral("tres");
    // A time-out moves on: with um and dois hanging, 600 and then 400 run out before tres is
    // asked. A failed lookup, an empty list or an empty address settles the result as offline at
    // once, even though the next host would have answered.
    const Case cases[] = {
        {{{um, O::address}, {dois, O::address}, {tres, O::address}}, true, {um}},
        {{{um, O::hangs}, {dois, O::address}, {tres, O::address}}, true, {um, dois}},
        {{{um, O::hangs}, {dois, O::hangs}, {tres, O::address}}, true, {um, dois, tres}},
        {{{um, O::hangs}, {dois, O::hangs}, {tres, O::hangs}}, false, {um, dois, tres}},
        {{{um, O::fails}, {dois, O::address}, {tres, O::address}}, false, {um}},
        {{{um, O::emptyList}, {dois, O::address}, {tres, O::address}}, false, {um}},
        {{{um, O::emptyAddress}, {dois, O::address}, {tres, O::address}}, false, {um}},
        {{{um, O::hangs}, {dois, O::fails}, {tres, O::address}}, false, {um, dois}},
    };
    size_t before = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(ConnectivityUtils::isOnline(probes, resolver(c.outcomes)), c.online);
        const auto all = askedHosts();
        // The list of asked hosts grows across the cases, so just the part added since the last
        // one is compared. Lookups still hanging from earlier cases have already noted their host
        // and add nothing more.
        EXPECT_EQ(std::vector<QString>(all.begin() + long(before), all.end()), c.asked);
        before = all.size();
    }
}

TEST_F(ConnectivityTest, AHangingLookupTimesOutWithItsMessage)
{
    try {
        // The lookup hangs until TearDown, so the limit of 50 runs out first.
        ConnectivityUtils::verify(QStringLiteral("um"), 50, resolver({{QStringLiteral("um"), Outcome::hangs}}));
        ADD_FAILURE() << "expected a time-out";
    } catch (const ConnectivityTimeoutException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Tempo limite de requisição expirada."));
    }
    EXPECT_EQ(ConnectionException().message(), QStringLiteral("Sem comunicação com a internet."));
    EXPECT_TRUE(ConnectivityUtils::verify(QStringLiteral("localhost"), 5000, &ConnectivityUtils::resolve));
}
