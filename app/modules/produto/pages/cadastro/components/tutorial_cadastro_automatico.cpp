/*
 * Dims the page, rings the target widget and places a short note with one button beneath it.
 * show() creates the route and awaits its result. areaAlvo() gives the target's rectangle in the
 * route's own coordinates, and both the panel position and the painting are derived from it, so
 * they agree. Showing and resizing place the panel again.
 */
#include "modules/produto/pages/cadastro/components/tutorial_cadastro_automatico.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

TutorialCadastroAutomatico::TutorialCadastroAutomatico(QWidget* context, QWidget* alvo) : ModalRoute(context), alvo_(alvo)
{
    setObjectName(QStringLiteral("TutorialCadastroAutomatico"));
    setBarrierDismissible(false);
    setDimmed(true);
    setPanelWidth(300);
    auto* col = new QVBoxLayout(panel());
    col->setContentsMargins(16, 14, 16, 12);
    col->setSpacing(8);
    auto* titulo = new QLabel(QStringLiteral("Cadastre seus produtos automaticamente"));
    titulo->setObjectName(QStringLiteral("tituloTutorial"));
    titulo->setWordWrap(true);
    QFont f = titulo->font();
    f.setBold(true);
    titulo->setFont(f);
    auto* texto = new QLabel(QStringLiteral("Informe o código de barras e busque a descrição, a unidade, o grupo e os dados fiscais "
                                            "do produto no nosso servidor online."));
    texto->setWordWrap(true);
    entendi_ = new QPushButton(QStringLiteral("ENTENDI"));
    entendi_->setObjectName(QStringLiteral("Entendi tutorial"));
    entendi_->setProperty("variant", "text");
    entendi_->setDefault(true);
    connect(entendi_, &QPushButton::clicked, this, [this] { closeWith(true); });
    col->addWidget(titulo);
    col->addWidget(texto);
    col->addWidget(entendi_, 0, Qt::AlignRight);
}

QCoro::Task<bool> TutorialCadastroAutomatico::show(QWidget* context, QWidget* alvo)
{
    auto* t = new TutorialCadastroAutomatico(context, alvo);
    const QVariant r = co_await t->showAndWait();
    // An invalid result counts as false, so a close that carries no value does not finish the
    // tutorial.
    co_return r.isValid() && r.toBool();
}

// Goes through global coordinates because the target and this route need not share a parent. A
// 40x40 target at (100, 50) gives a 48x48 rectangle at (96, 46). A deleted or hidden target gives
// a null one, which centres the panel and skips the ring.
QRect TutorialCadastroAutomatico::areaAlvo() const
{
    if (!alvo_ || !alvo_->isVisible()) return {};
    const QPoint topo = mapFromGlobal(alvo_->mapToGlobal(QPoint(0, 0)));
    return QRect(topo, alvo_->size()).adjusted(-4, -4, 4, 4);
}

void TutorialCadastroAutomatico::posicionar()
{
    const QRect a = areaAlvo();
    if (a.isNull()) {
        setPlacement(Placement::center);
    } else {
        // Lines the panel up with the target's right edge: with a.right() at 543 and a route 800
        // wide, it starts at x 243. Below a route width of 316 the 16 px margin shrinks the 300.
        const int largura = qMin(300, width() - 16);
        setPlacement(Placement::anchored, QPoint(a.right() - largura, a.bottom() + 8));
    }
    layoutPanel();
}

void TutorialCadastroAutomatico::showEvent(QShowEvent* event)
{
    ModalRoute::showEvent(event);
    posicionar();
    entendi_->setFocus();
}

void TutorialCadastroAutomatico::resizeEvent(QResizeEvent* event)
{
    ModalRoute::resizeEvent(event);
    posicionar();
}

void TutorialCadastroAutomatico::paintEvent(QPaintEvent* event)
{
    ModalRoute::paintEvent(event);
    const QRect a = areaAlvo();
    if (a.isNull()) return;
    // The action itself stays lit inside a ring.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawEllipse(a);
    // The dimmed layer covers the real widget, so a fresh rendering of it is drawn on top.
    if (alvo_) p.drawPixmap(mapFromGlobal(alvo_->mapToGlobal(QPoint(0, 0))), alvo_->grab());
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xFF, 0xB3, 0x00), 3));
    p.drawEllipse(a.adjusted(-2, -2, 2, 2));
}

void TutorialCadastroAutomatico::keyPressEvent(QKeyEvent* event)
{
    const int k = event->key();
    // Handled on the route too, so these keys work when the button has lost focus.
    if (k == Qt::Key_Escape) dismiss();
    else if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space) closeWith(true);
    else ModalRoute::keyPressEvent(event);
}
