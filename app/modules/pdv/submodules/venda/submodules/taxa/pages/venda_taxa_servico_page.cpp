/*
 * Shows the controller's fee clones as rows of check boxes and passes clicks back to it. Once
 * loading ends, montar rebuilds the rows; a click goes through alternar to the controller, and a
 * reaction on the clone's selection updates the box. The box therefore follows the clone, not the
 * click. Saving goes through salvarEFechar, which closes the page afterwards. Both coroutines may
 * outlive the page, so they hold the controller themselves and check the page again after waiting.
 */
#include "modules/pdv/submodules/venda/submodules/taxa/pages/venda_taxa_servico_page.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "modules/pdv/submodules/venda/submodules/taxa/controllers/venda_taxa_servico_controller.h"
#include "modules/pdv/submodules/venda/submodules/taxa/stores/venda_taxa_servico_store.h"
#include "shared/module/router.h"

namespace {

// One line, cut with an ellipsis when the row is narrow.
class NomeTaxaLabel : public QLabel {
public:
    explicit NomeTaxaLabel(const QString& texto) : texto_(texto)
    {
        setMinimumWidth(40);
        // Ignoring the size hint lets the layout squeeze the label below the width of its text,
        // down to the 40 pixel minimum.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(texto);
        setText(texto);
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QLabel::resizeEvent(e);
        // Cuts from the stored full name rather than the shown text, so the name comes back when
        // the row widens.
        setText(fontMetrics().elidedText(texto_, Qt::ElideRight, e->size().width()));
    }

private:
    QString texto_;
};

// A small push pin: head, body and point, in the note's grey.
QPixmap desenharPino(qreal dpr)
{
    const int lado = 14;
    // Drawing uses logical units: at a ratio of 2 the pixmap has 28 x 28 real pixels, while the
    // coordinates below still run from 0 to 14.
    QPixmap px(QSize(lado, lado) * dpr);
    px.setDevicePixelRatio(dpr);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor cor(0x75, 0x75, 0x75);
    p.setPen(Qt::NoPen);
    p.setBrush(cor);
    p.drawRoundedRect(QRectF(4, 1, 6, 2.2), 1, 1);
    p.drawPolygon(QPolygonF({QPointF(5, 3), QPointF(9, 3), QPointF(10.5, 8), QPointF(3.5, 8)}));
    p.setPen(QPen(cor, 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 8), QPointF(7, 13));
    return px;
}

QWidget* avisoObrigatoria()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("taxaObrigatoria"));
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(24, 0, 0, 0);
    l->setSpacing(4);
    auto* pino = new QLabel;
    pino->setObjectName(QStringLiteral("pinoTaxaObrigatoria"));
    pino->setPixmap(desenharPino(pino->devicePixelRatioF()));
    pino->setStyleSheet(QStringLiteral("color: #757575;"));
    auto* texto = new QLabel(QStringLiteral("Taxa obrigatória"));
    texto->setStyleSheet(QStringLiteral("color: #757575; font-size: 12px;"));
    l->addWidget(pino);
    l->addWidget(texto);
    l->addStretch(1);
    return w;
}

}  // namespace

// The base is initialised before the members, so ScaffoldForm receives the controller before it is
// moved into c_.
VendaTaxaServicoPage::VendaTaxaServicoPage(std::shared_ptr<VendaTaxaServicoController> controller, QWidget* parent)
    : ScaffoldForm(QStringLiteral("Taxas de serviço"), controller,
                   [this] {
                       // Runs before the ScaffoldForm base is constructed, so it may only store
                       // callbacks that capture `this`, not use the page.
                       ScaffoldFormOptions o;
                       o.onLoaded = [this] { montar(); };
                       o.onSave = [this] { return salvarEFechar(); };
                       return o;
                   }(),
                   parent),
      c_(std::move(controller))
{
    setObjectName(QStringLiteral("pdv_taxa_servico"));
    lista_ = new QWidget;
    lista_->setObjectName(QStringLiteral("listaTaxasServico"));
    linhas_ = new QVBoxLayout(lista_);
    linhas_->setContentsMargins(0, 0, 0, 0);
    linhas_->setSpacing(0);
    addWidget(lista_);
    // Comes last because the onLoaded callback fills linhas_, which has to exist by then.
    start();
}

VendaTaxaServicoPage::~VendaTaxaServicoPage() = default;

