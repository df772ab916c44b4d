/*
 * Lets the user edit the opening hours of one weekday, or of all weekdays at once, and shows them
 * as tiles. The page loads its controller from the given store and draws one tile per day; a click
 * goes to abrirDia, which wraps the day's list, or a draft for all days, in a HorariosEdicao and
 * waits for the dialog. The dialog works on that session alone: its rows address live intervals by
 * index, so a successful change must be followed by montar. After the dialog ends the page redraws
 * its tiles. Coroutines that touch their widget after a wait check a QPointer first.
 */
#include "modules/administrativo/catalogo_online/pages/horario_atendimento_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/administrativo/catalogo_online/controllers/configuracao_catalogo_controllers.h"
#include "modules/produto/components/button_add_item_widget.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/filtros/date_time_field_widget.h"
#include "shared/components/widgets/app_icons.h"

namespace {

// One hook for the whole process, shared by all dialogs; while it is empty, pedirHora falls back
// to TimePicker.
HorarioAtendimentoDialog::EscolherHora escolherHora;

// Gives nullopt when the picker is closed without a time; callers take that as giving up the whole
// operation, not as a default.
QCoro::Task<std::optional<QTime>> pedirHora(QWidget* context, QString ajuda, QTime inicial)
{
    if (escolherHora) {
        QCoro::Task<std::optional<QTime>> t = escolherHora(context, std::move(ajuda), inicial);
        co_return co_await std::move(t);
    }
    // The toolkit's picker has no help line: the question goes in its place.
    Q_UNUSED(ajuda);
    QCoro::Task<std::optional<QTime>> t = TimePicker::pick(context, inicial);
    co_return co_await std::move(t);
}

// Keeps hour and minute only: a stored 8:30 becomes QTime(8, 30), while an interval end with no
// time yet starts the picker at padrao.
QTime paraQTime(const std::optional<utilvano::TimeOfDayWithTimeZone>& t, QTime padrao)
{
    return t ? QTime(t->hour, t->minute) : padrao;
}

}  // namespace

// Also affects dialogs that are already open, because pedirHora reads the hook at each question.
// An empty function brings TimePicker back.
void HorarioAtendimentoDialog::setEscolherHora(EscolherHora f) { escolherHora = std::move(f); }

// The session must not be null, since montar reads it at the end of construction. The options come
// from a lambda run at once inside the base initialiser, so nothing in it may rely on edicao_,
// which is set only afterwards.
HorarioAtendimentoDialog::HorarioAtendimentoDialog(QWidget* context, const QString& titulo, std::shared_ptr<HorariosEdicao> edicao)
    : DefaultDialog(context, new QWidget, [&] {
          DefaultDialog::Options o;
          o.title = titulo;
          o.width = 500;
          o.actions = {DialogAction::text(QStringLiteral("CONFIRMAR"), [](DefaultDialog& d) {
              // The action receives the base type; the cast holds because this action is only put
              // into this class's own options. The session is applied before closing, so whoever
              // waits on the dialog finds the new hours on return.
              auto& h = static_cast<HorarioAtendimentoDialog&>(d);
              h.edicao().confirmar();
              d.closeWith(true);
          }, QStringLiteral("confirmar"))};
          return o;
      }()),
      edicao_(std::move(edicao))
{
    setObjectName(QStringLiteral("HorarioAtendimentoDialog"));
    auto* col = new QVBoxLayout(content());
    lista_ = new QWidget(content());
    lista_->setObjectName(QStringLiteral("listaHorarios"));
    // Installs itself as the layout of lista_, which is why montar can fetch it again through
    // lista_->layout().
    new QVBoxLayout(lista_);
    lista_->layout()->setContentsMargins(0, 0, 0, 0);
    col->addWidget(lista_);
    auto* add = new ButtonAddItemWidget(QStringLiteral("Adicionar horário"), [this] { detach(adicionar()); }, content());
    add->setObjectName(QStringLiteral("Adicionar horário"));
    col->addWidget(add, 0, Qt::AlignLeft);
    montar();
}

