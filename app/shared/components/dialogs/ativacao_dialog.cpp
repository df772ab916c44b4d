/*
 * Asks for an activation code, with a header, a link, a code field with a paste button and a
 * confirm button. Free functions build the content and the actions from the options before the
 * base class is constructed, and the constructor then finds the widgets by object name and
 * connects them. Whether confirming is allowed is kept in the dialog, not in the button, because
 * the button can be rebuilt. setLink() can later replace the address and decide whether a click
 * opens it.
 */
#include "shared/components/dialogs/ativacao_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "shared/components/app_theme.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/plugins/desktop_share_services.h"
#include "utilvano/masked/line_edit_formatter.h"

namespace {

QWidget* conteudoAtivacao(const AtivacaoDialogOptions& o)
{
    QLineEdit* edit = o.edit;
    QPushButton* link = nullptr;
    QToolButton* colar = nullptr;
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(15);
    auto* box = new QFrame(content);
    box->setObjectName(QStringLiteral("ativacaoHeader"));
    box->setStyleSheet(QStringLiteral("#ativacaoHeader { background: #f5f5f5; border-radius: 4px; }"));
    auto* bl = new QVBoxLayout(box);
    bl->setContentsMargins(15, 15, 15, 15);
    if (o.header) {
        // The header can be any widget; a label is made to wrap so that a long text does not
        // stretch the dialog.
        if (auto* l = qobject_cast<QLabel*>(o.header)) l->setWordWrap(true);
        bl->addWidget(o.header);
    }
    col->addWidget(box);
    auto texto = [&](const QString& t) {
        auto* l = new QLabel(t, content);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignCenter);
        col->addWidget(l);
    };
    texto(o.textoAntesLink);
    // The caption leaves out the query, while the tooltip and the click use the full address.
    link = new QPushButton(o.link ? AtivacaoDialog::linkSemQuery(*o.link) : QString(), content);
    link->setObjectName(QStringLiteral("Btn link ativacao"));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    // Without a link the button stays empty and disabled until setLink() supplies one.
    link->setEnabled(o.link.has_value());
    link->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-decoration: underline; border: none; background: "
                                       "transparent; padding: 4px; } QPushButton:focus { background: #14000000; }")
                            .arg(AppTheme::primary().name()));
    // A long address must not widen the dialog past a narrow window.
    link->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    link->setMinimumWidth(0);
    if (o.link) link->setToolTip(*o.link);
    col->addWidget(link);
    texto(o.textoDepoisLink);

    auto* rotulo = new QLabel(QStringLiteral("* Código de ativação"), content);
    rotulo->setObjectName(QStringLiteral("ativacaoRotulo"));
    auto* campo = new QWidget(content);
    auto* cl = new QVBoxLayout(campo);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(4);
    cl->addWidget(rotulo);
    auto* row = new QHBoxLayout;
    // A field given by the caller is taken over: it gets a new parent and object name here and is
    // destroyed with the content. Without one, a plain field is made.
    if (!edit) edit = new QLineEdit;
    edit->setParent(campo);
    // The constructor looks the field up by this name, as it does for the link and paste buttons,
    // so a rename must be made in both places.
    edit->setObjectName(QStringLiteral("Codigo ativacao"));
    edit->setMinimumHeight(40);
    row->addWidget(edit, 1);
    colar = new QToolButton(campo);
    colar->setObjectName(QStringLiteral("Btn colar"));
    colar->setText(QStringLiteral("COLAR"));
    colar->setIcon(AppIcons::icon(AppIcons::Kind::contentPaste, AppTheme::primary(), 16));
    colar->setIconSize(QSize(16, 16));
    colar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    colar->setAutoRaise(true);
    colar->setCursor(Qt::PointingHandCursor);
    colar->setStyleSheet(QStringLiteral("QToolButton { font-weight: bold; color: %1; }").arg(AppTheme::primary().name()));
    row->addWidget(colar);
    cl->addLayout(row);
    col->addWidget(campo);
    col->addSpacing(0);
    return content;
}

DefaultDialogOptions opcoesAtivacao(const AtivacaoDialogOptions& o, std::function<void()> concluir)
{
    DefaultDialogOptions d;
    d.title = o.title;
    d.width = 600;
    d.textCancelButton = QStringLiteral("CANCELAR");
    DialogAction botao = DialogAction::text(
        QStringLiteral("CONCLUIR"), [concluir](DefaultDialog&) { concluir(); }, QStringLiteral("Btn concluir"));
    // Noted now as a plain flag, so the builder below can use it without holding on to the
    // options.
    const bool temAcao = static_cast<bool>(o.onConfirm);
    // Rebuilt with the button bar, the button keeps the dialog's state.
    d.actions << DialogAction{[builder = botao.builder, temAcao](DefaultDialog& dialog) {
        QWidget* w = builder(dialog);
        auto* a = qobject_cast<AtivacaoDialog*>(&dialog);
        // While the base class is still being constructed the object is not yet an AtivacaoDialog,
        // so the cast gives null and the presence of a handler decides. Later the dialog's own
        // state does.
        w->setEnabled(a ? a->concluirHabilitado() : temAcao);
        return w;
    }};
    return d;
}

}  // namespace

