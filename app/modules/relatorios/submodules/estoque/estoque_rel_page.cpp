/*
 * Shows the stock report inside a RelatorioFrame and connects its filter panel to the controller.
 * Applying the filters parses the two bounds and calls filtrar; the controller's observables then
 * trigger a reaction, and mostrar copies their state into the frame. The bounds' texts live in two
 * hidden line edits of the page, which outlast the panel fields that mirror them.
 */
#include "modules/relatorios/submodules/estoque/estoque_rel_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "modules/produto/components/busca/produto_busca_widget.h"
#include "modules/produto/components/busca/produto_busca_widget_controller.h"
#include "modules/relatorios/components/relatorio_frame.h"
#include "modules/relatorios/submodules/estoque/estoque_rel_controller.h"
#include "shared/components/filtros/filtro_opcoes_controllers.h"
#include "shared/components/filtros/filtro_widgets.h"
#include "shared/components/form/numeric_up_down_form_field_widget.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"
#include "utilvano/masked/text_input_formatter.h"

namespace {

// An optional minus sign and digits; anything else keeps the previous text.
class InteiroComSinal : public utilvano::TextInputFormatter {
public:
    // A lone minus sign passes, since it is the first key of a negative number. Typing a comma
    // after 12 is refused and leaves 12.
    utilvano::TextEditValue formatEditUpdate(const utilvano::TextEditValue& antes, const utilvano::TextEditValue& depois) override
    {
        static const QRegularExpression re(QStringLiteral("^-?\\d*$"));
        return re.match(depois.text).hasMatch() ? depois : antes;
    }
};

QWidget* campoLimite(const QString& titulo, QLineEdit* texto)
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(new QLabel(titulo));
    NumericUpDownFormFieldOptions o;
    o.minimo = -std::numeric_limits<double>::infinity();
    o.maximo = std::numeric_limits<double>::infinity();
    o.edit = texto;
    o.inputFormatters = utilvano::LineEditFormatter::Formatters{std::make_shared<InteiroComSinal>()};
    // A blank field's first step writes 0 rather than jumping to 1 or -1.
    const auto passo = [texto] { return texto->text().trimmed().isEmpty() ? 0.0 : 1.0; };
    // Set once for a text restored from the page and again on each change: a blank field has step
    // 0, and as soon as the first step has written 0 the step becomes 1.
    o.step = passo();
    auto* campo = new NumericUpDownFormFieldWidget(std::move(o));
    QObject::connect(texto, &QLineEdit::textChanged, campo, [campo, passo] { campo->setStep(passo()); });
    col->addWidget(campo);
    return w;
}

// Blank means no bound, which is not the same as 0: a blank minimum lets negative stock through, a
// minimum of 0 drops it.
std::optional<double> limite(const QLineEdit* e)
{
    const QString t = e->text().trimmed();
    if (t.isEmpty()) return std::nullopt;
    return StringExtension::convertToDouble(t);
}

}  // namespace

EstoqueRelPage::EstoqueRelPage(std::shared_ptr<EstoqueRelController> controller, std::shared_ptr<ProdutoBuscaWidgetController> produto,
                               QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), produto_(std::move(produto))
{
    setObjectName(QStringLiteral("estoqueRelPage"));
    setProperty("page", true);
    setAttribute(Qt::WA_StyledBackground);
    // The numbers have to match EstoqueRelOrdenacao, because aplicarFiltros casts the selection
    // straight to it.
    ordenacao_ = std::make_unique<FiltroOrdenacaoController>(
        std::vector<FiltroOrdenacaoItem>{{QStringLiteral("Descrição"), 0}, {QStringLiteral("Custo total"), 1}, {QStringLiteral("Estoque"), 2}}, 0);
    minimo_ = new QLineEdit(this);
    maximo_ = new QLineEdit(this);
    minimo_->setObjectName(QStringLiteral("estoqueRelMinimo"));
    maximo_->setObjectName(QStringLiteral("estoqueRelMaximo"));
    // They are children of the page but in no layout; left visible, they would be drawn over its
    // top left corner.
    minimo_->hide();
    maximo_->hide();

    // Becomes null when the page is destroyed, so callbacks that come later do nothing.
    QPointer<EstoqueRelPage> self(this);
    RelatorioFrame::Opcoes op;
    op.titulo = QStringLiteral("Estoque de produtos");
    op.nome = QStringLiteral("estoqueRel");
    op.cabecalhoEsquerda = QStringLiteral("Produto");
    op.cabecalhoDireita = QStringLiteral("Totais");
    // Matches the two entries linhaTela puts in subs.
    op.linhasSubtitulo = 2;
    op.filtros = [this] { return construirFiltros(); };
    op.aplicar = [self] {
        if (self) detach(self->aplicarFiltros());
    };
    op.exportar = RelatorioFrame::exportacao(controller_);
    frame_ = new RelatorioFrame(std::move(op));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(frame_);

    auto* c = controller_.get();
    // Packs the watched state into one int: the flags take the lowest three bits and the row count
    // the rest. Five rows, filtered and idle, give 4 + 40 = 44, and 45 while loading. A new result
    // of the same size changes the number through the loading flag alone.
    reacao_ = std::make_unique<Reaction<int>>(
        [c] { return (c->loading() ? 1 : 0) | (c->gerandoRelatorio() ? 2 : 0) | (c->filtrado() ? 4 : 0) | (static_cast<int>(c->produtos().size()) << 3); },
        [self](const int&) {
            if (self) self->mostrar();
        });
    mostrar();
}