// Reads the session, not the labels, but with the same text function as montar, so both agree
// after a rebuild.
QStringList HorarioAtendimentoDialog::linhas() const
{
    QStringList out;
    for (const auto& h : edicao_->vivos()) out << HorarioAtendimentoController::texto(*h);
    return out;
}

// Throws away all rows and builds them again from the live intervals. The row buttons carry the
// index of this pass, so an old row must not outlive a change in the session.
void HorarioAtendimentoDialog::montar()
{
    QLayout* l = lista_->layout();
    while (QLayoutItem* it = l->takeAt(0)) {
        // remover runs inside the click of a button in one of these rows, so the row has to
        // survive until that signal has returned; a direct delete would destroy the sender. The
        // layout item has no such tie and is freed at once.
        if (it->widget()) it->widget()->deleteLater();
        delete it;
    }
    const auto vivos = edicao_->vivos();
    // With no interval left the empty list is hidden and only the add button stays.
    lista_->setVisible(!vivos.empty());
    for (int i = 0; i < int(vivos.size()); ++i) {
        auto* linha = new QWidget(lista_);
        auto* row = new QHBoxLayout(linha);
        row->setContentsMargins(0, 0, 0, 0);
        auto* texto = new QLabel(HorarioAtendimentoController::texto(*vivos[i]), linha);
        texto->setObjectName(QStringLiteral("horario"));
        row->addWidget(texto, 1);
        auto* lapis = new QToolButton(linha);
        lapis->setIcon(AppIcons::icon(AppIcons::Kind::edit, AppTheme::font(), 20));
        lapis->setToolTip(QStringLiteral("Editar"));
        lapis->setObjectName(QStringLiteral("Editar"));
        lapis->setAutoRaise(true);
        auto* excluir = new QToolButton(linha);
        excluir->setIcon(AppIcons::icon(AppIcons::Kind::remove, QColor(0xd3, 0x2f, 0x2f), 20));
        excluir->setToolTip(QStringLiteral("Excluir"));
        excluir->setObjectName(QStringLiteral("Excluir"));
        excluir->setAutoRaise(true);
        row->addWidget(lapis);
        row->addWidget(excluir);
        // i is the position among the live intervals, the same numbering that editar and remover
        // look up again in vivos().
        connect(lapis, &QToolButton::clicked, this, [this, i] { detach(editar(i)); });
        connect(excluir, &QToolButton::clicked, this, [this, i] { remover(i); });
        l->addWidget(linha);
    }
}

// Asks for opening and then closing time, offering 00:00 and 23:59, so accepting both proposals
// gives the whole day. Closing either picker leaves the session as it was.
QCoro::Task<void> HorarioAtendimentoDialog::adicionar()
{
    QPointer<HorarioAtendimentoDialog> self(this);
    QCoro::Task<std::optional<QTime>> a = pedirHora(this, QStringLiteral("HORÁRIO DE ABERTURA"), QTime(0, 0));
    const std::optional<QTime> inicio = co_await std::move(a);
    // The dialog may have been destroyed while the picker was open; self must be tested before
    // this or edicao_ is used again.
    if (!self || !inicio) co_return;
    QCoro::Task<std::optional<QTime>> f = pedirHora(this, QStringLiteral("HORÁRIO DE FECHAMENTO"), QTime(23, 59));
    const std::optional<QTime> fim = co_await std::move(f);
    if (!self || !fim) co_return;
    // A returned value means the pair was refused: its message is shown and the rows are not
    // rebuilt.
    if (const auto erro = edicao_->adicionar(*inicio, *fim)) {
        QCoro::Task<void> e = ErrorDialog::show(this, *erro);
        co_await std::move(e);
        co_return;
    }
    montar();
}

