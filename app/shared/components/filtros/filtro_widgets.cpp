/*
 * Builds the filter controls for intervals, sorting, single and multiple choice, and numbers, each
 * over a controller it holds by reference and which must outlive it. User input writes only to the
 * controller; a watch on the controller's observables then repaints the controls. Each constructor
 * builds its child widgets before registering the watch, because the effect writes to them. Chips
 * are kept in the same order as the options they stand for, and the repainting relies on matching
 * positions.
 */
#include "shared/components/filtros/filtro_widgets.h"
#include <tuple>

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/components/filtros/filtro_chip.h"
#include "shared/components/filtros/filtro_intervalo_data_hora_controller.h"
#include "shared/components/filtros/filtro_opcoes_controllers.h"
#include "shared/components/form/numeric_up_down_form_field_widget.h"
#include "shared/components/widgets/drop_down_button_widget.h"
#include "shared/stores/observable.h"

struct FiltroWatches {
    // Reactions of different value types share one list: shared_ptr<void> hides the type, yet
    // still destroys the right Reaction<T>, because make_shared recorded how.
    std::vector<std::shared_ptr<void>> items;
    // Callers must name T, as it cannot be deduced from a lambda passed where a std::function is
    // expected.
    template <typename T>
    void watch(std::function<T()> expression, std::function<void(const T&)> effect)
    {
        items.push_back(std::make_shared<Reaction<T>>(std::move(expression), std::move(effect)));
    }
};

// Returned without a parent; the layout it is added to gives it an owner.
QLabel* filtroTitulo(const QString& text)
{
    auto* l = new QLabel(text);
    l->setProperty("role", "filtroTitulo");
    l->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 500;"));
    return l;
}

namespace {
QVBoxLayout* column(QWidget* w)
{
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    return col;
}

// Each entry carries the number as its value and the description only as its text, so selections
// reach the controller as numbers.
QList<DropDownItem> itensDoTipo(int tipo)
{
    QList<DropDownItem> items;
    for (int v : FiltroIntervaloDataHoraController::valoresDoTipo(tipo))
        items.append({v, FiltroIntervaloDataHoraController::descricao(tipo, v)});
    return items;
}
}  // namespace

FiltroIntervaloDataHoraWidget::FiltroIntervaloDataHoraWidget(FiltroIntervaloDataHoraController& controller, QWidget* parent)
    : QWidget(parent), c_(controller), watches_(std::make_unique<FiltroWatches>())
{
    setObjectName(QStringLiteral("FiltroIntervaloDataHoraWidget"));
    auto* col = column(this);
    col->addWidget(filtroTitulo(QStringLiteral("Intervalo")));

    // One row that scrolls sideways when it does not fit.
    auto* linha = new QWidget;
    auto* row = new QHBoxLayout(linha);
    row->setContentsMargins(0, 0, 0, 4);
    row->setSpacing(8);
    const QString tipos[] = {QStringLiteral("Hora"), QStringLiteral("Dia"), QStringLiteral("Semana"), QStringLiteral("Mês")};
    // t is both the chip's position and the kind sent to the controller, so the order of tipos
    // must follow the kinds 0 to 3.
    for (int t = 0; t < 4; ++t) {
        auto* chip = new FiltroChip(tipos[t]);
        // Refreshes directly as well as through the watch, so the controls match the store even
        // after a click that changes no value.
        connect(chip, &QPushButton::clicked, this, [this, t] {
            c_.setTipoIntervalo(t);
            refresh();
        });
        chips_ << chip;
        row->addWidget(chip);
    }
    row->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidget(linha);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Taken from the row's size hint, so it has to come after the chips are added: a hint of 36
    // gives a height of 48.
    scroll->setFixedHeight(linha->sizeHint().height() + 12);
    scroll->setFocusPolicy(Qt::NoFocus);
    col->addWidget(scroll);

    auto drop = [this](const QString& label, bool inicio) {
        DropDownButtonWidget::Options o;
        o.label = label;
        // The label "Inicial" gives the key "Drop inicial".
        o.key = QStringLiteral("Drop ") + label.toLower();
        o.expanded = true;
        o.items = itensDoTipo(c_.tipoIntervalo.peek());
        o.value = inicio ? c_.intervaloInicial.peek() : c_.intervaloFinal.peek();
        o.onChanged = [this, inicio](const QVariant& v) {
            // An invalid QVariant, meaning no value, is stored as 0 whatever the kind.
            const int valor = v.isValid() ? v.toInt() : 0;
            if (inicio) c_.setIntervaloInicial(valor);
            else c_.setIntervaloFinal(valor);
        };
        return new DropDownButtonWidget(std::move(o));
    };
    inicial_ = drop(QStringLiteral("Inicial"), true);
    fim_ = drop(QStringLiteral("Final"), false);
    col->addWidget(inicial_);
    col->addWidget(fim_);
    // The drop-downs were just filled for this kind; recording it lets the first refresh set
    // values only, where the initial -1 would make it rebuild the lists.
    tipoMostrado_ = c_.tipoIntervalo.peek();

    watches_->watch<std::tuple<int, int, int>>(
        [this] { return std::tuple<int, int, int>(c_.tipoIntervalo(), c_.intervaloInicial(), c_.intervaloFinal()); },
        [this](const std::tuple<int, int, int>&) { refresh(); });
    refresh();
}

