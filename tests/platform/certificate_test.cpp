/*
 * Exercises loading, validating and choosing a PKCS#12 certificate, then the dialog that asks for
 * its password. The fixture writes generated pfx files into a work directory and feeds their paths
 * and passwords, through a fake UI, into the awaited selection, running the event loop until the
 * coroutine ends. A selection is judged by the returned optional, the error texts the fake UI
 * stored and the progress messages. Those lists live in the fixture and grow with each selection,
 * so a test with several cases clears the errors in between. The last test drives the real
 * password dialog over a visible window.
 */
#include <QDateTime>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "component_test.h"
#include "platform_fakes.h"
#include "shared/certificado/certificado_digital_utils.h"
#include "shared/exceptions/certificate_exceptions.h"
#include "test_pki.h"
#include "work_dir_test.h"

using namespace platform_test;
using test_support::A1Options;
using test_support::makeA1Pkcs12;
using test_support::sharedCa;

namespace {

// Answers the selection's questions from fields set beforehand, without waiting. An empty file
// plays a cancelled file choice, and a disengaged password plays a cancelled password prompt.
class FakeCertificadoUi : public ICertificadoUi {
public:
    QString file;
    std::optional<QString> password;
    QStringList errors;
    QStringList titles;
    bool failShowing = false;
    QCoro::Task<QString> openFile(const QString& title, const QString& extension) override
    {
        // Both arguments go into one flat list, so a single call leaves two entries: the title,
        // then the extension.
        titles << title << extension;
        // A copy is handed out, so the field keeps its value and the next selection gets the same
        // answer.
        QString copia = file;
        co_return copia;
    }
    QCoro::Task<std::optional<QString>> askPassword() override
    {
        std::optional<QString> copia = password;
        co_return copia;
    }
    QCoro::Task<void> showError(const QString& text, const QString&) override
    {
        // Recorded before the throw, so even a failing dialog leaves its text in the list.
        errors << text;
        // Thrown inside a coroutine, this reaches the caller when it awaits the task, not at the
        // call itself.
        if (failShowing) throw std::runtime_error("dialog failed");
        co_return;
    }
};

// The choice to its end, the event loop running meanwhile (the file opens on a worker).
std::optional<Certificate> escolher(QCoro::Task<std::optional<Certificate>> escolha)
{
    auto saida = startTask(std::move(escolha));
    // A timeout throws instead of returning nullopt, so a selection that hangs cannot pass for a
    // cancelled one.
    if (!waitUntil([&] { return saida->done; }, 20000)) throw std::runtime_error("a escolha não terminou");
    if (saida->error) std::rethrow_exception(saida->error);
    // Read only after the error was ruled out. The dereference unwraps the task's result; the
    // optional inside it stays, and is empty when no certificate was accepted.
    return *saida->value;
}

// Googletest builds a new fixture for every TEST_F, so the company, the UI answers and the
// messages start fresh in each test, but not in each turn of a loop.
class CertificateTest : public test_support::WorkDirTest {
protected:
    // Writes a certificate built with the shared test CA and returns its path. Calls that leave
    // the name out target the same cert.pfx, so a test that needs two different files at once must
    // name one of them.
    QString pfx(const A1Options& options, const char* name = "cert.pfx")
    {
        const QString path = pathOf(QString::fromLatin1(name));
        writeFile(path, QByteArray::fromStdString(makeA1Pkcs12(sharedCa(), options)));
        return path;
    }
    // Sets just the CNPJ and the expiry flag. The password stays at the A1Options default, which
    // has to remain "1234", the one select and the direct load calls use.
    static A1Options options(const char* cnpj, bool expired = false)
    {
        A1Options o;
        o.cnpj = cnpj;
        o.expired = expired;
        return o;
    }
    // Overwrites the UI's file and password on every call. A test that plays a cancelled step
    // therefore calls selecionarCertificadoDigital itself, as going through here would set the
    // answers again.
    std::optional<Certificate> select(const QString& path, const char* password = "1234")
    {
        ui.file = path;
        ui.password = QString::fromLatin1(password);
        return escolher(CertificadoDigitalUtils::selecionarCertificadoDigital(ui, empresa, [this](const QString& m) { messages << m; }));
    }