// Same two questions as adicionar, but starting from the interval's own times. An index outside
// the live intervals is ignored.
QCoro::Task<void> HorarioAtendimentoDialog::editar(int vivo)
{
    QPointer<HorarioAtendimentoDialog> self(this);
    const auto vivos = edicao_->vivos();
    if (vivo < 0 || vivo >= int(vivos.size())) co_return;
    // The interval itself is held across both pickers, not its index, so a row added or removed
    // meanwhile cannot redirect the edit to another interval.
    const auto h = vivos[size_t(vivo)];
    QCoro::Task<std::optional<QTime>> a = pedirHora(this, QStringLiteral("HORÁRIO DE ABERTURA"), paraQTime(h->inicio.peek(), QTime(0, 0)));
    const std::optional<QTime> inicio = co_await std::move(a);
    if (!self || !inicio) co_return;
    QCoro::Task<std::optional<QTime>> f = pedirHora(this, QStringLiteral("HORÁRIO DE FECHAMENTO"), paraQTime(h->fim.peek(), QTime(23, 59)));
    const std::optional<QTime> fim = co_await std::move(f);
    if (!self || !fim) co_return;
    if (const auto erro = edicao_->editar(h, *inicio, *fim)) {
        QCoro::Task<void> e = ErrorDialog::show(this, *erro);
        co_await std::move(e);
        co_return;
    }
    montar();
}

// Looks the index up in a fresh list of live intervals; with two of them, 0 and 1 are accepted and
// 2 does nothing. The rebuild then renumbers the rows that follow.
void HorarioAtendimentoDialog::remover(int vivo)
{
    const auto vivos = edicao_->vivos();
    if (vivo < 0 || vivo >= int(vivos.size())) return;
    edicao_->remover(vivos[size_t(vivo)]);
    montar();
}

// Finishes when the dialog closes, without telling how: a caller sees the outcome only in the data
// behind the session.
QCoro::Task<void> HorarioAtendimentoDialog::show(QWidget* context, const QString& titulo, std::shared_ptr<HorariosEdicao> edicao)
{
    auto* d = new HorarioAtendimentoDialog(context, titulo, std::move(edicao));
    co_await d->showAndWait();
}

// --- the page ---

HorarioAtendimentoPage::HorarioAtendimentoPage(std::shared_ptr<HorarioAtendimentoController> controller, const ConfiguracaoCatalogoStore& store,
                                               QWidget* parent)
    : CatalogoPagina(QStringLiteral("Horário de atendimento"), true, parent), c_(std::move(controller))
{
    setObjectName(QStringLiteral("HorarioAtendimentoPage"));
    // Must come before the tiles and the reaction, which read the configuration held by the
    // controller.
    c_->load(store);
    QVBoxLayout* col = coluna();
    todos_ = new LinhaCatalogo(QStringLiteral("Definir horário para todos os dias"));
    todos_->setIcone(AppIcons::icon(AppIcons::Kind::pending, AppTheme::font(), 24));
    col->addWidget(todos_);
    connect(todos_, &LinhaCatalogo::acionada, this, [this] { detach(abrirDia(std::nullopt)); });
    for (EnumDiaAtendimento d : DiaAtendimento::values()) {
        col->addWidget(divisorCatalogo());
        auto* l = new LinhaCatalogo(DiaAtendimento::descricao(d));
        col->addWidget(l);
        // Order matters: atualizar pairs the position in dias_ with the position in the
        // configuration's list of days.
        dias_.push_back({d, l});
        connect(l, &LinhaCatalogo::acionada, this, [this, d] { detach(abrirDia(d)); });
    }
    // A plain pointer is enough for the reaction, since the page owns both and destroys reacao_
    // before c_.
    HorarioAtendimentoController* c = c_.get();
    reacao_ = std::make_unique<Reaction<int>>(
        [this, c] {
            // Reading the times with value() is what ties the reaction to them; the results
            // themselves are not needed.
            for (const HorariosDoDia* lista : std::as_const(*c->config).dias())
                for (const auto& h : lista->items()) {
                    (void)h->inicio.value();
                    (void)h->fim.value();
                }
            // A new number on each run makes the result differ from the last one, so the effect is
            // not skipped as unchanged.
            return ++versao_;
        },
        [this](const int&) { atualizar(); });
    atualizar();
}

HorarioAtendimentoPage::~HorarioAtendimentoPage() = default;

