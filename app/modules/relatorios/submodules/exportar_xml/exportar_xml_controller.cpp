/*
 * Runs an export from the chosen dates to the shared file. exportar checks the dates, has a worker
 * create and rename the archive, asks whether to go on if some documents failed, and then hands
 * the file to the share plugin. The date setters must have been called first, since exportar reads
 * both observables once at its start.
 */
#include "modules/relatorios/submodules/exportar_xml/exportar_xml_controller.h"

#include <filesystem>
#include <functional>
#include <system_error>

#include <QFile>
#include <QFileInfo>

#include "modules/relatorios/submodules/exportar_xml/exportar_xml_service.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/plugins/share_plugin.h"
#include "shared/plugins/share_services.h"
#include "shared/utils/temp_directory.h"

ExportarXmlController::ExportarXmlController(std::shared_ptr<ExportarXmlService> service, SharePlugin& share, ShareServices& services)
    : service_(std::move(service)), share_(share), services_(services)
{
}

void ExportarXmlController::setDataInicial(std::optional<QDate> data)
{
    action([&] { dataInicial = data; });
}

void ExportarXmlController::setDataFinal(std::optional<QDate> data)
{
    action([&] { dataFinal = data; });
}

QString ExportarXmlController::nomeArquivo(QDate inicial, QDate final)
{
    QString nome = QStringLiteral("Documentos_fiscais_de_") + inicial.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("_a_") +
                   final.toString(QStringLiteral("dd/MM/yyyy"));
    // A slash would be read as a folder separator, so 01/03/2024 becomes 01-03-2024 in the name.
    nome.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char(':'), QLatin1Char('-'));
    return nome;
}

QString ExportarXmlController::renomear(const QString& arquivo, const QString& nome)
{
    // The target stays in the archive's own folder, because a rename cannot move a file to another
    // file system.
    const QString destino = checkedPathInside(QFileInfo(arquivo).absolutePath(), nome + QStringLiteral(".zip"));
    // rename() replaces the target in one step, and a link standing there is replaced, not followed.
    std::error_code erro;
    std::filesystem::rename(QFile::encodeName(arquivo).toStdString(), QFile::encodeName(destino).toStdString(), erro);
    if (erro)
        throw AppException(QStringLiteral("Não foi possível renomear o arquivo \"%1\": %2").arg(destino, QString::fromStdString(erro.message())));
    return destino;
}

QCoro::Task<void> ExportarXmlController::exportar(IExportarXmlUi& ui)
{
    const std::optional<QDate> inicial = dataInicial.peek();
    const std::optional<QDate> final = dataFinal.peek();
    // Thrown before any work starts, so a missing date leaves no archive behind.
    if (!inicial || !final) throw AppException(QStringLiteral("As datas inicial e final devem ser selecionadas."));
    const QString nome = nomeArquivo(*inicial, *final);

    std::shared_ptr<ExportarXmlService> service = service_;
    const QDate de = *inicial;
    const QDate ate = *final;
    // The worker gets its own service pointer and copies of the dates and name, and renomear is
    // static, so nothing of the controller is touched from the worker.
    std::function<ExportarXmlResponse()> trabalho = [service, de, ate, nome] {
        ExportarXmlResponse r = service->createZipFileExportarXml(de, ate);
        r.file = renomear(r.file, nome);
        return r;
    };
    QCoro::Task<ExportarXmlResponse> criando = Background::run(trabalho);
    const ExportarXmlResponse resposta = co_await std::move(criando);

    if (!resposta.erros.isEmpty()) {
        QString texto = QStringLiteral("Os seguintes documentos não puderam ser exportados:");
        for (const QString& e : resposta.erros) texto += QStringLiteral("\n- ") + e;
        QCoro::Task<bool> pergunta = ui.confirmarIncompleto(texto);
        const bool continuar = co_await std::move(pergunta);
        // Declining ends the export without an error: the archive has been made but is not shared.
        if (!continuar) co_return;
    }

    QCoro::Task<std::optional<SharePluginResponse>> compartilhando = share_.awaitShareFiles({resposta.file}, nome);
    const std::optional<SharePluginResponse> r = co_await std::move(compartilhando);
    // The "saved" notice needs a response in SO mode with a location that is more than blanks;
    // otherwise the export ends silently.
    if (r && r->mode == EnumSharingMode::SO && r->location && !r->location->trimmed().isEmpty()) services_.ui.showFileSaved(resposta.file);
}
