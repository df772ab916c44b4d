/*
 * Carries an export from its rows to the user in two halves: one writes the file, the other shares
 * or opens it. The rows are needed only while the file is written, since the second half gets just
 * the path, the title and the environment. Parameters are taken by value so that each coroutine
 * frame owns them across its suspensions.
 */
#include "shared/reports/report.h"

#include <functional>

#include <QUrl>

#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/plugins/share_plugin.h"
#include "shared/plugins/share_services.h"
#include "shared/reports/csv/csv_report.h"
#include "shared/reports/pdf/report/pdf_report.h"
#include "shared/utils/export_utils.h"

namespace ReportExport {

QString csvFile(const ReportContent& report, const ReportEnvironment& env)
{
    return CsvReport(report.title, report.columns, report.rows).generate(env.targetFolder(), env.currentTime());
}

QString pdfFile(const ReportContent& report, const ReportEnvironment& env)
{
    // The writer's groups stay unset, which selects the plain table fed by rows.
    PdfReport writer;
    writer.title = report.title;
    writer.subtitle = report.subtitle;
    writer.observation = report.observation;
    writer.filters = report.filters;
    writer.columns = report.columns;
    writer.rows = report.rows;
    writer.logo = report.logo;
    writer.showLogo = report.showLogo;
    return writer.generate(env.targetFolder(), env.currentTime());
}

QCoro::Task<void> csv(ReportContent report, ReportEnvironment env)
{
    const QString file = csvFile(report, env);
    QCoro::Task<void> compartilhando = shareCsv(file, report.title, env);
    co_await std::move(compartilhando);
}

QCoro::Task<void> shareCsv(QString file, QString title, ReportEnvironment env)
{
    QCoro::Task<std::optional<SharePluginResponse>> compartilhando = env.sharePlugin().awaitShareFiles({file}, title);
    const std::optional<SharePluginResponse> answer = co_await std::move(compartilhando);
    // The notice needs the SO mode and a non-blank location; no answer, another mode or a location
    // of blanks ends the export quietly.
    if (answer && answer->mode == EnumSharingMode::SO && answer->location && !answer->location->trimmed().isEmpty())
        env.shareServices().ui.showFileSaved(file);
}

QCoro::Task<void> pdf(ReportContent report, ReportEnvironment env)
{
    const QString file = pdfFile(report, env);
    QCoro::Task<void> abrindo = openPdf(file, report.title, env);
    co_await std::move(abrindo);
}

QCoro::Task<void> openPdf(QString file, QString title, ReportEnvironment env)
{
    ShareServices& services = env.shareServices();
    // When reached through pdf() the file is already written, so this error leaves it in the
    // folder.
    if (!services.ui.hasContext()) throw AppException(QStringLiteral("Não foi possível solicitar o modo de compartilhamento."));
    QCoro::Task<std::optional<EnumSharingMode>> pergunta = services.ui.awaitShareMode();
    const std::optional<EnumSharingMode> mode = co_await std::move(pergunta);
    if (!mode) co_return;
    if (*mode == EnumSharingMode::AWS) {
        IFileUploader* uploader = &services.uploader;
        // The callable holds its own copies of file and title, but the uploader is a bare pointer,
        // so the services must outlive the upload.
        std::function<std::optional<QString>()> envio = [uploader, file, title] { return uploader->shareFiles({file}, title); };
        QCoro::Task<std::optional<QString>> enviando = Background::run(envio);
        const std::optional<QString> link = co_await std::move(enviando);
        if (!link) co_return;
        QCoro::Task<void> mostrar = services.ui.awaitDownloadLink(*link, title);
        co_await std::move(mostrar);
        co_return;
    }
    // Reached for any chosen mode other than AWS; a question left unanswered has already returned.
    QCoro::Task<void> abrindo = PdfUtils::abrir(file, title, services);
    co_await std::move(abrindo);
}

}  // namespace ReportExport
