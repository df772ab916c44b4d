/*
 * Asks how a card payment is split: page 0 lists the kinds, page 1 sets the number of instalments.
 * One shared state is changed by buttons, keypad and keyboard, and redesenhar then copies it to
 * the widgets. Depending on the window's size the content goes into a DefaultDialog or into a
 * full-window frame. Either one closes with a pair of number and kind, which show turns into the
 * result, and a dismissal gives none. The handlers are built before the window, so they reach it
 * through a pointer that is filled in later.
 */
#include "modules/pagamento_integrado/components/parcelamento_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/keyboard/numeric_keyboard_widget.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/stores/observable.h"

namespace {

// Held by a shared pointer that the handlers copy, so they all see the same values for as long as
// one of them exists. `pagina` is 0 for the list and 1 for the number.
struct Estado {
    int pagina = 0;
    std::optional<EnumTipoParcelamentoPos> tipo;
    // May leave the range 2 to 99 while being typed or stepped with the + and - keys; salvar
    // enforces the range on confirmation.
    int numero = 2;
    // The digits typed so far, kept apart from `numero`. It starts empty, so the first digit
    // replaces the initial 2 and is not appended to it.
    QString digitado;
    bool salvando = false;
};

// The object name ends in the kind's number, and show reads that last character back to know which
// kind was clicked. The name must keep this form, with a single digit.
QPushButton* linhaTipo(EnumTipoParcelamentoPos t, QWidget* parent)
{
    QString texto = QStringLiteral("%1 - %2").arg(int(t)).arg(TipoParcelamentoPos::descricao(t));
    const QString dica = TipoParcelamentoPos::dica(t);
    if (!dica.isEmpty()) texto += QLatin1Char('\n') + dica;
    auto* b = new QPushButton(texto + QStringLiteral("   ›"), parent);
    b->setObjectName(QStringLiteral("Tipo parcelamento %1").arg(int(t)));
    b->setMinimumHeight(56);
    b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; border: none; border-bottom: 1px solid #E0E0E0; }"
                                    "QPushButton:focus, QPushButton:hover { background: #EEEEEE; }"));
    return b;
}

// The frame of a small window: the whole window, "Fechar" in the bar, the buttons at the bottom
// right. Its back action (Escape) goes from the number back to the list and never closes it.
class ParcelamentoTelaCheia : public ModalRoute {
public:
    ParcelamentoTelaCheia(QWidget* context, QWidget* conteudo, QWidget* botoes, std::function<void(QKeyEvent*)> onKey,
                          std::function<void()> voltar)
        : ModalRoute(context), onKey_(std::move(onKey)), voltar_(std::move(voltar))
    {
        setObjectName(QStringLiteral("parcelamentoDialog"));
        setBarrierDismissible(false);
        setPlacement(Placement::end);
        // 1048576 pixels, wider than a real window, so that the panel takes the full width.
        setPanelWidth(1 << 20);
        panel()->setObjectName(QStringLiteral("painelParcelamento"));
        panel()->setStyleSheet(QStringLiteral("QFrame#painelParcelamento { background: #FFFFFF; }"));
        auto* col = new QVBoxLayout(panel());
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        auto* fechar = AppBarWidget::action(static_cast<int>(AppIcons::Kind::close), QStringLiteral("Fechar"), QStringLiteral("Fechar"));
        AppBarWidget::Options o;
        // The bar's own leading button is off because "Fechar" is placed to its left by hand.
        o.automaticallyImplyLeading = false;
        auto* barra = new AppBarWidget(QStringLiteral("Parcelamento"), o);
        auto* linha = new QHBoxLayout;
        linha->setContentsMargins(4, 0, 0, 0);
        linha->addWidget(fechar);
        linha->addWidget(barra, 1);
        col->addLayout(linha);
        auto* corpo = new QVBoxLayout;
        corpo->setContentsMargins(16, 8, 16, 8);
        corpo->addWidget(conteudo, 1);
        corpo->addWidget(botoes, 0, Qt::AlignRight);
        col->addLayout(corpo, 1);
        // Unlike Escape, "Fechar" dismisses from both pages.
        connect(fechar, &QToolButton::clicked, this, [this] { dismiss(); });
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // Consumed here without reaching the base class, so Escape cannot close the frame. On the
        // list page `voltar` does nothing. Other keys go to the shared handler.
        if (e->key() == Qt::Key_Escape) {
            voltar_();
            return;
        }
        onKey_(e);
    }

private:
    std::function<void(QKeyEvent*)> onKey_;
    std::function<void()> voltar_;
};

}  // namespace

