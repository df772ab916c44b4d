/*
 * Shows the series that have pending notes and opens the one chosen. The constructor builds a
 * stack of three views (list, empty notice, loading), starts the controller's load and watches a
 * text key made of the loading flag and the rows; a change of that key redraws the page. A chosen
 * row is mapped back to the controller's series by position and handed to the controller, with
 * failures shown in a dialog.
 */
#include "modules/nota_fiscal_pendente/pages/nota_fiscal_pendente_by_serie_page.h"

#include <algorithm>

#include <QListWidget>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "modules/nota_fiscal_pendente/controllers/nota_fiscal_pendente_by_serie_controller.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/widgets/basic_widgets.h"

NotaFiscalPendenteBySeriePage::NotaFiscalPendenteBySeriePage(std::shared_ptr<NotaFiscalPendenteBySerieController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller))
{
    setObjectName(QStringLiteral("notaFiscalPendenteBySeriePage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new AppBarWidget(QStringLiteral("Séries")));
    corpo_ = new QStackedWidget;
    lista_ = new QListWidget;
    lista_->setObjectName(QStringLiteral("series"));
    lista_->setSpacing(2);
    lista_->setStyleSheet(QStringLiteral("QListWidget { border: none; } QListWidget::item { padding: 10px 16px; color: black; "
                                         "border-bottom: 1px solid #EEE; } QListWidget::item:selected { background: #E8E6F4; }"));
    connect(lista_, &QListWidget::itemActivated, this, [this](QListWidgetItem* i) { abrir(lista_->row(i)); });
    connect(lista_, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { abrir(lista_->row(i)); });
    vazio_ = new NenhumRegistroWidget(EnumNenhumRegistroIcon::empty, QStringLiteral("Nenhum registro encontrado."));
    carregando_ = new LoadWidget(true);
    corpo_->addWidget(lista_);
    corpo_->addWidget(vazio_);
    corpo_->addWidget(carregando_);
    col->addWidget(corpo_, 1);

    NotaFiscalPendenteBySerieController* c = controller_.get();
    // The key holds all that the page draws, so a reload with the same result redraws nothing. One
    // series 1 of model value 65 with 3 notes, not loading, gives "0|65/1/3,".
    reacao_ = std::make_unique<Reaction<QString>>(
        [c] {
            QString k = c->isLoading() ? QStringLiteral("1|") : QStringLiteral("0|");
            for (const NotaFiscalSerieDto& s : c->notaFiscalSeries.items())
                k += QStringLiteral("%1/%2/%3,").arg(Modelo::valor(s.modelo)).arg(s.serie).arg(s.quantidadeNotas);
            return k;
        },
        [this](const QString&) { atualizar(); });
    // A failure of the query is not shown here: it goes to the error log.
    detach(controller_->carregarSeries());
    // Draws the first state directly, without waiting for the key to change.
    atualizar();
}

NotaFiscalPendenteBySeriePage::~NotaFiscalPendenteBySeriePage() = default;

bool NotaFiscalPendenteBySeriePage::vazia() const { return corpo_->currentWidget() == vazio_; }

void NotaFiscalPendenteBySeriePage::atualizar()
{
    const NotaFiscalPendenteBySerieController& c = *controller_;
    // Read before clear(), which drops the current row.
    const int linha = lista_->currentRow();
    lista_->clear();
    for (const NotaFiscalSerieDto& s : c.notaFiscalSeries.items()) {
        const QString sub = s.quantidadeNotas < 2 ? QStringLiteral("%1 nota fiscal pendente").arg(s.quantidadeNotas)
                                                  : QStringLiteral("%1 notas fiscais pendentes").arg(s.quantidadeNotas);
        lista_->addItem(QStringLiteral("Série %1\n%2").arg(s.serie).arg(sub));
    }
    // Loading is tested first, so a list that is empty only because it is still being read does
    // not show the empty notice.
    if (c.isLoading.peek()) {
        corpo_->setCurrentWidget(carregando_);
    } else if (c.nenhumRegistroEncontrado.peek()) {
        corpo_->setCurrentWidget(vazio_);
    } else {
        corpo_->setCurrentWidget(lista_);
        // Keeps the cursor near where it was: with 3 rows, old row 5 becomes 2 and -1 becomes 0.
        // There must be at least one row here, as std::clamp needs a lower bound not above the
        // upper one.
        lista_->setCurrentRow(std::clamp(linha, 0, lista_->count() - 1));
        lista_->setFocus(Qt::OtherFocusReason);
    }
}

// Row numbers match positions in the controller's series because atualizar() adds one item per
// series in the same order. Rows out of range are ignored.
void NotaFiscalPendenteBySeriePage::abrir(int linha)
{
    const std::vector<NotaFiscalSerieDto>& series = controller_->notaFiscalSeries.items();
    if (linha < 0 || static_cast<size_t>(linha) >= series.size()) return;
    // The coroutine takes its data as parameters, which are copied into its frame; captures would
    // die with the temporary lambda at the end of this statement. The controller is kept alive,
    // the page is only watched.
    detach([](QPointer<NotaFiscalPendenteBySeriePage> self, std::shared_ptr<NotaFiscalPendenteBySerieController> c,
              int serie) -> QCoro::Task<void> {
        std::exception_ptr erro;
        try {
            co_await c->tratarSerie(serie);
        } catch (...) {
            // co_await is not allowed inside a catch handler, so the failure is kept and shown
            // after it.
            erro = std::current_exception();
        }
        if (erro && self) co_await ErrorDialog::show(self, erro);
    }(QPointer<NotaFiscalPendenteBySeriePage>(this), controller_, series[static_cast<size_t>(linha)].serie));
}