// The destructors are defaulted in this file because unique_ptr<FiltroWatches> needs the complete
// type, which the header only declares.
FiltroIntervaloDataHoraWidget::~FiltroIntervaloDataHoraWidget() = default;

// Copies the store to the chips and drop-downs. The lists are rebuilt only when the kind differs
// from the one last shown; a change of either end alone just sets values.
void FiltroIntervaloDataHoraWidget::refresh()
{
    const int tipo = c_.tipoIntervalo.peek();
    for (int t = 0; t < chips_.size(); ++t) chips_[t]->setHighlighted(t == tipo);
    if (tipo != tipoMostrado_) {
        // Recorded before setItems, so a refresh entered during those calls would not rebuild the
        // lists again.
        tipoMostrado_ = tipo;
        // List and value go in together, since a value of the new kind may not exist in the old
        // list: moving from months to hours, 0 has no month entry.
        inicial_->setItems(itensDoTipo(tipo), c_.intervaloInicial.peek());
        fim_->setItems(itensDoTipo(tipo), c_.intervaloFinal.peek());
    } else {
        inicial_->setValue(c_.intervaloInicial.peek());
        fim_->setValue(c_.intervaloFinal.peek());
    }
}

FiltroOrdenacaoWidget::FiltroOrdenacaoWidget(FiltroOrdenacaoController& controller, QWidget* parent)
    : QWidget(parent), c_(controller), watches_(std::make_unique<FiltroWatches>())
{
    setObjectName(QStringLiteral("FiltroOrdenacaoWidget"));
    auto* col = column(this);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(filtroTitulo(QStringLiteral("Ordenação")));
    header->addStretch(1);
    direcao_ = new QToolButton;
    direcao_->setObjectName(QStringLiteral("Btn ordenacao"));
    // InstantPopup opens the menu on a plain press, so the button needs no action of its own.
    direcao_->setPopupMode(QToolButton::InstantPopup);
    direcao_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    direcao_->setFocusPolicy(Qt::StrongFocus);
    direcao_->setCursor(Qt::PointingHandCursor);
    direcao_->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 4px 8px; font-weight: 500; }"
                                           "QToolButton::menu-indicator { image: none; width: 0; }"
                                           "QToolButton:focus { border: 2px solid palette(highlight); border-radius: 6px; }"));
    // The button is made the menu's parent because setMenu does not take ownership.
    auto* menu = new QMenu(direcao_);
    menu->setObjectName(QStringLiteral("Menu ordenacao"));
    menu->addAction(QStringLiteral("A-Z"), this, [this] { c_.setAscendente(true); });
    menu->addAction(QStringLiteral("Z-A"), this, [this] { c_.setAscendente(false); });
    direcao_->setMenu(menu);
    header->addWidget(direcao_);
    col->addLayout(header);
    for (const FiltroOrdenacaoItem& item : c_.itens) {
        auto* chip = new FiltroChip(item.label);
        // The option's own value goes to the store, not its position, so reordering the options
        // does not change what a click means.
        const int value = item.value;
        connect(chip, &QPushButton::clicked, this, [this, value] { c_.setItemSelecionado(value); });
        chips_ << chip;
    }
    col->addWidget(chipRow(chips_));

    // The pair covers both things the effect paints: the direction text and the highlighted chip.
    // A change of either repaints both.
    watches_->watch<std::pair<int, bool>>(
        [this] { return std::pair<int, bool>(c_.itemSelecionado(), c_.ascendente()); },
        [this](const std::pair<int, bool>&) {
            direcao_->setText(c_.ascendente.peek() ? QStringLiteral("A-Z ▾") : QStringLiteral("Z-A ▾"));
            // Valid only because itens is const and chips_ got one chip per option in the same
            // order. The cast is there because QList takes a signed index.
            for (size_t i = 0; i < c_.itens.size(); ++i)
                chips_[qsizetype(i)]->setHighlighted(c_.itens[i].value == c_.itemSelecionado.peek());
        });
    // Same painting as in the watch above, run once for the initial state; the two copies must be
    // kept alike.
    direcao_->setText(c_.ascendente.peek() ? QStringLiteral("A-Z ▾") : QStringLiteral("Z-A ▾"));
    for (size_t i = 0; i < c_.itens.size(); ++i)
        chips_[qsizetype(i)]->setHighlighted(c_.itens[i].value == c_.itemSelecionado.peek());
}

