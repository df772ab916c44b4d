/*
 * Builds the dialogs that ask about or report on cloud synchronisation and hands each result back
 * through a coroutine. The enabling and disabling confirmations pass a list of entries to escolha,
 * which turns them into buttons and answers a bool; the others fill a DefaultDialog directly.
 * Either way a button calls closeWith, the value travels through showAndWait as a QVariant, and
 * the waiting coroutine resumes with it. CancelarSincronizacaoDialog goes further: it runs the
 * chosen operation itself and asks again when an abort fails.
 */
#include "modules/administrativo/base_centralizada/components/sincronizacao_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/icon_action_button.h"

namespace {

// The colours mark the kind of choice: green goes on with the cloud, grey cancels, red disables
// and blue is for the backup.
const QColor kVerde(0x43, 0xA0, 0x47);
const QColor kCinza(0x75, 0x75, 0x75);
const QColor kVermelho(0xE5, 0x39, 0x35);
const QColor kTema(0x19, 0x76, 0xD2);

// One button of escolha. The show methods fill it by position, and titulo, subtitulo and icone are
// all QString, so swapping them would still compile.
struct Entrada {
    QString titulo, subtitulo, icone;
    // Drawn when the icon set has nothing under the name in icone.
    AppIcons::Kind reserva;
    QColor cor;
    // None: closes the dialog without an answer; else what the entry does with its dialog.
    std::function<void(DefaultDialog&)> acao;
    // Becomes the button's objectName; when empty, no name is set here.
    QString key;
};

// Shows the entries as a column of buttons and reads the dialog's answer as a bool. The texts are
// references to temporaries of the calling show method, which is no coroutine and returns at the
// first suspension. QCoro tasks start at once, so the texts are still alive up to the co_await and
// must not be read after it.
QCoro::Task<bool> escolha(QWidget* context, const QString& titulo, const QString& texto, std::vector<Entrada> entradas,
                          const QString& nome)
{
    auto* conteudo = new QWidget;
    auto* col = new QVBoxLayout(conteudo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(dialogTextLabel(texto));
    std::vector<IconActionButton*> botoes;
    for (const Entrada& e : entradas) {
        auto* b = new IconActionButton(e.titulo, e.subtitulo, IconActionButton::iconeOu(e.icone, int(e.reserva), e.cor), {}, e.cor,
                                       e.cor, conteudo);
        if (!e.key.isEmpty()) b->setObjectName(e.key);
        col->addWidget(b);
        // One button per entry in the same order, so botoes[i] belongs to entradas[i] in the loop
        // further down.
        botoes.push_back(b);
    }
    DefaultDialog::Options o;
    o.title = titulo;
    o.showCancelButton = false;
    // Narrow windows keep the whole dialog in view.
    o.width = context && context->window() ? std::min(520, context->window()->width() - 24) : 520;
    o.requestFocus = true;
    auto* d = new DefaultDialog(context, conteudo, o);
    d->setObjectName(nome);
    QPointer<DefaultDialog> dialogo(d);
    for (size_t i = 0; i < entradas.size(); ++i) {
        // An entry without an action keeps the click handling its button already has, which is how
        // CANCELAR closes without an answer.
        if (!entradas[i].acao) continue;
        IconActionButton* b = botoes[i];
        // Drops every receiver already on clicked, so that the action alone decides whether the
        // dialog closes. FAZER BACKUP depends on this to leave the choice open.
        QObject::disconnect(b, &QPushButton::clicked, nullptr, nullptr);
        auto acao = entradas[i].acao;
        // With d as context object the connection ends with the dialog, and the lambda holds its
        // own copy of the action.
        QObject::connect(b, &QPushButton::clicked, d, [dialogo, acao] {
            if (dialogo) acao(*dialogo);
        });
    }
    // The keys start on the first entry.
    if (!botoes.empty()) botoes.front()->setFocus();
    QCoro::Task<QVariant> aberto = d->showAndWait();
    const QVariant r = co_await std::move(aberto);
    // An invalid QVariant reads as false, so a dialog closed without an answer counts as a
    // refusal.
    co_return r.toBool();
}

}  // namespace

// Purely informative: the value given to closeWith is thrown away, and the coroutine ends however
// the dialog was closed.
QCoro::Task<void> AjudaSincronizacaoCloudDialog::show(QWidget* context)
{
    auto* conteudo = new QWidget;
    auto* col = new QVBoxLayout(conteudo);
    col->setSpacing(10);
    auto* icone = new QLabel(conteudo);
    icone->setPixmap(IconActionButton::iconeOu(QStringLiteral("help_outline"), int(AppIcons::Kind::info), QColor(0x42, 0x42, 0x42))
                         .pixmap(50, 50));
    icone->setAlignment(Qt::AlignCenter);
    col->addWidget(icone);
    auto* titulo = new QLabel(QStringLiteral("Sincronização"), conteudo);
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600; color: #424242;"));
    col->addWidget(titulo);
    // QLabel detects rich text by default, so the bold tags in the second text take effect.
    for (const QString& t : {QStringLiteral("Com o recurso habilitado, é possível usar um ou mais dispositivos simultaneamente."),
                             QStringLiteral("O módulo <b>\"Caixa\"</b> funciona mesmo sem conexão com o servidor e envia os dados "
                                            "assim que a conexão for restabelecida."),
                             QStringLiteral("Os demais módulos exigem conexão com o servidor para salvar as informações.")}) {
        auto* l = new QLabel(t, conteudo);
        // Without wrapping, a long sentence would ask for more width than the 500 set below.
        l->setWordWrap(true);
        l->setStyleSheet(QStringLiteral("color: #424242;"));
        col->addWidget(l);
    }
    DefaultDialog::Options o;
    o.showCancelButton = false;
    o.width = 500;
    o.actions = {DialogAction::text(QStringLiteral("OK"), [](DefaultDialog& d) { d.closeWith(true); })};
    auto* d = new DefaultDialog(context, conteudo, o);
    d->setObjectName(QStringLiteral("AjudaSincronizacaoCloudDialog"));
    QCoro::Task<QVariant> aberto = d->showAndWait();
    (void)co_await std::move(aberto);
}

// Only asks; no data is sent here. True comes from the action of ENVIAR PARA NUVEM, while CANCELAR
// has an empty action and so answers false.
QCoro::Task<bool> EnviarDadosCloudConfirmDialog::show(QWidget* context)
{
    return escolha(context, QStringLiteral("Habilitando sincronização"),
                   QStringLiteral("* Os dados serão sincronizados entre os dispositivos da sua empresa.\n* Algumas funcionalidades "
                                  "exigirão acesso a internet."),
                   {{QStringLiteral("ENVIAR PARA NUVEM"), QStringLiteral("Os dados deste dispositivo serão enviados para a nuvem"),
                     QStringLiteral("arrow_forward"), AppIcons::Kind::check, kVerde, [](DefaultDialog& d) { d.closeWith(true); },
                     QStringLiteral("btn habilitar/desabilitar cloud")},
                    {QStringLiteral("CANCELAR"), QStringLiteral("Continuar com dados atuais"), QStringLiteral("arrow_back"), AppIcons::Kind::back, kCinza, {}, {}}},
                   QStringLiteral("EnviarDadosCloudConfirmDialog"));
}

// Only asks; nothing is erased or downloaded here. With an empty backup function, FAZER BACKUP
// stays visible but does nothing. It is the first entry and escolha focuses the first button, so
// an Enter pressed straight away does not choose the download.
QCoro::Task<bool> BaixarDadosCloudConfirmDialog::show(QWidget* context, std::function<QCoro::Task<void>(QWidget*)> backup)
{
    // The lambda copies backup because this method returns while the dialog is still open, and its
    // parameter is gone by then. The backup task is detached, so its outcome never feeds the bool;
    // it receives the open dialog as its widget.
    return escolha(
        context, QStringLiteral("Habilitando sincronização"),
        QStringLiteral("* Sua empresa já possui dados sincronizados na nuvem.\n* Os dados locais serão APAGADOS e serão baixados os "
                       "dados da nuvem."),
        {{QStringLiteral("FAZER BACKUP"), QStringLiteral("Salvar o banco de dados deste dispositivo"), QStringLiteral("save"), AppIcons::Kind::backup, kTema,
          [backup](DefaultDialog& d) {
              // The choice stays open whatever the backup ends in.
              if (backup) detach(backup(&d));
          },
          QStringLiteral("btn fazer backup")},
         {QStringLiteral("BAIXAR DA NUVEM"), QStringLiteral("Substituir dados locais por dados da nuvem"), QStringLiteral("arrow_forward"),
          AppIcons::Kind::cloudDownload, kVerde, [](DefaultDialog& d) { d.closeWith(true); }, QStringLiteral("btn habilitar/desabilitar cloud")},
         {QStringLiteral("CANCELAR"), QStringLiteral("Continuar com dados atuais"), QStringLiteral("arrow_back"), AppIcons::Kind::back, kCinza, {}, {}}},
        QStringLiteral("BaixarDadosCloudConfirmDialog"));
}

// Here the first entry, and so the focused one, is the one that goes on. Its key is the same as
// that of the going-on buttons in the two enabling dialogs, so only the dialog's own objectName
// tells them apart.
QCoro::Task<bool> DesabilitarSincronizacaoCloudConfirmDialog::show(QWidget* context)
{
    return escolha(context, QStringLiteral("Desabilitando sincronização"),
                   QStringLiteral("* Caso hajam outros dispositivos, eles continuarão sincronizando.\n* Se a sincronização for "
                                  "reativada no futuro, os dados registrados com a sincronização desativada serão perdidos."),
                   {{QStringLiteral("DESABILITAR"), QStringLiteral("Desabilitar a sincronização em nuvem neste dispositivo"),
                     QStringLiteral("backspace"), AppIcons::Kind::close, kVermelho, [](DefaultDialog& d) { d.closeWith(true); },
                     QStringLiteral("btn habilitar/desabilitar cloud")},
                    {QStringLiteral("CANCELAR"), QStringLiteral("Continuar com a sincronização de dados em nuvem neste dispositivo"),
                     QStringLiteral("arrow_back"), AppIcons::Kind::back, kCinza, {}, {}}},
                   QStringLiteral("DesabilitarSincronizacaoCloudConfirmDialog"));
}

// Ends once the dialog is closed and returns nothing. The background uploads its text mentions are
// not started here.
QCoro::Task<void> SincronizacaoHabilitadaSuccessDialog::show(QWidget* context)
{
    auto* conteudo = new QWidget;
    auto* linha = new QHBoxLayout(conteudo);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(12);
    auto* icone = new QLabel(conteudo);
    icone->setPixmap(AppIcons::icon(AppIcons::Kind::checkCircle, kVerde).pixmap(30, 30));
    linha->addWidget(icone, 0, Qt::AlignTop);
    // The stretch of 1 gives the text all the width the icon leaves.
    linha->addWidget(dialogTextLabel(QStringLiteral("A sincronização com a nuvem foi habilitada com sucesso.\nAs vendas e fotos de "
                                                    "produtos serão enviadas em segundo plano.")),
                     1);
    DefaultDialog::Options o;
    o.title = QStringLiteral("Habilitado com sucesso");
    o.showCancelButton = false;
    o.key = QStringLiteral("dialog carga inicial concluida");
    o.width = 480;
    o.actions = {DialogAction::text(QStringLiteral("OK"), [](DefaultDialog& d) { d.closeWith(true); },
                                    QStringLiteral("btn ok dialog carga inicial concluida"))};
    auto* d = new DefaultDialog(context, conteudo, o);
    d->setObjectName(QStringLiteral("dialog carga inicial concluida"));
    // Only "OK" closes it.
    d->setBarrierDismissible(false);
    QCoro::Task<QVariant> aberto = d->showAndWait();
    (void)co_await std::move(aberto);
}

// Asks what to do about an interrupted initial load and carries out the choice. TENTAR NOVAMENTE
// runs once and ends the method whether it works or fails; ABORTAR ends it on success, while a
// failure shows the error and asks again. Both callbacks are taken by value, so they live in the
// coroutine frame across the awaits.
QCoro::Task<void> CancelarSincronizacaoDialog::show(QWidget* context, std::function<QCoro::Task<void>()> abortar,
                                                   std::function<QCoro::Task<void>(LoadingDialogController&)> tentarNovamente)
{
    // The widget may be destroyed while something is awaited; ctx turns null then, and it is
    // tested after the choice and after each operation.
    QPointer<QWidget> ctx(context);
    DefaultDialog::Options o;
    o.title = QStringLiteral("Carga inicial interrompida");
    o.showCancelButton = false;
    o.width = 500;
    o.actions = {DialogAction::text(QStringLiteral("ABORTAR"), [](DefaultDialog& d) { d.closeWith(QStringLiteral("abortar")); },
                                    QStringLiteral("btn abortar")),
                 DialogAction::text(QStringLiteral("TENTAR NOVAMENTE"),
                                    [](DefaultDialog& d) { d.closeWith(QStringLiteral("tentar")); }, QStringLiteral("btn tentar novamente"))};
    // Only a failed abort leads to another turn, which builds a new dialog from the same options.
    for (;;) {
        auto* d = new DefaultDialog(
            context, dialogTextLabel(QStringLiteral("Houve um erro durante a sincronização.\nPara continuar, escolha uma das opções.")), o);
        d->setObjectName(QStringLiteral("CancelarSincronizacaoDialog"));
        QCoro::Task<QVariant> aberto = d->showAndWait();
        // An answer without a value becomes an empty string, which matches neither name and leaves
        // the method with nothing run.
        const QString r = (co_await std::move(aberto)).toString();
        if (!ctx) co_return;
        if (r == QLatin1String("tentar")) {
            // co_await is not allowed inside a catch block, so the exception is kept here and
            // shown after the handler has ended.
            std::exception_ptr e;
            try {
                QCoro::Task<void> t = LoadingDialog::inProgress<void>(ctx, QStringLiteral("Ativando sincronização com a nuvem..."),
                                                                      tentarNovamente, true);
                co_await std::move(t);
            } catch (...) {
                e = std::current_exception();
            }
            // With the page gone there is nothing to show the error over, and it is dropped.
            if (e && ctx) {
                QCoro::Task<void> m = ErrorDialog::show(ctx, e);
                co_await std::move(m);
            }
            co_return;
        }
        if (r != QLatin1String("abortar")) co_return;
        std::exception_ptr e;
        try {
            // inProgress hands its operation a controller, but abortar takes none; this wrapper
            // accepts it and ignores it. As a local it also stays alive until the await below
            // ends.
            std::function<QCoro::Task<void>(LoadingDialogController&)> op = [abortar](LoadingDialogController&) { return abortar(); };
            QCoro::Task<void> t = LoadingDialog::inProgress<void>(ctx, QStringLiteral("Liberando o aplicativo, um momento..."), op, false);
            co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
        // A finished abort, or a page that has gone meanwhile, ends here; otherwise the error is
        // shown first.
        if (!e || !ctx) co_return;
        QCoro::Task<void> m = ErrorDialog::show(ctx, e);
        co_await std::move(m);
        // The dialog comes back: the state is as it was.
    }
}

// Only asks; nothing is disabled here. Unlike the other dialogs of this group it leaves
// showCancelButton at its default.
QCoro::Task<bool> PollingCatalogoMenuDialog::show(QWidget* context)
{
    DefaultDialog::Options o;
    o.title = QStringLiteral("Atenção");
    o.width = 500;
    o.actions = {DialogAction::text(QStringLiteral("DESABILITAR"), [](DefaultDialog& d) { d.closeWith(true); },
                                    QStringLiteral("btn desabilitar polling"))};
    auto* d = new DefaultDialog(context,
                                dialogTextLabel(QStringLiteral("Este dispositivo é o responsável por receber os pedidos do Catálogo "
                                                               "Online e do Menu Digital.\nAo desabilitar a sincronização, estes "
                                                               "serviços serão desabilitados.")),
                                o);
    d->setObjectName(QStringLiteral("PollingCatalogoMenuDialog"));
    QCoro::Task<QVariant> aberto = d->showAndWait();
    co_return (co_await std::move(aberto)).toBool();
}
