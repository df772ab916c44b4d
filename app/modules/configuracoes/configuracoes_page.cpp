#include "modules/configuracoes/configuracoes_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/scaffolds/page_body.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/stores/observable.h"
#include "shared/utils/perform_action.h"

namespace {

// The menu's glyph names drawn with the application's own icons.
AppIcons::Kind iconeDe(const QString& nome)
{
    static const QHash<QString, AppIcons::Kind> icones = {
        {QStringLiteral("storefront"), AppIcons::Kind::storefront},    {QStringLiteral("groups"), AppIcons::Kind::people},
        {QStringLiteral("manage_accounts"), AppIcons::Kind::person},   {QStringLiteral("paid"), AppIcons::Kind::payments},
        {QStringLiteral("pix"), AppIcons::Kind::pix},                  {QStringLiteral("table_bar"), AppIcons::Kind::tableRestaurant},
        {QStringLiteral("category"), AppIcons::Kind::inventory},       {QStringLiteral("straighten"), AppIcons::Kind::sell},
        {QStringLiteral("print"), AppIcons::Kind::pointOfSale},        {QStringLiteral("file_download"), AppIcons::Kind::backup},
        {QStringLiteral("cloud"), AppIcons::Kind::cloudDownload},      {QStringLiteral("fact_check"), AppIcons::Kind::history},
    };
    return icones.value(nome, AppIcons::Kind::settings);
}

QCoro::Task<void> semAcao() { co_return; }

// One row of a menu card: the whole row answers a click, Enter and the space bar.
class EntradaMenu : public QFrame {
public:
    std::function<void()> onActivate;
    explicit EntradaMenu(QWidget* parent) : QFrame(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onActivate) onActivate();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && onActivate) {
            onActivate();
            return;
        }
        QFrame::keyPressEvent(e);
    }
};

}  // namespace

ConfiguracoesPage::ConfiguracoesPage(std::vector<ConfiguracoesEntrada> entradas, Abrir abrir, QWidget* parent)
    : QWidget(parent), abrir_(std::move(abrir))
{
    setObjectName(QStringLiteral("configuracoesPage"));
    setProperty("page", true);
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AppBarWidget(QStringLiteral("Configurações"), {}, this));
    QWidget* coluna = nullptr;
    QWidget* scroll = PageBody::scrollable(this, coluna, 800, false);
    scroll->setObjectName(QStringLiteral("scroll configuracoes"));
    auto* col = static_cast<QVBoxLayout*>(coluna->layout());
    col->setContentsMargins(8, 15, 8, 15);
    col->setSpacing(12);

    QFrame* card = nullptr;
    QVBoxLayout* linhas = nullptr;
    int grupo = -1;
    for (const ConfiguracoesEntrada& e : entradas) {
        if (e.grupo != grupo) {
            grupo = e.grupo;
            card = new QFrame(coluna);
            card->setObjectName(QStringLiteral("menuGrupo"));
            card->setStyleSheet(QStringLiteral("#menuGrupo { background: white; border: 1px solid #e0e0e0; border-radius: 8px; }"));
            linhas = new QVBoxLayout(card);
            linhas->setContentsMargins(0, 4, 0, 4);
            linhas->setSpacing(0);
            col->addWidget(card);
        }
        auto* botao = new EntradaMenu(card);
        botao->setObjectName(e.titulo);
        botao->setMinimumHeight(e.subtitulos.isEmpty() ? 52 : 64);
        botao->setStyleSheet(QStringLiteral("QFrame { background: transparent; border: none; } QFrame:hover, QFrame:focus "
                                            "{ background: #f2f2f5; }"));
        auto* h = new QHBoxLayout(botao);
        h->setContentsMargins(16, 8, 16, 8);
        h->setSpacing(16);
        auto* icone = new QLabel(botao);
        icone->setFixedSize(24, 24);
        icone->setPixmap(AppIcons::pixmap(iconeDe(e.icone), AppTheme::secondary(), 24, devicePixelRatioF()));
        h->addWidget(icone);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(2);
        auto* titulo = new QLabel(e.titulo, botao);
        titulo->setStyleSheet(QStringLiteral("font-weight: 500; background: transparent;"));
        textos->addWidget(titulo);
        if (!e.subtitulos.isEmpty()) {
            auto* sub = new QLabel(e.subtitulos.join(QStringLiteral("  \u2022  ")), botao);
            sub->setObjectName(QStringLiteral("menuSubtitulo"));
            sub->setWordWrap(true);
            sub->setStyleSheet(QStringLiteral("color: #757575; font-size: 12px; background: transparent;"));
            textos->addWidget(sub);
        }
        h->addLayout(textos, 1);
        for (QLabel* l : botao->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
        const QString rota = e.rota;
        botao->onActivate = [this, rota] {
            Abrir abrir = abrir_;
            std::function<QCoro::Task<void>()> acao = [abrir, rota] { return abrir ? abrir(rota) : semAcao(); };
            detach(performAction(std::move(acao)));
        };
        linhas->addWidget(botao);
        botoes_.push_back(botao);
    }
    col->addStretch(1);
    layout->addWidget(scroll, 1);
}

QWidget* ConfiguracoesPage::entrada(const QString& titulo) const
{
    for (QWidget* b : botoes_)
        if (b->objectName() == titulo) return b;
    return nullptr;
}
