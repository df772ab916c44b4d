/*
 * Shows this device's name and the list of paired terminals, and lets the user rename the device,
 * pair a terminal or remove one. The constructor builds the widgets, connects reactions to the
 * controller's observables and then starts the load. User actions run as detached coroutines that
 * ask through a dialog, call the controller and show any failure in an error dialog. The screen is
 * not updated by those actions directly: the controller's observables change, and atualizar or
 * construirLinhas redraws from them.
 */
#include "modules/pagamento_integrado/pages/pagamento_integrado_pos_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>

#include "modules/pagamento_integrado/components/pagamento_integrado_dialogs.h"
#include "modules/pagamento_integrado/controllers/pagamento_integrado_pos_controller.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"

namespace {
const QString kApp = QStringLiteral("Vodidoziz Erizizoze");

// The name " pos 1" gives a "P" on the primary colour; a blank name gives an empty grey circle.
QLabel* badge(const QString& nome, QWidget* parent)
{
    auto* l = new QLabel(nome.trimmed().left(1).toUpper(), parent);
    l->setObjectName(QStringLiteral("badgePos"));
    l->setFixedSize(40, 40);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("QLabel { border-radius: 20px; background: %1; color: white; font-weight: bold; font-size: 16px; }")
                         .arg(nome.trimmed().isEmpty() ? QStringLiteral("#9E9E9E") : AppTheme::primary().name()));
    return l;
}
}  // namespace

PagamentoIntegradoPOSPage::PagamentoIntegradoPOSPage(std::shared_ptr<PagamentoIntegradoPOSController> controller, QWidget* parent)
    : QWidget(parent), c_(std::move(controller))
{
    setObjectName(QStringLiteral("PagamentoIntegradoPOSPage"));
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    raiz->addWidget(new AppBarWidget(kApp, {}, this));

    // The order of insertion counts: the spinner becomes index 0 and the scroll area index 1, and
    // atualizar switches by those numbers.
    corpo_ = new QStackedWidget(this);
    raiz->addWidget(corpo_, 1);
    auto* carregando = new QWidget(corpo_);
    auto* cl = new QVBoxLayout(carregando);
    cl->addStretch();
    cl->addWidget(new CircularProgress(36, 4, carregando), 0, Qt::AlignCenter);
    cl->addStretch();
    corpo_->addWidget(carregando);

    auto* scroll = new QScrollArea(corpo_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* conteudo = new QWidget;
    auto* col = new QVBoxLayout(conteudo);
    // The bottom margin keeps the last row clear of the floating button: 56 of height, 16 below it
    // and 16 of space above make 88.
    col->setContentsMargins(16, 16, 16, 88);
    col->setSpacing(8);

    auto* linhaNome = new QHBoxLayout;
    TextFormField::Options o;
    o.label = QStringLiteral("Nome deste dispositivo");
    o.key = QStringLiteral("TextForm Nome deste dispositivo");
    nome = new TextFormField(o, conteudo);
    // The field only displays the name; editing happens in the dialog opened by EDITAR.
    nome->edit()->setReadOnly(true);
    nome->setEnabled(false);
    linhaNome->addWidget(nome, 1);
    editar = new QPushButton(QStringLiteral("EDITAR"), conteudo);
    editar->setObjectName(QStringLiteral("Btn Editar"));
    editar->setAutoDefault(true);
    linhaNome->addWidget(editar, 0, Qt::AlignBottom);
    col->addLayout(linhaNome);
    auto* ajuda = new QLabel(QStringLiteral("Nome que será exibido no aplicativo \"%1\".").arg(kApp), conteudo);
    ajuda->setWordWrap(true);
    ajuda->setStyleSheet(QStringLiteral("QLabel { color: #616161; }"));
    col->addWidget(ajuda);
    col->addSpacing(16);
    auto* titulo = new QLabel(QStringLiteral("POS's vinculados"), conteudo);
    titulo->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; font-size: 16px; }"));
    col->addWidget(titulo);
    listaHost_ = new QWidget(conteudo);
    lista_ = new QVBoxLayout(listaHost_);
    lista_->setContentsMargins(0, 0, 0, 0);
    col->addWidget(listaHost_);
    col->addStretch();
    scroll->setWidget(conteudo);
    corpo_->addWidget(scroll);

    // Belongs to the page and to no layout, so it floats over the content and posicionarBotao has
    // to place it.
    vincularPos = new QPushButton(this);
    vincularPos->setObjectName(QStringLiteral("Btn Vincular POS"));
    vincularPos->setToolTip(QStringLiteral("Vincular POS"));
    vincularPos->setAccessibleName(QStringLiteral("Vincular POS"));
    vincularPos->setIcon(AppIcons::icon(AppIcons::Kind::add, Qt::white, 28));
    vincularPos->setIconSize(QSize(28, 28));
    vincularPos->setFixedSize(56, 56);
    vincularPos->setStyleSheet(QStringLiteral("QPushButton { border-radius: 28px; background: %1; } QPushButton:focus { border: 3px solid #212121; }")
                                   .arg(AppTheme::secondary().name()));
    vincularPos->raise();

    connect(editar, &QPushButton::clicked, this, [this] { detach(editarNome()); });
    connect(vincularPos, &QPushButton::clicked, this, [this] { detach(vincular()); });

    // The rows are built again only when the list changes: a new name or the loading state
    // leaves the rows, and the key focus on one of them, alone. The counters make each change new.
    auto* c = c_.get();
    auto contador = std::make_shared<int>(0);
    reacoes_.push_back(std::make_shared<Reaction<int>>(
        [c, contador] {
            (void)c->isLoading.value();
            (void)c->nomeDispositivo.value();
            return ++*contador;
        },
        [this](const int&) { atualizar(); }));
    auto linhas = std::make_shared<int>(0);
    reacoes_.push_back(std::make_shared<Reaction<int>>(
        [c, linhas] {
            (void)c->aplicativos.value();
            return ++*linhas;
        },
        [this](const int&) { construirLinhas(); }));
    // Both parts are drawn from the current state first, and the load starts last, when the
    // widgets and reactions it may trigger already exist.
    atualizar();
    construirLinhas();
    detach(carregar());
}

