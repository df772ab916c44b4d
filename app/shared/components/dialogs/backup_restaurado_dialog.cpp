/*
 * Shows the company data that came with a restored backup and lets the user go on only when no
 * required value is missing. atualizar pulls the data through ler_ into dados_ and redraws the
 * labels, and continuar judges that same copy. editar awaits the caller's edit and then calls
 * atualizar, so a correction reaches the check only through a new reading.
 */
#include "shared/components/dialogs/backup_restaurado_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/stores/observable.h"
#include "utilvano/extensions/string_extension.h"

// Counts digits only, so punctuation does not matter: 12.345.678/0001-90 has 14 and gives true,
// while 123.456.789-09 has 11 and gives false, as does a missing value.
bool BackupRestauradoDados::isPessoaJuridica() const
{
    QString digitos;
    for (const QChar c : cpfCnpj.value_or(QString()))
        if (c.isDigit()) digitos += c;
    return digitos.size() == 14;
}

namespace {

QWidget* conteudoBackupRestaurado()
{
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* check = new QLabel(content);
    AppIcons::setOn(check, AppIcons::Kind::checkCircle, QColor(0xFF4CAF50), 65);
    check->setAlignment(Qt::AlignCenter);
    col->addWidget(check);
    col->addSpacing(15);
    auto* titulo = new QLabel(QStringLiteral("Backup restaurado com sucesso"), content);
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setWordWrap(true);
    titulo->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 600;"));
    col->addWidget(titulo);
    auto* linha = new QFrame(content);
    linha->setFrameShape(QFrame::HLine);
    linha->setStyleSheet(QStringLiteral("color: #e0e0e0;"));
    col->addSpacing(8);
    col->addWidget(linha);
    col->addSpacing(8);
    // The constructor finds the labels again by these names; a name changed in one place only
    // would leave a null pointer for atualizar to dereference.
    for (const char* nome : {"dadoNome", "dadoCpfCnpj", "dadoRazaoSocial", "dadoEmail"}) {
        auto* l = new QLabel(content);
        l->setObjectName(QLatin1String(nome));
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setStyleSheet(QStringLiteral("color: black; font-size: 13px; padding: 2px 0;"));
        col->addWidget(l);
    }
    return content;
}

// Runs before the dialog's base is built, so self may only be stored here; it is first used when a
// button is clicked.
DefaultDialogOptions opcoesBackupRestaurado(BackupRestauradoSuccesssDialog* self, QWidget* context)
{
    DefaultDialogOptions o;
    // The two long labels stand one over the other in a narrow window.
    o.forceActionsInline = context && context->window()->width() < 520;
    o.showCancelButton = false;
    o.width = 460;
    o.actions << DialogAction::text(
        QStringLiteral("EDITAR DADOS DA EMPRESA"), [self](DefaultDialog&) { detach(self->editar()); },
        QStringLiteral("Btn editar dados empresa"));
    o.actions << DialogAction::text(
        QStringLiteral("CONTINUAR"), [self](DefaultDialog&) { detach(self->continuar()); },
        QStringLiteral("Btn continuar"));
    return o;
}

}  // namespace

// The base receives the content first, so the labels are already inside the dialog when findChild
// searches for them. atualizar comes last because it needs ler_ and all four labels.
BackupRestauradoSuccesssDialog::BackupRestauradoSuccesssDialog(QWidget* context, Ler ler, Editar editar)
    : DefaultDialog(context, conteudoBackupRestaurado(), opcoesBackupRestaurado(this, context)), ler_(std::move(ler)),
      editar_(std::move(editar))
{
    setObjectName(QStringLiteral("backupRestauradoDialog"));
    setBarrierDismissible(false);
    nome_ = findChild<QLabel*>(QStringLiteral("dadoNome"));
    cpfCnpj_ = findChild<QLabel*>(QStringLiteral("dadoCpfCnpj"));
    razao_ = findChild<QLabel*>(QStringLiteral("dadoRazaoSocial"));
    email_ = findChild<QLabel*>(QStringLiteral("dadoEmail"));
    atualizar();
}

void BackupRestauradoSuccesssDialog::atualizar()
{
    if (ler_) dados_ = ler_();
    nome_->setText(QStringLiteral("Nome: ") + dados_.nome.value_or(QString()));
    cpfCnpj_->setText(QStringLiteral("CNPJ/CPF: ") + StringExtension::formatCpfCnpj(dados_.cpfCnpj.value_or(QString())));
    razao_->setText(QStringLiteral("Razão social: ") + dados_.razaoSocial.value_or(QString()));
    // The razão social is shown only with a 14-digit document, the same condition under which
    // validar demands it.
    razao_->setVisible(dados_.isPessoaJuridica());
    email_->setText(QStringLiteral("Email: ") + dados_.email.value_or(QString()));
}

// Stops at the first gap, in the order tested. With a name, an 11-digit document and neither razão
// social nor e-mail, the result is the e-mail message.
QString BackupRestauradoSuccesssDialog::validar(const BackupRestauradoDados& d)
{
    auto falta = [](const std::optional<QString>& v) { return !v || v->isEmpty(); };
    if (falta(d.nome)) return QStringLiteral("O nome da empresa é obrigatório.");
    if (falta(d.cpfCnpj)) return QStringLiteral("O CPF/CNPJ é obrigatório.");
    if (d.isPessoaJuridica() && falta(d.razaoSocial)) return QStringLiteral("A razão social é obrigatória.");
    if (falta(d.email)) return QStringLiteral("O e-mail da empresa é obrigatório.");
    return {};
}

QCoro::Task<void> BackupRestauradoSuccesssDialog::continuar()
{
    const QString erro = validar(dados_);
    if (erro.isEmpty()) {
        closeWith(true);
        co_return;
    }
    QCoro::Task<void> ops = ErrorDialog::show(this, erro);
    co_await std::move(ops);
}

QCoro::Task<void> BackupRestauradoSuccesssDialog::editar()
{
    // A click while an edit is still running does nothing, so two edits cannot overlap.
    if (!editar_ || editando_) co_return;
    // The dialog can be destroyed while the edit is awaited; the guarded pointer then turns null
    // and the coroutine ends before touching a member.
    QPointer<BackupRestauradoSuccesssDialog> self(this);
    editando_ = true;
    QCoro::Task<void> edicao = editar_(*this);
    co_await std::move(edicao);
    if (!self) co_return;
    editando_ = false;
    atualizar();
}

QCoro::Task<void> BackupRestauradoSuccesssDialog::show(QWidget* context, Ler ler, Editar editar)
{
    auto* dialog = new BackupRestauradoSuccesssDialog(context, std::move(ler), std::move(editar));
    QCoro::Task<QVariant> aberto = dialog->showAndWait();
    co_await std::move(aberto);
}