    FakeEmpresa empresa;
    FakeCertificadoUi ui;
    QStringList messages;
};

TEST_F(CertificateTest, LoadsSubjectChainKeyAndExpiry)
{
    const QString path = pfx(options("11222333000181"));
    const Certificate c = Certificate::load(readFile(path), QStringLiteral("1234"));
    EXPECT_TRUE(c.subject.contains(QStringLiteral("CN=EMPRESA TESTE LTDA:11222333000181"))) << c.subject.toStdString();
    // The checks below dereference these four optionals, so the test has to end here if one is
    // empty.
    ASSERT_TRUE(c.rootCertBase64 && c.chainCertBase64 && c.privateKeyCertBase64 && c.expirationTime);
    EXPECT_TRUE(c.rootCertBase64->startsWith(QStringLiteral("-----BEGIN CERTIFICATE-----")));
    EXPECT_EQ(c.chainCertBase64->count(QStringLiteral("BEGIN CERTIFICATE")), 2);  // the leaf, then the CA
    EXPECT_TRUE(c.privateKeyCertBase64->contains(QStringLiteral("PRIVATE KEY")));
    const QDateTime expiry = QDateTime::fromString(*c.expirationTime, Qt::ISODateWithMs);
    // daysTo counts the midnights crossed, not spans of 24 hours, so the result can shift by one
    // with the time of day; 363 to 365 are accepted.
    EXPECT_NEAR(QDateTime::currentDateTime().daysTo(expiry), 364, 1);
    EXPECT_FALSE(c.rootCertBase64Clean()->contains(QStringLiteral("-----")));
    EXPECT_EQ(CertificadoDigitalUtils::cnpjDoCertificado(c), QStringLiteral("11222333000181"));
    // The bytes of the file are kept unchanged beside the PEM texts extracted from them.
    EXPECT_EQ(c.bytes, readFile(path));
}

// A wrong password on a good file is told apart from bytes that cannot be parsed. Empty input
// counts as an invalid certificate, not as a wrong password.
TEST_F(CertificateTest, BrokenFilesAndWrongPasswordsHaveTheirMessages)
{
    const QByteArray good = QByteArray::fromStdString(makeA1Pkcs12(sharedCa(), options("11222333000181")));
    const struct {
        QByteArray bytes;
        const char* password;
        const char* message;
    } cases[] = {
        {good, "errada", "Senha inválida"},
        {QByteArray("isto não é um pfx"), "1234", "Certificado inválido"},
        {QByteArray(), "1234", "Certificado inválido"},
    };
    for (const auto& c : cases) {
        try {
            Certificate::load(c.bytes, QString::fromLatin1(c.password));
            // Reached only if load returns normally. It records the failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << c.message;
        } catch (const CertificateException& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}

// Whatever is not a whole PKCS#12 file is refused with one message by the choice; a file over
// 1 MiB is not even read.
TEST_F(CertificateTest, FilesThatAreNotAWholePfxAreInvalid)
{
    // The company matches the certificate, so a refusal below cannot come from the CNPJ
    // comparison.
    empresa.empresa = EmpresaResumo{QStringLiteral("Empresa"), QStringLiteral("11222333000181"), {}};
    const QByteArray good = QByteArray::fromStdString(makeA1Pkcs12(sharedCa(), options("11222333000181")));
    QByteArray grande = good;
    // The result is the good file followed by as many zero bytes as the limit allows, so it
    // exceeds the limit by exactly good.size() while still starting with a complete certificate.
    grande.append(QByteArray(CertificadoDigitalUtils::tamanhoMaximoCertificado, '\0'));
    const struct {
        const char* nome;
        QByteArray bytes;
    } cases[] = {
        {"vazio", QByteArray()},
        {"pem", QByteArray::fromStdString(sharedCa().certPem())},
        {"imagem", QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200000001000000010806000000")},
        {"cortado", good.left(good.size() / 2)},
        {"acima de 1 MiB", grande},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nome);
        ui.errors.clear();
        const QString path = pathOf(QString::fromUtf8(c.nome) + QStringLiteral(".pfx"));
        writeFile(path, c.bytes);
        EXPECT_FALSE(select(path).has_value());
        // Comparing the whole list also proves that the error is shown once, which is why the list
        // is cleared at the start of each turn.
        EXPECT_EQ(ui.errors, QStringList{QStringLiteral("Certificado inválido")});
    }
    // The same limit holds for bytes that did not come from a file (the cloud copy).
    EXPECT_THROW(CertificadoDigitalUtils::validarCertificado(grande, QStringLiteral("1234"), empresa.empresa,
                                                             QDateTime::currentDateTime()),
                 CertificateException);
}

TEST_F(CertificateTest, CompanyRootDecidesAcceptance)
{
    // The first eight digits of a CNPJ, its root, decide. 11222333000181 and 11222333000262 share
    // 11222333 and pass; 99888777000166 has another root and is refused. The eleven digits of
    // 12345678909 form no CNPJ, so nothing is compared.
    empresa.empresa = EmpresaResumo{QStringLiteral("Empresa"), QStringLiteral("11222333000181"), {}};
    const char* outra = "O CNPJ deste certificado não confere com o da empresa cadastrada.";
    const struct {
        const char* cnpj;
        const char* error;  // nullptr: accepted
    } cases[] = {
        {"11222333000181", nullptr},
        {"11222333000262", nullptr},  // a branch of the same company
        {"99888777000166", outra},
        {"12345678909", nullptr},     // a person's certificate: no CNPJ to compare
    };
    // Gives each case a file of its own, c0.pfx to c3.pfx.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cnpj);
        ui.errors.clear();
        // The temporary byte array behind constData() lives until the end of this full expression,
        // so the name stays valid while pfx runs.
        const auto result = select(pfx(options(c.cnpj), QStringLiteral("c%1.pfx").arg(n++).toLatin1().constData()));
        EXPECT_EQ(result.has_value(), c.error == nullptr);
        EXPECT_EQ(ui.errors, c.error ? QStringList{QString::fromUtf8(c.error)} : QStringList());
    }
}

TEST_F(CertificateTest, WithoutACompanyRecordACompanyCertificateIsRefused)
{
    // No company was set in the fixture, and a CNPJ that cannot be compared means refusal, not
    // acceptance.
    const auto r = select(pfx(options("11222333000181")));
    EXPECT_FALSE(r.has_value());
    EXPECT_EQ(ui.errors, QStringList{QStringLiteral("O CNPJ deste certificado não confere com o da empresa cadastrada.")});
    ui.errors.clear();
    // "1122" is too short to hold a root, yet it is a prefix of the certificate's CNPJ. A plain
    // prefix comparison would accept it, so the refusal shows that a full root is required.
    empresa.empresa = EmpresaResumo{QStringLiteral("Empresa"), QStringLiteral("1122"), {}};
    EXPECT_FALSE(select(pfx(options("11222333000181"))).has_value());
    EXPECT_EQ(ui.errors.size(), 1);
}

TEST_F(CertificateTest, ExpiredCertificateIsRefusedByType)
{
    empresa.empresa = EmpresaResumo{QStringLiteral("Empresa"), QStringLiteral("11222333000181"), {}};
    const QString path = pfx(options("11222333000181", true));
    // The direct call throws the specific type, so a caller can tell expiry from other failures.
    // The selection below turns the same failure into a shown text and an empty result.
    EXPECT_THROW(CertificadoDigitalUtils::getCertificadoDigital(path, QStringLiteral("1234"), empresa),
                 ExpiredCertificateException);
    EXPECT_FALSE(select(path).has_value());
    EXPECT_EQ(ui.errors, QStringList{QStringLiteral("Certificado digital está vencido.")});

    // One minute past the expiry is expired; one minute before is not.
    const QString valid = pfx(options("11222333000181"), "valid.pfx");
    // The expiry is read back from the file, so the two checks below sit around the instant it
    // really carries and do not depend on the generator's validity period.
    const QDateTime expiry = QDateTime::fromString(
        *Certificate::load(readFile(valid), QStringLiteral("1234")).expirationTime, Qt::ISODateWithMs);
    // The last argument takes the place of the current time, which lets a valid file be judged as
    // expired without waiting. The exact instant of expiry is not covered by either check.
    EXPECT_THROW(CertificadoDigitalUtils::getCertificadoDigital(valid, QStringLiteral("1234"), empresa, expiry.addSecs(60)),
                 ExpiredCertificateException);
    EXPECT_NO_THROW(CertificadoDigitalUtils::getCertificadoDigital(valid, QStringLiteral("1234"), empresa, expiry.addSecs(-60)));
}

TEST_F(CertificateTest, StepsReportProgressAndCancellingIsSilent)
{
    empresa.empresa = EmpresaResumo{QStringLiteral("Empresa"), QStringLiteral("11222333000181"), {}};
    const QString path = pfx(options("11222333000181"));
    ASSERT_TRUE(select(path).has_value());
    // Two entries mean that openFile was called exactly once.
    EXPECT_EQ(ui.titles, (QStringList{QStringLiteral("Selecione o arquivo"), QStringLiteral("pfx")}));
    // The order matters: the file is asked for first, then the password, and loading is announced
    // only after both.
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Buscando certificado digital..."), QStringLiteral("Aguardando senha..."),
                                     QStringLiteral("Carregando certificado digital...")}));

    // Emptied so that the last check sees only what the two cancelled selections report; they are
    // called without a message callback.
    messages.clear();
    ui.file.clear();
    EXPECT_FALSE(escolher(CertificadoDigitalUtils::selecionarCertificadoDigital(ui, empresa)).has_value());
    // The path is restored so that this run gets past the file choice and stops at the password.
    ui.file = path;
    ui.password.reset();
    EXPECT_FALSE(escolher(CertificadoDigitalUtils::selecionarCertificadoDigital(ui, empresa)).has_value());
    EXPECT_TRUE(ui.errors.isEmpty());
    EXPECT_TRUE(messages.isEmpty()) << "without a loader nothing is reported";
}

