/*
 * Holds the process-wide sources that start-up code plugs in and builds the default share services
 * on top of them. Company, storage and client id sources sit behind one mutex, the dialogs behind
 * an atomic pointer, and a lookup without an installed source yields a built-in default. The
 * services are created once, but their dialog and storage members are thin forwarders that look up
 * the current source at each call. Installed pointers are not owned here, so the objects must
 * outlive their use.
 */
#include "shared/plugins/desktop_share_services.h"

#include <atomic>
#include <mutex>

#include <QDesktopServices>
#include <QUrl>

#include "shared/aws/aws_settings.h"
#include "shared/aws/aws_shared.h"
#include "shared/plugins/dados_empresa_source.h"

namespace PlatformSources {
namespace {

class SemEmpresa : public IDadosEmpresaSource {
public:
    std::optional<EmpresaResumo> dadosEmpresa() override { return std::nullopt; }
};

// The mutex guards the three members below. A null pointer or an empty function means that nothing
// is installed.
struct Sources {
    std::mutex mutex;
    IDadosEmpresaSource* empresa = nullptr;
    IAwsStorageSettings* storage = nullptr;
    std::function<std::optional<qint64>()> idCliente;
};

Sources& sources()
{
    static Sources s;
    return s;
}

}  // namespace

// Passing null brings back the source without a company record.
void setDadosEmpresa(IDadosEmpresaSource* source)
{
    std::lock_guard lock(sources().mutex);
    sources().empresa = source;
}

void setAwsStorageSettings(IAwsStorageSettings* settings)
{
    std::lock_guard lock(sources().mutex);
    sources().storage = settings;
}

void setIdCliente(std::function<std::optional<qint64>()> source)
{
    std::lock_guard lock(sources().mutex);
    sources().idCliente = std::move(source);
}

// The lock covers only the choice of the pointer. Calls on the returned reference run outside it,
// so the source must stay alive and handle its own concurrent use.
IDadosEmpresaSource& dadosEmpresa()
{
    static SemEmpresa none;
    std::lock_guard lock(sources().mutex);
    return sources().empresa ? *sources().empresa : none;
}

IAwsStorageSettings& awsStorageSettings()
{
    static BuiltInAwsStorageSettings builtIn;
    std::lock_guard lock(sources().mutex);
    return sources().storage ? *sources().storage : builtIn;
}

std::optional<qint64> idCliente()
{
    std::function<std::optional<qint64>()> f;
    {
        std::lock_guard lock(sources().mutex);
        // The function is copied under the lock and called after it is released. Calling it inside
        // would deadlock if it used one of these accessors, since the mutex is not recursive, and
        // a slow source would hold up the others.
        f = sources().idCliente;
    }
    return f ? f() : std::nullopt;
}

}  // namespace PlatformSources

namespace {

// Storage settings read anew at every upload, so a later wiring takes effect.
class CurrentStorageSettings : public IAwsStorageSettings {
public:
    AwsStorageSettings storage() override { return PlatformSources::awsStorageSettings().storage(); }
};

// Before the dialogs are installed: no window to show them over, every question unanswered.
class SemDialogos : public IShareUi {
public:
    bool hasContext() const override { return false; }
    std::optional<EnumSharingMode> chooseShareMode() override { return std::nullopt; }
    QString getSaveFileName(const QString&, const QString&) override { return QString(); }
    QString getExistingDirectory() override { return QString(); }
    void showDownloadLink(const QString&, const QString&) override {}
    void showFileSaved(const QString&) override {}
};

std::atomic<IShareUi*> dialogosInstalados{nullptr};

// The pointer is loaded once into a local, so a change between the test and the dereference cannot
// produce a null access.
IShareUi& dialogos()
{
    static SemDialogos nenhum;
    IShareUi* ui = dialogosInstalados.load();
    return ui ? *ui : nenhum;
}

// What defaultShareServices() hands out: it asks the dialogs installed at the time of each call,
// so a caller that took the services before the installation still gets the real dialogs.
class DialogosAtuais : public IShareUi {
public:
    bool hasContext() const override { return dialogos().hasContext(); }
    std::optional<EnumSharingMode> chooseShareMode() override { return dialogos().chooseShareMode(); }
    QString getSaveFileName(const QString& title, const QString& proposedName) override
    {
        return dialogos().getSaveFileName(title, proposedName);
    }
    QString getExistingDirectory() override { return dialogos().getExistingDirectory(); }
    void showDownloadLink(const QString& link, const QString& documentName) override
    {
        dialogos().showDownloadLink(link, documentName);
    }
    void showFileSaved(const QString& path) override { dialogos().showFileSaved(path); }
    // The awaitable calls are forwarded as well; otherwise the base class versions would run on
    // this forwarder and bypass any override in the installed dialogs.
    QCoro::Task<std::optional<EnumSharingMode>> awaitShareMode() override { return dialogos().awaitShareMode(); }
    QCoro::Task<QString> awaitSaveFileName(QString title, QString proposedName) override
    {
        return dialogos().awaitSaveFileName(std::move(title), std::move(proposedName));
    }
    QCoro::Task<QString> awaitExistingDirectory() override { return dialogos().awaitExistingDirectory(); }
    QCoro::Task<void> awaitDownloadLink(QString link, QString documentName) override
    {
        return dialogos().awaitDownloadLink(std::move(link), std::move(documentName));
    }
};

}  // namespace

// Null takes the dialogs out again, and later calls get the empty answers of SemDialogos.
void setDefaultShareUi(IShareUi* ui) { dialogosInstalados.store(ui); }

bool DesktopUrlOpener::open(const QUrl& url) { return QDesktopServices::openUrl(url); }

ShareServices& defaultShareServices()
{
    static DialogosAtuais ui;
    static DesktopUrlOpener urls;
    static CurrentStorageSettings storage;
    // The uploader keeps a callback instead of an id, so the id source is looked up when the
    // callback runs. Being declared after storage, the uploader is also destroyed before the
    // settings it was built on.
    static AwsShared uploader(storage, [] { return PlatformSources::idCliente(); });
    static ShareServices services{ui, urls, uploader};
    return services;
}