// Both helpers read the options parameter before it is moved into options_, since the base class
// is initialised ahead of the members.
AtivacaoDialog::AtivacaoDialog(QWidget* context, Options options)
    : DefaultDialog(context, conteudoAtivacao(options),
                    opcoesAtivacao(options, [this] {
                        // Reads options_ only when the button is clicked, by which time it has
                        // been initialised; making the lambda earlier just stores the pointer.
                        if (options_.onConfirm) options_.onConfirm(*this);
                    })),
      options_(std::move(options))
{
    setObjectName(QStringLiteral("ativacaoDialog"));
    // Made with the content, before the members existed.
    edit_ = findChild<QLineEdit*>(QStringLiteral("Codigo ativacao"));
    link_ = findChild<QPushButton*>(QStringLiteral("Btn link ativacao"));
    colar_ = findChild<QToolButton*>(QStringLiteral("Btn colar"));
    // Points at the field really in use, also when the caller gave none.
    options_.edit = edit_;
    if (!options_.formatters.isEmpty()) utilvano::LineEditFormatter::install(edit_, options_.formatters);
    if (!options_.urls) {
        // ownUrls_ keeps the default opener alive, while options_.urls is only a plain pointer. An
        // opener supplied by the caller stays the caller's and must outlive the dialog.
        ownUrls_ = std::make_unique<DesktopUrlOpener>();
        options_.urls = ownUrls_.get();
    }
    connect(link_, &QPushButton::clicked, this, [this] {
        // Checking the flag is needed because setLink() leaves the button enabled for an address
        // that must not open.
        if (options_.link && linkAbrivel_) options_.urls->open(QUrl(*options_.link));
    });
    // With no handler there is nothing to confirm. Going through the setter also records the state
    // for a rebuilt button.
    if (!options_.onConfirm) setConcluirHabilitado(false);
    connect(colar_, &QToolButton::clicked, this, [this] { colar(); });
    // Enter in the field is "CONCLUIR", when it may be pressed.
    connect(edit_, &QLineEdit::returnPressed, this, [this] {
        if (QPushButton* b = concluirButton(); b && b->isEnabled()) b->click();
    });
}

AtivacaoDialog::~AtivacaoDialog() = default;

QString AtivacaoDialog::linkSemQuery(const QString& link)
{
    QUrl url(link);
    // For display only: "page?id=7" becomes "page". A null query removes the question mark too.
    url.setQuery(QString());
    return url.toString().remove(QLatin1Char('?'));
}

void AtivacaoDialog::setLink(const std::optional<QString>& link, bool abrivel)
{
    options_.link = link;
    linkAbrivel_ = abrivel;
    link_->setText(link ? linkSemQuery(*link) : QString());
    link_->setToolTip(link ? *link : QString());
    link_->setEnabled(link.has_value() && abrivel);
    // Shown, not a link: the address is not the one expected.
    if (link && !abrivel) {
        // Enabled so that it is drawn in the plain grey set below and not as a disabled button.
        // The click handler ignores it through linkAbrivel_, and without focus the keyboard cannot
        // reach it.
        link_->setEnabled(true);
        link_->setFocusPolicy(Qt::NoFocus);
        link_->setCursor(Qt::ArrowCursor);
        link_->setStyleSheet(QStringLiteral("QPushButton { color: #616161; border: none; background: transparent; padding: 4px; }"));
    }
}

// Searched for on each call, as a stored pointer would dangle once the button bar is rebuilt.
QPushButton* AtivacaoDialog::concluirButton() const { return findChild<QPushButton*>(QStringLiteral("Btn concluir")); }

void AtivacaoDialog::setConcluirHabilitado(bool habilitado)
{
    // Stored before the present buttons are updated, so the choice outlasts them.
    concluirHabilitado_ = habilitado;
    for (QWidget* w : actionWidgets())
        if (w->objectName() == QStringLiteral("Btn concluir")) w->setEnabled(concluirHabilitado());
}

void AtivacaoDialog::colar()
{
    const QString texto = QApplication::clipboard()->text();
    // A clipboard without text, such as one holding only a picture, leaves the typed code as it
    // is.
    if (texto.isEmpty()) return;
    utilvano::TextEditValue v = utilvano::TextEditValue::caretAtEnd(texto);
    // Each formatter sees the text as if entered into an empty field and receives the previous
    // one's result, so their order matters.
    for (const auto& f : options_.formatters) v = f->formatEditUpdate(utilvano::TextEditValue::collapsed(QString(), 0), v);
    // Replaces the whole content of the field instead of inserting at the cursor.
    edit_->setText(v.text);
}
