#include "shared/certificado/certificado_digital_utils.h"

#include <QFile>
#include <QRegularExpression>

#include "shared/exceptions/certificate_exceptions.h"
#include "shared/plugins/dados_empresa_source.h"

namespace CertificadoDigitalUtils {

std::optional<QString> cnpjDoCertificado(const Certificate& certificate)
{
    const std::optional<QString> clean = certificate.rootCertBase64Clean();
    if (!clean) return std::nullopt;
    QString base64 = *clean;
    base64.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    const QString chars = QString::fromLatin1(QByteArray::fromBase64(base64.toLatin1()));
    static const QRegularExpression pattern(QStringLiteral(":(\\d{14})"), QRegularExpression::NoPatternOption);
    const QRegularExpressionMatch m = pattern.match(chars);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1);
}

Certificate getCertificadoDigital(const QString& path, const QString& password, IDadosEmpresaSource& empresa,
                                  const QDateTime& now)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(path, file.errorString()));
    const Certificate certificate = Certificate::load(file.readAll(), password);

    if (certificate.expirationTime) {
        const QDateTime expiry = QDateTime::fromString(*certificate.expirationTime, Qt::ISODateWithMs);
        if (expiry.isValid() && now > expiry) throw ExpiredCertificateException();
    }
    if (const std::optional<QString> cnpj = cnpjDoCertificado(certificate)) {
        const std::optional<EmpresaResumo> dados = empresa.dadosEmpresa();
        if (!dados || dados->cpfCnpj.size() < 8 || cnpj->left(8) != dados->cpfCnpj.left(8))
            throw AppException(QStringLiteral("O CNPJ deste certificado não confere com o da empresa cadastrada."));
    }
    return certificate;
}

std::optional<Certificate> selecionarCertificadoDigital(ICertificadoUi& ui, IDadosEmpresaSource& empresa,
                                                        const std::function<void(const QString&)>& loader)
{
    auto message = [&](const char* text) {
        if (loader) loader(QString::fromUtf8(text));
    };
    auto show = [&](const QString& text, const QString& trace) {
        try {
            ui.showError(text, trace);
        } catch (...) {
        }
    };
    try {
        message("Buscando certificado digital...");
        const QString path = ui.openFile(QStringLiteral("Selecione o arquivo"), QStringLiteral("pfx"));
        if (path.isEmpty()) return std::nullopt;
        message("Aguardando senha...");
        const std::optional<QString> password = ui.askPassword();
        if (!password) return std::nullopt;
        message("Carregando certificado digital...");
        return getCertificadoDigital(path, *password, empresa);
    } catch (const AppException& e) {
        show(e.message(), QString());
    } catch (const std::exception& e) {
        show(QString::fromUtf8(e.what()), QString());
    }
    return std::nullopt;
}

}  // namespace CertificadoDigitalUtils
