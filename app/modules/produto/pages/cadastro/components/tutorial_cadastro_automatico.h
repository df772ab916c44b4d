#pragma once

#include <QPointer>
#include <qcoro/qcorotask.h>

#include "shared/components/dialogs/modal_route.h"

class QPushButton;

// The first-use tutorial of the product page's automatic registration: the page dimmed, the
// action ringed, and a note under it. "ENTENDI" finishes it (true); Escape leaves it for the
// next opening (false).
class TutorialCadastroAutomatico : public ModalRoute {
    Q_OBJECT
public:
    TutorialCadastroAutomatico(QWidget* context, QWidget* alvo);
    static QCoro::Task<bool> show(QWidget* context, QWidget* alvo);
    QPushButton* entendiButton() const { return entendi_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void posicionar();
    QRect areaAlvo() const;

    QPointer<QWidget> alvo_;
    QPushButton* entendi_ = nullptr;
};
