/*
 * Checks report filters from the inside out: the stores behind them, the controls that edit those
 * stores, the panel that validates and applies them, and a demo report that uses the panel beside
 * its list or in a drawer. Time is injected through a fixed clock and date choices through queued
 * pickers, so results do not depend on the day of the run. Control tests act on a widget and read
 * its store, or the reverse, which covers both directions of the binding. The last tests cover
 * fiscal code pages, which filter a list and return the chosen record or none.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>

#include "component_test.h"
#include "demo_relatorio.h"
#include "modules/administrativo/fiscal/components/fiscal_search_widgets.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/filtros/date_time_field_widget.h"
#include "shared/components/filtros/filtro_chip.h"
#include "shared/components/filtros/filtro_intervalo_data_hora_controller.h"
#include "shared/components/filtros/filtro_opcoes_controllers.h"
#include "shared/components/filtros/filtro_periodo_controller.h"
#include "shared/components/filtros/filtro_periodo_widget.h"
#include "shared/components/filtros/filtro_widgets.h"
#include "shared/components/filtros/filtros_widget.h"
#include "shared/components/form/date_time_form_field_widget.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/form/numeric_up_down_form_field_widget.h"
#include "shared/components/widgets/button_widget.h"
#include "shared/components/widgets/drop_down_button_widget.h"
#include "shared/stores/observable.h"

namespace filtros_test {

// Parts left out are zero, so at(2026, 12, 14) is midnight at the start of that day, in local
// time.
QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
}

// A clock that stands still. The time is captured by value, so the clock stays valid after the
// caller's variable is gone.
FiltroPeriodoController::Clock fixo(QDateTime agora)
{
    return [agora] { return agora; };
}

// Pickers that answer what the test queued, and count how often they were asked.
struct PickersFalsos {
    // A queued nullopt stands for a cancelled picker. An empty queue gives the same answer, so a
    // test that queues too little sees a cancellation and not a crash.
    std::vector<std::optional<QDate>> datas;
    std::vector<std::optional<QTime>> horas;
    // Keeps the time each time picker was opened with, so that a test can check what the user
    // would have seen first.
    std::vector<QTime> horasIniciais;
    int datasPedidas = 0;
    // Both functions hold this object's address, so they may be called only while it lives.
    FiltroPeriodoPickers pickers()
    {
        FiltroPeriodoPickers p;
        p.date = [this](QWidget*, QDate, QDate, QDate, QDate) -> QCoro::Task<std::optional<QDate>> {
            // Counted before the answer is chosen, so a cancelled request counts too.
            ++datasPedidas;
            std::optional<QDate> d = datas.empty() ? std::nullopt : datas.front();
            if (!datas.empty()) datas.erase(datas.begin());
            co_return d;
        };
        p.time = [this](QWidget*, QTime inicial) -> QCoro::Task<std::optional<QTime>> {
            horasIniciais.push_back(inicial);
            std::optional<QTime> t = horas.empty() ? std::nullopt : horas.front();
            if (!horas.empty()) horas.erase(horas.begin());
            co_return t;
        };
        return p;
    }
};

// The sales are placed at the edges the demo tests need: one on 1 December, outside the seven days
// before the 14th; one with the other status code, 3; and one at 23:59:59.400, past an end given
// in whole seconds.
std::vector<DemoVenda> vendasDeExemplo()
{
    return {DemoVenda::em(at(2026, 12, 1, 10), 2, 50),         DemoVenda::em(at(2026, 12, 13, 9), 2, 20),
            DemoVenda::em(at(2026, 12, 14, 8, 30), 3, 99),     DemoVenda::em(at(2026, 12, 14, 12), 2, 10),
            DemoVenda::em(at(2026, 12, 14, 23, 59, 59, 400), 2, 30)};
}

}  // namespace filtros_test

using namespace filtros_test;

// ---- period store ----

TEST(FiltroPeriodoControllerTest, PresetsRunFromTodaysStartMinusWholeDaysToTodaysEnd)
{
    struct Case {
        QDateTime agora;
        int preset;
        QDateTime inicio;
    };
    // The presets 0 to 5 go back 0, 7, 30, 90, 180 and 360 days from today. They count days and
    // not calendar months: from 31 March, preset 2 starts on 1 March. The last case shows seven
    // days crossing into the previous year, from 1 January to 25 December.
    const Case cases[] = {
        {at(2026, 12, 14, 10), 0, at(2026, 12, 14)},  {at(2026, 12, 14, 10), 1, at(2026, 12, 7)},
        {at(2026, 12, 14, 10), 2, at(2026, 11, 14)},  {at(2026, 12, 14, 10), 3, at(2026, 9, 15)},
        {at(2026, 12, 14, 10), 4, at(2026, 6, 17)},   {at(2026, 12, 14, 10), 5, at(2025, 12, 19)},
        {at(2026, 3, 31, 0, 0, 1), 2, at(2026, 3, 1)}, {at(2026, 1, 1, 23, 59, 59), 1, at(2025, 12, 25)},
    };
    for (const Case& c : cases) {
        FiltroPeriodoController p(fixo(c.agora));
        p.setPreset(c.preset);
        EXPECT_EQ(p.dataHoraInicial.peek(), c.inicio) << c.preset;
        // Whatever the time of the clock, the end is the last whole second of its day.
        EXPECT_EQ(p.dataHoraFinal.peek(), QDateTime(c.agora.date(), QTime(23, 59, 59))) << c.preset;
        EXPECT_EQ(p.periodoSelecionado.peek(), c.preset);
    }
}

// A preset is looked for when the end lies in today's last minute. The value 6 means that both
// ends match none, and nullopt that nothing was set yet. With an end on another day the current
// choice is kept, even if the dates no longer fit it; removing the end gives 6.
TEST(FiltroPeriodoControllerTest, EditsRecogniseAPresetOnlyWithTodaysEnd)
{
    const QDateTime agora = at(2026, 12, 14, 15);
    const QDateTime fim = at(2026, 12, 14, 23, 59, 59);
    struct Step {
        const char* what;
        std::function<void(FiltroPeriodoController&)> run;
        std::optional<int> expected;
    };
    using P = FiltroPeriodoController;
    // Steps of one sequence share a controller, so each expectation depends on the steps before
    // it. In the second sequence today's end alone gives 6, a start of 15 September is 90 days
    // back and gives 3, and moving that start by one minute gives 6 again. In the last one,
    // assigning the field directly skips the recognition that setDataHoraInicial runs, so the chip
    // stays at 0 until the action is called.
    const std::vector<std::vector<Step>> sequences = {
        {{"new", [](P&) {}, std::nullopt}},
        {{"end first", [&](P& p) { p.setDataHoraFinal(fim); }, 6},
         {"start 90 days back", [&](P& p) { p.setDataHoraInicial(at(2026, 9, 15)); }, 3},
         {"another start", [&](P& p) { p.setDataHoraInicial(at(2026, 9, 15, 0, 1)); }, 6}},
        {{"start", [&](P& p) { p.setDataHoraInicial(at(2026, 12, 7)); }, 6},
         {"end at 23:59:00 counts", [&](P& p) { p.setDataHoraFinal(at(2026, 12, 14, 23, 59)); }, 1}},
        {{"7D", [](P& p) { p.set7D(); }, 1},
         {"end yesterday keeps it", [&](P& p) { p.setDataHoraFinal(at(2026, 12, 13, 23, 59, 59)); }, 1},
         {"start change keeps it", [&](P& p) { p.setDataHoraInicial(at(2026, 1, 1)); }, 1},
         {"absent end", [&](P& p) { p.setDataHoraFinal(std::nullopt); }, 6}},
        {{"Hoje", [](P& p) { p.setHoje(); }, 0},
         {"clear start directly keeps the chip", [](P& p) { p.dataHoraInicial = std::nullopt; }, 0},
         {"then an absent start through the action", [](P& p) { p.setDataHoraInicial(std::nullopt); }, 6}},
    };
    for (const auto& seq : sequences) {
        // A fresh controller for each sequence, so no choice carries over from the one before.
        FiltroPeriodoController p(fixo(agora));
        for (const Step& s : seq) {
            s.run(p);
            EXPECT_EQ(p.periodoSelecionado.peek(), s.expected) << s.what;
        }
    }
}

// Filtering by "not after the stored end" would lose a sale at 23:59:59.400, because the stored
// end is 23:59:59. The exclusive end is the start of the next day, to be compared with "before".
// Without a period there is no end, so check for nullopt before dereferencing it.
TEST(FiltroPeriodoControllerTest, TheExclusiveEndKeepsTheLastSecondsMilliseconds)
{
    FiltroPeriodoController p(fixo(at(2026, 12, 14, 9)));
    EXPECT_EQ(p.fimExclusivo(), std::nullopt);
    p.setHoje();
    const QDateTime venda = at(2026, 12, 14, 23, 59, 59, 400);
    EXPECT_GT(venda, *p.dataHoraFinal.peek());  // the stored end is whole seconds
    EXPECT_LT(venda, *p.fimExclusivo());
    EXPECT_EQ(*p.fimExclusivo(), at(2026, 12, 15));
}

// ---- interval, sort and choice stores ----

TEST(FiltroIntervaloDataHoraControllerTest, EachKindResetsBothEndsAndNamesItsValues)
{
    FiltroIntervaloDataHoraController c;
    EXPECT_EQ(c.tipoIntervalo.peek(), 0);
    EXPECT_EQ(c.intervaloInicial.peek(), 0);
    EXPECT_EQ(c.intervaloFinal.peek(), 23);
    struct Case {
        int tipo, primeiro, ultimo;
        QString textoPrimeiro, textoUltimo;
    };
    // Kind 0, which is also the initial one, comes last, so going back to it is tested as a real
    // change.
    const Case cases[] = {
        {2, 0, 6, QStringLiteral("Domingo"), QStringLiteral("Sábado")},
        {3, 1, 12, QStringLiteral("Janeiro"), QStringLiteral("Dezembro")},
        {1, 1, 31, QStringLiteral("dia 1"), QStringLiteral("dia 31")},
        {0, 0, 23, QStringLiteral("0 horas"), QStringLiteral("23 horas")},
    };
    for (const Case& k : cases) {
        // Ends that also exist in the next kind are reset all the same.
        c.setIntervaloInicial(3);
        c.setIntervaloFinal(5);
        c.setTipoIntervalo(k.tipo);
        EXPECT_EQ(c.intervaloInicial.peek(), k.primeiro);
        EXPECT_EQ(c.intervaloFinal.peek(), k.ultimo);
        // The list covers the range with both ends included: weekdays 0 to 6 give 6 - 0 + 1 = 7
        // entries, hours 0 to 23 give 24. The cast avoids comparing signed with unsigned.
        EXPECT_EQ(int(c.intervalo.peek().size()), k.ultimo - k.primeiro + 1);
        EXPECT_EQ(c.getDescricaoIntervalo(k.primeiro), k.textoPrimeiro);
        EXPECT_EQ(c.getDescricaoIntervalo(k.ultimo), k.textoUltimo);
    }
    // The unit is appended unchanged, so there is no singular form for 1.
    EXPECT_EQ(c.getDescricaoIntervalo(1), QStringLiteral("1 horas"));
    // An unknown kind is accepted without an error. It leaves no values to choose from, and
    // descriptions become empty.
    c.setTipoIntervalo(7);
    EXPECT_TRUE(c.intervalo.peek().empty());
    EXPECT_EQ(c.getDescricaoIntervalo(1), QString());
}

// The selection is a plain list in order of ticking, not a set. Starting from {3}, ticking 2, 3
// and 1 gives {3, 2, 3, 1}, and one untick of 3 removes both copies, leaving {2, 1}. Code that
// reads the list must cope with duplicates.
TEST(FiltroVariasOpcoesControllerTest, AppendsWithoutLookingAndUntickingRemovesEveryCopy)
{
    FiltroVariasOpcoesController c({{"Ativa", 2}, {"Cancelada", 3}, {"Qualquer", 1}}, {3});
    c.setItemSelecionado(true, 2);
    c.setItemSelecionado(true, 3);
    c.setItemSelecionado(true, 1);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(c.itensSelecionados.items(), (std::vector<int>{3, 2, 3, 1}));
    c.setItemSelecionado(false, 3);
    EXPECT_EQ(c.itensSelecionados.items(), (std::vector<int>{2, 1}));
    c.setItemSelecionado(false, 2);
    c.setItemSelecionado(false, 1);
    EXPECT_TRUE(c.itensSelecionados.items().empty());
}

// ---- controls ----

class FiltrosControlsTest : public ComponentTest {};

TEST_F(FiltrosControlsTest, ChipsFindTheChoiceByValueAndShareOneLook)
{
    // The initial choice 1 is a value, not a position: it belongs to "Qualquer", the fourth chip.
    // Read as an index it would mark "Cancelada" instead.
    FiltroOpcoesChipController c({{"Ativa", 2}, {"Cancelada", 3}, {"Nota não vinculada", 4}, {"Qualquer", 1}}, 1);
    auto* w = new FiltroOpcoesChipWidget(c, QString(), &host);
    EXPECT_NE(findIn<QLabel>(w, QString()), nullptr);
    bool custo = false;
    // With an empty title the widget falls back to the label "Custo".
    for (QLabel* l : w->findChildren<QLabel*>()) custo = custo || l->text() == QStringLiteral("Custo");
    EXPECT_TRUE(custo);
    std::vector<bool> marcados;
    for (FiltroChip* chip : w->chips()) marcados.push_back(chip->highlighted());
    EXPECT_EQ(marcados, (std::vector<bool>{false, false, false, true}));
    const CustomizacaoApp& tema = AppTheme::current();
    // fromRgba keeps the alpha channel of the theme colour, which the QColor constructor taking a
    // QRgb would drop.
    EXPECT_EQ(w->chips()[3]->background(), QColor::fromRgba(tema.secondaryColor));
    EXPECT_EQ(w->chips()[3]->labelColor(), QColor::fromRgba(tema.fontInSecondaryColor));
    EXPECT_EQ(w->chips()[0]->background(), QColor(0xF0, 0xF1, 0xF5));
    EXPECT_EQ(w->chips()[0]->labelColor(), QColor::fromRgba(tema.fontColor));
    // Pressing the chosen chip keeps it: there is no empty choice.
    w->chips()[3]->click();
    EXPECT_EQ(c.itemSelecionado.peek(), 1);
    w->chips()[1]->click();
    EXPECT_EQ(c.itemSelecionado.peek(), 3);
    EXPECT_TRUE(w->chips()[1]->highlighted());
    EXPECT_FALSE(w->chips()[3]->highlighted());
}

TEST_F(FiltrosControlsTest, SortMenuAndManyChoiceChipsEditTheirStores)
{
    FiltroOrdenacaoController ord({{"Nome", 0}, {"Valor", 1}}, 1);
    auto* o = new FiltroOrdenacaoWidget(ord, &host);
    EXPECT_TRUE(o->direcao()->text().startsWith(QStringLiteral("A-Z")));
    EXPECT_TRUE(o->chips()[1]->highlighted());
    // Triggering the second action directly changes the direction without opening the menu, which
    // would block the test until it closed.
    o->direcao()->menu()->actions().at(1)->trigger();
    EXPECT_FALSE(ord.ascendente.peek());
    EXPECT_TRUE(o->direcao()->text().startsWith(QStringLiteral("Z-A")));
    o->chips()[0]->click();
    EXPECT_EQ(ord.itemSelecionado.peek(), 0);

    FiltroVariasOpcoesController st({{"Ativa", 2}, {"Cancelada", 3}}, {2});
    auto* v = new FiltroVariasOpcoesChipWidget(st, QStringLiteral("Status"), &host);
    EXPECT_TRUE(v->chips()[0]->isChecked());
    // The second chip is added before the first is removed, so the list goes from {2} to {2, 3}
    // and ends as {3}.
    v->chips()[1]->click();
    v->chips()[0]->click();
    EXPECT_EQ(st.itensSelecionados.items(), (std::vector<int>{3}));
    EXPECT_FALSE(v->chips()[0]->highlighted());
    EXPECT_TRUE(v->chips()[1]->highlighted());
    // The tick in the text shows the choice without relying on colour alone.
    EXPECT_TRUE(v->chips()[1]->text().startsWith(QStringLiteral("✓")));
}

TEST_F(FiltrosControlsTest, NumericShowsZeroWhileAbsentAndIntervalKindShowsItsEndsAtOnce)
{
    FiltroNumericoController n;
    auto* w = new FiltroNumericoWidget(n, QStringLiteral("Série"), 0, 999, 1, 0, &host);
    // The field shows 0 although the store holds no value, so the shown text cannot tell "absent"
    // from "zero"; ask the store.
    EXPECT_EQ(w->field()->edit()->text(), QStringLiteral("0"));
    EXPECT_EQ(n.valor.peek(), std::nullopt);
    // The first step counts from the shown 0, so an absent value becomes 1.
    w->field()->increaseButton()->click();
    EXPECT_EQ(n.valor.peek(), 1.0);
    // Now the other direction: a change in the store must reach the field.
    n.setValor(998);
    EXPECT_EQ(w->field()->edit()->text(), QStringLiteral("998"));

    FiltroIntervaloDataHoraController c;
    auto* i = new FiltroIntervaloDataHoraWidget(c, &host);
    EXPECT_EQ(i->inicial()->currentText(), QStringLiteral("0 horas"));
    EXPECT_EQ(i->finalField()->currentText(), QStringLiteral("23 horas"));
    EXPECT_TRUE(i->chips()[0]->highlighted());
    i->chips()[2]->click();
    EXPECT_EQ(i->inicial()->currentText(), QStringLiteral("Domingo"));
    EXPECT_EQ(i->finalField()->currentText(), QStringLiteral("Sábado"));
    EXPECT_EQ(i->inicial()->combo()->count(), 7);
    // A start after the end is taken as it is.
    i->inicial()->combo()->setCurrentIndex(5);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the signal
    // is sent by hand to make the widget store the value.
    emit i->inicial()->combo()->activated(5);
    i->finalField()->combo()->setCurrentIndex(1);
    emit i->finalField()->combo()->activated(1);
    // The ends are stored as chosen, 5 and 1, neither swapped nor rejected. Whoever uses the
    // interval must expect a start after the end.
    EXPECT_EQ(c.intervaloInicial.peek(), 5);
    EXPECT_EQ(c.intervaloFinal.peek(), 1);
}

// ---- date-time field and period pair ----

TEST_F(FiltrosControlsTest, DateTimeFieldOpensItsPickerOncePerFocusGain)
{
    auto* before = new QLineEdit(&host);
    // Holds the picker open until the test opens the gate, so the state in between can be
    // examined.
    Gate* gate = new Gate;
    gate->setParent(&host);
    int opened = 0;
    std::optional<QDateTime> answer = at(2026, 5, 4, 13, 7);
    DateTimeFieldWidget::Options o;
    o.label = QStringLiteral("Quando");
    // The coroutine refers to locals of this test, so it has to finish before the test returns;
    // opening the gate below lets it.
    o.picker = [&](QWidget*, std::optional<QDateTime>) -> QCoro::Task<std::optional<QDateTime>> {
        ++opened;
        co_await gate->wait();
        co_return answer;
    };
    auto* f = new DateTimeFieldWidget(std::move(o), &host);
    before->move(0, 0);
    f->move(0, 60);
    f->resize(300, 90);
    before->show();
    f->show();
    // Focus starts elsewhere, so that Tab gives the date field a genuine gain of focus, which is
    // what opens the picker.
    before->setFocus();
    settle();
    EXPECT_FALSE(f->resetButton()->isVisible());
    QTest::keyClick(before, Qt::Key_Tab);
    settle();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(f->pickerOpen());
    // Focus changes while it is open open nothing more.
    before->setFocus();
    f->edit()->setFocus();
    QTest::keyClick(f->edit(), Qt::Key_Space);
    settle();
    EXPECT_EQ(opened, 1);
    gate->open();
    settle();
    EXPECT_FALSE(f->pickerOpen());
    // The field's format stops at minutes, so seconds would not show here.
    EXPECT_EQ(f->edit()->text(), QStringLiteral("04/05/2026 13:07"));
    EXPECT_TRUE(f->edit()->hasFocus());
    EXPECT_EQ(opened, 1);  // the focus came back without a new picker
    // isVisibleTo asks whether the button would be visible if its field were, regardless of
    // whether the host window is on screen.
    EXPECT_TRUE(f->resetButton()->isVisibleTo(f));

    // An impossible date such as 31 February is refused and not moved on to March. An empty text
    // also gives no value, and formatting no value gives an empty text.
    EXPECT_EQ(DateTimeFieldWidget::tryParse(QStringLiteral("31/02/2026 10:00"), QStringLiteral("dd/MM/yyyy HH:mm")), std::nullopt);
    EXPECT_EQ(DateTimeFieldWidget::tryParse(QString(), QStringLiteral("dd/MM/yyyy HH:mm")), std::nullopt);
    EXPECT_EQ(DateTimeFieldWidget::tryFormat(std::nullopt, QStringLiteral("dd/MM/yyyy")), QString());
    EXPECT_EQ(DateTimeFieldWidget::combine(QDate(2026, 1, 2), {3, 4, 5}), at(2026, 1, 2, 3, 4, 5));
}

TEST_F(FiltrosControlsTest, DateTimeFieldCancelEmptiesResetAndSuffixRules)
{
    DateTimeFieldWidget::Options o;
    o.label = QStringLiteral("Quando");
    // This picker cancels at once. For the plain date-time field a cancellation means "no value",
    // so the 08:00 set below is lost as soon as the field gains focus.
    o.picker = [](QWidget*, std::optional<QDateTime>) -> QCoro::Task<std::optional<QDateTime>> { co_return std::nullopt; };
    auto* f = new DateTimeFieldWidget(std::move(o), &host);
    f->resize(300, 90);
    f->show();
    f->setValue(at(2026, 1, 1, 8));
    EXPECT_TRUE(f->resetButton()->isVisibleTo(f));
    f->edit()->setFocus();
    settle();
    EXPECT_EQ(f->value(), std::nullopt);
    EXPECT_EQ(f->edit()->text(), QString());
    EXPECT_TRUE(f->resetButton()->isVisibleTo(f));  // focus alone shows it
    f->setValue(at(2026, 1, 1, 8));
    f->reset();
    EXPECT_EQ(f->edit()->text(), QString());

    DateTimeFieldWidget::Options s;
    s.label = QStringLiteral("Com sufixo");
    // A suffix icon of the caller's own takes the place of the reset button. resetButton() is then
    // null even when a value is set, so callers must check it.
    s.suffixIcon = QIcon(QPixmap(8, 8));
    auto* g = new DateTimeFieldWidget(std::move(s), &host);
    g->setValue(at(2026, 1, 1));
    EXPECT_EQ(g->resetButton(), nullptr);
}

// The start is checked before the end and at first knows no end to compare with. With 10 March and
// 9 March the first pass therefore faults the end alone, and the second pass faults both. After
// the end is corrected to 10 March one pass is enough, and equal dates are valid.
TEST_F(FiltrosControlsTest, PeriodoWidgetValidatesTheStartBeforeAnyEndIsKnown)
{
    FormGroup form;
    std::optional<QDate> salvoInicio, salvoFim;
    auto* p = new PeriodoWidget([&](std::optional<QDate> d) { salvoInicio = d; },
                                [&](std::optional<QDate> d) { salvoFim = d; }, &host);
    p->addTo(form);
    EXPECT_EQ(p->inicialField()->labelText(), QStringLiteral("* Inicial"));
    EXPECT_FALSE(form.validate());
    EXPECT_EQ(p->inicialField()->errorText(), QStringLiteral("Campo obrigatório"));
    p->inicialField()->updateDate(QDate(2026, 3, 10));
    p->finalField()->updateDate(QDate(2026, 3, 9));
    EXPECT_FALSE(form.validate());
    EXPECT_EQ(p->inicialField()->errorText(), std::nullopt);
    EXPECT_EQ(p->finalField()->errorText(), QStringLiteral("Data final menor que data inicial."));
    // Now that an end is known the start complains too.
    EXPECT_FALSE(form.validate());
    EXPECT_EQ(p->inicialField()->errorText(), QStringLiteral("Data inicial maior que data final."));
    // Corrected, the very next check passes: the start is compared with the end as it is now.
    p->finalField()->updateDate(QDate(2026, 3, 10));
    EXPECT_TRUE(form.validate());
    // Saving is what calls the two callbacks; until then both saved dates are empty.
    form.save();
    EXPECT_EQ(salvoInicio, QDate(2026, 3, 10));
    EXPECT_EQ(salvoFim, QDate(2026, 3, 10));
}

// Unlike the plain date-time field, the period keeps its value when the date picker is cancelled.
// A date with a cancelled time is still taken and completed: midnight for the start, 23:59:59 for
// the end.
TEST_F(FiltrosControlsTest, PeriodPickersKeepTheStartOnCancelAndCompleteTheTime)
{
    FiltroPeriodoController c(fixo(at(2026, 12, 14, 16, 45)));
    PickersFalsos falsos;
    auto* w = new FiltroPeriodoWidget(c, falsos.pickers(), &host);
    w->resize(320, 300);
    w->show();
    c.set7D();
    EXPECT_TRUE(w->chips()[1]->highlighted());
    EXPECT_EQ(w->inicialField()->edit()->text(), QStringLiteral("07/12/2026 00:00"));

    struct Case {
        bool inicio;
        std::optional<QDate> data;
        std::optional<QTime> hora;
        std::optional<QDateTime> inicial, final;
    };
    // The cases build on one another, so each one lists both ends. An end picked as 09:15 becomes
    // 09:15:59 and so covers its whole minute, while a start picked as 14:30 stays at 14:30:00.
    const Case cases[] = {
        // A cancelled date changes nothing.
        {true, std::nullopt, std::nullopt, at(2026, 12, 7), at(2026, 12, 14, 23, 59, 59)},
        // A cancelled time gives the start of the day, or the end's last second.
        {true, QDate(2026, 12, 1), std::nullopt, at(2026, 12, 1), at(2026, 12, 14, 23, 59, 59)},
        {false, QDate(2026, 12, 10), std::nullopt, at(2026, 12, 1), at(2026, 12, 10, 23, 59, 59)},
        {true, QDate(2026, 12, 2), QTime(14, 30), at(2026, 12, 2, 14, 30), at(2026, 12, 10, 23, 59, 59)},
        {false, QDate(2026, 12, 3), QTime(9, 15), at(2026, 12, 2, 14, 30), at(2026, 12, 3, 9, 15, 59)},
    };
    QWidget* outro = new QLineEdit(&host);
    outro->move(400, 0);
    outro->show();
    for (const Case& k : cases) {
        // The queues are replaced, not extended. In the first case the date is cancelled and its
        // queued time may be left over; it must not reach the next case.
        falsos.datas = {k.data};
        falsos.horas = {k.hora};
        // The picker opens on a gain of focus, so focus has to leave the field before the next
        // case can open it again.
        outro->setFocus();
        settle();
        (k.inicio ? w->inicialField() : w->finalField())->edit()->setFocus();
        settle();
        EXPECT_EQ(c.dataHoraInicial.peek(), k.inicial);
        EXPECT_EQ(c.dataHoraFinal.peek(), k.final);
    }
    // One date request per case; a focus that returns when a picker closes must not count as
    // another.
    EXPECT_EQ(falsos.datasPedidas, 5);
    // The time picker opens on the shown time, or now when the field was empty.
    EXPECT_EQ(falsos.horasIniciais.front(), QTime(0, 0));
    // A start that is no preset's with today's end left the chips at the second case.
    EXPECT_EQ(c.periodoSelecionado.peek(), 6);
    for (FiltroChip* chip : w->chips()) EXPECT_FALSE(chip->highlighted());

    // The clear icon empties the value straight away and keeps the chip.
    c.set7D();
    EXPECT_TRUE(w->chips()[1]->highlighted());
    w->inicialField()->resetButton()->click();
    EXPECT_EQ(c.dataHoraInicial.peek(), std::nullopt);
    EXPECT_EQ(c.periodoSelecionado.peek(), 1);
    EXPECT_EQ(w->inicialField()->edit()->text(), QString());
    // Still five: clearing through the icon must not open a picker.
    EXPECT_EQ(falsos.datasPedidas, 5);
}

TEST_F(FiltrosControlsTest, TheTimeDialogTakesHourAndMinuteByKeyboard)
{
    // The dialog must work by keyboard in a small window and in a large one.
    for (QSize size : {QSize(400, 480), QSize(1280, 720)}) {
        host.resize(size);
        auto hora = startTask(TimePicker::pick(&host, QTime(9, 30)));
        ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
        auto* h = top()->findChild<QSpinBox*>(QStringLiteral("Hora"));
        auto* m = top()->findChild<QSpinBox*>(QStringLiteral("Minuto"));
        // Typing before the hour box has focus would lose digits, so the test waits for it. The
        // digits then have to replace the 9 shown there.
        ASSERT_TRUE(waitUntil([&] { return h->hasFocus(); }));
        EXPECT_EQ(m->value(), 30);
        QTest::keyClicks(h, QStringLiteral("14"));
        QTest::keyClick(h, Qt::Key_Tab);
        ASSERT_TRUE(m->hasFocus());
        QTest::keyClicks(m, QStringLiteral("05"));
        settle();
        shot(&host, QStringLiteral("time_picker_%1").arg(size.width()));
        QTest::keyClick(m, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return hora->done; }));
        // Two levels of optional: the outer one says that the task gave a result, the inner one
        // that a time was chosen. A cancelled dialog has the outer and lacks the inner, as checked
        // at the end.
        ASSERT_TRUE(hora->value && *hora->value);
        EXPECT_EQ(**hora->value, QTime(14, 5));
    }
    auto cancelado = startTask(TimePicker::pick(&host, QTime(9, 30)));
    ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
    QTest::keyClick(top(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return cancelado->done; }));
    EXPECT_FALSE(*cancelado->value);
}

// ---- the panel ----

class FiltrosWidgetTest : public ComponentTest {};

// The panel applies its filters only when its fields validate. An inverted period marks both
// fields and leaves the callback uncalled.
TEST_F(FiltrosWidgetTest, AnInvertedPeriodBlocksFiltrarUntilCorrected)
{
    FiltroPeriodoController c(fixo(at(2026, 12, 14, 9)));
    int aplicado = 0;
    auto* panel = new FiltrosWidget({new FiltroPeriodoWidget(c, PickersFalsos().pickers())}, [&] { ++aplicado; },
                                    Qt::Horizontal, {}, &host);
    panel->resize(320, 600);
    panel->show();
    EXPECT_EQ(panel->closeButton(), nullptr);
    auto* periodo = panel->findChild<FiltroPeriodoWidget*>();
    // The ends differ by a single second, in the wrong order, so the comparison has to include
    // seconds, which the fields' format leaves out.
    c.setDataHoraInicial(at(2026, 12, 10, 8, 0, 1));
    c.setDataHoraFinal(at(2026, 12, 10, 8, 0, 0));
    panel->filtrarButton()->click();
    EXPECT_EQ(aplicado, 0);
    EXPECT_EQ(periodo->inicialField()->errorText(), QStringLiteral("Data inicial maior que a data final."));
    EXPECT_EQ(periodo->finalField()->errorText(), QStringLiteral("Data final menor que a data inicial."));
    shot(panel, QStringLiteral("filtros_periodo_invertido"));
    // Equal is valid; with automatic validation on, both messages go at the change.
    c.setDataHoraFinal(at(2026, 12, 10, 8, 0, 1));
    // Sent by hand to stand for an edit of the end field. Only the end has changed, yet the
    // message on the start must go as well, so both fields have to be checked again.
    emit periodo->finalField()->changed();
    EXPECT_EQ(periodo->inicialField()->errorText(), std::nullopt);
    EXPECT_EQ(periodo->finalField()->errorText(), std::nullopt);
    panel->filtrarButton()->click();
    EXPECT_EQ(aplicado, 1);
}

TEST_F(FiltrosWidgetTest, DisabledEmptyAndFailingPanels)
{
    int aplicado = 0;
    FiltrosWidget::Options off;
    off.filtrarButtonEnabled = false;
    auto* desligado = new FiltrosWidget({}, [&] { ++aplicado; }, Qt::Vertical, off, &host);
    EXPECT_EQ(desligado->filtrarButton()->buttonStyle(), ButtonDefaultStyle::disabled);
    desligado->filtrarButton()->click();
    // Calling filtrar directly must be blocked too: the option guards the action itself and not
    // just the button.
    desligado->filtrar();
    EXPECT_EQ(aplicado, 0);
    // The vertical panel has a close button, whereas the horizontal one in the test before has
    // none, so callers must be ready for null.
    EXPECT_NE(desligado->closeButton(), nullptr);

    // Without filters there is nothing to validate, so the callback runs straight away.
    auto* vazio = new FiltrosWidget({}, [&] { ++aplicado; }, Qt::Horizontal, {}, &host);
    EXPECT_EQ(vazio->filtrarButton()->buttonStyle(), ButtonDefaultStyle::primary);
    vazio->filtrarButton()->click();
    EXPECT_EQ(aplicado, 1);

    // An exception from the callback must end inside the panel and appear as an error dialog with
    // its text, since Qt does not support exceptions passing through its event handling.
    auto* falha = new FiltrosWidget({}, [] { throw AppException(QStringLiteral("Consulta recusada")); }, Qt::Horizontal,
                                    {}, &host);
    falha->filtrarButton()->click();
    ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
    EXPECT_NE(qobject_cast<ErrorDialog*>(top()), nullptr);
    bool texto = false;
    for (QLabel* l : top()->findChildren<QLabel*>()) texto = texto || l->text().contains(QStringLiteral("Consulta recusada"));
    EXPECT_TRUE(texto);
}

// ---- the demo report ----

class DemoRelatorioTest : public ComponentTest {
protected:
    DemoRelatorioPage* abrir(QSize size)
    {
        // Sized before the page is built, because the width decides between a panel beside the
        // list and a drawer.
        host.resize(size);
        page = new DemoRelatorioPage(vendasDeExemplo(), fixo(at(2026, 12, 14, 18)), falsos.pickers(), &host);
        page->setGeometry(host.rect());
        page->show();
        host.activateWindow();
        // Key and focus tests need an active window. A function that returns a value cannot use
        // ASSERT, so a failure here is recorded and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&host));
        settle();
        return page;
    }
    // A member and not a local of abrir, because the pickers given to the page point back to it
    // for the whole test.
    PickersFalsos falsos;
    DemoRelatorioPage* page = nullptr;
};

TEST_F(DemoRelatorioTest, LargeScreenKeepsThePanelBesideTheListAfterApplying)
{
    abrir({1280, 720});
    ASSERT_NE(page->host()->sidePanel(), nullptr);
    EXPECT_FALSE(page->host()->filterAction()->isVisible());
    FiltrosWidget* panel = page->host()->sidePanel();
    panel->filtrarButton()->click();
    settle();
    // "Hoje", active only: the sale stamped 23:59:59.400 is in.
    EXPECT_EQ(page->model().rowCount(), 2);
    EXPECT_TRUE(page->model().data(page->model().index(1), Qt::DisplayRole).toString().startsWith(QStringLiteral("14/12/2026 23:59:59")));
    EXPECT_TRUE(page->host()->sidePanel()->isVisible());
    shot(page, QStringLiteral("filtros_demo_1280"));

    // Keyboard only: Tab to the "7D" chip, Space, then to "Cancelada", Space, then "Filtrar".
    auto* periodo = panel->findChild<FiltroPeriodoWidget*>();
    periodo->chips()[0]->setFocus();
    QTest::keyClick(periodo->chips()[0], Qt::Key_Tab);
    ASSERT_TRUE(periodo->chips()[1]->hasFocus());
    QTest::keyClick(periodo->chips()[1], Qt::Key_Space);
    // The chip changes the store at once, but the list waits for "Filtrar".
    EXPECT_EQ(page->periodo.periodoSelecionado.peek(), 1);
    auto* status = panel->findChild<FiltroVariasOpcoesChipWidget*>();
    status->chips()[1]->setFocus();
    QTest::keyClick(status->chips()[1], Qt::Key_Space);
    panel->filtrarButton()->setFocus();
    QTest::keyClick(panel->filtrarButton(), Qt::Key_Space);
    settle();
    // Seven days back from the 14th start on 7 December, which leaves out the sale of the 1st.
    // With status 3 now allowed beside 2, the sale of the 13th and the three of the 14th remain.
    EXPECT_EQ(page->model().rowCount(), 4);
    // Counts one application by click and one by keyboard; the chip changes in between add none.
    EXPECT_EQ(page->aplicacoes, 2);
}

TEST_F(DemoRelatorioTest, SmallScreenFiltersInAnEndDrawerThatKeepsTheValues)
{
    abrir({400, 480});
    EXPECT_EQ(page->host()->sidePanel(), nullptr);
    ASSERT_TRUE(page->host()->filterAction()->isVisible());
    page->host()->filterAction()->click();
    ASSERT_TRUE(waitUntil([&] { return page->host()->drawerOpen(); }));
    FiltrosWidget* panel = page->host()->drawerPanel();
    ASSERT_NE(panel->closeButton(), nullptr);
    settle();
    shot(page, QStringLiteral("filtros_demo_400"));
    auto* periodo = panel->findChild<FiltroPeriodoWidget*>();
    // Changes the shared store without applying, to see whether the choice outlives the drawer.
    periodo->chips()[2]->click();  // 1M
    panel->closeButton()->click();  // closes without applying
    ASSERT_TRUE(waitUntil([&] { return !page->host()->drawerOpen(); }));
    EXPECT_EQ(page->aplicacoes, 0);

    page->host()->filterAction()->click();
    ASSERT_TRUE(waitUntil([&] { return page->host()->drawerOpen(); }));
    // Panel and period widget are looked up again after reopening, so the test does not depend on
    // the drawer keeping the same widgets. What has to survive is the value in the store.
    panel = page->host()->drawerPanel();
    periodo = panel->findChild<FiltroPeriodoWidget*>();
    EXPECT_TRUE(periodo->chips()[2]->highlighted());
    EXPECT_EQ(periodo->inicialField()->edit()->text(), QStringLiteral("14/11/2026 00:00"));
    panel->filtrarButton()->click();
    EXPECT_EQ(page->aplicacoes, 1);
    EXPECT_TRUE(waitUntil([&] { return !page->host()->drawerOpen(); }));
    // One month back starts on 14 November, so all five dates fall inside; the 08:30 sale with
    // status 3 is dropped, leaving four.
    EXPECT_EQ(page->model().rowCount(), 4);
}

// ---- fiscal code pages ----

class FiscalSearchTest : public ComponentTest {};

TEST_F(FiscalSearchTest, RowsStayByCodeTextOrLowerCasedDescription)
{
    SituacaoTributariaPisCofinsSearchWidget cst(QStringLiteral("CST PIS/COFINS"), SituacaoTributariaPisCofinsDto::lista());
    SituacaoTributariaIcmsSearchWidget csosn(QStringLiteral("CSOSN ICMS"), SituacaoTributariaIcmsDto::lista());
    OrigemMercadoriaSearchWidget origem(QStringLiteral("Orig. Mercadoria"), OrigemMercadoriaDto::lista());
    // Joins the remaining codes into one string, so a single comparison covers which rows stayed
    // and in what order.
    auto codigosCst = [&] {
        QStringList c;
        for (const auto& s : cst.situacoesTributarias()) c << s.codigo;
        return c.join(',');
    };
    auto codigosCsosn = [&] {
        QStringList c;
        for (const auto& s : csosn.situacoesTributarias()) c << s.codigo;
        return c.join(',');
    };
    auto codigosOrigem = [&] {
        QStringList c;
        for (const auto& o : origem.origensDaMercadoria()) c << QString::number(o.codigo);
        return c.join(',');
    };
    EXPECT_EQ(codigosCst(), QStringLiteral("01,02,03,04,05,06,07,08,09,99"));
    // Matches anywhere in the code: "0" keeps 01 to 09 and drops 99.
    cst.setBusca(QStringLiteral("0"));
    EXPECT_EQ(codigosCst(), QStringLiteral("01,02,03,04,05,06,07,08,09"));
    // The search text is lower-cased too, so mixed case finds the same rows.
    csosn.setBusca(QStringLiteral("SiMpLeS"));
    EXPECT_EQ(codigosCsosn(), QStringLiteral("102,103,400"));
    // Origin 0 has no 5 in its code, so it can only stay through its description. A digit may
    // therefore bring up more rows than the one with that code.
    origem.setBusca(QStringLiteral("5"));
    EXPECT_EQ(codigosOrigem(), QStringLiteral("0,5"));
    origem.setBusca(QStringLiteral("zzz"));
    EXPECT_EQ(codigosOrigem(), QString());
    EXPECT_EQ(origem.lista()->count(), 0);
    // An empty search restores the full list; earlier searches do not narrow it for good.
    origem.setBusca(QString());
    EXPECT_EQ(origem.lista()->count(), 9);
    EXPECT_EQ(origem.lista()->item(0)->text(), OrigemMercadoriaDto::lista()[0].display());
}

TEST_F(FiscalSearchTest, APageReturnsTheTappedRecordAndBackReturnsNone)
{
    host.resize(400, 480);
    auto escolha = startTask(SituacaoTributariaIcmsSearchWidget::abrir(&host, QStringLiteral("CSOSN ICMS"),
                                                                       SituacaoTributariaIcmsDto::lista()));
    ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
    auto* page = top()->findChild<SituacaoTributariaIcmsSearchWidget*>();
    ASSERT_NE(page, nullptr);
    // The page puts focus in the search field by itself, so a user can type at once; the keys
    // below rely on it.
    ASSERT_TRUE(waitUntil([&] { return page->searchBar()->field()->hasFocus(); }));
    EXPECT_EQ(top()->panel()->geometry(), top()->rect());  // the whole window
    QTest::keyClicks(page->searchBar()->field(), QStringLiteral("500"));
    settle();
    shot(&host, QStringLiteral("fiscal_csosn_400"));
    ASSERT_EQ(page->lista()->count(), 1);
    // Down moves from the search field into the list and Return there picks the row, so no mouse
    // is needed.
    QTest::keyClick(page->searchBar()->field(), Qt::Key_Down);
    QTest::keyClick(page->lista(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return escolha->done; }));
    // The outer optional says that the page's task gave a result, the inner one that a record was
    // chosen. Both are checked before the record is read.
    ASSERT_TRUE(escolha->value.has_value());
    ASSERT_TRUE(escolha->value->has_value());
    EXPECT_EQ((*escolha->value)->codigo, QStringLiteral("500"));
    EXPECT_TRUE((*escolha->value)->substituicao);

    host.resize(1280, 720);
    auto nada = startTask(OrigemMercadoriaSearchWidget::abrir(&host, QStringLiteral("Orig. Mercadoria"),
                                                              OrigemMercadoriaDto::lista()));
    ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
    settle();
    shot(&host, QStringLiteral("fiscal_origem_1280"));
    auto* origem = top()->findChild<OrigemMercadoriaSearchWidget*>();
    ASSERT_NE(origem, nullptr);
    ASSERT_TRUE(waitUntil([&] { return origem->searchBar()->field()->hasFocus(); }));
    // Escape is sent to the search field, where focus is, and must still close the page. The task
    // then finishes normally, with a result that holds no record.
    QTest::keyClick(origem->searchBar()->field(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return nada->done; }));
    ASSERT_TRUE(nada->value.has_value());
    EXPECT_FALSE(nada->value->has_value());
}
