/*
 * Lets the user choose a certificate file and accepts it only after checking size, password,
 * expiry and company. The coroutine asks for path and password in turn, reads the company record,
 * then has a worker open and check the file. Both synchronous overloads end in the same check on
 * bytes, which reports a refusal by throwing. The coroutine turns exceptions into one error dialog
 * and an empty result.
 */
#include "shared/certificado/certificado_digital_utils.h"

#include <QFile>
#include <QRegularExpression>

#include "shared/classes/background.h"
#include "shared/exceptions/certificate_exceptions.h"
#include "shared/plugins/dados_empresa_source.h"

namespace CertificadoDigitalUtils {

std::optional<QString> cnpjDoCertificado(const Certificate& certificate)
{
    const std::optional<QString> clean = certificate.rootCertBase64Clean();
    if (!clean) return std::nullopt;
    QString base64 = *clean;
    base64.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    // Latin-1 maps each decoded byte to one character, so the pattern can search binary data. A
    // text such as "EMPRESA:12345678000195" inside it yields "12345678000195".
    const QString chars = QString::fromLatin1(QByteArray::fromBase64(base64.toLatin1()));
    static const QRegularExpression pattern(QStringLiteral(":(\\d{14})"), QRegularExpression::NoPatternOption);
    const QRegularExpressionMatch m = pattern.match(chars);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1);
}

Certificate getCertificadoDigital(const QString& path, const QString& password, IDadosEmpresaSource& empresa,
                                  const QDateTime& now)
{
    return getCertificadoDigital(path, password, empresa.dadosEmpresa(), now);
}

Certificate getCertificadoDigital(const QString& path, const QString& password, const std::optional<EmpresaResumo>& dados,
                                  const QDateTime& now)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(path, file.errorString()));
    // Checked before readAll, so an oversized file never reaches memory; exactly 1 MiB still
    // passes.
    if (file.size() > tamanhoMaximoCertificado) throw CertificateException(QStringLiteral("Certificado inválido"));
    return validarCertificado(file.readAll(), password, dados, now);
}

Certificate validarCertificado(const QByteArray& bytes, const QString& password, const std::optional<EmpresaResumo>& dados,
                               const QDateTime& now)
{
    // Repeated here because bytes can arrive without passing through the file overload.
    if (bytes.size() > tamanhoMaximoCertificado) throw CertificateException(QStringLiteral("Certificado inválido"));
    const Certificate certificate = Certificate::load(bytes, password);

    if (certificate.expirationTime) {
        const QDateTime expiry = QDateTime::fromString(*certificate.expirationTime, Qt::ISODateWithMs);
        // An expiry that is absent or does not parse does not count as expired, and the exact
        // instant of expiry is still accepted.
        if (expiry.isValid() && now > expiry) throw ExpiredCertificateException();
    }
    if (const std::optional<QString> cnpj = cnpjDoCertificado(certificate)) {
        // Only the first 8 digits are compared, so 12345678000195 matches a company registered as
        // 12345678000276. Without a company record a certificate carrying a CNPJ is refused, while
        // one without a CNPJ skips this test.
        if (!dados || dados->cpfCnpj.size() < 8 || cnpj->left(8) != dados->cpfCnpj.left(8))
            throw AppException(QStringLiteral("O CNPJ deste certificado não confere com o da empresa cadastrada."));
    }
    return certificate;
}

QCoro::Task<std::optional<Certificate>> selecionarCertificadoDigital(ICertificadoUi& ui, IDadosEmpresaSource& empresa,
                                                                     std::function<void(const QString&)> loader)
{
    auto message = [&loader](const char* text) {
        if (loader) loader(QString::fromUtf8(text));
    };
    // Carries the text out of the handlers, because C++ does not allow co_await inside a catch
    // block.
    QString erro;
    try {
        message("Buscando certificado digital...");
        auto escolha = ui.openFile(QStringLiteral("Selecione o arquivo"), QStringLiteral("pfx"));
        const QString path = co_await std::move(escolha);
        if (path.isEmpty()) co_return std::nullopt;
        message("Aguardando senha...");
        auto pergunta = ui.askPassword();
        const std::optional<QString> password = co_await std::move(pergunta);
        if (!password) co_return std::nullopt;
        message("Carregando certificado digital...");
        // The company is read here, the file and its key on a worker.
        const std::optional<EmpresaResumo> dados = empresa.dadosEmpresa();
        const QString senha = *password;
        // Captures copies, so the worker shares no variable with the coroutine frame.
        auto abertura = Background::run([path, senha, dados] {
            return getCertificadoDigital(path, senha, dados, QDateTime::currentDateTime());
        });
        Certificate certificado = co_await std::move(abertura);
        co_return certificado;
    } catch (const AppException& e) {
        erro = e.message();
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
    }
    try {
        auto aviso = ui.showError(erro, QString());
        co_await std::move(aviso);
    } catch (...) {
    }
    co_return std::nullopt;
}

}  // namespace CertificadoDigitalUtils