TEST_F(CertificateTest, WrongPasswordAndUnreadableFileAreShown)
{
    // No company is set here, so the CNPJ check would refuse this certificate with another text.
    // Getting only the password message shows that the password is tried first.
    EXPECT_FALSE(select(pfx(options("11222333000181")), "0000").has_value());
    EXPECT_EQ(ui.errors, QStringList{QStringLiteral("Senha inválida")});
    ui.errors.clear();
    EXPECT_FALSE(select(pathOf(QStringLiteral("nao_existe.pfx"))).has_value());
    // The list is indexed next, which needs an entry to exist.
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_TRUE(ui.errors[0].contains(QStringLiteral("nao_existe.pfx")));

    ui.errors.clear();
    // escolher rethrows whatever leaves the task, so a plain empty result here means that the
    // selection caught the dialog's own exception.
    ui.failShowing = true;
    EXPECT_FALSE(select(pathOf(QStringLiteral("nao_existe.pfx"))).has_value()) << "a failing error dialog ends quietly";
}

// Files exported with RC2/3DES, as older tools still write them.
TEST_F(CertificateTest, OpensLegacyEncryptedFiles)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) GTEST_SKIP() << "openssl command not available";
    const QString modern = pfx(options("11222333000181"));
    const QString pem = pathOf(QStringLiteral("all.pem"));
    const QString legacy = pathOf(QStringLiteral("legacy.pfx"));
    // True only if the command ends within 30 seconds, does not crash and returns 0.
    // waitForFinished alone is also true for a command that ended with an error.
    auto run = [&](const QStringList& args) {
        QProcess p;
        p.start(openssl, args);
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    // The conversion goes through a PEM file. With -nodes the key is written there unencrypted, so
    // the export below can read it without asking for a passphrase.
    ASSERT_TRUE(run({QStringLiteral("pkcs12"), QStringLiteral("-in"), modern, QStringLiteral("-passin"),
                     QStringLiteral("pass:1234"), QStringLiteral("-nodes"), QStringLiteral("-out"), pem}));
    // Not every openssl supports -legacy, so a failure here skips the test, whereas a failure of
    // the step above fails it.
    if (!run({QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-legacy"), QStringLiteral("-in"), pem,
              QStringLiteral("-passout"), QStringLiteral("pass:1234"), QStringLiteral("-out"), legacy}))
        GTEST_SKIP() << "this openssl cannot write legacy files";
    const Certificate c = Certificate::load(readFile(legacy), QStringLiteral("1234"));
    EXPECT_EQ(CertificadoDigitalUtils::cnpjDoCertificado(c), QStringLiteral("11222333000181"));
    EXPECT_TRUE(c.privateKeyCertBase64.has_value());
}

}  // namespace

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "shared/dtos/customizacao_app.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/desktop_certificado_ui.h"
#include "shared/components/dialogs/modal_route.h"

