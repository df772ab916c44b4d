/*
 * Turns keys pressed on the page into search text, and keeps the focus where such keys arrive.
 * tratar() sends the new text through the bar's controller; manterFoco() attaches a filter that
 * the page owns as a child.
 */
#include "shared/components/app_bar/busca_por_teclado.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "shared/components/app_bar/app_bar_widget.h"

namespace BuscaPorTeclado {

void tratar(QKeyEvent* event, AppBarController& barra, const QWidget* campo, bool ignorarRepeticao)
{
    // Ignored until used, so keys with no part in the search go on to the parents.
    event->ignore();
    if (campo && campo->hasFocus()) return;
    if (ignorarRepeticao && event->isAutoRepeat()) return;
    const QString atual = barra.searchText;
    if (event->key() == Qt::Key_Backspace) {
        if (atual.trimmed().isEmpty()) return;
        event->accept();
        // "abc" becomes "ab", and "a" becomes an empty text, which leaves the search open.
        barra.send(atual.left(atual.size() - 1));
        return;
    }
    const QString t = event->text();
    // Ctrl and Alt combinations are left for shortcuts.
    if (t.isEmpty() || !t.at(0).isPrint() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return;
    event->accept();
    barra.send((atual.isNull() ? QString() : atual) + t);
}

namespace {

class GuardaFoco : public QObject {
public:
    GuardaFoco(QWidget* pagina, QWidget* campo) : QObject(pagina), pagina_(pagina), campo_(campo)
    {
        pagina->installEventFilter(this);
        campo->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == pagina_ && event->type() == QEvent::Show && campo_ && !campo_->hasFocus()) pagina_->setFocus();
        if (watched == campo_ && event->type() == QEvent::FocusOut) {
            QPointer<QWidget> p(pagina_);
            // During FocusOut the next focus widget is not settled yet, so the check waits for the
            // event loop.
            QTimer::singleShot(0, this, [p] {
                if (!p) return;
                QWidget* f = QApplication::focusWidget();
                if (!f || !p->isAncestorOf(f)) p->setFocus();
            });
        }
        return false;
    }

private:
    QPointer<QWidget> pagina_;
    QPointer<QWidget> campo_;
};

}  // namespace

void manterFoco(QWidget* pagina, QWidget* campo) { new GuardaFoco(pagina, campo); }

}  // namespace BuscaPorTeclado
