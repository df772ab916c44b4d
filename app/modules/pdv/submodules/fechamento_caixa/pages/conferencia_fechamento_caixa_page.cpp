/*
 * Shows the operations of one form of payment as a painted list, with buttons to share and print
 * them. The constructor passes the session to the controller first, then looks at the controller's
 * operations to choose between an empty notice and the list. The model turns each operation into
 * texts by role, and the delegate measures and paints a row from those roles alone. The model
 * reads the controller's own vector and never signals a change, so the rows must stay put while
 * the list is shown. Both buttons start coroutines that outlast the click and report a failure
 * only if the page still exists.
 */
#include "modules/pdv/submodules/fechamento_caixa/pages/conferencia_fechamento_caixa_page.h"

#include <QAbstractListModel>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/pdv/submodules/fechamento_caixa/controllers/conferencia_fechamento_caixa_controller.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/extensions/double_extension.h"

namespace {

using Papel = ConferenciaFechamentoCaixaPage::Papel;

// The operations as rows; thousands of them cost one painted row per visible line.
class OperacoesModel : public QAbstractListModel {
public:
    // The vector is borrowed, not copied: it must outlive every read, and its size must not change
    // behind the view's back, as no insert or remove signals are sent.
    explicit OperacoesModel(const std::vector<FechamentoCaixaOperacaoItem>* ops, QObject* parent) : QAbstractListModel(parent), ops_(ops) {}
    // A valid parent would be an operation, which has no children, so the list stays flat.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(ops_->size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(ops_->size())) return {};
        const FechamentoCaixaOperacaoItem& op = (*ops_)[size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole: return op.getDescricao();
        case Papel::hora: {
            // The creation time is optional; without one the row keeps its time line, only blank.
            const auto quando = op.dataHoraCriado();
            return quando ? DateTimeExtension::formatted(*quando) : QString();
        }
        case Papel::valor: return DoubleExtension::money(op.valor);
        case Papel::cartao:
            // Both tests are needed before the installment type is dereferenced. Any other
            // operation yields an invalid QVariant, which reads as an empty string, and that is
            // how the delegate knows there is no third line.
            if (op.formaPagamento == EnumFormaPagamento::cartaoCredito && op.tipoParcelamento)
                return FormaPagamentoCartaoCredito::descricao(*op.tipoParcelamento) + QStringLiteral(" ") + op.getParcelasToDisplay();
            return {};
        case Papel::negativo: return op.valor < 0;
        default: return {};
        }
    }

private:
    const std::vector<FechamentoCaixaOperacaoItem>* ops_;
};

// One operation: its time, its description and amount (red when negative), the card kind; a
// line under every row but the last.
class OperacaoFormaPagamentoDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kMargemH = 16;
    static constexpr int kMargemV = 8;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QFontMetrics fm(option.font);
        // Two text lines, the 2 px gap between them, both margins and 1 px for the rule. With a
        // font 15 px high that is 30 + 2 + 16 + 1 = 49. The gaps must match the offsets paint
        // uses, or the texts would run into the rule.
        int altura = 2 * fm.height() + 2 + 2 * kMargemV + 1;
        if (!index.data(Papel::cartao).toString().isEmpty()) altura += QFontMetrics(pequena(option.font)).height() + 2;
        return {200, altura};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        // Selection is switched off in the view, so this faint tint is what marks the current row
        // for someone using the keyboard.
        if (option.state & QStyle::State_HasFocus) p->fillRect(option.rect, QColor(0, 0, 0, 14));
        QFont leve = option.font;
        leve.setWeight(QFont::Light);
        const QFontMetrics fm(leve);
        // The colour is set before the first line is drawn, so a negative operation has its time
        // in red as well as its description and amount.
        const QColor cor = index.data(Papel::negativo).toBool() ? QColor(0xD3, 0x2F, 0x2F) : option.palette.color(QPalette::Text);
        const QRect r = option.rect.adjusted(kMargemH, kMargemV, -kMargemH, -kMargemV);
        p->setFont(leve);
        p->setPen(cor);
        p->drawText(QRect(r.left(), r.top(), r.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter, index.data(Papel::hora).toString());
        const int y2 = r.top() + fm.height() + 2;
        const QString valor = index.data(Papel::valor).toString();
        // The amount is measured first because it is never shortened; the description gets what is
        // left. In 300 px with an amount of 60, that is 300 - 60 - 12 = 228.
        const int lv = fm.horizontalAdvance(valor);
        // QRect::right() is the last pixel inside the rectangle, so a box starting at right - lv
        // needs a width of lv + 1 to end exactly on it.
        p->drawText(QRect(r.right() - lv, y2, lv + 1, fm.height()), Qt::AlignRight | Qt::AlignVCenter, valor);
        const QString desc = fm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, std::max(0, r.width() - lv - 12));
        p->drawText(QRect(r.left(), y2, r.width() - lv - 12, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, desc);
        const QString cartao = index.data(Papel::cartao).toString();
        if (!cartao.isEmpty()) {
            const QFont f = pequena(option.font);
            const QFontMetrics fp(f);
            const int y3 = y2 + fm.height() + 2;
            p->setFont(f);
            p->setPen(QColor(0x9E, 0x9E, 0x9E));
            const QRect icone(r.left(), y3 + (fp.height() - 9) / 2, 13, 9);
            p->drawRoundedRect(icone, 1.5, 1.5);
            p->drawLine(icone.left(), icone.top() + 3, icone.right(), icone.top() + 3);
            p->drawText(QRect(r.left() + 18, y3, r.width() - 18, fp.height()), Qt::AlignLeft | Qt::AlignVCenter, cartao);
        }
        if (index.row() + 1 < index.model()->rowCount()) {
            p->setPen(QColor(0xE0, 0xE0, 0xE0));
            // Uses the whole row rectangle rather than the inset one, so the rule runs from edge
            // to edge on the pixel reserved in sizeHint.
            p->drawLine(option.rect.left(), option.rect.bottom(), option.rect.right(), option.rect.bottom());
        }
        p->restore();
    }