// Null when no tile was made for the day.
LinhaCatalogo* HorarioAtendimentoPage::dia(EnumDiaAtendimento d) const
{
    for (const auto& [dia, l] : dias_)
        if (dia == d) return l;
    return nullptr;
}

// Pulls the text of each day's tile from the configuration; it writes nothing back, so it can be
// called at any moment after load.
void HorarioAtendimentoPage::atualizar()
{
    const auto listas = std::as_const(*c_->config).dias();
    // The limit of 7 keeps the index within the week's lists even if more tiles were added.
    for (size_t i = 0; i < dias_.size() && i < 7; ++i) {
        QStringList linhas;
        // Deleted intervals are still in the list and have to be filtered out. Two live and one
        // deleted give two lines; a day with only deleted ones counts as closed.
        for (const auto& h : listas[i]->items())
            if (!h->base.isDeleted()) linhas << HorarioAtendimentoController::texto(*h);
        LinhaCatalogo* l = dias_[i].second;
        l->setSubtitulo(linhas.isEmpty() ? QStringLiteral("Fechado") : linhas.join(QLatin1Char('\n')));
        l->setSubtituloAlerta(linhas.isEmpty());
    }
}

// With a day, edits that day's list; with nullopt, starts from a draft holding one default
// interval that is meant for all days.
QCoro::Task<void> HorarioAtendimentoPage::abrirDia(std::optional<EnumDiaAtendimento> d)
{
    QPointer<HorarioAtendimentoPage> self(this);
    // These copies live in the coroutine, so controller and store stay valid while the dialog is
    // open even if the page goes away.
    std::shared_ptr<HorarioAtendimentoController> c = c_;
    CatalogoStorePtr config = c->config;
    try {
        if (d) {
            const auto listas = config->dias();
            // Day values count from 1 and the lists from 0: value 1 picks index 0, value 7 picks
            // index 6.
            HorariosDoDia* lista = listas[size_t(int(*d) - 1)];
            auto edicao = std::make_shared<HorariosEdicao>(*config, d, *lista);
            QCoro::Task<void> t = HorarioAtendimentoDialog::show(this, QStringLiteral("Horários de ") + DiaAtendimento::descricao(*d), edicao);
            co_await std::move(t);
        } else {
            // The session is built on *rascunho, so the draft is kept here until the dialog has
            // ended.
            auto rascunho = std::make_shared<HorariosDoDia>();
            rascunho->add(c->horarioPadrao(std::nullopt));
            auto edicao = std::make_shared<HorariosEdicao>(*config, std::nullopt, *rascunho);
            QCoro::Task<void> t = HorarioAtendimentoDialog::show(this, QStringLiteral("Horários para todos os dias"), edicao);
            co_await std::move(t);
        }
    } catch (...) {
        // co_await is not allowed inside a handler, so the message is detached. The exception is
        // captured here, while it is still the current one.
        if (self) detach(ErrorDialog::show(self, std::current_exception()));
    }
    if (!self) co_return;
    c->setChanged();
    // The reaction reads times but not deletion marks, so this call is what brings removals to the
    // tile.
    atualizar();
}

bool HorarioAtendimentoPage::alterado() const { return c_->changed.peek(); }

// True without a question when the controller sees no need for the closed-shop message; otherwise
// the user's answer decides.
QCoro::Task<bool> HorarioAtendimentoPage::confirmar()
{
    if (!c_->exibirMensagemLojaFechada()) co_return true;
    QCoro::Task<bool> pergunta = ConfirmLojaFechadaDialog::show(this);
    co_return co_await std::move(pergunta);
}

QCoro::Task<void> HorarioAtendimentoPage::gravar()
{
    // The local copy keeps the controller alive until the save ends, even if the page is destroyed
    // first.
    std::shared_ptr<HorarioAtendimentoController> c = c_;
    co_await c->save();
}

// Hands over the shared store itself, so the receiver sees the same object the page edited.
QVariant HorarioAtendimentoPage::resultado() const { return QVariant::fromValue(c_->config); }