PagamentoIntegradoPOSPage::~PagamentoIntegradoPOSPage() = default;

void PagamentoIntegradoPOSPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    posicionarBotao();
}

// Keeps the button 16 pixels from the right and bottom edges: on a page of 400 by 600 it goes to x
// = 400 - 56 - 16 = 328 and y = 600 - 56 - 16 = 528.
void PagamentoIntegradoPOSPage::posicionarBotao()
{
    vincularPos->move(width() - vincularPos->width() - 16, height() - vincularPos->height() - 16);
    vincularPos->raise();
}

void PagamentoIntegradoPOSPage::atualizar()
{
    corpo_->setCurrentIndex(c_->isLoading.peek() ? 0 : 1);
    nome->setText(c_->nomeDispositivo.peek());
}

void PagamentoIntegradoPOSPage::construirLinhas()
{
    while (QLayoutItem* item = lista_->takeAt(0)) {
        // Out of the page at once: until its deferred deletion a replaced row would still be
        // shown, reached by Tab and handed the focus back by a closing dialog.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // takeAt hands the layout item over to the caller, and deleting it does not delete the
        // widget, which is why the two are released separately.
        delete item;
    }
    const auto& apps = c_->aplicativos.peek();
    if (apps.empty()) {
        auto* vazio = new QLabel(QStringLiteral("Nenhum POS vinculado."), listaHost_);
        vazio->setObjectName(QStringLiteral("nenhumPosVinculado"));
        lista_->addWidget(vazio);
        return;
    }
    for (int i = 0; i < int(apps.size()); ++i) {
        auto* linha = new QWidget(listaHost_);
        linha->setObjectName(QStringLiteral("posVinculado"));
        auto* l = new QHBoxLayout(linha);
        l->setContentsMargins(0, 4, 0, 4);
        l->addWidget(badge(apps[i].nome, linha));
        auto* n = new QLabel(apps[i].nome, linha);
        n->setWordWrap(true);
        l->addWidget(n, 1);
        auto* botao = new QToolButton(linha);
        botao->setObjectName(QStringLiteral("Btn Remover POS"));
        botao->setToolTip(QStringLiteral("Remover POS"));
        botao->setAccessibleName(QStringLiteral("Remover POS"));
        botao->setIcon(AppIcons::icon(AppIcons::Kind::highlightOff, QColor(0xD3, 0x2F, 0x2F), 24));
        botao->setAutoRaise(true);
        // Takes focus by click as well as by Tab.
        botao->setFocusPolicy(Qt::StrongFocus);
        // The row captures its position, not the terminal. This holds because any change to the
        // list rebuilds the rows with new positions.
        connect(botao, &QToolButton::clicked, this, [this, i] { detach(remover(i)); });
        l->addWidget(botao);
        lista_->addWidget(linha);
    }
}

