/*
 * Shows and edits a date range through six preset chips and two date fields. Chips and pickers
 * write to the controller, and a reaction on its three values calls refresh, which copies them
 * back to the controls. The controller is held by reference, so it must outlive the widget.
 * Picking is a coroutine that asks for a date, then a time, and has to survive the widget being
 * destroyed in between.
 */
#include "shared/components/filtros/filtro_periodo_widget.h"

#include <tuple>

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "shared/components/filtros/date_time_field_widget.h"
#include "shared/components/filtros/filtro_chip.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/components/form/date_time_form_field_widget.h"
#include "shared/stores/observable.h"

const char* const FiltroPeriodoWidget::kLabels[6] = {"Hoje", "7D", "1M", "3M", "6M", "1A"};
const char* const FiltroPeriodoWidget::kTooltips[6] = {"Hoje", "7 dias", "1 mês", "3 meses", "6 meses", "1 ano"};

namespace {
using Periodo = std::tuple<std::optional<QDateTime>, std::optional<QDateTime>, std::optional<int>>;

// False while either end is missing. An end 500 ms before the start gives -500 / 1000 = 0 and
// passes; 1500 ms before gives -1 and counts as earlier.
bool fimAntesDoInicio(const FiltroPeriodoController& c)
{
    const std::optional<QDateTime>& i = c.dataHoraInicial.peek();
    const std::optional<QDateTime>& f = c.dataHoraFinal.peek();
    // Whole seconds of end minus start, truncated towards zero.
    return i && f && i->msecsTo(*f) / 1000 < 0;
}
}  // namespace

// Defined here so that the header needs no knowledge of Reaction; for the same reason the
// destructor is defaulted below, where unique_ptr can see the complete type.
struct FiltroPeriodoWidget::Watch {
    Reaction<Periodo> reaction;
};

FiltroPeriodoPickers FiltroPeriodoPickers::padrao()
{
    FiltroPeriodoPickers p;
    p.date = [](QWidget* context, QDate initial, QDate first, QDate last, QDate today) {
        return DateTimeFormFieldWidget::pickDate(context, initial, first, last, today);
    };
    p.time = [](QWidget* context, QTime initial) { return TimePicker::pick(context, initial); };
    return p;
}

FiltroPeriodoWidget::FiltroPeriodoWidget(FiltroPeriodoController& controller, FiltroPeriodoPickers pickers, QWidget* parent)
    : QWidget(parent), c_(controller), pickers_(std::move(pickers))
{
    setObjectName(QStringLiteral("FiltroPeriodoWidget"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto* titulo = new QLabel(QStringLiteral("Período"));
    titulo->setProperty("role", "filtroTitulo");
    col->addWidget(titulo);

    for (int i = 0; i < 6; ++i) {
        auto* chip = new FiltroChip(QString::fromUtf8(kLabels[i]), QString::fromUtf8(kTooltips[i]));
        // The click only writes to the store; the highlight changes when the reaction runs
        // refresh. The index i must follow the order of kDias as well as that of the labels.
        connect(chip, &QPushButton::clicked, this, [this, i] { c_.setPreset(i); });
        chips_ << chip;
    }
    col->addWidget(chipRow(chips_));

    // inicio is captured by value in each callback, since they run long after this lambda has
    // returned.
    auto field = [this](bool inicio) {
        DateTimeFieldWidget::Options o;
        o.label = inicio ? QStringLiteral("Inicial") : QStringLiteral("Final");
        o.picker = [this, inicio](QWidget*, std::optional<QDateTime>) { return pick(inicio); };
        // Straight to the store: the highlighted chip stays as it is.
        o.onReset = [this, inicio] {
            if (inicio) c_.dataHoraInicial = std::nullopt;
            else c_.dataHoraFinal = std::nullopt;
        };
        // Ignores the value handed in and compares both stored ends, so the two fields report the
        // same conflict, each in its own words.
        o.validator = [this, inicio](const std::optional<QDateTime>&) -> std::optional<QString> {
            if (!fimAntesDoInicio(c_)) return std::nullopt;
            return inicio ? QStringLiteral("Data inicial maior que a data final.")
                          : QStringLiteral("Data final menor que a data inicial.");
        };
        return new DateTimeFieldWidget(std::move(o));
    };
    inicial_ = field(true);
    fim_ = field(false);
    col->addWidget(inicial_);
    col->addWidget(fim_);

    // The tuple lists what triggers a refresh; a controller value left out of it would change
    // without the controls following. Set up after the fields exist, because refresh writes to
    // them.
    watch_.reset(new Watch{Reaction<Periodo>(
        [this] { return Periodo(c_.dataHoraInicial(), c_.dataHoraFinal(), c_.periodoSelecionado()); },
        [this](const Periodo&) { refresh(); })});
    // Shows what the controller already holds, without waiting for a change.
    refresh();
}

FiltroPeriodoWidget::~FiltroPeriodoWidget() = default;

void FiltroPeriodoWidget::refresh()
{
    const std::optional<int>& selecionado = c_.periodoSelecionado.peek();
    // An absent preset or kPersonalizado (6) equals no index from 0 to 5, so no chip is lit.
    for (int i = 0; i < chips_.size(); ++i) chips_[i]->setHighlighted(selecionado && *selecionado == i);
    inicial_->setValue(c_.dataHoraInicial.peek());
    fim_->setValue(c_.dataHoraFinal.peek());
}

QCoro::Task<std::optional<QDateTime>> FiltroPeriodoWidget::pick(bool inicio)
{
    // The widget may be destroyed while a picker is open, so self is tested after each co_await
    // before any member is used.
    QPointer<FiltroPeriodoWidget> self(this);
    const QDateTime agora = c_.agora();
    // Copied before the first suspension, so it can still be returned once the widget is gone.
    const std::optional<QDateTime> atual = inicio ? c_.dataHoraInicial.peek() : c_.dataHoraFinal.peek();
    const QDate inicial = atual ? atual->date() : agora.date();
    const QDate primeiro(1900, 1, 1);
    const QDate ultimo(2100, 1, 1);
    const QDate hoje = agora.date();
    // A local copy keeps the callable, and whatever it captured, alive in the coroutine frame even
    // if the widget and its pickers_ are destroyed during the wait.
    const auto datePicker = pickers_.date;
    const std::optional<QDate> data = co_await datePicker(this, inicial, primeiro, ultimo, hoje);
    if (!self) co_return atual;
    if (!data) co_return atual;
    DateTimeFieldWidget* campo = inicio ? inicial_ : fim_;
    const std::optional<QDateTime> mostrado = campo->value();
    // The time picker opens at the time the field shows, or at the clock's time when the field is
    // empty, cut to whole minutes.
    const QTime hora = mostrado ? mostrado->time() : agora.time();
    const QTime inicialHora(hora.hour(), hora.minute());
    const auto timePicker = pickers_.time;
    const std::optional<QTime> escolhida = co_await timePicker(this, inicialHora);
    if (!self) co_return atual;
    // Dismissing the time picker does not cancel the edit, unlike dismissing the date picker: the
    // chosen date is kept with 00:00 for the start or 23:59 for the end.
    const QTime t = escolhida.value_or(inicio ? QTime(0, 0) : QTime(23, 59));
    // The end takes second 59 so that its last minute is included: today at 23:59 becomes
    // 23:59:59, which the controller recognises as the end of today.
    const QDateTime novo(*data, QTime(t.hour(), t.minute(), inicio ? 0 : 59));
    if (inicio) c_.setDataHoraInicial(novo);
    else c_.setDataHoraFinal(novo);
    co_return novo;
}