FiltroOrdenacaoWidget::~FiltroOrdenacaoWidget() = default;

FiltroOpcoesChipWidget::FiltroOpcoesChipWidget(FiltroOpcoesChipController& controller, const QString& titulo, QWidget* parent)
    : QWidget(parent), c_(controller), watches_(std::make_unique<FiltroWatches>())
{
    setObjectName(QStringLiteral("FiltroOpcoesChipWidget"));
    auto* col = column(this);
    col->addWidget(filtroTitulo(titulo.isEmpty() ? QStringLiteral("Custo") : titulo));
    for (const FiltroOpcoesItem& item : c_.itens) {
        auto* chip = new FiltroChip(item.label);
        const int value = item.value;
        // Clicking the chosen chip stores the same value again, so this control cannot clear the
        // choice.
        connect(chip, &QPushButton::clicked, this, [this, value] { c_.setItemSelecionado(value); });
        chips_ << chip;
    }
    col->addWidget(chipRow(chips_));
    // Compares by value, so options that share one light up together, and a stored value that
    // matches no option leaves every chip unlit.
    auto apply = [this] {
        for (size_t i = 0; i < c_.itens.size(); ++i)
            chips_[qsizetype(i)]->setHighlighted(c_.itens[i].value == c_.itemSelecionado.peek());
    };
    // apply is copied into the effect, since the local one ends with the constructor.
    watches_->watch<int>([this] { return c_.itemSelecionado(); }, [apply](const int&) { apply(); });
    apply();
}

FiltroOpcoesChipWidget::~FiltroOpcoesChipWidget() = default;

FiltroVariasOpcoesChipWidget::FiltroVariasOpcoesChipWidget(FiltroVariasOpcoesController& controller, const QString& titulo,
                                                           QWidget* parent)
    : QWidget(parent), c_(controller), watches_(std::make_unique<FiltroWatches>())
{
    setObjectName(QStringLiteral("FiltroVariasOpcoesChipWidget"));
    auto* col = column(this);
    col->addWidget(filtroTitulo(titulo));
    for (const FiltroOpcoesItem& item : c_.itens) {
        auto* chip = new FiltroChip(item.label);
        // Without this, clicked would always pass false, and each click would remove the value
        // instead of toggling it.
        chip->setCheckable(true);
        const int value = item.value;
        // A click toggles the check first; the store decides what is shown.
        connect(chip, &QPushButton::clicked, this, [this, value](bool checked) { c_.setItemSelecionado(checked, value); });
        chips_ << chip;
    }
    col->addWidget(chipRow(chips_));
    // Sets check and highlight from the store for every chip. setChecked does not emit clicked, so
    // this cannot loop back into the handler above.
    auto apply = [this] {
        for (size_t i = 0; i < c_.itens.size(); ++i) {
            FiltroChip* chip = chips_[qsizetype(i)];
            const bool on = c_.contem(c_.itens[i].value);
            chip->setChecked(on);
            chip->setHighlighted(on);
        }
    };
    // The whole list is the watched value, so adding or removing any entry repaints all the chips.
    watches_->watch<std::vector<int>>([this] { return c_.itensSelecionados.items(); },
                                      [apply](const std::vector<int>&) { apply(); });
    apply();
}

FiltroVariasOpcoesChipWidget::~FiltroVariasOpcoesChipWidget() = default;

FiltroNumericoWidget::FiltroNumericoWidget(FiltroNumericoController& controller, const QString& label, double minimo,
                                           double maximo, double step, int /*casasDecimais*/, QWidget* parent)
    : QWidget(parent), c_(controller), watches_(std::make_unique<FiltroWatches>())
{
    setObjectName(QStringLiteral("FiltroNumericoWidget"));
    auto* col = column(this);
    NumericUpDownFormFieldWidget::Options o;
    o.label = label;
    o.required = false;
    o.enabled = true;
    o.minimo = minimo;
    o.maximo = maximo;
    o.step = step;
    // The 0 is only for display: it stands in for an absent value, so the field looks the same for
    // an empty store and for a stored 0.
    o.initialValue = c_.valor.peek().value_or(0);
    o.onChanged = [this](double v) { c_.setValor(v); };
    field_ = new NumericUpDownFormFieldWidget(std::move(o));
    col->addWidget(field_);
    // No first call is needed, as initialValue already set the field.
    watches_->watch<std::optional<double>>([this] { return c_.valor(); }, [this](const std::optional<double>& v) {
        const double shown = v.value_or(0);
        // A number typed by the user reaches the store and comes back here; the comparison skips
        // writing it to the field that just reported it.
        if (field_->value() != shown) field_->setValue(shown);
    });
}

FiltroNumericoWidget::~FiltroNumericoWidget() = default;