QCoro::Task<void> PagamentoIntegradoPOSPage::carregar()
{
    // The page may be destroyed while the coroutine waits. `self` then turns null, and the copied
    // shared pointer keeps the controller alive until the call ends.
    QPointer<PagamentoIntegradoPOSPage> self(this);
    auto c = c_;
    // The error is kept for later because co_await is not allowed inside a catch block.
    std::exception_ptr erro;
    try {
        co_await c->load();
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro && self) co_await ErrorDialog::show(self, erro);
}

QCoro::Task<void> PagamentoIntegradoPOSPage::editarNome()
{
    QPointer<PagamentoIntegradoPOSPage> self(this);
    auto c = c_;
    const std::optional<QString> novo = co_await AlterarNomeDispositivoDialog::show(this, c->nomeDispositivo.peek());
    // Checked before anything else touches the page, which may have gone while the dialog was
    // open; a cancelled dialog ends here too.
    if (!self || !novo) co_return;
    // Must come before the call below, which takes no argument and stores whatever this observable
    // holds.
    c->nomeDispositivo = *novo;
    std::exception_ptr erro;
    try {
        co_await c->alterarNomeDispositivo();
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro && self) co_await ErrorDialog::show(self, erro);
}

QCoro::Task<void> PagamentoIntegradoPOSPage::vincular()
{
    QPointer<PagamentoIntegradoPOSPage> self(this);
    auto c = c_;
    const std::optional<QString> codigo = co_await AdicionarNovoDispositivoDialog::show(this, kApp);
    // A code of spaces only counts as a cancel, so no pairing starts.
    if (!self || !codigo || codigo->trimmed().isEmpty()) co_return;
    std::exception_ptr erro;
    try {
        const QString cod = *codigo;
        // Guarded because the operation receives the page as its dialog context: if the page is
        // gone when the lambda runs, it passes null and not a dangling pointer.
        QPointer<QWidget> contexto(this);
        // A named local keeps the function and its captures in this coroutine's frame for the
        // whole wait.
        std::function<QCoro::Task<void>(LoadingDialogController&)> op = [c, cod, contexto](LoadingDialogController&) {
            return c->adicionaNovoPOS(contexto, cod);
        };
        co_await LoadingDialog::inProgress<void>(this, QStringLiteral("Conectando POS..."), op);
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro && self) co_await ErrorDialog::show(self, erro);
}

QCoro::Task<void> PagamentoIntegradoPOSPage::remover(int indice)
{
    QPointer<PagamentoIntegradoPOSPage> self(this);
    auto c = c_;
    const auto& apps = c->aplicativos.peek();
    // The index comes from a button, so it is checked against the list as it stands now.
    if (indice < 0 || indice >= int(apps.size())) co_return;
    // A copy, because the list may be replaced while the confirmation is open; the terminal
    // removed is then the one named in the question, whatever now sits at that index.
    const PagamentoIntegradoPOSDto alvo = apps[indice];
    const bool confirmado = co_await ConfirmDialog::confirm(this, QStringLiteral("Remover POS"),
                                                            QStringLiteral("Você deseja remover o POS \"%1\"?").arg(alvo.nome),
                                                            QStringLiteral("REMOVER"));
    if (!self || !confirmado) co_return;
    std::exception_ptr erro;
    try {
        std::function<QCoro::Task<void>(LoadingDialogController&)> op = [c, alvo](LoadingDialogController&) { return c->remover(alvo); };
        co_await LoadingDialog::inProgress<void>(this, QStringLiteral("Removendo aplicativo..."), op);
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro && self) co_await ErrorDialog::show(self, erro);
}