private:
    // Takes the font by value, so the option's own font is left as it was.
    static QFont pequena(QFont f)
    {
        f.setPixelSize(12);
        return f;
    }
};

}  // namespace

ConferenciaFechamentoCaixaPage::ConferenciaFechamentoCaixaPage(std::shared_ptr<ConferenciaFechamentoCaixaController> controller,
                                                               std::shared_ptr<FechamentoCaixaStore> fechamentoCaixa,
                                                               EnumFormaPagamento formaPagamento, const QString& nomeDispositivo,
                                                               QWidget* parent)
    : QWidget(parent), c_(std::move(controller))
{
    setObjectName(QStringLiteral("conferenciaFechamentoCaixaPage"));
    // Has to come before the operations are looked at below, since the choice between notice and
    // list is made once, here.
    c_->setInfo(std::move(fechamentoCaixa), formaPagamento, nomeDispositivo);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    compartilhar = new QToolButton;
    compartilhar->setObjectName(QStringLiteral("Btn Compartilhar"));
    compartilhar->setText(QStringLiteral("Compartilhar"));
    imprimir = new QToolButton;
    imprimir->setObjectName(QStringLiteral("Btn Imprimir"));
    imprimir->setText(QStringLiteral("Imprimir"));
    AppBarWidget::Options bar;
    bar.actions = {compartilhar, imprimir};
    col->addWidget(new AppBarWidget(FormaPagamento::descricao(formaPagamento), bar, this));
    if (c_->operacoes.empty()) {
        auto* vazio = new QLabel(QStringLiteral("Nenhuma operação realizada com a forma de pagamento selecionada."));
        vazio->setObjectName(QStringLiteral("listaVazia"));
        vazio->setAlignment(Qt::AlignCenter);
        vazio->setWordWrap(true);
        col->addWidget(vazio, 1);
    } else {
        lista = new QListView;
        lista->setObjectName(QStringLiteral("listaOperacoes"));
        lista->setFrameShape(QFrame::NoFrame);
        lista->setSelectionMode(QAbstractItemView::NoSelection);
        lista->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        // Only card rows carry a third line.
        lista->setUniformItemSizes(formaPagamento != EnumFormaPagamento::cartaoCredito);
        // Neither setModel nor setItemDelegate takes ownership, so both objects get the list as
        // parent and go with it.
        lista->setModel(new OperacoesModel(&c_->operacoes, lista));
        lista->setItemDelegate(new OperacaoFormaPagamentoDelegate(lista));
        col->addWidget(lista, 1);
    }
    connect(compartilhar, &QToolButton::clicked, this, [this] { detach(rodar(c_->compartilharFechamentoCaixa())); });
    // Not wrapped in rodar, because imprimirConferencia catches and shows its own failure.
    connect(imprimir, &QToolButton::clicked, this, [this] { detach(imprimirConferencia()); });
}

QCoro::Task<void> ConferenciaFechamentoCaixaPage::rodar(QCoro::Task<void> acao)
{
    // The page may be destroyed while the action is suspended; the QPointer then turns null, where
    // a plain this would dangle.
    QPointer<ConferenciaFechamentoCaixaPage> self(this);
    std::exception_ptr falha;
    try {
        co_await std::move(acao);
    } catch (...) {
        // C++ forbids co_await inside a catch block, so the exception is kept and shown after it.
        falha = std::current_exception();
    }
    if (!self || !falha) co_return;
    QCoro::Task<void> mostrando = ErrorDialog::show(self, falha);
    co_await std::move(mostrando);
}

QCoro::Task<void> ConferenciaFechamentoCaixaPage::imprimirConferencia()
{
    QPointer<ConferenciaFechamentoCaixaPage> self(this);
    // A reference of its own keeps the controller alive until printing ends, even if the page and
    // its reference go first.
    std::shared_ptr<ConferenciaFechamentoCaixaController> c = c_;
    std::exception_ptr falha;
    // The error shows once the progress dialog has gone.
    try {
        std::function<QCoro::Task<void>(LoadingDialogController&)> op = [c](LoadingDialogController&) {
            return c->imprimirConferenciaCaixa();
        };
        QCoro::Task<void> imprimindo = LoadingDialog::inProgress<void>(self, QStringLiteral("Imprimindo conferência de caixa..."), op);
        co_await std::move(imprimindo);
    } catch (...) {
        falha = std::current_exception();
    }
    if (!self || !falha) co_return;
    QCoro::Task<void> mostrando = ErrorDialog::show(self, falha);
    co_await std::move(mostrando);
}