namespace {

// An awaited modal route, not a dialog with a loop of its own: the caller's event loop goes on.
TEST(SenhaCertificadoDialog, PasswordIsObscuredRequiredAndAwaited)
{
    AppTheme::apply(CustomizacaoApp::padrao());
    QWidget janela;
    janela.resize(700, 500);
    janela.show();
    auto resposta = startTask(SenhaCertificadoDialog::show(&janela));
    // The route is found through ModalRoute::top(), since show returns a task and not the dialog.
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
    ModalRoute* dialogo = ModalRoute::top();
    auto* senha = dialogo->findChild<QLineEdit*>(QStringLiteral("senha"));
    ASSERT_NE(senha, nullptr);
    EXPECT_EQ(senha->echoMode(), QLineEdit::Password);
    dialogo->findChild<QPushButton*>(QStringLiteral("btn confirmar senha certificado"))->click();
    settle();
    EXPECT_FALSE(dialogo->isClosed()) << "an empty password is not confirmed";
    EXPECT_EQ(dialogo->findChild<QLabel*>(QStringLiteral("senhaErro"))->text(), QStringLiteral("Campo obrigatório"));
    QTest::keyClicks(senha, QStringLiteral("1234"));
    janela.grab().save(QStringLiteral("/tmp/senha_certificado.png"));
    QTest::keyClick(senha, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return resposta->done; }));
    // There are two layers: value() takes the result of the finished task, and the optional inside
    // is the answer, engaged with the typed text here and empty after the dismissal below.
    EXPECT_EQ(resposta->value.value(), std::optional<QString>(QStringLiteral("1234")));

    auto cancelada = startTask(SenhaCertificadoDialog::show(&janela));
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }));
    // Dismissing still completes the task, so a caller awaiting the password is resumed with
    // nullopt and not left waiting.
    ModalRoute::top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return cancelada->done; }));
    EXPECT_FALSE(cancelada->value.value().has_value());
}

}  // namespace