// Ends the reaction while the members mostrar uses still exist; mostradas_ is declared after
// reacao_ and would otherwise be destroyed first.
EstoqueRelPage::~EstoqueRelPage() { reacao_.reset(); }

QList<QWidget*> EstoqueRelPage::construirFiltros()
{
    QList<QWidget*> campos;
    if (produto_) campos << new ProdutoBuscaWidget(produto_);
    // The panel may be rebuilt (drawer and side panel): the texts live on the page.
    auto* minimo = new QLineEdit;
    auto* maximo = new QLineEdit;
    // The saved texts are copied in before the signals are connected; from then on each edit flows
    // from the panel to the page.
    minimo->setText(minimo_->text());
    maximo->setText(maximo_->text());
    connect(minimo, &QLineEdit::textChanged, minimo_, &QLineEdit::setText);
    connect(maximo, &QLineEdit::textChanged, maximo_, &QLineEdit::setText);
    campos << campoLimite(QStringLiteral("Maior ou igual a:"), minimo);
    campos << campoLimite(QStringLiteral("Menor ou igual a:"), maximo);
    campos << new FiltroOrdenacaoWidget(*ordenacao_);
    return campos;
}

QCoro::Task<void> EstoqueRelPage::aplicarFiltros()
{
    QPointer<EstoqueRelPage> self(this);
    // Keeps the controller alive if the page is closed during the query, since filtrar writes to
    // its members after the wait.
    auto c = controller_;
    QCoro::Task<void> acao = RelatorioFrame::mostrandoErro(self, [&]() -> QCoro::Task<void> {
        // Parsed inside the callback so that a text that is no number reaches the error dialog
        // like a failed query.
        const std::optional<double> minimo = limite(minimo_);
        const std::optional<double> maximo = limite(maximo_);
        const auto ordem = static_cast<EstoqueRelOrdenacao>(std::clamp(ordenacao_->itemSelecionado.peek(), 0, 2));
        return c->filtrar(maximo, minimo, ordem, ordenacao_->ascendente.peek(), produto_ ? produto_->grupo.peek() : nullptr,
                          produto_ ? produto_->subgrupo.peek() : nullptr);
    });
    co_await std::move(acao);
}

void EstoqueRelPage::mostrar()
{
    const EstoqueRelController& c = *controller_;
    const auto linhas = c.produtosSnapshot();
    // A new result comes as a new vector, so comparing pointers is enough. Flag changes keep the
    // pointer and do not reset the list. mostradas_ starts null, so the first call also sets the
    // empty list.
    if (linhas != mostradas_) {
        mostradas_ = linhas;
        // The callback holds its own reference to the rows and formats one when asked for its
        // index, so a later result cannot pull them away.
        frame_->setLinhas({static_cast<int>(linhas->size()), [linhas](int i) { return EstoqueRelController::linhaTela((*linhas)[static_cast<size_t>(i)]); }});
    }
    RelatorioFrame::Estado e;
    e.filtrando = c.loading.peek();
    e.gerando = c.gerandoRelatorio.peek();
    e.filtrado = c.filtrado.peek();
    e.temLinhas = !linhas->empty();
    e.esquerdaRotulo = QStringLiteral("Custo total");
    e.esquerdaValor = DoubleExtension::money(c.custoTotalProdutos());
    e.direitaRotulo = QStringLiteral("Estoque total");
    e.direitaValor = DoubleExtension::formatted(c.qtdTotalProdutos());
    frame_->mostrar(e);
}