// Must be awaited on the UI thread. `numero` and `total` only fill the "1/2" style subtitle; they
// have no effect on the instalments.
QCoro::Task<std::optional<ParcelamentoEscolhido>> ParcelamentoDialog::show(QWidget* context, int numero, int total)
{
    auto e = std::make_shared<Estado>();
    auto* conteudo = new QWidget;
    auto* col = new QVBoxLayout(conteudo);
    col->setContentsMargins(0, 0, 0, 0);
    auto* sub = new QLabel(QStringLiteral("Forma de pagamento %1/%2").arg(numero).arg(total), conteudo);
    sub->setObjectName(QStringLiteral("subtituloParcelamento"));
    col->addWidget(sub);
    auto* paginas = new QStackedWidget(conteudo);
    col->addWidget(paginas, 1);

    auto* lista = new QWidget(paginas);
    auto* ll = new QVBoxLayout(lista);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(0);
    // Kept so that the rows can be connected near the end, once the window and the selection
    // handler exist.
    QList<QPushButton*> tipos;
    for (auto t : {EnumTipoParcelamentoPos::aVista, EnumTipoParcelamentoPos::parceladoLojista, EnumTipoParcelamentoPos::parceladoEmissor}) {
        tipos << linhaTipo(t, lista);
        ll->addWidget(tipos.back());
    }
    ll->addStretch();
    paginas->addWidget(lista);

    auto* num = new QWidget(paginas);
    auto* nl = new QVBoxLayout(num);
    auto* tipoRotulo = new QLabel(num);
    tipoRotulo->setAlignment(Qt::AlignCenter);
    tipoRotulo->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
    nl->addWidget(tipoRotulo);
    auto* rotulo = new QLabel(QStringLiteral("Número de parcelas"), num);
    rotulo->setAlignment(Qt::AlignCenter);
    nl->addWidget(rotulo);
    auto* linha = new QHBoxLayout;
    auto* menos = new QPushButton(QStringLiteral("−"), num);
    menos->setObjectName(QStringLiteral("Btn menos parcelas"));
    menos->setFixedSize(48, 48);
    auto* valor = new QLabel(num);
    valor->setObjectName(QStringLiteral("numeroParcelas"));
    valor->setAlignment(Qt::AlignCenter);
    valor->setMinimumWidth(80);
    valor->setStyleSheet(QStringLiteral("QLabel { font-size: 32px; font-weight: bold; }"));
    auto* mais = new QPushButton(QStringLiteral("+"), num);
    mais->setObjectName(QStringLiteral("Btn mais parcelas"));
    mais->setFixedSize(48, 48);
    linha->addStretch();
    linha->addWidget(menos);
    linha->addWidget(valor);
    linha->addWidget(mais);
    linha->addStretch();
    nl->addLayout(linha);
    nl->addStretch();
    paginas->addWidget(num);

    // The keypad under the number: its keys type as the keyboard's digits and Backspace do.
    auto digitar = std::make_shared<std::function<void(const std::optional<QString>&)>>();
    NumericKeyboardOptions teclado;
    teclado.keySize = 20;
    auto* inerte = new QWidget(num);  // the keyboard's keys reach the dialog, not the keypad
    inerte->hide();
    teclado.focusNode = inerte;
    // The keypad needs its callback now, but the real handler depends on redesenhar, defined
    // further down. It therefore calls through a shared slot that is filled later, and the test
    // covers the time before that.
    auto* keypad = new NumericKeyboardWidget([digitar](const std::optional<QString>& k) {
        if (*digitar) (*digitar)(k);
    }, teclado, num);
    keypad->setObjectName(QStringLiteral("tecladoParcelas"));
    keypad->setMaximumWidth(320);
    nl->insertWidget(nl->count() - 1, keypad, 0, Qt::AlignHCenter);  // above the closing stretch

    // First the cancel button, second the confirm button. Both are empty until the frame creates
    // them, hence the tests in redesenhar, and they clear themselves if a button is destroyed.
    auto botoes = std::make_shared<std::pair<QPointer<QPushButton>, QPointer<QPushButton>>>();
    // The one place that copies the state to the widgets; a handler that changes the page, kind or
    // number has to call it afterwards or the screen stays behind.
    auto redesenhar = [e, paginas, tipoRotulo, valor, menos, mais, botoes] {
        // Compared before setCurrentIndex, as afterwards the two would be equal and the slide
        // would not run.
        const bool mudou = paginas->currentIndex() != e->pagina;
        paginas->setCurrentIndex(e->pagina);
        // A change of page slides the new one in over 500 ms with an ease curve.
        if (mudou && paginas->isVisible()) {
            QWidget* w = paginas->currentWidget();
            // Each page keeps one animation as its own child, found again by name, so switching
            // back and forth restarts it instead of piling up new ones.
            auto* a = w->findChild<QPropertyAnimation*>(QStringLiteral("animacaoPagina"), Qt::FindDirectChildrenOnly);
            if (!a) {
                a = new QPropertyAnimation(w, "pos", w);
                a->setObjectName(QStringLiteral("animacaoPagina"));
                a->setDuration(500);
                QEasingCurve ease(QEasingCurve::BezierSpline);
                ease.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
                a->setEasingCurve(ease);
            }
            a->stop();
            // The number page enters from the right and the list from the left: at a width of 600,
            // x runs from 600 to 0 or from -600 to 0.
            a->setStartValue(QPoint((e->pagina == 1 ? 1 : -1) * paginas->width(), 0));
            a->setEndValue(QPoint(0, 0));
            a->start();
        }
        tipoRotulo->setText(e->tipo ? TipoParcelamentoPos::descricao(*e->tipo) : QString());
        valor->setText(QString::number(e->numero));
        // The buttons stop at 2 and 99, the same limits that salvar checks.
        menos->setEnabled(e->numero > 2);
        mais->setEnabled(e->numero < 99);
        if (botoes->first) botoes->first->setText(e->pagina == 0 ? QStringLiteral("CANCELAR") : QStringLiteral("VOLTAR"));
        if (botoes->second) botoes->second->setEnabled(e->pagina == 1);
    };
    *digitar = [e, redesenhar](const std::optional<QString>& k) {
        // Keypad presses on the list page or during confirmation are dropped.
        if (e->pagina != 1 || e->salvando) return;
        // Without a digit it is Backspace. Typing 1 and 2 gives "12"; Backspace gives "1", then
        // "0", and a following 5 gives "05", read as 5. The text thus never becomes empty once
        // something was typed. A text too long for an int is read as 0.
        if (k) e->digitado += *k;
        else e->digitado = e->digitado.size() < 2 ? QStringLiteral("0") : e->digitado.left(e->digitado.size() - 1);
        e->numero = e->digitado.toInt();
        redesenhar();
    };
    // Either frame; set once it exists.
    auto janela = std::make_shared<QPointer<ModalRoute>>();
    // Checks the state and either shows one message, leaving the dialog open, or closes with the
    // result. `salvando` stays set while the message is up, so a second confirmation and the
    // shared key handler do nothing meanwhile.
    auto salvar = [e, context, janela]() -> QCoro::Task<void> {
        if (e->salvando || !*janela) co_return;
        e->salvando = true;
        QPointer<ModalRoute> dp = *janela;
        QString erro;
        // The number is checked before the kind. A missing kind is possible because Enter also
        // works on the list page, where the confirm button is disabled.
        if (e->numero < 2) erro = QStringLiteral("Número mínimo de parcelas deve ser 2.");
        else if (e->numero > 99) erro = QStringLiteral("Número máximo de parcelas deve ser 99.");
        else if (!e->tipo) erro = QStringLiteral("Selecione um tipo de parcelamento.");
        if (!erro.isEmpty()) {
            co_await ErrorDialog::show(dp ? static_cast<QWidget*>(dp.data()) : context, erro);
            e->salvando = false;
            co_return;
        }
        e->salvando = false;
        // The kind can be dereferenced because its absence was refused above. The window is tested
        // again, as it may have gone in the meantime.
        if (dp) dp->closeWith(QVariantList{e->numero, int(*e->tipo)});
    };
    // Paying at once needs no number, so that kind closes immediately with 1 and skips the minimum
    // of 2. The other two remember the kind and open the number page.
    auto escolher = [e, redesenhar, janela](EnumTipoParcelamentoPos t) {
        if (!*janela) return;
        if (t == EnumTipoParcelamentoPos::aVista) {
            (*janela)->closeWith(QVariantList{1, int(t)});
            return;
        }
        e->tipo = t;
        e->pagina = 1;
        redesenhar();
    };
    // Only the page changes; number, typed digits and kind are kept for when the user returns to
    // the number page.
    auto voltar = [e, redesenhar] {
        if (e->pagina != 1) return;
        e->pagina = 0;
        redesenhar();
    };
    // One button serves two purposes, and the page is read at the moment of the click: it
    // dismisses from the list and goes back from the number.
    auto cancelarOuVoltar = [e, janela, voltar] {
        if (e->pagina == 0) {
            if (*janela) (*janela)->dismiss();
        } else {
            voltar();
        }
    };
    // The two frames need the button at different moments and with different parents, so each
    // calls this. Recording it in `botoes` lets redesenhar change its caption.
    auto criarCancelar = [e, botoes, cancelarOuVoltar](QWidget* parent) -> QPushButton* {
        auto* b = new QPushButton(e->pagina == 0 ? QStringLiteral("CANCELAR") : QStringLiteral("VOLTAR"), parent);
        b->setObjectName(QStringLiteral("Btn Cancelar Voltar"));
        b->setFlat(true);
        QObject::connect(b, &QPushButton::clicked, b, cancelarOuVoltar);
        botoes->first = b;
        return b;
    };
    auto criarConfirmar = [e, botoes, salvar](QWidget* parent) -> QPushButton* {
        auto* c = new QPushButton(QStringLiteral("CONFIRMAR"), parent);
        c->setObjectName(QStringLiteral("Btn Confirmar"));
        c->setEnabled(e->pagina == 1);
        // salvar is a coroutine; detach starts it without waiting, since a click handler cannot
        // await.
        QObject::connect(c, &QPushButton::clicked, c, [salvar] { detach(salvar()); });
        botoes->second = c;
        return c;
    };
    // Keys on key-down only, none while saving.
    auto onKey = [e, janela, redesenhar, escolher, salvar, digitar](QKeyEvent* k) {
        if (!*janela || e->salvando || k->type() != QEvent::KeyPress) return;
        const QString t = k->text();
        if (k->key() == Qt::Key_Return) {
            // With 0 or less Enter does nothing, while 1 goes on to the message about the minimum.
            if (e->numero > 0) detach(salvar());
            return;
        }
        if (t == QLatin1String("+") || t == QLatin1String("-")) {
            // The keys work on both pages and are not limited as the buttons are: + at 99 gives
            // 100, which salvar then refuses.
            e->numero += t == QLatin1String("+") ? 1 : -1;
            redesenhar();
            return;
        }
        // On the list 1, 2 and 3 choose a kind; on the number page the same keys are digits. The
        // test on the text also guarantees that the lookup gets one of the three known values.
        if (e->pagina == 0 && (t == QLatin1String("1") || t == QLatin1String("2") || t == QLatin1String("3"))) {
            escolher(*TipoParcelamentoPos::getByValue(t.toInt()));
            return;
        }
        if (e->pagina == 1 && t.size() == 1 && t[0].isDigit()) {
            (*digitar)(t);
            return;
        }
        if (e->pagina == 1 && k->key() == Qt::Key_Backspace) (*digitar)(std::nullopt);
    };

    QWidget* janelaContexto = context ? context->window() : nullptr;
    // Without a context a size of 1280 by 720 is assumed, which selects the ordinary dialog.
    const QSize tela = janelaContexto ? janelaContexto->size() : QSize(1280, 720);
    ModalRoute* d = nullptr;
    // Both limits must be met: 450 by 400 still gets the dialog, while 449 by 800 or 800 by 399
    // gets the full-window frame.
    if (tela.width() >= 450 && tela.height() >= 400) {
        DefaultDialog::Options o;
        o.title = QStringLiteral("Parcelamento");
        // The dialog's own cancel button is off because the CANCELAR/VOLTAR button takes its
        // place.
        o.showCancelButton = false;
        o.requestFocus = true;
        o.key = QStringLiteral("parcelamentoDialog");
        o.width = 600;
        o.actions = {
            DialogAction{[criarCancelar](DefaultDialog&) -> QWidget* { return criarCancelar(nullptr); }},
            DialogAction{[criarConfirmar](DefaultDialog&) -> QWidget* { return criarConfirmar(nullptr); }},
        };
        o.onKey = [onKey, janela](QKeyEvent* k) {
            // In this frame Escape dismisses from either page; in the full-window one it only goes
            // back. It is handled before the shared handler, which has no case for it.
            if (k->key() == Qt::Key_Escape && k->type() == QEvent::KeyPress) {
                if (*janela) (*janela)->dismiss();
                return;
            }
            onKey(k);
        };
        // A fixed height keeps the dialog the same size on both pages.
        conteudo->setFixedHeight(440);
        d = new DefaultDialog(context, conteudo, std::move(o));
    } else {
        auto* barra = new QWidget;
        auto* bl = new QHBoxLayout(barra);
        bl->setContentsMargins(0, 0, 0, 0);
        bl->addWidget(criarCancelar(barra));
        bl->addWidget(criarConfirmar(barra));
        d = new ParcelamentoTelaCheia(context, conteudo, barra, onKey, voltar);
    }
    *janela = d;
    for (QPushButton* b : tipos) {
        // "Tipo parcelamento 3" gives 3. Only the last character is read, so a two-digit kind
        // would be mistaken for another.
        const int v = b->objectName().right(1).toInt();
        QObject::connect(b, &QPushButton::clicked, d, [escolher, v] { escolher(*TipoParcelamentoPos::getByValue(v)); });
    }
    // The buttons are independent of the typed text.
    QObject::connect(menos, &QPushButton::clicked, d, [e, redesenhar] {
        // With 12 typed, − shows 11, but the typed text stays "12": a following 3 gives 123, not
        // 113.
        if (e->numero > 2) --e->numero;
        redesenhar();
    });
    QObject::connect(mais, &QPushButton::clicked, d, [e, redesenhar] {
        if (e->numero < 99) ++e->numero;
        redesenhar();
    });
    // Fills in the number 2 and the button states before the first display. The page has not
    // changed, so nothing slides.
    redesenhar();
    const QVariant r = co_await d->showAndWait();
    const QVariantList l = r.toList();
    // Confirming gives a list of two, such as 6 and the kind's number. A dismissal carries no
    // list, which converts to an empty one and so gives none.
    if (l.size() != 2) co_return std::nullopt;
    ParcelamentoEscolhido p;
    p.numeroParcelas = l.at(0).toInt();
    p.tipoParcelamento = *TipoParcelamentoPos::getByValue(l.at(1).toInt());
    co_return p;
}
