/*
 * Shows the linked devices as a titled list with an add button, and one row per device with its
 * initial, its name and a remove button. The widget changes no data: clicks go out through the two
 * callbacks, and the owner calls setDispositivos with the new names to refresh the rows.
 */
#include "modules/companheiros/dispositivos_vinculados_card_widget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/components/app_theme.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/widgets/basic_widgets.h"

DispositivosVinculadosCard::DispositivosVinculadosCard(std::function<void()> aoAdicionar, std::function<void(int)> aoRemover,
                                                       QWidget* parent)
    : QWidget(parent), aoAdicionar_(std::move(aoAdicionar)), aoRemover_(std::move(aoRemover))
{
    setObjectName(QStringLiteral("dispositivosVinculados"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    auto* topo = new QHBoxLayout;
    auto* titulo = new QLabel(QStringLiteral("Dispositivos vinculados"));
    titulo->setProperty("role", "titleMedium");
    topo->addWidget(titulo, 1);
    adicionar_ = new QToolButton;
    adicionar_->setObjectName(QStringLiteral("adicionarDispositivo"));
    adicionar_->setToolTip(QStringLiteral("Clique para adicionar um novo dispositivo"));
    // The button has only an icon, so the tooltip doubles as its name for screen readers.
    adicionar_->setAccessibleName(adicionar_->toolTip());
    adicionar_->setIcon(AppIcons::icon(AppIcons::Kind::add, Qt::white, 22));
    // A side of 40 with the radius of 20 set below makes the button a circle; change both
    // together.
    adicionar_->setFixedSize(40, 40);
    adicionar_->setFocusPolicy(Qt::StrongFocus);
    adicionar_->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 20px; }"
                                             "QToolButton:focus { border: 2px solid %2; }")
                                  .arg(AppTheme::primary().name(), AppTheme::secondary().name()));
    connect(adicionar_, &QToolButton::clicked, this, [this] {
        if (aoAdicionar_) aoAdicionar_();
    });
    topo->addWidget(adicionar_);
    col->addLayout(topo);
    lista_ = new QWidget;
    linhas_ = new QVBoxLayout(lista_);
    linhas_->setContentsMargins(0, 8, 0, 0);
    col->addWidget(lista_);
    // Starts with the empty-list message; it needs `linhas_`, so it comes last.
    setDispositivos({});
}

// "maria" gives "M"; an empty name gives an empty avatar.
QString DispositivosVinculadosCard::inicial(const QString& nome) { return nome.isEmpty() ? QString() : nome.left(1).toUpper(); }

// Rebuilds all the rows from scratch, so the caller passes the full list each time.
void DispositivosVinculadosCard::setDispositivos(const QStringList& nomes)
{
    // takeAt returns null once the layout is empty, which ends the loop. The layout item is ours
    // to delete, but the widget waits for the event loop: a remove callback may lead here while
    // that row's button is still emitting its click.
    while (QLayoutItem* item = linhas_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    if (nomes.isEmpty()) {
        linhas_->addWidget(new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty, QStringLiteral("Nenhum dispositivo vinculado.")));
        return;
    }
    for (int i = 0; i < nomes.size(); ++i) {
        // Dividers go between rows only: three names give three rows and two dividers.
        if (i > 0) {
            auto* divisor = new QFrame;
            divisor->setFrameShape(QFrame::HLine);
            divisor->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
            linhas_->addWidget(divisor);
        }
        auto* linha = new QWidget;
        linha->setObjectName(QStringLiteral("dispositivo_%1").arg(i));
        auto* l = new QHBoxLayout(linha);
        l->setContentsMargins(0, 4, 0, 4);
        auto* avatar = new QLabel(inicial(nomes[i]));
        avatar->setObjectName(QStringLiteral("avatar"));
        avatar->setAlignment(Qt::AlignCenter);
        avatar->setFixedSize(40, 40);
        avatar->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 20px; font-weight: bold; }")
                                  .arg(AppTheme::primary().name()));
        l->addWidget(avatar);
        auto* nome = new QLabel(nomes[i]);
        nome->setObjectName(QStringLiteral("nome"));
        nome->setWordWrap(true);
        l->addWidget(nome, 1);
        auto* remover = new QToolButton;
        remover->setObjectName(QStringLiteral("removerDispositivo"));
        remover->setAccessibleName(QStringLiteral("Remover dispositivo"));
        remover->setIcon(AppIcons::icon(AppIcons::Kind::highlightOff, QColor(0xD3, 0x2F, 0x2F), 22));
        remover->setFocusPolicy(Qt::StrongFocus);
        remover->setAutoRaise(true);
        // `i` is copied and is the position in the list given to setDispositivos. After a removal
        // the rows must be rebuilt: with the first of three gone, the old second row would still
        // report 1 instead of 0.
        connect(remover, &QToolButton::clicked, this, [this, i] {
            if (aoRemover_) aoRemover_(i);
        });
        l->addWidget(remover);
        linhas_->addWidget(linha);
    }
}
