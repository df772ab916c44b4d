#include "modules/configuracoes/configuracoes_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QHash>
#include <QVBoxLayout>

#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/menu/menu_widgets.h"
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

    // One card per group, in menu order.
    std::vector<MenuGrupo> grupos;
    int grupo = -1;
    for (const ConfiguracoesEntrada& e : entradas) {
        if (e.grupo != grupo || grupos.empty()) {
            grupo = e.grupo;
            grupos.emplace_back();
        }
        MenuItem item;
        item.key = e.titulo;
        item.icon = AppIcons::icon(iconeDe(e.icone), AppTheme::secondary(), 24);
        item.title = e.titulo;
        if (!e.subtitulos.isEmpty()) item.subTitles = e.subtitulos;
        const QString rota = e.rota;
        item.onTap = [this, rota](QWidget*) -> QCoro::Task<void> {
            Abrir abrir = abrir_;
            if (!abrir) co_return;
            std::function<QCoro::Task<void>()> acao = [abrir, rota] { return abrir(rota); };
            co_await performAction(std::move(acao));
        };
        grupos.back().items.push_back(std::move(item));
    }
    for (MenuGrupo& g : grupos) {
        auto* card = new MenuGrupoWidget(std::move(g), {}, coluna);
        col->addWidget(card);
        for (menu::MenuItemWidget* t : card->tiles()) botoes_.push_back(t);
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
