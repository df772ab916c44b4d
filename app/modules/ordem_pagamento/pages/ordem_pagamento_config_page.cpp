#include "modules/ordem_pagamento/pages/ordem_pagamento_config_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>

#include "modules/ordem_pagamento/controllers/ordem_pagamento_config_controller.h"
#include "modules/pagamento_integrado/components/pagamento_integrado_dialogs.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"

namespace {
const QString kTitulo = QStringLiteral("Ordem de Pagamento");

// An empty name (a row from the cloud, or the service's empty name) gets a neutral badge.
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

OrdemPagamentoConfigPage::OrdemPagamentoConfigPage(std::shared_ptr<OrdemPagamentoConfigController> controller, QWidget* parent)
    : QWidget(parent), c_(std::move(controller))
{
    setObjectName(QStringLiteral("OrdemPagamentoConfigPage"));
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    raiz->addWidget(new AppBarWidget(kTitulo, {}, this));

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
    col->setContentsMargins(16, 16, 16, 88);
    col->setSpacing(8);
    auto* titulo = new QLabel(QStringLiteral("POS's vinculados:"), conteudo);
    titulo->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; font-size: 16px; }"));
    col->addWidget(titulo);
    listaHost_ = new QWidget(conteudo);
    lista_ = new QVBoxLayout(listaHost_);
    lista_->setContentsMargins(0, 0, 0, 0);
    col->addWidget(listaHost_);
    col->addStretch();
    scroll->setWidget(conteudo);
    corpo_->addWidget(scroll);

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
    connect(vincularPos, &QPushButton::clicked, this, [this] { detach(vincular()); });

    // One reaction redraws the page; the counter makes each change new.
    auto* c = c_.get();
    auto contador = std::make_shared<int>(0);
    reacoes_.push_back(std::make_shared<Reaction<int>>(
        [c, contador] {
            (void)c->isLoading.value();
            (void)c->possVinculados.value();
            return ++*contador;
        },
        [this](const int&) { atualizar(); }));
    atualizar();
    detach(carregar());
}

OrdemPagamentoConfigPage::~OrdemPagamentoConfigPage() = default;

void OrdemPagamentoConfigPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    posicionarBotao();
}

void OrdemPagamentoConfigPage::posicionarBotao()
{
    vincularPos->move(width() - vincularPos->width() - 16, height() - vincularPos->height() - 16);
    vincularPos->raise();
}

void OrdemPagamentoConfigPage::atualizar()
{
    corpo_->setCurrentIndex(c_->isLoading.peek() ? 0 : 1);
    while (QLayoutItem* item = lista_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    const auto& poss = c_->possVinculados.peek();
    if (poss.empty()) {
        auto* vazio = new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty, QStringLiteral("Nenhum POS vinculado."), {}, listaHost_);
        vazio->setObjectName(QStringLiteral("nenhumPosVinculado"));
        vazio->setMinimumHeight(220);
        lista_->addWidget(vazio);
        return;
    }
    for (int i = 0; i < int(poss.size()); ++i) {
        auto* linha = new QWidget(listaHost_);
        linha->setObjectName(QStringLiteral("posVinculado"));
        auto* l = new QHBoxLayout(linha);
        l->setContentsMargins(0, 4, 0, 4);
        l->addWidget(badge(poss[i].nome, linha));
        auto* n = new QLabel(poss[i].nome, linha);
        n->setWordWrap(true);
        l->addWidget(n, 1);
        auto* botao = new QToolButton(linha);
        botao->setObjectName(QStringLiteral("Btn Remover POS"));
        botao->setToolTip(QStringLiteral("Remover POS"));
        botao->setAccessibleName(QStringLiteral("Remover POS"));
        botao->setIcon(AppIcons::icon(AppIcons::Kind::highlightOff, QColor(0xD3, 0x2F, 0x2F), 24));
        botao->setAutoRaise(true);
        botao->setFocusPolicy(Qt::StrongFocus);
        connect(botao, &QToolButton::clicked, this, [this, i] { detach(remover(i)); });
        l->addWidget(botao);
        lista_->addWidget(linha);
    }
}

QCoro::Task<void> OrdemPagamentoConfigPage::carregar()
{
    QPointer<OrdemPagamentoConfigPage> self(this);
    auto c = c_;
    std::exception_ptr erro;
    try {
        co_await c->load();
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro && self) co_await ErrorDialog::show(self, erro);
}

QCoro::Task<void> OrdemPagamentoConfigPage::vincular()
{
    QPointer<OrdemPagamentoConfigPage> self(this);
    auto c = c_;
    const std::optional<QString> codigo = co_await AdicionarNovoDispositivoDialog::show(this, kTitulo);
    if (!self || !codigo || codigo->trimmed().isEmpty()) co_return;
    std::exception_ptr erro;
    try {
        co_await c->vincularPOS(this, *codigo);
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro && self) co_await ErrorDialog::show(self, erro);
}

QCoro::Task<void> OrdemPagamentoConfigPage::remover(int indice)
{
    QPointer<OrdemPagamentoConfigPage> self(this);
    auto c = c_;
    const auto& poss = c->possVinculados.peek();
    if (indice < 0 || indice >= int(poss.size())) co_return;
    const OrdemPagamentoConfigPosDto alvo = poss[indice];
    const bool confirmado = co_await ConfirmDialog::confirm(this, QStringLiteral("Remover POS"),
                                                            QStringLiteral("Você deseja remover o POS \"%1\"?").arg(alvo.nome),
                                                            QStringLiteral("REMOVER"));
    if (!self || !confirmado) co_return;
    std::exception_ptr erro;
    try {
        co_await c->desvincularPOS(this, alvo);
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro && self) co_await ErrorDialog::show(self, erro);
}