void VendaTaxaServicoPage::montar()
{
    // The reactions go first, because they write to the boxes that are about to be deleted.
    reacoes_.clear();
    caixas_.clear();
    while (QLayoutItem* item = linhas_->takeAt(0)) {
        // takeAt hands over the layout item but not its widget, so each is released separately.
        // The widget waits for the event loop, so one still handling an event is not destroyed in
        // the middle of it.
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    const auto& taxas = c_->taxas.peek();
    if (taxas.empty()) {
        auto* vazio = new QLabel(QStringLiteral("Nenhuma taxa de serviço configurada."));
        vazio->setObjectName(QStringLiteral("semTaxasServico"));
        vazio->setAlignment(Qt::AlignCenter);
        vazio->setWordWrap(true);
        vazio->setContentsMargins(8, 24, 8, 24);
        linhas_->addWidget(vazio);
        return;
    }
    for (size_t i = 0; i < taxas.size(); ++i) {
        const auto& taxa = taxas[i];
        // Dividers go between rows only: three fees get two lines.
        if (i > 0) {
            auto* divisor = new QFrame;
            divisor->setFrameShape(QFrame::HLine);
            divisor->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
            linhas_->addWidget(divisor);
        }
        auto* linha = new QWidget;
        linha->setObjectName(QStringLiteral("linhaTaxaServico"));
        auto* col = new QVBoxLayout(linha);
        col->setContentsMargins(4, 10, 4, 10);
        col->setSpacing(2);
        auto* topo = new QHBoxLayout;
        topo->setSpacing(8);
        auto* caixa = new QCheckBox;
        caixa->setObjectName(QStringLiteral("checkTaxa_") + QString::number(i));
        caixa->setAccessibleName(taxa->nome);
        caixa->setChecked(taxa->selecionada.peek());
        topo->addWidget(caixa);
        auto* nome = new NomeTaxaLabel(taxa->nome);
        nome->setBuddy(caixa);
        topo->addWidget(nome, 1);
        auto* valor = new QLabel(VendaTaxaServicoController::valorDisplay(*taxa));
        valor->setObjectName(QStringLiteral("valorTaxa"));
        valor->setStyleSheet(QStringLiteral("font-weight: 500;"));
        topo->addWidget(valor);
        col->addLayout(topo);
        if (taxa->obrigatoria) col->addWidget(avisoObrigatoria());
        linhas_->addWidget(linha);
        // Boxes are added in fee order, so index i means the same fee in caixas_ and in the
        // controller's `taxas`; alternar relies on this.
        caixas_.push_back(caixa);
        // The box shows the clone's selection: a refused consent puts it back.
        connect(caixa, &QCheckBox::clicked, this, [this, i, caixa](bool marcada) {
            // Qt has already toggled the box when this runs. It is set back silently until the
            // controller agrees: clicking an empty box gives marcada = true, the box returns to
            // unchecked, and it is checked again when the clone's selection becomes true.
            caixa->blockSignals(true);
            caixa->setChecked(!marcada);
            caixa->blockSignals(false);
            detach(alternar(i, marcada));
        });
        // Weak references keep the reaction from prolonging the life of the clone or the box; with
        // either gone, it reads false or does nothing.
        std::weak_ptr<VendaTaxaServicoStore> fraca = taxa;
        QPointer<QCheckBox> alvo(caixa);
        reacoes_.push_back(std::make_shared<Reaction<bool>>(
            [fraca] {
                auto t = fraca.lock();
                return t && t->selecionada();
            },
            [alvo](const bool& v) {
                if (alvo) alvo->setChecked(v);
            }));
    }
    // Keyboard first: the first box takes the focus once the new rows are shown.
    if (!caixas_.empty())
        QTimer::singleShot(0, caixas_.front(), [primeira = QPointer<QCheckBox>(caixas_.front())] {
            if (primeira) primeira->setFocus(Qt::OtherFocusReason);
        });
}

QCoro::Task<void> VendaTaxaServicoPage::alternar(size_t indice, bool selecionada)
{
    // Asking for consent can take long enough for the page to be closed, hence the guarded pointer
    // and the local copies of the controller and the fee list.
    QPointer<VendaTaxaServicoPage> self(this);
    auto c = c_;
    const auto taxas = c->taxas.peek();
    // An index beyond the current fees is ignored.
    if (indice >= taxas.size()) co_return;
    auto taxa = taxas[indice];
    QCoro::Task<bool> alterando = c->alterarSelecao(taxa, selecionada);
    co_await std::move(alterando);
    // Shows what the clone holds now, whether the change was accepted or refused. The index is
    // checked again because the rows may have been rebuilt during the wait; setChecked does not
    // emit clicked, so no new request starts.
    if (self && indice < self->caixas_.size()) self->caixas_[indice]->setChecked(taxa->selecionada.peek());
}

QCoro::Task<void> VendaTaxaServicoPage::salvarEFechar()
{
    QPointer<VendaTaxaServicoPage> self(this);
    auto c = c_;
    co_await c->save();
    if (!self) co_return;
    // Pops only while this page is still the current one, otherwise another page would be closed
    // in its place.
    if (Router* r = Router::of(self); r && r->currentPage() == self) r->pop();
}
